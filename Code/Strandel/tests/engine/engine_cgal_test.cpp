// Triangulations of the engine checked against CGAL: its exact predicates
// for the empty-circle property, its convex hull for the border and its
// constrained Delaunay triangulation for the triangles themselves.
#include "CQnDelaunay.h"
#include "CQnDelaunayEx.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshData.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P2 = K::Point_2;
using CDT =
    CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;

using Key = std::pair<std::pair<double, double>, std::pair<double, double>>;

Key edgeKey(double ax, double ay, double bx, double by)
{
    std::pair<double, double> a{ax, ay}, b{bx, by};
    if (b < a)
        std::swap(a, b);
    return {a, b};
}

P2 p2(const MeshVertex* v) { return P2(v->x, v->y); }

struct Input {
    std::vector<CGeoPoint3d> points;
    std::vector<CGeoPolyline3d> constraints;
};

// What one engine run left in its store, read as plain geometry.
struct Result {
    std::set<Key> edges;
    std::set<Key> constrained;
    size_t vertices = 0;
    size_t triangles = 0;
};

// Constraint pieces: for each input segment, the result vertices that lie on
// it (exactly, or within a relative 1e-9 for computed crossing points) in
// order along it; consecutive ones must be joined by edges.
std::vector<std::pair<const MeshVertex*, const MeshVertex*>>
constraintPieces(const CQnMeshData& store, const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    std::vector<std::pair<double, const MeshVertex*>> on;
    for (const MeshVertex* v : store.vertices()) {
        const double t = ((v->x - a.x) * dx + (v->y - a.y) * dy) / len2;
        if (t < -1e-12 || t > 1 + 1e-12)
            continue;
        const bool exact = CGAL::orientation(P2(a.x, a.y), P2(b.x, b.y), p2(v)) == CGAL::COLLINEAR;
        const double off = std::fabs((v->x - a.x) * dy - (v->y - a.y) * dx) / len2;
        if (exact || off < 1e-9)
            on.push_back({t, v});
    }
    std::sort(on.begin(), on.end());
    std::vector<std::pair<const MeshVertex*, const MeshVertex*>> out;
    for (size_t i = 1; i < on.size(); ++i)
        out.push_back({on[i - 1].second, on[i].second});
    return out;
}

Result checkStore(const CQnMeshData& store, const Input& in, const DelaunayReport& rep);

// Runs the engine and checks the properties every result must have.
Result runAndCheck(const Input& in, bool split, const char* label)
{
    SCOPED_TRACE(label);
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.splitConstraints = split;
    tri.mergeRadius = 0.0;
    EXPECT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, in.constraints, in.points, {}));
    return checkStore(store, in, tri.report());
}

// The properties every triangulation in a store must have, given the input
// it was built from.
Result checkStore(const CQnMeshData& store, const Input& in, const DelaunayReport& rep)
{
    EXPECT_TRUE(rep.clean()) << rep.droppedPoints.size() << " dropped, "
                             << rep.lostConstraints.size() << " lost";
    Result r;
    r.vertices = store.vertices().size();
    r.triangles = store.triangles().size();

    // Every input point is a vertex (or reported).
    size_t missing = 0;
    for (const CGeoPoint3d& p : in.points) {
        auto it = store.vertices().lower_bound(CGeoPoint3d(p.x, p.y, -HUGE_VAL));
        const bool found = it != store.vertices().end() && (*it)->x == p.x && (*it)->y == p.y;
        if (!found)
            ++missing;
    }
    EXPECT_EQ(missing, rep.droppedPoints.size());

    // Triangles counter-clockwise; edges with their two sides.
    std::map<Key, std::vector<const MeshTriangle*>> sides;
    for (const MeshTriangle* t : store.triangles()) {
        EXPECT_EQ(CGAL::orientation(p2(t->v[0]), p2(t->v[1]), p2(t->v[2])), CGAL::LEFT_TURN);
        for (int i = 0; i < 3; ++i) {
            const MeshVertex *a = t->v[i], *b = t->v[(i + 1) % 3];
            sides[edgeKey(a->x, a->y, b->x, b->y)].push_back(t);
        }
    }
    for (const auto& kv : sides)
        r.edges.insert(kv.first);

    // Every constraint is a union of edges.
    for (const CGeoPolyline3d& c : in.constraints) {
        const auto& cp = c.controlPoints();
        for (size_t i = 1; i < cp.size(); ++i)
            for (const auto& piece : constraintPieces(store, cp[i - 1], cp[i])) {
                const Key k =
                    edgeKey(piece.first->x, piece.first->y, piece.second->x, piece.second->y);
                EXPECT_TRUE(r.edges.count(k)) << "constraint piece missing";
                r.constrained.insert(k);
            }
    }

    // Empty circle on every unconstrained inner edge, by CGAL's exact test.
    size_t notDelaunay = 0, border = 0;
    std::set<const MeshVertex*> borderVertices;
    for (const auto& kv : sides) {
        if (kv.second.size() == 1) {
            ++border;
            for (int i = 0; i < 3; ++i) {
                const MeshTriangle* t = kv.second[0];
                const MeshVertex *a = t->v[i], *b = t->v[(i + 1) % 3];
                if (edgeKey(a->x, a->y, b->x, b->y) == kv.first) {
                    borderVertices.insert(a);
                    borderVertices.insert(b);
                }
            }
            continue;
        }
        EXPECT_EQ(kv.second.size(), 2u);
        if (kv.second.size() != 2)
            continue;
        if (r.constrained.count(kv.first))
            continue;
        const MeshTriangle* t = kv.second[0];
        const MeshTriangle* u = kv.second[1];
        for (int j = 0; j < 3; ++j) {
            const MeshVertex* d = u->v[j];
            if (d == t->v[0] || d == t->v[1] || d == t->v[2])
                continue;
            if (CGAL::side_of_oriented_circle(p2(t->v[0]), p2(t->v[1]), p2(t->v[2]), p2(d)) ==
                    CGAL::ON_POSITIVE_SIDE &&
                ++notDelaunay < 4)
                ADD_FAILURE() << "edge (" << kv.first.first.first << "," << kv.first.first.second
                              << ")-(" << kv.first.second.first << "," << kv.first.second.second
                              << ") fails the empty-circle test";
        }
    }
    EXPECT_EQ(notDelaunay, 0u);

    // Euler's formula for one disc: V - E + F = 1.
    EXPECT_EQ(static_cast<long>(r.vertices) - static_cast<long>(r.edges.size()) +
                  static_cast<long>(r.triangles),
              1);

    // The border is the convex hull: one loop through the hull's corners and
    // through nothing but points on the hull's edges.
    std::vector<P2> all, hull;
    for (const MeshVertex* v : store.vertices())
        all.push_back(p2(v));
    CGAL::convex_hull_2(all.begin(), all.end(), std::back_inserter(hull));
    EXPECT_EQ(border, borderVertices.size());
    for (const P2& h : hull) {
        auto it = store.vertices().lower_bound(CGeoPoint3d(h.x(), h.y(), -HUGE_VAL));
        if (it == store.vertices().end())
            continue;
        EXPECT_TRUE(borderVertices.count(*it)) << "hull corner not on the border";
    }
    for (const MeshVertex* v : borderVertices) {
        bool onHull = false;
        for (size_t i = 0; i < hull.size() && !onHull; ++i) {
            const P2 &a = hull[i], &b = hull[(i + 1) % hull.size()];
            onHull = CGAL::orientation(a, b, p2(v)) == CGAL::COLLINEAR &&
                     CGAL::collinear_are_ordered_along_line(a, p2(v), b);
        }
        EXPECT_TRUE(onHull) << "border vertex inside the hull";
    }
    return r;
}

// CGAL's triangulation of the same vertices and constraint pieces.
Result cgalResult(const std::vector<P2>& points, const std::vector<std::pair<P2, P2>>& constraints)
{
    CDT cdt;
    cdt.insert(points.begin(), points.end());
    for (const auto& c : constraints)
        cdt.insert_constraint(c.first, c.second);
    Result r;
    r.vertices = cdt.number_of_vertices();
    r.triangles = cdt.number_of_faces();
    for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
        const P2& a = e->first->vertex(CDT::cw(e->second))->point();
        const P2& b = e->first->vertex(CDT::ccw(e->second))->point();
        r.edges.insert(edgeKey(a.x(), a.y(), b.x(), b.y()));
    }
    return r;
}

Input randomPoints(size_t n, double ox, double oy, double span, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, span);
    Input in;
    for (size_t i = 0; i < n; ++i)
        in.points.emplace_back(ox + u(rng), oy + u(rng), u(rng) * 0.01);
    return in;
}

Input gridPoints(int n, double step)
{
    Input in;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            in.points.emplace_back(i * step, j * step, 0.0);
    return in;
}

// Lattice points on circles about the origin (exactly cocircular).
Input cocircularPoints()
{
    Input in;
    for (int r : {25, 65, 85}) {
        for (int x = -r; x <= r; ++x) {
            const int y2 = r * r - x * x;
            const int y = static_cast<int>(std::lround(std::sqrt(static_cast<double>(y2))));
            if (y * y == y2) {
                in.points.emplace_back(x, y, 0.0);
                if (y != 0)
                    in.points.emplace_back(x, -y, 0.0);
            }
        }
    }
    in.points.emplace_back(0, 0, 0);
    return in;
}

// The input points and the ends of the constraint segments.
std::vector<CGeoPoint3d> allPoints(const Input& in)
{
    std::vector<CGeoPoint3d> all = in.points;
    for (const CGeoPolyline3d& c : in.constraints)
        for (const CGeoPoint3d& p : c.controlPoints())
            all.push_back(p);
    return all;
}

std::vector<P2> asP2(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<P2> out;
    for (const CGeoPoint3d& p : pts)
        out.emplace_back(p.x, p.y);
    return out;
}

std::vector<std::pair<P2, P2>> asSegments(const std::vector<CGeoPolyline3d>& lines)
{
    std::vector<std::pair<P2, P2>> out;
    for (const CGeoPolyline3d& l : lines)
        for (size_t i = 1; i < l.controlPoints().size(); ++i)
            out.push_back({P2(l.controlPoints()[i - 1].x, l.controlPoints()[i - 1].y),
                           P2(l.controlPoints()[i].x, l.controlPoints()[i].y)});
    return out;
}

// Exact edge-set comparison where no four points are cocircular.
void expectSameEdges(const Result& ours, const Result& theirs)
{
    EXPECT_EQ(ours.vertices, theirs.vertices);
    EXPECT_EQ(ours.triangles, theirs.triangles);
    size_t differ = 0;
    for (const Key& k : ours.edges)
        if (!theirs.edges.count(k) && ++differ < 6)
            ADD_FAILURE() << "edge (" << k.first.first << "," << k.first.second << ")-("
                          << k.second.first << "," << k.second.second << ") not in CGAL's";
    EXPECT_EQ(differ, 0u);
}

} // namespace

TEST(EngineCgal, RandomAndSurveyPointSetsMatchCgal)
{
    struct Case {
        const char* name;
        Input in;
    };
    std::vector<Case> cases = {
        {"random", randomPoints(3000, 0, 0, 1000, 1)},
        {"survey UTM", randomPoints(3000, 512345.0, 3012345.0, 250.0, 2)},
        {"tiny span", randomPoints(500, 0, 0, 1e-6, 3)},
    };
    for (const Case& c : cases) {
        const Result ours = runAndCheck(c.in, false, c.name);
        expectSameEdges(ours, cgalResult(asP2(c.in.points), {}));
    }
}

TEST(EngineCgal, CocircularSetsMatchCgalUpToFlips)
{
    struct Case {
        const char* name;
        Input in;
    };
    std::vector<Case> cases = {{"grid", gridPoints(40, 2.5)}, {"circles", cocircularPoints()}};
    for (const Case& c : cases) {
        const Result ours = runAndCheck(c.in, false, c.name);
        const Result theirs = cgalResult(asP2(c.in.points), {});
        // Counts agree; every edge of ours that CGAL lacks is a diagonal of
        // a cocircular quadrilateral (the empty-circle check above already
        // proved ours Delaunay).
        EXPECT_EQ(ours.vertices, theirs.vertices) << c.name;
        EXPECT_EQ(ours.triangles, theirs.triangles) << c.name;
        EXPECT_EQ(ours.edges.size(), theirs.edges.size()) << c.name;
    }
}

TEST(EngineCgal, TouchingConstraintsMatchCgal)
{
    // Axis lines on a lattice that meet in T-junctions and at shared ends,
    // and a diagonal through lattice points (it passes exactly through
    // vertices, so it is split there).
    Input in = randomPoints(1500, 0, 0, 100, 4);
    in.constraints.push_back(CGeoPolyline3d({{10, 10, 0}, {90, 10, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{50, 10, 0}, {50, 45, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{50, 45, 0}, {80, 45, 0}, {80, 10, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{50, 90, 0}, {20, 90, 0}, {20, 40, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{0, 0, 0}, {30, 30, 0}, {60, 60, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{15, 15, 0}, {45, 15, 0}}));
    const Result ours = runAndCheck(in, true, "touching");
    const std::vector<CGeoPoint3d> all = allPoints(in);
    expectSameEdges(ours, cgalResult(asP2(all), asSegments(in.constraints)));
}

TEST(EngineCgal, CrossingConstraintsMatchCgal)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1000.0), d(-80.0, 80.0);
    Input in = randomPoints(2000, 0, 0, 1000, 6);
    for (int i = 0; i < 120; ++i) {
        const double x = u(rng), y = u(rng);
        in.constraints.push_back(CGeoPolyline3d({{x, y, 1.0}, {x + d(rng), y + d(rng), 2.0}}));
    }
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.splitConstraints = true;
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, in.constraints, in.points, {}));
    EXPECT_GT(tri.report().crossingPoints, 10u);
    const Result ours = runAndCheck(in, true, "crossing");

    // CGAL with its own crossing points: the same counts.
    const std::vector<CGeoPoint3d> all = allPoints(in);
    const Result own = cgalResult(asP2(all), asSegments(in.constraints));
    EXPECT_EQ(ours.vertices, own.vertices);
    EXPECT_EQ(ours.triangles, own.triangles);

    // CGAL given the engine's vertices and constraint pieces: the same edges.
    std::vector<P2> verts;
    for (const MeshVertex* v : store.vertices())
        verts.push_back(p2(v));
    std::vector<std::pair<P2, P2>> pieces;
    for (const ConstraintEdge& c : tri.constraints())
        pieces.push_back({p2(c.start), p2(c.end)});
    expectSameEdges(ours, cgalResult(verts, pieces));
}

TEST(EngineCgal, GriddedPointsWithConstraintsAlongAndAcrossTheLattice)
{
    // Every four neighbours are cocircular, constraints run through rows of
    // vertices, cross at lattice points and between them, and one runs along
    // the hull.
    Input in = gridPoints(30, 1.0);
    in.constraints.push_back(CGeoPolyline3d({{0, 0, 0}, {29, 29, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{0, 29, 0}, {29, 0, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{2.5, 0, 0}, {2.5, 29, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{0, 7, 0}, {29, 7, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{0, 0, 0}, {29, 0, 0}}));
    in.constraints.push_back(CGeoPolyline3d({{3.25, 1.5, 0}, {20.75, 26.5, 0}}));
    const Result ours = runAndCheck(in, true, "gridded");
    const std::vector<CGeoPoint3d> all = allPoints(in);
    const Result theirs = cgalResult(asP2(all), asSegments(in.constraints));
    EXPECT_EQ(ours.vertices, theirs.vertices);
    EXPECT_EQ(ours.triangles, theirs.triangles);
}

// Constraint polylines embedded into an existing triangulation: the result
// is CGAL's constrained Delaunay triangulation of the same vertices with the
// same constraint edges.
TEST(EngineCgal, EmbeddedPolylinesMatchCgal)
{
    const Input base = randomPoints(400, 0.0, 0.0, 100.0, 21);
    CQnMeshData store;
    {
        CQnDelaunay tri(&store);
        ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, {}, base.points, {}));
        tri.attach(nullptr); // the store keeps the triangulation
    }
    // A triangle ring, a zigzag across many edges, and a line one of whose
    // points lies 0.005 from an existing vertex (it meets that vertex).
    // The base point nearest to (85, 20), away from the other two lines.
    CGeoPoint3d near = base.points[0];
    for (const CGeoPoint3d& p : base.points)
        if (std::hypot(p.x - 85, p.y - 20) < std::hypot(near.x - 85, near.y - 20))
            near = p;
    const std::vector<std::pair<std::vector<CGeoPoint3d>, bool>> lines = {
        {{{20.5, 20.5, 1}, {40.25, 22.125, 1}, {30.75, 41.5, 1}, {20.5, 20.5, 1}}, true},
        {{{5.5, 60.25, 2}, {35.125, 90.5, 2}, {60.75, 55.25, 2}, {95.5, 80.125, 2}}, false},
        {{{70.25, 10.5, 3}, {near.x + 0.005, near.y, 3}}, false}};
    CQnDelaunayEx ex(&store);
    for (const auto& l : lines)
        EXPECT_TRUE(ex.addConstraint(l.first, l.second));
    EXPECT_EQ(ex.newVertices.size(), 8u); // 3 + 4 + 1 new points
    EXPECT_EQ(ex.constraints().size(), 3u + 3u + 1u);
    ASSERT_TRUE(ex.insert());

    Input effective;
    effective.points = base.points;
    for (const ConstraintEdge& e : ex.constraints())
        effective.constraints.push_back(CGeoPolyline3d({e.start->point(), e.end->point()}));
    const Result ours = checkStore(store, effective, ex.report());

    std::vector<P2> pts;
    for (const MeshVertex* v : store.vertices())
        pts.push_back(p2(v));
    std::vector<std::pair<P2, P2>> cons;
    for (const ConstraintEdge& e : ex.constraints())
        cons.push_back({p2(e.start), p2(e.end)});
    const Result theirs = cgalResult(pts, cons);
    EXPECT_EQ(ours.vertices, 408u);
    EXPECT_EQ(ours.triangles, theirs.triangles);
    EXPECT_EQ(ours.edges, theirs.edges);

    // The renewed triangle index finds the triangles at a new vertex.
    const MeshVertex* v = ex.newVertices[1];
    std::vector<void*> found;
    store.triangleIndex()->queryBox(OctBox(v->x, v->y, -1e9, v->x, v->y, 1e9), found);
    for (MeshTriangle* t : v->triangles)
        EXPECT_NE(std::find(found.begin(), found.end(), t), found.end());
}

TEST(EngineCgal, EmbeddingEdgeCases)
{
    const Input base = gridPoints(6, 10.0); // 0..50 in steps of 10
    auto fresh = [&](CQnMeshData& store) {
        CQnDelaunay tri(&store);
        ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, {}, base.points, {}));
        tri.attach(nullptr);
    };
    auto edgeBetween = [](const CQnMeshData& s, double ax, double ay, double bx, double by) {
        return s.findEdge(s.findVertex(CGeoPoint3d(ax, ay, 0), 0.0, false),
                          s.findVertex(CGeoPoint3d(bx, by, 0), 0.0, false)) != nullptr;
    };
    {
        // Points within 0.01 of lattice vertices add nothing; the diagonal
        // between them is enforced across the lattice's own diagonals.
        CQnMeshData s;
        fresh(s);
        CQnDelaunayEx ex(&s);
        ASSERT_TRUE(ex.addConstraint({{10.004, 20.003, 0}, {20.002, 10.001, 0}}, false));
        EXPECT_TRUE(ex.newVertices.empty());
        EXPECT_TRUE(ex.insert());
        EXPECT_TRUE(edgeBetween(s, 10, 20, 20, 10));
        EXPECT_EQ(s.triangles().size(), 50u);
    }
    {
        // Closed: three edges; open: two. Without edges insert changes nothing.
        CQnMeshData s;
        fresh(s);
        CQnDelaunayEx closed(&s), open(&s), none(&s);
        const std::vector<CGeoPoint3d> tri = {{12, 12, 0}, {18, 12, 0}, {15, 17, 0}};
        closed.addConstraint(tri, true);
        open.addConstraint(tri, false);
        EXPECT_EQ(closed.constraints().size(), 3u);
        EXPECT_EQ(open.constraints().size(), 2u);
        EXPECT_FALSE(none.addConstraint({{1, 1, 0}}, false));
        std::vector<Vask::CGeoTriangle3d> before, after;
        s.getTriangles(before);
        EXPECT_TRUE(none.insert());
        s.getTriangles(after);
        EXPECT_EQ(before.size(), after.size());
        EXPECT_TRUE(closed.insert());
        EXPECT_TRUE(closed.report().clean());
        EXPECT_EQ(s.triangles().size(), 50u + 2u * 3u);
        EXPECT_TRUE(edgeBetween(s, 12, 12, 18, 12));
        EXPECT_TRUE(edgeBetween(s, 18, 12, 15, 17));
        EXPECT_TRUE(edgeBetween(s, 15, 17, 12, 12));
    }
    {
        // A new vertex outside every triangle stays unconnected; the edge
        // to it is reported and the rest of the mesh is kept whole.
        CQnMeshData s;
        fresh(s);
        CQnDelaunayEx ex(&s);
        ex.addConstraint({{25, 25, 0}, {80, 25, 0}}, false);
        EXPECT_TRUE(ex.insert());
        EXPECT_TRUE(ex.newVertices[1]->triangles.empty());
        EXPECT_EQ(ex.report().lostConstraints.size(), 1u);
        EXPECT_EQ(ex.report().droppedPoints.size(), 1u);
        EXPECT_EQ(s.triangles().size(), 52u);
        double area = 0.0;
        for (const MeshTriangle* t : s.triangles())
            area += 0.5 * ((t->v[1]->x - t->v[0]->x) * (t->v[2]->y - t->v[0]->y) -
                           (t->v[2]->x - t->v[0]->x) * (t->v[1]->y - t->v[0]->y));
        EXPECT_DOUBLE_EQ(area, 2500.0);
    }
}
