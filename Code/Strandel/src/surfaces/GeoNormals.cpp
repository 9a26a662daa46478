/*
 * Computes one normal per triangle corner, smooth across gentle bends and split at creases.
 * calculateNormals takes the smoothing groups it is given or has autoGroups derive them, weights
 * each corner's normal by its angle, lists the corners at each vertex and sums those whose groups
 * are linked. autoGroups welds the points, links faces across shared edges and floods regions
 * until a crease stops them. The result is indexed by 3 * triangle + corner, with zero vectors for
 * triangles whose indices are unusable.
 */
#include "GeoNormals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace Vask {

namespace {

constexpr double kCrease = 0.5235987755982989; // 30 degrees

// A length below t or a NaN length gives the zero vector, as no direction can be taken from it. A
// vector already within t of unit length is returned without another rounding.
CGeoVector3d unitOrZero(const CGeoVector3d& v, double t)
{
    const double len = v.length();
    if (len < t || !(len == len))
        return CGeoVector3d(0.0, 0.0, 0.0);
    if (std::fabs(len - 1.0) >= t)
        return v / len;
    return v;
}

// Looks at the first three entries only, so a longer list passes. Callers index the points with
// these entries unchecked afterwards.
bool validTriangle(const std::vector<int>& t, std::size_t pointCount)
{
    if (t.size() < 3)
        return false;
    for (int k = 0; k < 3; ++k)
        if (t[k] < 0 || static_cast<std::size_t>(t[k]) >= pointCount)
            return false;
    return true;
}

// Working record of the flood. The entries of v index the welded positions and not the input
// points; triangle leads back to the input list, and group stays -1 until a region claims the
// face.
struct Face {
    uint32_t v[3]; // welded vertex records
    int32_t nb[3]; // neighbour faces, -1 none
    CGeoVector3d normal;
    CGeoPoint3d centroid;
    uint32_t triangle;
    int32_t group = -1;
    bool visited = false;
};

// Derives smoothing groups (single bits 1 .. 2^19, reused cyclically) for
// the valid triangles; the others keep 0.
void autoGroups(const std::vector<CGeoPoint3d>& points,
                const std::vector<std::vector<int>>& triangles, std::vector<uint32_t>& groups)
{
    const double eqP = CGeoContext::gTol.equalPoint();
    const double eqV = CGeoContext::gTol.equalVector();
    groups.assign(triangles.size(), 0);

    // Weld: points within 1e-10 of a record (in exact lexicographic order)
    // share it.
    std::vector<uint32_t> order(points.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (CGeoPoint3d::lexicographicLess(points[a], points[b]))
            return true;
        if (CGeoPoint3d::lexicographicLess(points[b], points[a]))
            return false;
        return a < b;
    });
    std::vector<uint32_t> record(points.size());
    std::vector<CGeoPoint3d> recordPos;
    for (uint32_t i : order) {
        const CGeoPoint3d& p = points[i];
        // The distance is taken to the point that opened the record, so a run cannot creep: with x
        // at 0, 0.8e-10 and 1.6e-10 the second point joins the first and the third opens a new
        // record.
        if (!recordPos.empty() && recordPos.back().distanceToSqrd(p) <= 1e-20) {
            record[i] = static_cast<uint32_t>(recordPos.size() - 1);
            continue;
        }
        record[i] = static_cast<uint32_t>(recordPos.size());
        recordPos.push_back(p);
    }

    // Faces and the edges they share (at most two faces per edge).
    std::vector<Face> faces;
    faces.reserve(triangles.size());
    struct EdgeSlots {
        int32_t f[2] = {-1, -1};
    };
    std::unordered_map<uint64_t, EdgeSlots> edges;
    edges.reserve(triangles.size() * 2);
    auto edgeKey = [](uint32_t a, uint32_t b) {
        // The smaller record goes into the high half, so two faces that run along an edge in
        // opposite directions reach the same key.
        if (a > b)
            std::swap(a, b);
        return (static_cast<uint64_t>(a) << 32) | b;
    };
    std::vector<uint64_t> faceEdge; // 3 per face
    faceEdge.reserve(triangles.size() * 3);
    for (std::size_t ti = 0; ti < triangles.size(); ++ti) {
        const std::vector<int>& t = triangles[ti];
        if (!validTriangle(t, points.size()))
            continue;
        Face f;
        for (int k = 0; k < 3; ++k)
            f.v[k] = record[static_cast<std::size_t>(t[k])];
        if (f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[0] == f.v[2])
            continue;
        const CGeoPoint3d& a = recordPos[f.v[0]];
        const CGeoPoint3d& b = recordPos[f.v[1]];
        const CGeoPoint3d& c = recordPos[f.v[2]];
        f.normal = unitOrZero((b - a).crossProduct(c - b), eqP);
        if (f.normal.length() < eqV)
            continue;
        uint64_t keys[3];
        // The three edges are tested before any slot is taken, so a refused face leaves no trace
        // in the edge table.
        bool free = true;
        for (int k = 0; k < 3; ++k) {
            keys[k] = edgeKey(f.v[k], f.v[(k + 1) % 3]);
            auto it = edges.find(keys[k]);
            if (it != edges.end() && it->second.f[1] >= 0)
                free = false;
        }
        if (!free)
            continue; // an edge already has two faces: left unlinked
        // This is the index the face gets at the push_back below. Once the keys are stored the
        // face must be pushed as well, or faceEdge would no longer hold three keys per face.
        const int32_t id = static_cast<int32_t>(faces.size());
        for (int k = 0; k < 3; ++k) {
            EdgeSlots& e = edges[keys[k]];
            if (e.f[0] < 0)
                e.f[0] = id;
            else
                e.f[1] = id;
            faceEdge.push_back(keys[k]);
        }
        f.triangle = static_cast<uint32_t>(ti);
        f.centroid =
            CGeoPoint3d((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
        faces.push_back(f);
    }
    // Repeats of a triangle (same welded vertex triple): the later one stays
    // out of the flood and keeps group 0.
    std::vector<char> inSet(faces.size(), 1);
    {
        struct Triple {
            uint32_t v[3];
            uint32_t face;
        };
        std::vector<Triple> triples(faces.size());
        for (uint32_t i = 0; i < faces.size(); ++i) {
            Triple& t = triples[i];
            std::copy(faces[i].v, faces[i].v + 3, t.v);
            // Sorted records make the key independent of start corner and winding: 4, 7, 2 and 7,
            // 4, 2 count as repeats.
            std::sort(t.v, t.v + 3);
            t.face = i;
        }
        auto key = [](const Triple& t) { return std::make_tuple(t.v[0], t.v[1], t.v[2]); };
        std::sort(triples.begin(), triples.end(), [&](const Triple& a, const Triple& b) {
            const auto ka = key(a), kb = key(b);
            return ka < kb || (ka == kb && a.face < b.face);
        });
        for (std::size_t k = 1; k < triples.size(); ++k)
            if (key(triples[k]) == key(triples[k - 1]))
                inSet[triples[k].face] = 0;
    }
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const EdgeSlots& e = edges[faceEdge[i * 3 + k]];
            const int32_t me = static_cast<int32_t>(i);
            // The neighbour is the other slot of the edge; on a border edge that slot is still -1.
            faces[i].nb[k] = e.f[0] == me ? e.f[1] : e.f[0];
        }

    // Flood in exact centroid order (ties by triangle index).
    std::vector<uint32_t> byCentroid;
    byCentroid.reserve(faces.size());
    for (uint32_t i = 0; i < faces.size(); ++i)
        if (inSet[i])
            byCentroid.push_back(i);
    std::sort(byCentroid.begin(), byCentroid.end(), [&](uint32_t a, uint32_t b) {
        if (CGeoPoint3d::lexicographicLess(faces[a].centroid, faces[b].centroid))
            return true;
        if (CGeoPoint3d::lexicographicLess(faces[b].centroid, faces[a].centroid))
            return false;
        return a < b;
    });
    int e = 0;
    struct Frame {
        uint32_t face;
        int side;
    };
    std::vector<Frame> stack;
    auto spread = [&](uint32_t start, int32_t g) {
        // Depth-first over the whole region on an explicit stack: no step
        // limit, so a smooth surface of any size forms one region.
        auto enter = [&](uint32_t f) {
            faces[f].group = g;
            faces[f].visited = true;
        };
        enter(start);
        stack.push_back({start, 0});
        while (!stack.empty()) {
            Frame& fr = stack.back();
            if (fr.side == 3) {
                stack.pop_back();
                continue;
            }
            const int k = fr.side++;
            const int32_t nb = faces[fr.face].nb[k];
            if (nb < 0)
                continue;
            Face& n = faces[static_cast<std::size_t>(nb)];
            if (n.group > 0 || n.visited)
                continue;
            const double a = faces[fr.face].normal.angleTo(n.normal, CGeoContext::gTol);
            // Only bends between 30 and 150 degrees stop the flood. 10 passes as smooth and 90 is
            // a crease; 175 passes too, since two nearly flat neighbours with opposite winding
            // have nearly opposite normals.
            if (kCrease < a && a < M_PI - kCrease)
                continue;
            enter(static_cast<uint32_t>(nb));
            // fr refers into the stack and this push may move the stack's storage, so fr must not
            // be used after it.
            stack.push_back({static_cast<uint32_t>(nb), 0});
        }
    };
    for (uint32_t f : byCentroid) {
        if (faces[f].group >= 0)
            continue;
        // The bits run from 1 to 524288, and the 21st region takes bit 1 again. Regions sharing a
        // bit stay apart only as long as they do not meet at a vertex.
        spread(f, static_cast<int32_t>(1u << e));
        e = e + 1 < 20 ? e + 1 : 0;
    }
    // The inSet test is what keeps repeats at 0: the flood follows neighbour links without looking
    // at inSet and may have marked them.
    for (uint32_t i = 0; i < faces.size(); ++i)
        if (inSet[i] && faces[i].group > 0)
            groups[faces[i].triangle] = static_cast<uint32_t>(faces[i].group);
}

} // namespace

void calculateNormals(const std::vector<CGeoPoint3d>& points,
                      const std::vector<std::vector<int>>& triangles,
                      std::vector<CGeoVector3d>& normals,
                      const std::vector<unsigned long long>& groups)
{
    normals.clear();
    if (triangles.empty())
        return;
    const std::size_t nt = triangles.size();
    std::vector<uint32_t> group(nt, 0);
    if (groups.empty()) {
        autoGroups(points, triangles, group);
    } else {
        // A list shorter than the triangles leaves the rest at 0, which means unsmoothed. Only the
        // low 32 bits of an entry count.
        for (std::size_t i = 0; i < nt && i < groups.size(); ++i)
            group[i] = static_cast<uint32_t>(groups[i] & 0xFFFFFFFFull);
    }
    std::vector<char> valid(nt);
    for (std::size_t i = 0; i < nt; ++i)
        valid[i] = validTriangle(triangles[i], points.size()) ? 1 : 0;

    // Angle-weighted corner normals.
    std::vector<CGeoVector3d> corner(nt * 3);
    for (std::size_t i = 0; i < nt; ++i) {
        if (!valid[i])
            continue;
        const std::vector<int>& t = triangles[i];
        for (int j = 0; j < 3; ++j) {
            const CGeoPoint3d& pc = points[static_cast<std::size_t>(t[j])];
            const CGeoPoint3d& pn = points[static_cast<std::size_t>(t[(j + 1) % 3])];
            const CGeoPoint3d& pp = points[static_cast<std::size_t>(t[(j + 2) % 3])];
            const CGeoVector3d u = pn - pc, v = pp - pc;
            const CGeoVector3d w = u.crossProduct(v);
            const double len = w.length();
            // w / len is the unit normal and atan2 the corner angle, so the weight does not depend
            // on size: sides (2, 0, 0) and (0, 3, 0) give (0, 0, pi / 2), and so do sides ten
            // times as long.
            if (len > 0.0)
                corner[i * 3 + j] = w * (std::atan2(len, u.dotProduct(v)) / len);
        }
    }
    // Corners by vertex index (compressed lists).
    std::vector<uint32_t> start(points.size() + 1, 0);
    // Counts are stored one place to the right, so the running sum turns them into starts:
    // vertices used 2, 0 and 3 times give 0, 2, 2, 5. Corners meet by point index, not by
    // position; equal points under different indices are not smoothed together.
    for (std::size_t i = 0; i < nt; ++i)
        if (valid[i])
            for (int j = 0; j < 3; ++j)
                ++start[static_cast<std::size_t>(triangles[i][j]) + 1];
    for (std::size_t v = 0; v < points.size(); ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> cornersAt(start.back());
    for (std::size_t i = 0; i < nt; ++i)
        if (valid[i])
            for (int j = 0; j < 3; ++j)
                cornersAt[fill[static_cast<std::size_t>(triangles[i][j])]++] =
                    static_cast<uint32_t>(i * 3 + j);

    const double t = CGeoContext::gTol.equalPoint();
    normals.assign(nt * 3, CGeoVector3d(0.0, 0.0, 0.0));
    for (std::size_t i = 0; i < nt; ++i) {
        if (!valid[i])
            continue;
        const uint32_t g = group[i];
        for (int j = 0; j < 3; ++j) {
            CGeoVector3d sum;
            if (g != 0) {
                const std::size_t c = static_cast<std::size_t>(triangles[i][j]);
                uint32_t m = g;
                // The mask is widened once by the groups that share a bit with this one. With
                // groups 1, 3, 6 and 4 at a vertex, a corner of group 1 gets the mask 3 and sums
                // 1, 3 and 6, but not 4.
                for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                    const uint32_t og = group[cornersAt[k] / 3];
                    if (og & g)
                        m |= og;
                }
                for (uint32_t k = start[c]; k < start[c + 1]; ++k)
                    if (group[cornersAt[k] / 3] & m)
                        sum += corner[cornersAt[k]];
            } else {
                sum = corner[i * 3 + j];
            }
            normals[i * 3 + j] = unitOrZero(sum, t);
        }
    }
}

} // namespace Vask
