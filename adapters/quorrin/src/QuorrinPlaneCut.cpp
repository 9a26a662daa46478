// The split of a closed mesh by a plane and its section, on exact side
// tests.
//
// Every vertex is sorted to the plane's positive side, its negative side or
// onto it by CGAL's exact orientation; an edge whose ends lie on either side
// is cut once, and each crossing face is divided along the cut. The faces
// below the plane (with the faces lying in it whose normal faces along the
// plane's, which bound the part below) leave open edges in the plane: the
// boundary of the region where the solid lies just below it. The faces
// above leave the boundary of the region where it lies just above. Both
// sets of edges go into one constrained Delaunay triangulation in the
// plane's own two axes (the plane's normal's largest axis left out, so that
// no coordinate is rounded); its faces, walked from outside, are inside a
// region when an odd number of that region's edges lie between them and
// the outside. Nesting comes out of the parity: holes are holes. Each side
// is closed by the faces in both regions; the section is the faces in
// either.
//
// A side is checked before it is given out, where it is new: the edges at
// the plane matched by one reversed edge each, no degenerate face there, no
// two faces there crossing, and a positive volume. The rest of each side is
// the mesh's own faces, which the caller has checked.
#include "QuorrinPlaneCut.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/box_intersection_d.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace quorrin {

namespace {

using Face3 = std::array<std::size_t, 3>;
using Point2 = K::Point_2;

struct Unsound {};

uint64_t edgeKey(std::size_t a, std::size_t b)
{
    return (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
}
uint64_t undirectedKey(std::size_t a, std::size_t b)
{
    return a < b ? edgeKey(a, b) : edgeKey(b, a);
}

// The plane's frame: the axis left out in its two-dimensional view and the
// orientation of its three points there.
struct Frame {
    PlanePoints plane;
    int drop = 2;
    int turn = 1;
    double n[3] = {0, 0, 1};

    Point2 view(const Point& p) const
    {
        const int a = (drop + 1) % 3, b = (drop + 2) % 3;
        return Point2(p[a], p[b]);
    }
};

Frame frameOf(const PlanePoints& plane)
{
    Frame f;
    f.plane = plane;
    const K::Vector_3 u = plane.p1 - plane.p0, v = plane.p2 - plane.p0;
    const K::Vector_3 n = CGAL::cross_product(u, v);
    f.n[0] = n.x();
    f.n[1] = n.y();
    f.n[2] = n.z();
    f.drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(f.n[k]) > std::fabs(f.n[f.drop]))
            f.drop = k;
    const CGAL::Orientation o =
        CGAL::orientation(f.view(plane.p0), f.view(plane.p1), f.view(plane.p2));
    if (o == CGAL::COLLINEAR)
        throw Unsound();
    f.turn = o == CGAL::LEFT_TURN ? 1 : -1;
    return f;
}

// The points (the mesh's, then the cut points) and, per point, its side:
// 1 above, -1 below, 0 on the plane.
struct Cut {
    std::vector<Point> points;
    std::vector<signed char> side;
    std::size_t original = 0;

    bool onPlane(std::size_t v) const { return v >= original || side[v] == 0; }
};

// One side's faces: the mesh's own faces or parts of them, the faces lying
// in the plane that bound it, and, once closed, its cap; `near` marks the
// faces touching the plane, where the side is new.
struct Side {
    std::vector<Face3> faces;
    std::vector<unsigned char> near;
    std::vector<unsigned char> flat; // lies in the plane

    void add(const Face3& f, bool isNear, bool isFlat = false)
    {
        faces.push_back(f);
        near.push_back(isNear);
        flat.push_back(isFlat);
    }
};

class Splitter {
public:
    Splitter(const std::vector<Point>& points, const std::vector<Face3>& faces,
             const PlanePoints& plane)
        : m_faces(faces),
          m_frame(frameOf(plane))
    {
        if (points.size() >= (std::size_t(1) << 31))
            throw Unsound();
        m_cut.points = points;
        m_cut.original = points.size();
        m_cut.side.resize(points.size());
        // A point nearer the plane than the rounding of its three points
        // (given by rounded transforms) counts as on it: a plane meant to
        // pass through vertices would otherwise cut their edges a rounding
        // away from them, into faces without area.
        double largest = 0;
        for (const Point& p : {plane.p0, plane.p1, plane.p2})
            largest = std::max({largest, std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
        for (const Point& p : points)
            largest = std::max({largest, std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
        const double normal = std::sqrt(m_frame.n[0] * m_frame.n[0] + m_frame.n[1] * m_frame.n[1] +
                                        m_frame.n[2] * m_frame.n[2]);
        const double near = 1e-13 * largest * normal;
        for (std::size_t v = 0; v < points.size(); ++v) {
            const CGAL::Orientation o = CGAL::orientation(plane.p0, plane.p1, plane.p2, points[v]);
            m_cut.side[v] = o == CGAL::ZERO || std::fabs(height(points[v])) <= near
                                ? 0
                                : static_cast<signed char>(o);
        }
    }

    // Sorts and divides the faces.
    void divide()
    {
        for (const Face3& f : m_faces) {
            const signed char s[3] = {m_cut.side[f[0]], m_cut.side[f[1]], m_cut.side[f[2]]};
            int pos = 0, neg = 0;
            for (signed char k : s) {
                pos += k > 0;
                neg += k < 0;
            }
            const bool touches = pos + neg < 3;
            if (neg == 0 && pos > 0) {
                m_above.add(f, touches);
            } else if (pos == 0 && neg > 0) {
                m_below.add(f, touches);
            } else if (pos == 0 && neg == 0) {
                const CGAL::Orientation o = CGAL::orientation(view(f[0]), view(f[1]), view(f[2]));
                if (o == CGAL::COLLINEAR)
                    throw Unsound();
                // Facing along the normal: the solid lies below it.
                if ((o == CGAL::LEFT_TURN ? 1 : -1) == m_frame.turn)
                    m_below.add(f, true, true);
                else
                    m_above.add(f, true, true);
            } else {
                divideCrossing(f, s);
            }
        }
    }

    bool allAbove() const { return m_below.faces.empty(); }
    bool allBelow() const { return m_above.faces.empty(); }

    // The faces of the regions in the plane: bit 0 where the solid lies
    // just above, bit 1 where it lies just below; each as three points
    // counter-clockwise seen along the normal, with its region's number
    // (connected faces of the kept set).
    void regions(unsigned char keepAll, bool either, std::vector<Face3>& out,
                 std::vector<uint32_t>& regionOf)
    {
        out.clear();
        regionOf.clear();
        // The open edges of each side's faces below or above the plane,
        // faces in the plane left out.
        std::unordered_map<uint64_t, unsigned char> bits;
        openEdges(m_above, 1, bits);
        openEdges(m_below, 2, bits);
        if (bits.empty())
            return;
        Cdt cdt;
        std::unordered_map<std::size_t, Cdt::Vertex_handle> at;
        auto vertexOf = [&](std::size_t v) {
            auto it = at.find(v);
            if (it != at.end())
                return it->second;
            const std::size_t before = cdt.number_of_vertices();
            const Cdt::Vertex_handle h = cdt.insert(view(v));
            if (cdt.number_of_vertices() == before)
                throw Unsound(); // two points of the section at one place
            h->info() = v;
            at.emplace(v, h);
            return h;
        };
        for (const auto& e : bits) {
            if (e.second == 0)
                continue;
            vertexOf(static_cast<std::size_t>(e.first >> 32));
            vertexOf(static_cast<std::size_t>(e.first & 0xFFFFFFFFu));
        }
        std::size_t constraints = 0;
        for (const auto& e : bits) {
            if (e.second == 0)
                continue;
            cdt.insert_constraint(at[static_cast<std::size_t>(e.first >> 32)],
                                  at[static_cast<std::size_t>(e.first & 0xFFFFFFFFu)]);
            ++constraints;
        }
        // A point of the section inside another's edge would split it.
        std::size_t constrained = 0;
        for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e)
            constrained += cdt.is_constrained(*e);
        if (constrained != constraints || cdt.number_of_vertices() != at.size())
            throw Unsound();
        // Parities from outside.
        for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
            f->info() = FaceInfo();
        std::deque<Cdt::Face_handle> queue;
        cdt.infinite_face()->info().bits = 0;
        queue.push_back(cdt.infinite_face());
        while (!queue.empty()) {
            const Cdt::Face_handle f = queue.front();
            queue.pop_front();
            for (int i = 0; i < 3; ++i) {
                const Cdt::Face_handle g = f->neighbor(i);
                unsigned char flip = 0;
                const Cdt::Vertex_handle a = f->vertex(Cdt::cw(i)), b = f->vertex(Cdt::ccw(i));
                if (!cdt.is_infinite(a) && !cdt.is_infinite(b)) {
                    auto it = bits.find(undirectedKey(a->info(), b->info()));
                    if (it != bits.end())
                        flip = it->second;
                }
                const unsigned char want = static_cast<unsigned char>(f->info().bits ^ flip);
                if (g->info().bits == kUnset) {
                    g->info().bits = want;
                    queue.push_back(g);
                } else if (g->info().bits != want) {
                    throw Unsound(); // the edges do not bound regions
                }
            }
        }
        auto kept = [&](Cdt::Face_handle f) {
            if (cdt.is_infinite(f))
                return false;
            const unsigned char b = static_cast<unsigned char>(f->info().bits & keepAll);
            return either ? b != 0 : b == keepAll;
        };
        uint32_t regionCount = 0;
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            const Cdt::Face_handle start = f;
            if (!kept(start) || start->info().region != kNoRegion)
                continue;
            const uint32_t r = regionCount++;
            std::vector<Cdt::Face_handle> stack{start};
            start->info().region = r;
            while (!stack.empty()) {
                const Cdt::Face_handle g = stack.back();
                stack.pop_back();
                Face3 t = {g->vertex(0)->info(), g->vertex(1)->info(), g->vertex(2)->info()};
                // Counter-clockwise in the view: along the normal when the
                // plane's own points turn that way there.
                if (m_frame.turn < 0)
                    std::swap(t[1], t[2]);
                out.push_back(t);
                regionOf.push_back(r);
                for (int i = 0; i < 3; ++i) {
                    const Cdt::Face_handle h = g->neighbor(i);
                    if (kept(h) && h->info().region == kNoRegion) {
                        h->info().region = r;
                        stack.push_back(h);
                    }
                }
            }
        }
    }

    // Closes both sides by the faces where the solid lies on both sides of
    // the plane, checks them and gives them out.
    bool closeAndCheck(IndexedMesh& above, IndexedMesh& below)
    {
        std::vector<Face3> cap;
        std::vector<uint32_t> unused;
        regions(3, false, cap, unused);
        for (const Face3& t : cap) {
            m_below.add(t, true, true);
            m_above.add({t[0], t[2], t[1]}, true, true);
        }
        if (!sound(m_above) || !sound(m_below))
            return false;
        give(m_above, above);
        give(m_below, below);
        return true;
    }

    const Cut& cut() const { return m_cut; }

private:
    static constexpr unsigned char kUnset = 0xFF;
    static constexpr uint32_t kNoRegion = UINT32_MAX;
    struct FaceInfo {
        unsigned char bits = kUnset;
        uint32_t region = kNoRegion;
    };
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::size_t, K>;
    using Fb0 = CGAL::Constrained_triangulation_face_base_2<K>;
    using Fb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, Fb0>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<
        K, Tds, CGAL::No_constraint_intersection_requiring_constructions_tag>;

    Point2 view(std::size_t v) const { return m_frame.view(m_cut.points[v]); }

    // The point's height over the plane times the normal's length, rounded.
    double height(const Point& x) const
    {
        const Point& o = m_frame.plane.p0;
        return m_frame.n[0] * (x.x() - o.x()) + m_frame.n[1] * (x.y() - o.y()) +
               m_frame.n[2] * (x.z() - o.z());
    }

    // The point where the edge from a to b crosses the plane, made once.
    std::size_t cutPoint(std::size_t a, std::size_t b)
    {
        if (b < a)
            std::swap(a, b);
        const uint64_t key = edgeKey(a, b);
        auto it = m_cuts.find(key);
        if (it != m_cuts.end())
            return it->second;
        const Point& p = m_cut.points[a];
        const Point& q = m_cut.points[b];
        const double hp = height(p), hq = height(q);
        double t = hp / (hp - hq);
        if (!(t > 0.0 && t < 1.0))
            t = 0.5; // the heights rounded to one side: a point of the edge
        const Point x(p.x() + t * (q.x() - p.x()), p.y() + t * (q.y() - p.y()),
                      p.z() + t * (q.z() - p.z()));
        const std::size_t n = m_cut.points.size();
        m_cut.points.push_back(x);
        m_cuts.emplace(key, n);
        return n;
    }

    // A face with corners on both sides, divided along the cut; each part
    // keeps the face's turn.
    void divideCrossing(const Face3& f, const signed char (&s)[3])
    {
        for (int k = 0; k < 3; ++k) {
            const std::size_t a = f[k], b = f[(k + 1) % 3], c = f[(k + 2) % 3];
            const signed char sa = s[k], sb = s[(k + 1) % 3], sc = s[(k + 2) % 3];
            if (sa == 0) {
                // The plane through a corner and across the opposite edge.
                if (sb == 0 || sc == 0 || sb == sc)
                    continue;
                const std::size_t x = cutPoint(b, c);
                sideOf(sb).add({a, b, x}, true);
                sideOf(sc).add({a, x, c}, true);
                return;
            }
            if (sb == sa || sc == sa || sb == 0 || sc == 0)
                continue;
            // a alone on its side, b and c on the other.
            const std::size_t x = cutPoint(a, b), y = cutPoint(a, c);
            sideOf(sa).add({a, x, y}, true);
            Side& other = sideOf(sb);
            const Point& pb = m_cut.points[b];
            const Point& pc = m_cut.points[c];
            const Point& px = m_cut.points[x];
            const Point& py = m_cut.points[y];
            // The shorter diagonal of the quadrilateral x b c y.
            if (CGAL::squared_distance(px, pc) <= CGAL::squared_distance(pb, py)) {
                other.add({x, b, c}, true);
                other.add({x, c, y}, true);
            } else {
                other.add({x, b, y}, true);
                other.add({b, c, y}, true);
            }
            return;
        }
        throw Unsound();
    }

    Side& sideOf(signed char s) { return s > 0 ? m_above : m_below; }

    // Records, with `bit`, the edges in the plane of the side's faces off
    // the plane that no other such face of the side takes back.
    void openEdges(const Side& side, unsigned char bit,
                   std::unordered_map<uint64_t, unsigned char>& bits)
    {
        std::unordered_set<uint64_t> directed;
        for (std::size_t i = 0; i < side.faces.size(); ++i) {
            if (!side.near[i] || side.flat[i])
                continue;
            const Face3& f = side.faces[i];
            for (int k = 0; k < 3; ++k) {
                const std::size_t a = f[k], b = f[(k + 1) % 3];
                if (m_cut.onPlane(a) && m_cut.onPlane(b))
                    if (!directed.insert(edgeKey(a, b)).second)
                        throw Unsound(); // an edge used twice the same way
            }
        }
        for (uint64_t e : directed) {
            const std::size_t a = static_cast<std::size_t>(e >> 32), b = e & 0xFFFFFFFFu;
            if (!directed.count(edgeKey(b, a)))
                bits[undirectedKey(a, b)] ^= bit;
        }
    }

    // The side where it is new: closed there, no degenerate face, no two
    // faces crossing; and a positive volume.
    bool sound(const Side& side) const
    {
        if (side.faces.empty())
            return false;
        std::unordered_map<uint64_t, int> uses;
        std::vector<std::size_t> nearFaces;
        for (std::size_t i = 0; i < side.faces.size(); ++i) {
            const Face3& f = side.faces[i];
            const bool near =
                side.near[i] || m_cut.onPlane(f[0]) || m_cut.onPlane(f[1]) || m_cut.onPlane(f[2]);
            if (!near)
                continue;
            nearFaces.push_back(i);
            const Point& a = m_cut.points[f[0]];
            const Point& b = m_cut.points[f[1]];
            const Point& c = m_cut.points[f[2]];
            if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2] || CGAL::collinear(a, b, c))
                return false;
            for (int k = 0; k < 3; ++k) {
                const std::size_t u = f[k], v = f[(k + 1) % 3];
                if (m_cut.onPlane(u) || m_cut.onPlane(v))
                    if (++uses[edgeKey(u, v)] > 1)
                        return false;
            }
        }
        for (const auto& e : uses) {
            const std::size_t u = static_cast<std::size_t>(e.first >> 32),
                              v = e.first & 0xFFFFFFFFu;
            if (!uses.count(edgeKey(v, u)))
                return false;
        }
        if (crossing(side, nearFaces))
            return false;
        // Six times the volume, about the plane's first point.
        const Point& o = m_frame.plane.p0;
        double six = 0;
        for (const Face3& f : side.faces) {
            const K::Vector_3 a = m_cut.points[f[0]] - o, b = m_cut.points[f[1]] - o,
                              c = m_cut.points[f[2]] - o;
            six += CGAL::scalar_product(a, CGAL::cross_product(b, c));
        }
        return six > 0;
    }

    // Whether two of the listed faces cross (as CGAL's self-intersection
    // test answers it: a shared edge or corner alone is no crossing).
    bool crossing(const Side& side, const std::vector<std::size_t>& listed) const
    {
        using Box = CGAL::Box_intersection_d::Box_with_info_d<
            double, 3, std::size_t, CGAL::Box_intersection_d::ID_FROM_BOX_ADDRESS>;
        std::vector<Box> boxes;
        boxes.reserve(listed.size());
        for (std::size_t i : listed) {
            const Face3& f = side.faces[i];
            boxes.emplace_back(m_cut.points[f[0]].bbox() + m_cut.points[f[1]].bbox() +
                                   m_cut.points[f[2]].bbox(),
                               i);
        }
        struct Found {};
        // The search compares its own copy of the boxes with them: a face
        // may meet itself.
        auto test = [&](const Box& x, const Box& y) {
            if (x.info() != y.info() && facesCross(side.faces[x.info()], side.faces[y.info()]))
                throw Found();
        };
        try {
            CGAL::box_self_intersection_d<CGAL::Sequential_tag>(boxes.begin(), boxes.end(), test);
        } catch (const Found&) {
            return true;
        }
        return false;
    }

    bool facesCross(const Face3& f, const Face3& g) const
    {
        const std::vector<Point>& p = m_cut.points;
        int shared = 0, fi = -1, gi = -1;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (f[i] == g[j]) {
                    ++shared;
                    fi = i;
                    gi = j;
                }
        if (shared >= 3)
            return true; // the same face twice
        if (shared == 2) {
            // The corners off the shared edge.
            std::size_t r = f[0], s = g[0];
            for (int i = 0; i < 3; ++i) {
                if (f[i] != g[0] && f[i] != g[1] && f[i] != g[2])
                    r = f[i];
                if (g[i] != f[0] && g[i] != f[1] && g[i] != f[2])
                    s = g[i];
            }
            std::size_t u = f[0], v = f[1];
            for (int i = 0; i < 3; ++i)
                if (f[i] == r) {
                    u = f[(i + 1) % 3];
                    v = f[(i + 2) % 3];
                }
            return CGAL::coplanar(p[u], p[v], p[r], p[s]) &&
                   CGAL::coplanar_orientation(p[u], p[v], p[r], p[s]) == CGAL::POSITIVE;
        }
        const K::Triangle_3 tf(p[f[0]], p[f[1]], p[f[2]]), tg(p[g[0]], p[g[1]], p[g[2]]);
        if (shared == 1) {
            const K::Segment_3 sf(p[f[(fi + 1) % 3]], p[f[(fi + 2) % 3]]);
            const K::Segment_3 sg(p[g[(gi + 1) % 3]], p[g[(gi + 2) % 3]]);
            return CGAL::do_intersect(tf, sg) || CGAL::do_intersect(tg, sf);
        }
        return CGAL::do_intersect(tf, tg);
    }

    // The side's used points in the order first used, and its faces.
    void give(const Side& side, IndexedMesh& out) const
    {
        out.coords.clear();
        out.idx.clear();
        std::vector<uint32_t> number(m_cut.points.size(), UINT32_MAX);
        out.idx.reserve(3 * side.faces.size());
        for (const Face3& f : side.faces)
            for (std::size_t v : f) {
                if (number[v] == UINT32_MAX) {
                    number[v] = static_cast<uint32_t>(out.coords.size() / 3);
                    const Point& q = m_cut.points[v];
                    out.coords.push_back(q.x());
                    out.coords.push_back(q.y());
                    out.coords.push_back(q.z());
                }
                out.idx.push_back(number[v]);
            }
    }

    const std::vector<Face3>& m_faces;
    Frame m_frame;
    Cut m_cut;
    Side m_above, m_below;
    std::unordered_map<uint64_t, std::size_t> m_cuts;
};

} // namespace

PlaneCutResult splitByPlane(const std::vector<Point>& points, const std::vector<Face3>& faces,
                            const PlanePoints& plane, IndexedMesh& above, IndexedMesh& below)
{
    above = IndexedMesh();
    below = IndexedMesh();
    try {
        Splitter split(points, faces, plane);
        split.divide();
        if (split.allAbove())
            return PlaneCutResult::AllAbove;
        if (split.allBelow())
            return PlaneCutResult::AllBelow;
        return split.closeAndCheck(above, below) ? PlaneCutResult::Done : PlaneCutResult::Unsound;
    } catch (const Unsound&) {
    } catch (const CGAL::Failure_exception&) {
    } catch (const std::exception&) {
    }
    above = IndexedMesh();
    below = IndexedMesh();
    return PlaneCutResult::Unsound;
}

bool sectionByPlane(const std::vector<Point>& points, const std::vector<Face3>& faces,
                    const PlanePoints& plane, IndexedMesh& section, std::vector<uint32_t>& region)
{
    section = IndexedMesh();
    region.clear();
    try {
        Splitter split(points, faces, plane);
        split.divide();
        std::vector<Face3> out;
        split.regions(3, true, out, region);
        std::vector<uint32_t> number(split.cut().points.size(), UINT32_MAX);
        for (const Face3& f : out)
            for (std::size_t v : f) {
                if (number[v] == UINT32_MAX) {
                    number[v] = static_cast<uint32_t>(section.coords.size() / 3);
                    const Point& q = split.cut().points[v];
                    section.coords.push_back(q.x());
                    section.coords.push_back(q.y());
                    section.coords.push_back(q.z());
                }
                section.idx.push_back(number[v]);
            }
        return true;
    } catch (const Unsound&) {
    } catch (const CGAL::Failure_exception&) {
    } catch (const std::exception&) {
    }
    section = IndexedMesh();
    region.clear();
    return false;
}

} // namespace quorrin
