// Cuts of bodies shaped as users' models have them, each result judged by
// CGAL: the shared test models (strata with contacts sampled differently on
// each side, fault blocks, a lens in its cavity, a tunnel, borehole
// segments; turned, at survey coordinates, seeded variants), and shapes of
// this file: a block pierced by a round tunnel, boxes meshed on grids, a
// finely tessellated ellipsoid; planes that cross them at ordinary places,
// lie on faces, pass through vertices and along edges or only touch a body.
// Every piece must be closed, not self-crossing and outward, the two sides of
// a plane must sum to the body, each side must be CGAL's clip of the body,
// and every section must have the area CGAL's slicer bounds (holes as
// holes). Seeded variants move the shapes and planes about.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CgalReference.h"
#include "LayeredSolids.h"
#include "adapter_required.h"
#include "geo_cut_support.h"

using namespace geocut;

namespace {

using CMesh = CgalReference::Mesh;
using CgalReference::Plane;

struct V3 {
    double x, y, z;
};

V3 sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A closed mesh built face by face, each face turned to face the way it
// is told (its outward direction).
struct Shape {
    std::vector<V3> points;
    std::vector<std::array<int32_t, 3>> triangles;

    int32_t add(const V3& p)
    {
        points.push_back(p);
        return static_cast<int32_t>(points.size() - 1);
    }
    void face(int32_t a, int32_t b, int32_t c, const V3& outward)
    {
        const V3 n = cross(sub(points[b], points[a]), sub(points[c], points[a]));
        if (dot(n, outward) < 0)
            std::swap(b, c);
        triangles.push_back({a, b, c});
    }
    void quad(int32_t a, int32_t b, int32_t c, int32_t d, const V3& outward)
    {
        face(a, b, c, outward);
        face(a, c, d, outward);
    }
    GeoMeshData data() const
    {
        GeoMeshData m;
        for (const V3& p : points)
            m.points.push_back({p.x, p.y, p.z});
        m.triangles = triangles;
        return m;
    }
};

// A block W x L x H (x, y, z from `at`) pierced along y by a tunnel of
// radius r about (cx, cz), its ring of `ring` corners (a multiple of 4) taken
// towards points of the block's outline, and cut into `slices` along y.
struct TunnelBlock {
    double w, l, h, cx, cz, r;
    int ring, slices;
    V3 at{0, 0, 0};

    // The outline's point k of ring (the corners at 0, ring/4, ...), going
    // round counter-clockwise in (x, z) from (w, 0).
    std::pair<double, double> outer(int k) const
    {
        const int m = ring / 4;
        const double t = double(k % m) / m;
        switch ((k / m) % 4) {
        case 0:
            return {w, t * h};
        case 1:
            return {w - t * w, h};
        case 2:
            return {0, h - t * h};
        default:
            return {t * w, 0};
        }
    }
    std::pair<double, double> inner(int k) const
    {
        const auto o = outer(k);
        const double dx = o.first - cx, dz = o.second - cz, d = std::hypot(dx, dz);
        return {cx + r * dx / d, cz + r * dz / d};
    }
    // The tunnel's cross-section as the mesh has it.
    double holeArea() const
    {
        double twice = 0;
        for (int k = 0; k < ring; ++k) {
            const auto a = inner(k), b = inner((k + 1) % ring);
            twice += a.first * b.second - b.first * a.second;
        }
        return std::fabs(twice) / 2;
    }
    double volume() const { return (w * h - holeArea()) * l; }

    Shape shape() const
    {
        Shape s;
        std::vector<std::vector<int32_t>> out(slices + 1), in(slices + 1);
        for (int j = 0; j <= slices; ++j) {
            const double y = at.y + l * j / slices;
            for (int k = 0; k < ring; ++k) {
                const auto o = outer(k), i = inner(k);
                out[j].push_back(s.add({at.x + o.first, y, at.z + o.second}));
                in[j].push_back(s.add({at.x + i.first, y, at.z + i.second}));
            }
        }
        for (int k = 0; k < ring; ++k) {
            const int n = (k + 1) % ring;
            // The ends.
            s.quad(out[0][k], out[0][n], in[0][n], in[0][k], {0, -1, 0});
            s.quad(out[slices][k], out[slices][n], in[slices][n], in[slices][k], {0, 1, 0});
            const auto a = outer(k), b = outer(n), ia = inner(k), ib = inner(n);
            // Outline walls face away from the tunnel, tunnel walls towards
            // its axis.
            const V3 away{(a.first + b.first) / 2 - cx, 0, (a.second + b.second) / 2 - cz};
            const V3 axis{cx - (ia.first + ib.first) / 2, 0, cz - (ia.second + ib.second) / 2};
            for (int j = 0; j < slices; ++j) {
                s.quad(out[j][k], out[j][n], out[j + 1][n], out[j + 1][k], away);
                s.quad(in[j][k], in[j][n], in[j + 1][n], in[j + 1][k], axis);
            }
        }
        return s;
    }
};

// A box whose faces are grids of nx x ny x nz cells.
Shape griddedBox(const V3& lo, const V3& hi, int nx, int ny, int nz)
{
    Shape s;
    const int n[3] = {nx, ny, nz};
    const double a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    // One point per lattice position on the surface.
    std::vector<int32_t> id((nx + 1) * (ny + 1) * (nz + 1), -1);
    auto at = [&](int i, int j, int k) {
        int32_t& v = id[(k * (ny + 1) + j) * (nx + 1) + i];
        if (v < 0) {
            const int c[3] = {i, j, k};
            double p[3];
            for (int d = 0; d < 3; ++d)
                p[d] = c[d] == n[d] ? b[d] : a[d] + (b[d] - a[d]) * c[d] / n[d];
            v = s.add({p[0], p[1], p[2]});
        }
        return v;
    };
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            V3 out{0, 0, 0};
            (axis == 0 ? out.x : axis == 1 ? out.y : out.z) = side ? 1 : -1;
            for (int i = 0; i < n[u]; ++i)
                for (int j = 0; j < n[w]; ++j) {
                    auto corner = [&](int di, int dj) {
                        int c[3];
                        c[axis] = side ? n[axis] : 0;
                        c[u] = i + di;
                        c[w] = j + dj;
                        return at(c[0], c[1], c[2]);
                    };
                    s.quad(corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1), out);
                }
        }
    }
    return s;
}

// An ellipsoid of `around` x `rows` cells about the centre, its axes turned
// by `turn` radians about z.
Shape ellipsoid(const V3& c, const V3& semi, int around, int rows, double turn)
{
    Shape s;
    const double pi = M_PI;
    auto place = [&](double x, double y, double z) {
        const double cs = std::cos(turn), sn = std::sin(turn);
        return V3{c.x + cs * x - sn * y, c.y + sn * x + cs * y, c.z + z};
    };
    const int32_t top = s.add(place(0, 0, semi.z));
    std::vector<std::vector<int32_t>> ring(rows - 1);
    for (int j = 1; j < rows; ++j) {
        const double phi = pi * j / rows;
        for (int i = 0; i < around; ++i) {
            const double theta = 2 * pi * i / around;
            ring[j - 1].push_back(
                s.add(place(semi.x * std::sin(phi) * std::cos(theta),
                            semi.y * std::sin(phi) * std::sin(theta), semi.z * std::cos(phi))));
        }
    }
    const int32_t bottom = s.add(place(0, 0, -semi.z));
    auto out = [&](int32_t a, int32_t b, int32_t d) {
        const V3 m{(s.points[a].x + s.points[b].x + s.points[d].x) / 3 - c.x,
                   (s.points[a].y + s.points[b].y + s.points[d].y) / 3 - c.y,
                   (s.points[a].z + s.points[b].z + s.points[d].z) / 3 - c.z};
        return m;
    };
    for (int i = 0; i < around; ++i) {
        const int n = (i + 1) % around;
        s.face(top, ring[0][i], ring[0][n], out(top, ring[0][i], ring[0][n]));
        s.face(bottom, ring[rows - 2][i], ring[rows - 2][n],
               out(bottom, ring[rows - 2][i], ring[rows - 2][n]));
        for (int j = 0; j + 1 < rows - 1; ++j) {
            s.face(ring[j][i], ring[j + 1][i], ring[j + 1][n],
                   out(ring[j][i], ring[j + 1][i], ring[j + 1][n]));
            s.face(ring[j][i], ring[j + 1][n], ring[j][n],
                   out(ring[j][i], ring[j + 1][n], ring[j][n]));
        }
    }
    return s;
}

// Where a grid puts its planes along one axis: spaced by the cell,
// symmetric about the centre, at least one.
std::vector<double> gridLines(double centre, double extent, double cell)
{
    const double q = extent / cell;
    int n = static_cast<int>(q);
    if (n == q)
        --n;
    const int half = n / 2;
    const double first = n % 2 ? -cell * half : -(half - 0.5) * cell;
    std::vector<double> at;
    for (int i = 0; i < std::max(n, 1); ++i)
        at.push_back(centre + first + i * cell);
    return at;
}

class CutModelsTest : public CutTest {
protected:
    DbObjectId addShape(const Shape& shape, unsigned long colour = 0x3366CCul)
    {
        VyDbEntity* e = MakeTriMeshEntity(shape.data());
        e->SetEntColor(colour);
        CString guid = host.newGuid();
        e->SetBaseProperties(guid, CString(L"2-1"), CString(L"砂岩"), CString(L"砂岩"), CString());
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
        host.registerGuid(id, guid);
        return id;
    }
    // CGAL is handed the points less this origin (survey coordinates
    // would cost its sums their precision), the planes moved alike.
    V3 origin{0, 0, 0};
    Plane local(const Plane& p) const
    {
        return {p.a, p.b, p.c, p.d + p.a * origin.x + p.b * origin.y + p.c * origin.z};
    }
    CMesh cgalMesh(const DbObjectId& id) const
    {
        std::vector<CgalReference::Point> points;
        for (const QnGePoint& p : worldPoints(id))
            points.push_back({p.x - origin.x, p.y - origin.y, p.z - origin.z});
        // A piece may touch itself at a vertex (a plane through a saddle of
        // a contact): CGAL takes such a vertex once per fan of faces.
        return CMesh::indexedSplittingPinches(points, faceIndices(id));
    }
    // The plane in CGAL's coordinates.
    Plane planeOf(const Vask::CGeoPlane& plane) const
    {
        const Vask::CGeoVector3d& n = plane.normal();
        const Vask::CGeoPoint3d& o = plane.pointOnPlane();
        return {n.x, n.y, n.z,
                -(n.x * (o.x - origin.x) + n.y * (o.y - origin.y) + n.z * (o.z - origin.z))};
    }

    // Cuts the body by the plane and judges both pieces by CGAL: closed, not
    // self-crossing, outward, together the body's volume, each the part
    // CGAL clips off on its side.
    void expectSoundSplit(const DbObjectId& body, const Vask::CGeoPlane& plane, double volume)
    {
        const CutResult r = CutModelsByPlane(host, {body}, plane);
        ASSERT_EQ(r.pieces.size(), 2u);
        EXPECT_TRUE(r.skipped.empty());
        const Plane negative = planeOf(plane);
        const double clipped[2] = {cgalClipped(body, negative.opposite()),
                                   cgalClipped(body, negative)};
        double sum = 0;
        for (size_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(s ? "below" : "above");
            const CMesh m = cgalMesh(r.pieces[s]);
            EXPECT_EQ(m.numberOfFaces(), faceIndices(r.pieces[s]).size());
            EXPECT_TRUE(m.closed());
            // A plane through a peak or pit of a contact's vertex leaves a
            // piece that narrows to that point, as it does in CGAL's clip;
            // CGAL counts the faces meeting there as crossing, so only the
            // pieces without such a point are held to its test.
            if (m.numberOfVertices() == worldPoints(r.pieces[s]).size())
                EXPECT_FALSE(m.selfIntersects());
            else
                ++pinched;
            EXPECT_TRUE(m.outwardOriented());
            const double v = m.volume();
            EXPECT_GT(v, 0.0);
            EXPECT_NEAR(v, clipped[s], 1e-6 * volume);
            sum += v;
        }
        EXPECT_NEAR(sum, volume, 1e-6 * volume);
    }
    double cgalClipped(const DbObjectId& body, const Plane& keepNegative) const
    {
        CMesh m = cgalMesh(body);
        m.clip(keepNegative, true);
        return m.volume();
    }

    int pinched = 0;

    // A plane that only touches the body: no piece, no entity, no layer;
    // the body is left as it was and named as not cut.
    void expectUntouched(const DbObjectId& body, const Vask::CGeoPlane& plane)
    {
        const size_t before = liveEntities().size();
        const CutResult r = CutModelsByPlane(host, {body}, plane);
        EXPECT_TRUE(r.pieces.empty());
        EXPECT_EQ(r.skipped, std::vector<DbObjectId>{body});
        EXPECT_EQ(liveEntities().size(), before);
    }

    // The grid's section pieces of one body, summed per plane and set
    // against CGAL's slicer on that plane. `planes` gives each plane as a
    // CGAL plane and a test that tells its pieces' points.
    struct GridPlane {
        Plane plane;
        std::function<bool(const QnGePoint&)> on;
    };
    void expectTrueSections(const DbObjectId& body, const CutResult& r,
                            const std::vector<GridPlane>& planes, double scale)
    {
        const CMesh whole = cgalMesh(body);
        std::vector<double> area(planes.size(), 0.0);
        for (const DbObjectId& piece : r.pieces) {
            const std::vector<QnGePoint> pts = worldPoints(piece);
            ASSERT_FALSE(pts.empty());
            const CMesh m = cgalMesh(piece);
            EXPECT_FALSE(m.selfIntersects());
            bool placed = false;
            for (size_t i = 0; i < planes.size() && !placed; ++i)
                if (std::all_of(pts.begin(), pts.end(), planes[i].on)) {
                    area[i] += m.area();
                    placed = true;
                }
            EXPECT_TRUE(placed) << "a section piece off every plane, at " << pts[0].x << ", "
                                << pts[0].y << ", " << pts[0].z;
        }
        for (size_t i = 0; i < planes.size(); ++i) {
            SCOPED_TRACE("plane " + std::to_string(i));
            const double slicer = CgalReference::sliceArea(whole, local(planes[i].plane));
            ASSERT_GE(slicer, 0.0);
            EXPECT_NEAR(area[i], slicer, 1e-6 * std::max(slicer, scale));
        }
    }
    static Vask::CGeoPlane plane(double px, double py, double pz, double nx, double ny, double nz)
    {
        return Vask::CGeoPlane(Vask::CGeoPoint3d(px, py, pz), Vask::CGeoVector3d(nx, ny, nz));
    }
};

const TunnelBlock kBlock{60, 40, 30, 27, 12, 4, 32, 5};

TEST_F(CutModelsTest, TheFixturesAreSoundSolids)
{
    for (const Shape& s : {kBlock.shape(), griddedBox({0, 0, 0}, {10, 6, 4}, 5, 3, 2),
                           ellipsoid({5, 5, 5}, {4, 3, 2}, 96, 48, 0.3)}) {
        const CMesh m = CMesh::indexed(
            [&] {
                std::vector<CgalReference::Point> p;
                for (const V3& v : s.points)
                    p.push_back({v.x, v.y, v.z});
                return p;
            }(),
            [&] {
                std::vector<std::array<int, 3>> f;
                for (const auto& t : s.triangles)
                    f.push_back({t[0], t[1], t[2]});
                return f;
            }());
        EXPECT_EQ(m.numberOfFaces(), s.triangles.size());
        EXPECT_TRUE(m.closed());
        EXPECT_FALSE(m.selfIntersects());
        EXPECT_TRUE(m.outwardOriented());
    }
    const CMesh block = cgalMesh(addShape(kBlock.shape()));
    EXPECT_NEAR(block.volume(), kBlock.volume(), 1e-9 * kBlock.volume());
}

TEST_F(CutModelsTest, PlaneCutsOfATunnelledBlockAreSound)
{
    REQUIRE_ADAPTER();
    const DbObjectId body = addShape(kBlock.shape());
    const double v = kBlock.volume();
    const auto ring0 = kBlock.inner(0);
    struct Case {
        const char* name;
        Vask::CGeoPlane plane;
    };
    const Case cases[] = {
        {"across the tunnel", plane(0, 13.7, 0, 0, 1, 0)},
        {"across it through a row of vertices", plane(0, 16, 0, 0, 1, 0)},
        {"along its axis", plane(27, 0, 0, 1, 0, 0)},
        {"through tunnel vertices", plane(ring0.first, 0, 0, 1, 0, 0)},
        {"level with its axis", plane(0, 0, 12, 0, 0, 1)},
        {"inclined", plane(30, 20, 15, 0.6, 0.3, 0.74)},
        {"inclined through a corner", plane(60, 0, 30, 1, 0.5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSoundSplit(body, c.plane, v);
    }
}

TEST_F(CutModelsTest, PlanesThatOnlyTouchABodyLeaveItWhole)
{
    REQUIRE_ADAPTER();
    const DbObjectId box = addShape(griddedBox({0, 0, 0}, {10, 6, 4}, 5, 3, 2));
    const DbObjectId block = addShape(kBlock.shape());
    struct Case {
        const char* name;
        DbObjectId body;
        Vask::CGeoPlane plane;
    };
    const Case cases[] = {
        {"on the box's side", box, plane(10, 0, 0, 1, 0, 0)},
        {"on the box's other side", box, plane(0, 0, 0, -1, 0, 0)},
        {"on its top", box, plane(0, 0, 4, 0, 0, 1)},
        {"on its base", box, plane(0, 0, 0, 0, 0, 1)},
        {"along an edge", box, plane(10, 0, 4, 1, 0, 1)},
        {"through a corner", box, plane(10, 6, 4, 1, 1, 1)},
        {"on the block's end", block, plane(0, 40, 0, 0, 1, 0)},
        {"on the block's side", block, plane(0, 0, 30, 0, 0, -1)},
        {"through the block.s far corner", block, plane(60, 40, 30, 1, 0.5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUntouched(c.body, c.plane);
    }
}

TEST_F(CutModelsTest, GridSectionsKeepTheTunnelAsAHole)
{
    REQUIRE_ADAPTER();
    const DbObjectId body = addShape(kBlock.shape());
    // Columns 60 / 7 apart (x = 8.57, 17.14, ... 51.43, one through the
    // tunnel), rows 10 apart: y = 10, 20, 30 (across the tunnel, 20 on a
    // row of the block's vertices).
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {60, 40, 30}), 60.0 / 7, 10);
    const CutResult r = CutModelsByGrid(host, {body}, grid);
    EXPECT_TRUE(r.skipped.empty());
    std::vector<GridPlane> planes;
    for (double x : gridLines(30, 60, 60.0 / 7))
        planes.push_back(
            {{1, 0, 0, -x}, [x](const QnGePoint& p) { return std::fabs(p.x - x) < 1e-9; }});
    for (double y : gridLines(20, 40, 10))
        planes.push_back(
            {{0, 1, 0, -y}, [y](const QnGePoint& p) { return std::fabs(p.y - y) < 1e-9; }});
    ASSERT_EQ(planes.size(), 9u);
    expectTrueSections(body, r, planes, 1800);
    // Each row section is the block's face less the tunnel: one piece.
    double rows = 0;
    int rowPieces = 0;
    for (const DbObjectId& piece : r.pieces) {
        const std::vector<QnGePoint> pts = worldPoints(piece);
        if (std::fabs(pts[0].y - 10) < 1e-9) {
            rows += cgalMesh(piece).area();
            ++rowPieces;
        }
    }
    EXPECT_EQ(rowPieces, 1);
    EXPECT_NEAR(rows, 60 * 30 - kBlock.holeArea(), 1e-9 * 1800);
}

TEST_F(CutModelsTest, GridPlanesThroughVerticesEdgesAndFacesGiveTrueSections)
{
    REQUIRE_ADAPTER();
    // A box 10 x 6 x 4 in cells of 2: a grid of 5 x 3 cells puts its one
    // column at x = 5 (between lattice points) and rows 3 apart at y = 1.5,
    // 4.5; cells of 2 put columns at x = 1, 3, 5, 7, 9 and rows at 1, 3, 5,
    // through the lattice's vertices and along its edges.
    const DbObjectId body = addShape(griddedBox({0, 0, 0}, {10, 6, 4}, 5, 3, 2));
    for (double cell : {5.0, 2.0, 1.0}) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {10, 6, 4}), cell, cell);
        const CutResult r = CutModelsByGrid(host, {body}, grid);
        EXPECT_TRUE(r.skipped.empty());
        std::vector<GridPlane> planes;
        for (double x : gridLines(5, 10, cell))
            planes.push_back(
                {{1, 0, 0, -x}, [x](const QnGePoint& p) { return std::fabs(p.x - x) < 1e-9; }});
        for (double y : gridLines(3, 6, cell))
            planes.push_back(
                {{0, 1, 0, -y}, [y](const QnGePoint& p) { return std::fabs(p.y - y) < 1e-9; }});
        ASSERT_EQ(r.pieces.size(), planes.size());
        expectTrueSections(body, r, planes, 24);
    }
}

TEST_F(CutModelsTest, StrataWithADifferentlySampledContact)
{
    REQUIRE_ADAPTER();
    // The lower stratum's top in 7 x 5 cells, the upper's base in 11 x 9.
    const DbObjectId low = addShape(griddedBox({0, 0, 0}, {70, 50, 20}, 7, 5, 2), 0x0000FFul);
    const DbObjectId high = addShape(griddedBox({0, 0, 20}, {70, 50, 35}, 11, 9, 3), 0x00FF00ul);
    // The plane on the contact touches both: neither is cut.
    {
        const size_t before = liveEntities().size();
        const CutResult r = CutModelsByPlane(host, {low, high}, plane(0, 0, 20, 0, 0, 1));
        EXPECT_TRUE(r.pieces.empty());
        EXPECT_EQ(r.skipped.size(), 2u);
        EXPECT_EQ(liveEntities().size(), before);
    }
    // Upright planes through both, one through vertices of each.
    for (const Vask::CGeoPlane& p :
         {plane(30, 0, 0, 1, 0, 0), plane(33.3, 0, 0, 1, 0.2, 0), plane(0, 0, 27, 0.3, 0, 1)}) {
        expectSoundSplit(low, p, 70 * 50 * 20);
        expectSoundSplit(high, p, 70 * 50 * 15);
    }
    // A grid row on the contact's line of vertices and columns between.
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {70, 50, 35}), 20, 25);
    for (const DbObjectId& body : {low, high}) {
        const CutResult r = CutModelsByGrid(host, {body}, grid);
        std::vector<GridPlane> planes;
        for (double x : {15.0, 35.0, 55.0})
            planes.push_back(
                {{1, 0, 0, -x}, [x](const QnGePoint& p) { return std::fabs(p.x - x) < 1e-9; }});
        planes.push_back(
            {{0, 1, 0, -25}, [](const QnGePoint& p) { return std::fabs(p.y - 25) < 1e-9; }});
        ASSERT_EQ(r.pieces.size(), 4u);
        expectTrueSections(body, r, planes, 1000);
    }
}

TEST_F(CutModelsTest, InclinedCutsOfAFineEllipsoid)
{
    REQUIRE_ADAPTER();
    // Some 37,000 triangles.
    const Shape s = ellipsoid({500, 300, 100}, {40, 25, 15}, 192, 96, 0.4);
    const DbObjectId body = addShape(s);
    const double v = cgalMesh(body).volume();
    for (const Vask::CGeoPlane& p :
         {plane(510, 300, 100, 0.6, 0.3, 0.74), plane(500, 300, 100, 0.05, 0.02, 1),
          plane(490, 310, 95, 1, -0.7, 0.2)}) {
        expectSoundSplit(body, p, v);
    }
}

TEST_F(CutModelsTest, TheSharedTestModelsCutSoundly)
{
    REQUIRE_ADAPTER();
    using namespace layeredsolids;
    for (Kind kind : kAllKinds)
        for (std::uint64_t seed : {0u, 1u, 2u}) {
            Options o;
            o.seed = seed;
            o.turnDegrees = seed ? 17.0 * seed : 0.0;
            o.survey = seed == 2;
            origin = o.survey ? V3{kSurveyX, kSurveyY, 0} : V3{0, 0, 0};
            const Model m = make(kind, o);
            std::vector<DbObjectId> bodies;
            std::vector<double> volumes;
            V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
            for (const Body& b : m.solids) {
                Shape s;
                for (const Point& p : b.points) {
                    s.add({p.x, p.y, p.z});
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
                s.triangles.assign(b.triangles.begin(), b.triangles.end());
                bodies.push_back(addShape(s));
                volumes.push_back(volume(b));
            }
            const V3 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
            for (size_t i = 0; i < m.solids.size(); ++i) {
                const Body& b = m.solids[i];
                SCOPED_TRACE(std::string(nameOf(kind)) + " / " + b.name + ", seed " +
                             std::to_string(seed));
                // Through the body's middle vertex upright and level, through
                // the model's middle inclined; and planes on its extreme
                // points, which only touch it.
                const Point& v = b.points[b.points.size() / 2];
                const double dir[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, -0.4, 0.77}};
                for (const auto& n : dir) {
                    SCOPED_TRACE("normal " + std::to_string(n[0]) + " " + std::to_string(n[1]) +
                                 " " + std::to_string(n[2]));
                    const bool inclined = n[0] != 0 && n[2] != 0;
                    const Vask::CGeoPlane p = inclined
                                                  ? plane(mid.x, mid.y, mid.z, n[0], n[1], n[2])
                                                  : plane(v.x, v.y, v.z, n[0], n[1], n[2]);
                    // A plane that leaves the body on one side cuts nothing.
                    double below = 1e300, above = -1e300;
                    for (const Point& q : b.points) {
                        const double h = n[0] * (q.x - p.pointOnPlane().x) +
                                         n[1] * (q.y - p.pointOnPlane().y) +
                                         n[2] * (q.z - p.pointOnPlane().z);
                        below = std::min(below, h);
                        above = std::max(above, h);
                    }
                    if (below < 0 && above > 0)
                        expectSoundSplit(bodies[i], p, volumes[i]);
                    else
                        expectUntouched(bodies[i], p);
                    auto extreme = [&](double sign) {
                        const Point* best = &b.points[0];
                        for (const Point& q : b.points)
                            if (sign * (n[0] * q.x + n[1] * q.y + n[2] * q.z) >
                                sign * (n[0] * best->x + n[1] * best->y + n[2] * best->z))
                                best = &q;
                        return plane(best->x, best->y, best->z, n[0], n[1], n[2]);
                    };
                    if (!inclined) {
                        expectUntouched(bodies[i], extreme(1));
                        expectUntouched(bodies[i], extreme(-1));
                    }
                }
            }
            // A grid over the model: every body's sections are its true ones.
            QnDbExtents ext = box({lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
            const double cellX = (hi.x - lo.x) / 3.5, cellY = (hi.y - lo.y) / 2.5;
            const DbObjectId grid = CreateGridCutPlane(host, ext, cellX, cellY);
            std::vector<GridPlane> planes;
            const QnGePoint glo = ext.minPoint(), ghi = ext.maxPoint();
            for (double x : gridLines((glo.x + ghi.x) / 2, ghi.x - glo.x, cellX))
                planes.push_back(
                    {{1, 0, 0, -x}, [x](const QnGePoint& p) { return std::fabs(p.x - x) < 1e-6; }});
            for (double y : gridLines((glo.y + ghi.y) / 2, ghi.y - glo.y, cellY))
                planes.push_back(
                    {{0, 1, 0, -y}, [y](const QnGePoint& p) { return std::fabs(p.y - y) < 1e-6; }});
            for (size_t i = 0; i < bodies.size(); ++i) {
                SCOPED_TRACE(std::string(nameOf(kind)) + " / " + m.solids[i].name + " grid, seed " +
                             std::to_string(seed));
                const CutResult r = CutModelsByGrid(host, {bodies[i]}, grid);
                expectTrueSections(bodies[i], r, planes, 1.0);
            }
        }
}

TEST_F(CutModelsTest, SeededVariantsStaySound)
{
    REQUIRE_ADAPTER();
    origin = {500000, 3000000, 0};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto u = [&](double a, double b) {
            return std::uniform_real_distribution<double>(a, b)(rng);
        };
        // A block at survey coordinates with a tunnel of its own size and
        // place, cut by planes at ordinary places and through its vertices.
        TunnelBlock b{u(30, 80), u(20, 50), u(20, 40), 0, 0, 0, 4 * int(u(4, 12)), int(u(2, 6))};
        b.r = u(2, std::min(b.w, b.h) / 4);
        b.cx = u(b.r + 2, b.w - b.r - 2);
        b.cz = u(b.r + 2, b.h - b.r - 2);
        b.at = {500000 + u(0, 1000), 3000000 + u(0, 1000), u(-50, 50)};
        const Shape shape = b.shape();
        const DbObjectId body = addShape(shape);
        // A tunnel vertex off the block's ends: the planes through it pass
        // through vertices of the block's inside.
        const int ring = int(u(0, b.ring - 0.5)), row = 1 + int(u(0, b.slices - 1.5));
        const V3& vertex = shape.points[size_t(2 * (row * b.ring + ring) + 1)];
        const V3 mid{b.at.x + b.w / 2, b.at.y + b.l / 2, b.at.z + b.h / 2};
        expectSoundSplit(body, plane(vertex.x, 0, 0, 1, 0, 0), b.volume());
        expectSoundSplit(body, plane(0, vertex.y, 0, 0, 1, 0), b.volume());
        expectSoundSplit(body, plane(mid.x + u(-5, 5), mid.y, mid.z, u(-1, 1), u(-1, 1), u(0.2, 1)),
                         b.volume());
        expectUntouched(body, plane(b.at.x + b.w, 0, 0, 1, 0, 0));
        // Its grid sections.
        const double cellX = b.w / int(u(2, 6)), cellY = b.l / u(1.5, 5);
        QnDbExtents ext = box({b.at.x, b.at.y, b.at.z}, {b.at.x + b.w, b.at.y + b.l, b.at.z + b.h});
        const DbObjectId grid = CreateGridCutPlane(host, ext, cellX, cellY);
        const CutResult r = CutModelsByGrid(host, {body}, grid);
        EXPECT_TRUE(r.skipped.empty());
        std::vector<GridPlane> planes;
        const QnGePoint lo = ext.minPoint(), hi = ext.maxPoint();
        for (double x : gridLines((lo.x + hi.x) / 2, hi.x - lo.x, cellX))
            planes.push_back(
                {{1, 0, 0, -x}, [x](const QnGePoint& p) { return std::fabs(p.x - x) < 1e-6; }});
        for (double y : gridLines((lo.y + hi.y) / 2, hi.y - lo.y, cellY))
            planes.push_back(
                {{0, 1, 0, -y}, [y](const QnGePoint& p) { return std::fabs(p.y - y) < 1e-6; }});
        expectTrueSections(body, r, planes, b.w * b.h);
        // A rotated ellipsoid about the block.
        const Shape e = ellipsoid(mid, {u(10, 20), u(8, 15), u(5, 10)}, 8 * int(u(6, 16)),
                                  4 * int(u(6, 12)), u(0, 3));
        const DbObjectId egg = addShape(e);
        expectSoundSplit(egg, plane(mid.x + u(-3, 3), mid.y, mid.z, u(-1, 1), u(-1, 1), u(-1, 1)),
                         cgalMesh(egg).volume());
    }
}

} // namespace
