/*
 * Turns a closed triangle surface into tetrahedra with TetGen, run in a child process. The child
 * checks and meshes the surface in runMesher and packs the two result arrays into one byte string;
 * the parent checks that string's sizes and indexes before handing anything out. Both functions
 * empty their outputs on failure, so a caller sees either a complete result or none.
 */
#include "SolidTetrahedra.h"

#define TETLIBRARY
#include <tetgen.h>

#include <cmath>
#include <cstring>
#include <string>

#include "vyplat/System.h"

namespace Vask {

namespace {

// Declared ahead because the child's callback below calls it.
bool runMesher(const CGeoTriangleTopology& topo, std::vector<double>& coords,
               std::vector<uint64_t>& idx);

} // namespace

// The mesher frees its memory twice when it gives up on an input (a
// self-crossing surface, facets too close): it runs in a child process that
// hands its result back through a pipe, so such an input costs the child
// and never this process.
bool tetrahedralizeSolid(const CGeoTriangleTopology& topo, std::vector<double>& coords,
                         std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    std::string bytes;
    // The callback runs in the child, so what it leaves in its own variables is lost to the
    // parent; only the bytes appended to out come back.
    const bool ran = vyplat::runInChildProcess(
        [&](std::string& out) {
            std::vector<double> c;
            std::vector<uint64_t> i;
            if (!runMesher(topo, c, i))
                return false;
            // The layout is two 64-bit counts, then the coordinates, then the indexes, in native
            // byte order as both ends are the same program. Four points and one tetrahedron take
            // 16 + 96 + 96 = 208 bytes.
            const uint64_t sizes[2] = {c.size(), i.size()};
            out.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
            out.append(reinterpret_cast<const char*>(c.data()), c.size() * sizeof(double));
            out.append(reinterpret_cast<const char*>(i.data()), i.size() * sizeof(uint64_t));
            return true;
        },
        bytes);
    uint64_t sizes[2] = {0, 0};
    bool ok = ran && bytes.size() >= sizeof sizes;
    if (ok)
        std::memcpy(sizes, bytes.data(), sizeof sizes);
    // The counts must describe whole points and whole tetrahedra and match the byte length
    // exactly. The 2^40 limits are tested before the products, which therefore cannot overflow.
    ok = ok && sizes[0] > 0 && sizes[1] > 0 && sizes[0] % 3 == 0 && sizes[1] % 12 == 0 &&
         sizes[0] < (uint64_t(1) << 40) && sizes[1] < (uint64_t(1) << 40) &&
         bytes.size() == sizeof sizes + sizes[0] * sizeof(double) + sizes[1] * sizeof(uint64_t);
    if (ok) {
        coords.resize(sizes[0]);
        idx.resize(sizes[1]);
        std::memcpy(coords.data(), bytes.data() + sizeof sizes, sizes[0] * sizeof(double));
        std::memcpy(idx.data(), bytes.data() + sizeof sizes + sizes[0] * sizeof(double),
                    sizes[1] * sizeof(uint64_t));
    }
    const uint64_t points = coords.size() / 3;
    // Every index must name a received point, so callers can look up coordinates without checking
    // again.
    for (size_t k = 0; ok && k < idx.size(); ++k)
        ok = idx[k] < points;
    if (!ok) {
        coords.clear();
        idx.clear();
    }
    return ok;
}

namespace {

bool runMesher(const CGeoTriangleTopology& topo, std::vector<double>& coords,
               std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    const std::vector<CGeoPoint3d>& pts = topo.points();
    const std::vector<std::vector<int>>& tris = topo.indexs();
    // No body has fewer than four corners or four faces, and TetGen holds its counts in int, hence
    // the upper limits.
    if (pts.size() < 4 || tris.size() < 4 || pts.size() > 0x7FFFFFFF || tris.size() > 0x7FFFFFFF)
        return false;
    for (const CGeoPoint3d& p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    for (const std::vector<int>& t : tris) {
        // Only the first three indexes of a list are used; further ones are ignored.
        if (t.size() < 3)
            return false;
        for (unsigned k = 0; k < 3; ++k)
            if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                return false;
    }
    try {
        tetgenio in;
        tetgenio out;
        // tetgenio frees its lists with delete[] when it goes.
        in.firstnumber = 0;
        in.numberofpoints = static_cast<int>(pts.size());
        // Must come from new[], as the tetgenio destructor releases it; the facet, polygon and
        // vertex lists below follow the same rule.
        in.pointlist = new REAL[3 * pts.size()];
        // About the centre of the points, so far coordinates keep their digits
        // inside the mesher's predicates.
        double lo[3] = {pts[0].x, pts[0].y, pts[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
        for (const CGeoPoint3d& p : pts) {
            const double v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
        // With x running from 1000000 to 1000010 the centre is 1000005 and the mesher sees -5 to
        // 5. The same centre is added back to the output points.
        const double c[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
        for (size_t i = 0; i < pts.size(); ++i) {
            in.pointlist[3 * i] = pts[i].x - c[0];
            in.pointlist[3 * i + 1] = pts[i].y - c[1];
            in.pointlist[3 * i + 2] = pts[i].z - c[2];
        }
        in.numberoffacets = static_cast<int>(tris.size());
        in.facetlist = new tetgenio::facet[tris.size()];
        in.facetmarkerlist = nullptr;
        for (size_t i = 0; i < tris.size(); ++i) {
            tetgenio::facet& f = in.facetlist[i];
            // Clears the counts and pointers, so the hole list not set here stays empty.
            tetgenio::init(&f);
            f.numberofpolygons = 1;
            f.polygonlist = new tetgenio::polygon[1];
            tetgenio::init(&f.polygonlist[0]);
            f.polygonlist[0].numberofvertices = 3;
            f.polygonlist[0].vertexlist = new int[3];
            for (unsigned k = 0; k < 3; ++k)
                f.polygonlist[0].vertexlist[k] = tris[i][k];
        }
        // p: the surface as a piecewise linear complex; Y: no point added on
        // it; Q: quiet. The mesher refuses self-crossing input with an
        // exception.
        char switches[] = "pYQ";
        tetrahedralize(switches, &in, &out);
        if (out.numberoftetrahedra <= 0 || out.numberofcorners < 4 || out.pointlist == nullptr)
            return false;
        const size_t np = static_cast<size_t>(out.numberofpoints);
        // The point list is taken from the output, since the mesher may have added inner points.
        coords.resize(3 * np);
        for (size_t i = 0; i < np; ++i)
            for (int a = 0; a < 3; ++a)
                coords[3 * i + a] = out.pointlist[3 * i + a] + c[a];
        const size_t nt = static_cast<size_t>(out.numberoftetrahedra);
        // A tetrahedron may be stored with more than four corners; the stride steps over the extra
        // ones, and only the first four are read.
        const size_t stride = static_cast<size_t>(out.numberofcorners);
        idx.resize(12 * nt);
        for (size_t t = 0; t < nt; ++t) {
            const int* q = out.tetrahedronlist + stride * t;
            for (unsigned k = 0; k < 4; ++k)
                if (q[k] < 0 || static_cast<size_t>(q[k]) >= np) {
                    coords.clear();
                    idx.clear();
                    return false;
                }
            const uint64_t a = static_cast<uint64_t>(q[0]), b = static_cast<uint64_t>(q[1]),
                           cc = static_cast<uint64_t>(q[2]), d = static_cast<uint64_t>(q[3]);
            // Each of the six edges is used by two faces in opposite directions, for example a to
            // b in the first and b to a in the second, so the four faces are wound consistently.
            const uint64_t faces[12] = {a, b, cc, a, d, b, a, cc, d, b, d, cc};
            std::memcpy(&idx[12 * t], faces, sizeof faces);
        }
        return true;
    } catch (...) {
        // An exception can arrive after the outputs were partly filled, so they are emptied again.
        coords.clear();
        idx.clear();
        return false;
    }
}

} // namespace

} // namespace Vask
