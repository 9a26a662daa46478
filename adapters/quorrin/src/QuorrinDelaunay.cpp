// Constrained Delaunay triangulation in plan of a boundary, holes,
// constraint lines and points, optionally refined for shape and size, with
// the heights of every point the triangulation adds interpolated from the
// given points by natural neighbours.
#include "Quorrin.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/interpolation_functions.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point2 = K::Point_2;

// Carried by each vertex of the triangulation. `known` starts false, and only `insert` sets it for
// given points, so a vertex that still has it false when the output is written was made by a
// constraint crossing or by refinement and needs a height from `heightAt`.
struct Height {
    double z = 0.0;
    bool known = false;
};

using Vb = CGAL::Triangulation_vertex_base_with_info_2<Height, K>;
using Fb = CGAL::Delaunay_mesh_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<Cdt>;
using Dt = CGAL::Delaunay_triangulation_2<K>;

// A closed polygon for repeated point-in-ring tests. Fill `pts`, then call `bound` before
// `contains`: the box and the bands are computed there and do not follow later changes of `pts`.
struct Ring {
    std::vector<Point2> pts;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The edges (by their end point's number) filed in bands of equal height
    // across the ring's box: a point's even-odd count needs only the edges
    // whose y range holds the point's y, and all of them lie in its band.
    // Empty when the bands would hold too many entries (long edges across
    // most bands): then every edge is tried.
    double bandHeight = 0;
    // The edges of band b are bandEdges[bandStart[b]] up to, but not including,
    // bandEdges[bandStart[b + 1]], so `bandStart` has one entry more than there are bands.
    std::vector<uint32_t> bandStart, bandEdges;

    // Clamped while still a double, so a negative or too large quotient is never cast to size_t.
    // The result never falls as y grows, so the bands from an edge's lower to its upper end
    // include that of every y between. With n points there are n + 1 bands: y1 itself divides to
    // about n and falls in the last.
    size_t bandOf(double y) const
    {
        const double at = std::floor((y - y0) / bandHeight);
        const double last = static_cast<double>(bandStart.size() - 2);
        return static_cast<size_t>(at < 0 ? 0 : (at > last ? last : at));
    }

    void bound()
    {
        if (pts.empty())
            return;
        x0 = x1 = pts[0].x();
        y0 = y1 = pts[0].y();
        for (const Point2& p : pts) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        const size_t n = pts.size();
        // Small rings are quicker to walk whole, a ring without height cannot be divided into
        // bands, and point numbers must fit the 32-bit entries. Leaving here keeps `bandStart`
        // empty, which `contains` takes as the sign to try every edge.
        if (n < 16 || !(y1 > y0) || n >= UINT32_MAX)
            return;
        bandHeight = (y1 - y0) / static_cast<double>(n);
        // A tiny height divided by n can underflow to zero, and a huge one can overflow to
        // infinity; neither can be divided by in `bandOf`.
        if (!(bandHeight > 0.0) || !std::isfinite(bandHeight))
            return;
        // n + 1 bands and the closing entry. The sizes are first counted one slot too high, band b
        // in slot b + 1, so that the running sum below turns them into starts in place.
        bandStart.assign(n + 2, 0);
        size_t entries = 0;
        // j trails i and begins at the last point, so edge 0 is the one that closes the ring.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const size_t lo = bandOf(std::min(pts[i].y(), pts[j].y()));
            const size_t hi = bandOf(std::max(pts[i].y(), pts[j].y()));
            entries += hi - lo + 1;
            // At most 32 entries per edge on average: 100 points may file 3200. The check comes
            // before the counting loop, so the work spent on an unsuitable ring stays bounded as
            // well.
            if (entries > 32 * n) {
                bandStart.clear();
                return;
            }
            for (size_t b = lo; b <= hi; ++b)
                ++bandStart[b + 1];
        }
        // Counts of 2, 0 and 3 stand as 0, 2, 0, 3 and become 0, 2, 2, 5: band 0 has entries 0 and
        // 1, band 1 none, band 2 entries 2 to 4.
        for (size_t b = 0; b + 1 < bandStart.size(); ++b)
            bandStart[b + 1] += bandStart[b];
        bandEdges.resize(entries);
        // A moving write position for each band, kept apart because `bandStart` must still hold
        // the starts when `contains` reads it.
        std::vector<uint32_t> fill(bandStart.begin(), bandStart.end() - 1);
        // Must compute the same `lo` and `hi` as the counting pass; a difference would write into
        // the neighbouring band's entries.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const size_t lo = bandOf(std::min(pts[i].y(), pts[j].y()));
            const size_t hi = bandOf(std::max(pts[i].y(), pts[j].y()));
            for (size_t b = lo; b <= hi; ++b)
                bandEdges[fill[b]++] = static_cast<uint32_t>(i);
        }
    }
    // Even-odd test of the closed ring (the last point joins the first).
    bool contains(const Point2& p) const
    {
        // Outside the box, or not a number: no edge is crossed.
        if (pts.size() < 3 || !(p.x() >= x0 && p.x() <= x1 && p.y() >= y0 && p.y() <= y1))
            return false;
        bool in = false;
        // Edge (i, j), j the point before i: crossed by the ray from p in +x.
        const auto cross = [&](size_t i, size_t j) {
            const Point2 &a = pts[i], &b = pts[j];
            // An end point at exactly p's height counts as below it. A corner the ring passes
            // through is so counted once, a peak twice or not at all, and a level edge never,
            // which also keeps the divisor from being zero. For a = (0, 0), b = (4, 4) and p = (1,
            // 2) the edge is met at x = 2, right of p, and flips the parity.
            if ((a.y() > p.y()) != (b.y() > p.y()) &&
                p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
                in = !in;
        };
        if (bandStart.empty()) {
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
                cross(i, j);
            return in;
        }
        const size_t band = bandOf(p.y());
        // One band suffices, and an edge filed in several bands stands only once in each, so no
        // crossing is counted twice.
        for (uint32_t e = bandStart[band]; e < bandStart[band + 1]; ++e) {
            const size_t i = bandEdges[e];
            cross(i, i == 0 ? pts.size() - 1 : i - 1);
        }
        return in;
    }
};

// `lines` and `heights` run in parallel, point by point. Index 0 is taken as the boundary, the
// next `holes` entries as the holes, and what follows as open constraint lines.
struct Input {
    std::vector<std::vector<Point2>> lines; // boundary, holes, constraints
    std::vector<std::vector<double>> heights;
    size_t holes = 0;
    std::vector<Point2> points;
    std::vector<double> pointHeights;
};

// The flat input: the polyline counts header, then the discrete points.
bool readInput(const std::vector<double>& c, const std::vector<uint64_t>& h, double ox, double oy,
               Input& in)
{
    // `at` walks the header and `next` the points, by number and not by double. A header of 1, 4,
    // 1, 3, 0, 2 reads as one boundary of 4 points, one hole of 3, no constraint lines and 2
    // single points, and needs exactly 27 coordinates.
    size_t at = 0, next = 0;
    auto take = [&](uint64_t count, std::vector<Point2>& pts, std::vector<double>& zs) {
        // Compared with what is left instead of adding to `next`, so a huge count cannot wrap
        // around and pass.
        if (count > (c.size() / 3) - next)
            return false;
        for (uint64_t k = 0; k < count; ++k, ++next) {
            pts.emplace_back(c[3 * next] - ox, c[3 * next + 1] - oy);
            zs.push_back(c[3 * next + 2]);
        }
        return true;
    };
    auto header = [&](uint64_t& v) {
        if (at >= h.size())
            return false;
        v = h[at++];
        return true;
    };
    for (int group = 0; group < 3; ++group) {
        uint64_t lines = 0;
        // Each line needs a count of its own in the header, so more lines than header entries
        // cannot be valid.
        if (!header(lines) || lines > h.size())
            return false;
        if (group == 1)
            in.holes = static_cast<size_t>(lines);
        for (uint64_t l = 0; l < lines; ++l) {
            uint64_t count = 0;
            if (!header(count))
                return false;
            in.lines.emplace_back();
            in.heights.emplace_back();
            if (!take(count, in.lines.back(), in.heights.back()))
                return false;
        }
    }
    uint64_t count = 0;
    // Coordinates left over mean that header and points do not belong together, and are refused
    // like missing ones.
    return header(count) && take(count, in.points, in.pointHeights) && next * 3 == c.size();
}

} // namespace

extern "C" {

// Triangulates all the given points and lines, then keeps the triangles whose centroid lies in the
// boundary and in no hole. The output lists are cleared only once the triangulation stands, so
// earlier failures leave them as they were. `error` and `status` may be null; `status` is written
// on success only.
bool Delaunay_CGAL_NNI(const std::vector<double>* coords, const std::vector<uint64_t>* header,
                       const std::vector<double>* values, std::vector<double>* outCoords,
                       std::vector<uint64_t>* outIdx, std::string* error,
                       std::pair<bool, std::string>* status)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    try {
        if (!coords || !header || !values || !outCoords || !outIdx || coords->size() % 3 != 0 ||
            coords->empty() || values->size() < 2)
            return fail("invalid triangulation input");
        for (double d : *coords)
            if (!std::isfinite(d))
                return fail("coordinates are not finite");
        // The first boundary point becomes the local origin, so the constructions work on small
        // numbers: x = 500010.25 with an origin of 500000 is held as 10.25. Heights are not
        // shifted.
        const double ox = (*coords)[0], oy = (*coords)[1];
        Input in;
        if (!readInput(*coords, *header, ox, oy, in) || in.lines.empty() || in.lines[0].size() < 3)
            return fail("invalid triangulation input");

        // Points of one height (a flat face, a section turned into its
        // plane) give every added point that height: no interpolation is
        // needed.
        const double firstHeight = in.heights[0][0];
        // Compared exactly; a single differing height turns interpolation on.
        bool flat = true;
        for (const std::vector<double>& zs : in.heights)
            for (double z : zs)
                flat = flat && z == firstHeight;
        for (double z : in.pointHeights)
            flat = flat && z == firstHeight;

        Cdt cdt;
        Dt given; // the given points with their heights, for interpolation
        // Looked up by exact coordinates. This works because the neighbours returned for `given`
        // are the very points inserted there.
        std::map<Point2, double, K::Less_xy_2> heightOf;
        auto insert = [&](const Point2& p, double z) {
            Cdt::Vertex_handle v = cdt.insert(p);
            v->info() = Height{z, true};
            // A flat input skips the second triangulation; `heightAt` then never touches `given`.
            if (!flat && heightOf.emplace(p, z).second)
                given.insert(p);
            return v;
        };
        for (size_t l = 0; l < in.lines.size(); ++l) {
            const std::vector<Point2>& line = in.lines[l];
            const bool ring = l <= in.holes;
            std::vector<Cdt::Vertex_handle> vs;
            for (size_t k = 0; k < line.size(); ++k)
                vs.push_back(insert(line[k], in.heights[l][k]));
            for (size_t k = 0; k + 1 < vs.size(); ++k)
                if (vs[k] != vs[k + 1])
                    cdt.insert_constraint(vs[k], vs[k + 1]);
            // Skipped when the ring already repeats its first point at its end.
            if (ring && vs.size() > 2 && vs.front() != vs.back())
                cdt.insert_constraint(vs.back(), vs.front());
        }
        for (size_t k = 0; k < in.points.size(); ++k)
            insert(in.points[k], in.pointHeights[k]);

        // Optional refinement: the first flag turns it on, the first value
        // bounds the edge length as a share of the boundary's plan diagonal.
        Ring outer;
        outer.pts = in.lines[0];
        outer.bound();
        const bool refine = (*values)[0] != 0.0;
        if (refine) {
            const double diag = std::hypot(outer.x1 - outer.x0, outer.y1 - outer.y0);
            const double share = (*values)[1];
            // For a plan diagonal of 500, a share of 0.1 gives 50. A share of zero or less sets no
            // bound on length, and only the shape is refined.
            const double size = share > 0.0 ? share * diag : 0.0;
            // No seed points are given, so holes are refined too; their triangles are dropped
            // later by `inDomain`.
            CGAL::refine_Delaunay_mesh_2(cdt, Criteria(0.125, size));
        }

        std::vector<Ring> holes(in.holes);
        for (size_t h = 0; h < in.holes; ++h) {
            holes[h].pts = in.lines[1 + h];
            holes[h].bound();
        }
        auto inDomain = [&](Cdt::Face_handle f) {
            // Ring edges are constraints, so no triangle straddles them and its centroid speaks
            // for the whole. The test is needed because the triangulation fills the convex hull of
            // all points, including holes and the bays of a concave boundary.
            const Point2 c =
                CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
            if (!outer.contains(c))
                return false;
            for (const Ring& r : holes)
                if (r.contains(c))
                    return false;
            return true;
        };

        // Heights of the points the triangulation added (constraint
        // crossings, refinement).
        using Coords = std::vector<std::pair<Point2, double>>;
        auto heightAt = [&](const Point2& p) {
            if (flat)
                return firstHeight;
            Coords nn;
            const auto res = CGAL::natural_neighbor_coordinates_2(given, p, std::back_inserter(nn));
            // The weights are not normalised; their sum comes back in `res.second`. Weights 3 and
            // 1 on heights 10 and 14 give 44 / 4 = 11. Where no coordinates can be found, as
            // outside the hull of the given points, the nearest given point's height is used.
            if (res.third && res.second > 0.0) {
                double z = 0.0;
                for (const auto& c : nn)
                    z += c.second * heightOf[c.first];
                return z / res.second;
            }
            return heightOf[given.nearest_vertex(p)->point()];
        };

        outCoords->clear();
        outIdx->clear();
        // Keyed by the vertex's address, which holds because the triangulation is not changed any
        // more. Only vertices of kept triangles get a number, so points used by none are left out.
        std::unordered_map<const void*, uint64_t> number;
        for (Cdt::Finite_faces_iterator f = cdt.finite_faces_begin(); f != cdt.finite_faces_end();
             ++f) {
            if (!inDomain(f))
                continue;
            for (int i = 0; i < 3; ++i) {
                Cdt::Vertex_handle v = f->vertex(i);
                auto it = number.find(&*v);
                if (it == number.end()) {
                    // Stored back in the vertex, and reached only at its first use, so each added
                    // point is interpolated at most once.
                    if (!v->info().known)
                        v->info() = Height{heightAt(v->point()), true};
                    // The number must be taken before the three coordinates are pushed, while the
                    // size still counts only earlier points.
                    it = number.emplace(&*v, outCoords->size() / 3).first;
                    outCoords->push_back(v->point().x() + ox);
                    outCoords->push_back(v->point().y() + oy);
                    outCoords->push_back(v->info().z);
                }
                outIdx->push_back(it->second);
            }
        }
        if (outIdx->empty())
            return fail("no triangle inside the boundary");
        if (status)
            *status = {true, std::string()};
        return true;
    } catch (...) {
        return fail("triangulation failed");
    }
}

bool Delaunay_CGAL_NNI_Isotropic(const std::vector<double>* coords,
                                 const std::vector<uint64_t>* header,
                                 const std::vector<double>* values, std::vector<double>* outCoords,
                                 std::vector<uint64_t>* outIdx, std::string* error,
                                 std::pair<bool, std::string>* status)
{
    // Checked before the call because `values` is read here already; the other arguments are left
    // to the checks in `Delaunay_CGAL_NNI`.
    if (!values || values->size() < 9) {
        if (error)
            *error = "isotropic set needs nine values";
        return false;
    }
    return Delaunay_CGAL_NNI(coords, header, values, outCoords, outIdx, error, status);
}
}
