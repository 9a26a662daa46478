// The adapter's entries that no mesh operation of the kernel calls yet,
// called directly: clipping, the split by a plane, tetrahedra, normals,
// simplification, the division of a surface by a polyhedron and the facade
// of a block of buildings, checked by volumes, areas and counts.
#include "CGeoMeshTrangular3d.h"
#include "GeoAlgorithmAdapter.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Vask;

namespace {

using Doubles = std::vector<double>;
using Indices = std::vector<uint64_t>;
using Pair = std::pair<bool, std::string>;

template <class F> F entryOf(const tagAlgorithmAdapter& ctx, int i)
{
    F f;
    std::memcpy(&f, &ctx.entries[i], sizeof f);
    return f;
}

template <class F> F namedEntry(const tagAlgorithmAdapter& ctx, const char* name)
{
    for (int i = 0; i < kAdapterEntryCount; ++i)
        if (std::strcmp(adapterEntryName(i), name) == 0)
            return entryOf<F>(ctx, i);
    return nullptr;
}

// The normals entry, which returns the mesh it built from a soup, and the
// self-check entry.
using NormalsEntry = bool (*)(const Doubles*, const Indices*, Doubles*, Doubles*, Indices*,
                              Doubles*);
using CheckEntry = bool (*)(const Doubles*, const Indices*, bool, std::string*);

struct Soup {
    Doubles c;
    Indices i;
};

Soup box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    Soup s;
    CGeoMeshTinSolid3d(CGeoExtents3d(x0, y0, z0, x1, y1, z1)).toArrays(s.c, s.i, true);
    return s;
}

// The volume of a closed soup (signed tetrahedra about the origin).
double volumeOf(const Doubles& c, const Indices& idx)
{
    double v = 0.0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const double* a = &c[3 * idx[t]];
        const double* b = &c[3 * idx[t + 1]];
        const double* d = &c[3 * idx[t + 2]];
        v += a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
             a[2] * (b[0] * d[1] - b[1] * d[0]);
    }
    return v / 6.0;
}

double areaOf(const Doubles& c, const Indices& idx)
{
    double s = 0.0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const double* a = &c[3 * idx[t]];
        const double* b = &c[3 * idx[t + 1]];
        const double* d = &c[3 * idx[t + 2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        const double x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2],
                     z = u[0] * w[1] - u[1] * w[0];
        s += 0.5 * std::sqrt(x * x + y * y + z * z);
    }
    return s;
}

#define LOAD_ADAPTER(c)                                                                            \
    AlgorithmAdapterConnection c;                                                                  \
    if (c.context().status != 0)                                                                   \
    GTEST_SKIP() << "no adapter library in the module folder"

} // namespace

TEST(AdapterEntries, ClipAndPlaneSplitKeepClosedParts)
{
    LOAD_ADAPTER(c);
    using Clip = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*,
                          Indices*, bool, std::string*, Pair*);
    using Split = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                           Doubles*, Indices*, bool, std::string*, Pair*, Pair*);
    const Clip clip = entryOf<Clip>(c.context(), kAdapterClipSurface);
    const Split split = entryOf<Split>(c.context(), kAdapterSubdivisionPlane);
    ASSERT_TRUE(clip && split);
    const Soup a = box(0, 0, 0, 1, 1, 1), b = box(0.5, 0, 0, 1.5, 1, 1);
    Doubles rc, c1, c2;
    Indices ri, i1, i2;
    std::string e;
    Pair p, p2;
    ASSERT_TRUE(clip(&a.c, &a.i, &b.c, &b.i, &rc, &ri, true, &e, &p)) << e;
    EXPECT_TRUE(p.first);
    EXPECT_NEAR(volumeOf(rc, ri), 0.5, 1e-9);

    // The plane x = 0.25, its normal along +x: the larger part first.
    const Doubles plane = {0.25, 0, 0, 0.25, 1, 0, 0.25, 0, 1};
    ASSERT_TRUE(split(&a.c, &a.i, &plane, &c1, &i1, &c2, &i2, true, &e, &p, &p2)) << e;
    EXPECT_NEAR(volumeOf(c1, i1), 0.75, 1e-9);
    EXPECT_NEAR(volumeOf(c2, i2), 0.25, 1e-9);
    // A plane beside the box leaves one side empty.
    const Doubles beside = {5, 0, 0, 5, 1, 0, 5, 0, 1};
    EXPECT_FALSE(split(&a.c, &a.i, &beside, &c1, &i1, &c2, &i2, true, &e, &p, &p2));
    EXPECT_FALSE(p.first);
    EXPECT_TRUE(p2.first);
}

TEST(AdapterEntries, TetrahedraNormalsAndSimplification)
{
    LOAD_ADAPTER(c);
    using Tet = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, Pair*);
    using Normals =
        bool (*)(const Doubles*, const Indices*, Doubles*, Doubles*, Indices*, Doubles*);
    using Simplify = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, double, Pair*);
    const Tet tet = entryOf<Tet>(c.context(), kAdapterToTetrahedron);
    const Normals normals = entryOf<Normals>(c.context(), kAdapterComputeNormals);
    const Simplify simplify = entryOf<Simplify>(c.context(), kAdapterSimplification);
    ASSERT_TRUE(tet && normals && simplify);
    const Soup a = box(0, 0, 0, 1, 1, 1);

    Doubles tc;
    Indices ti;
    Pair p;
    ASSERT_TRUE(tet(&a.c, &a.i, &tc, &ti, &p)) << p.second;
    ASSERT_EQ(ti.size() % 12, 0u);
    ASSERT_GT(ti.size(), 0u);
    double sum = 0.0;
    for (size_t t = 0; t < ti.size(); t += 12) {
        for (size_t k = 0; k < 12; ++k)
            ASSERT_LT(ti[t + k], tc.size() / 3);
        const double* p0 = &tc[3 * ti[t]];
        const double* p1 = &tc[3 * ti[t + 1]];
        const double* p2 = &tc[3 * ti[t + 2]];
        const double* p3 = &tc[3 * ti[t + 11]];
        const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const double w[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
        sum += std::fabs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                         u[2] * (v[0] * w[1] - v[1] * w[0])) /
               6.0;
    }
    EXPECT_NEAR(sum, 1.0, 0.05);

    // Face normals point away from the centre; corner normals have unit
    // length.
    Doubles nc, corners, faces;
    Indices ni;
    ASSERT_TRUE(normals(&a.c, &a.i, &nc, &corners, &ni, &faces));
    ASSERT_EQ(faces.size(), ni.size());
    ASSERT_EQ(corners.size(), 3 * ni.size());
    for (size_t t = 0; 3 * t < ni.size(); ++t) {
        double out = 0.0;
        for (int k = 0; k < 3; ++k)
            out +=
                faces[3 * t + k] *
                ((nc[3 * ni[3 * t] + k] + nc[3 * ni[3 * t + 1] + k] + nc[3 * ni[3 * t + 2] + k]) /
                     3.0 -
                 0.5);
        EXPECT_GT(out, 0.0) << t;
        const double* n = &corners[9 * t];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-9);
    }

    // Halving the edges of a finely split box keeps it closed around the
    // same volume.
    Soup fine;
    CGeoMeshTinSolid3d(TrimeshFixtures::splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 6),
                       true)
        .toArrays(fine.c, fine.i, true);
    Doubles sc;
    Indices si;
    ASSERT_TRUE(simplify(&fine.c, &fine.i, &sc, &si, 0.5, &p));
    EXPECT_TRUE(p.first) << p.second;
    EXPECT_LT(si.size(), fine.i.size());
    EXPECT_NEAR(volumeOf(sc, si), 1.0, 1e-9);
    EXPECT_FALSE(simplify(&fine.c, &fine.i, &sc, &si, 1.5, &p));
}

// A large soup is welded in parts side by side; the mesh must still number
// its points in the order the faces first use them and merge 0 with -0,
// exactly as one pass over the corners does. A terrain of shuffled faces
// whose every corner is given again, some heights at 0 as 0 or -0, is
// returned by the normals entry as it was built: its points and faces are
// checked against a weld done here by a map. The self-check, which takes the
// welded faces without repair, must find the terrain sound.
TEST(AdapterEntries, LargeSoupsWeldInOrderOfFirstUse)
{
    LOAD_ADAPTER(c);
    const NormalsEntry normals = entryOf<NormalsEntry>(c.context(), kAdapterComputeNormals);
    const CheckEntry check = entryOf<CheckEntry>(c.context(), kAdapterSelfChecking);
    ASSERT_TRUE(normals && check);
    for (const int n : {20, 150, 420}) {
        SCOPED_TRACE(n);
        std::vector<std::array<std::array<double, 3>, 3>> faces;
        auto height = [&](int i, int j, unsigned salt) {
            // A third of the grid lies at 0, given as 0 or -0 by corner.
            if ((i + 2 * j) % 3 == 0)
                return (salt % 2) ? -0.0 : 0.0;
            return 0.25 * std::sin(0.1 * i) * std::cos(0.07 * j) + 1.0;
        };
        unsigned salt = 12345;
        auto corner = [&](int i, int j) {
            salt = salt * 1103515245u + 12345u;
            return std::array<double, 3>{2.0 * i, 3.0 * j, height(i, j, salt >> 16)};
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                faces.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
                faces.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
            }
        // Shuffled, the first face kept first so the origin stays at 0.
        std::mt19937 random(7);
        std::shuffle(faces.begin() + 1, faces.end(), random);
        Soup soup;
        for (const auto& f : faces)
            for (const auto& p : f) {
                soup.i.push_back(soup.c.size() / 3);
                soup.c.insert(soup.c.end(), p.begin(), p.end());
            }
        // The weld by a map: -0 keyed as 0.
        std::map<std::array<double, 3>, uint64_t> number;
        Doubles points;
        Indices triples;
        for (const auto& f : faces)
            for (const auto& p : f) {
                const std::array<double, 3> key = {p[0] + 0.0, p[1] + 0.0, p[2] + 0.0};
                const auto made = number.emplace(key, points.size() / 3);
                if (made.second)
                    points.insert(points.end(), p.begin(), p.end());
                triples.push_back(made.first->second);
            }
        Doubles out, corners, faceNormals;
        Indices outIdx;
        ASSERT_TRUE(normals(&soup.c, &soup.i, &out, &corners, &outIdx, &faceNormals));
        ASSERT_EQ(out.size(), points.size());
        ASSERT_EQ(outIdx, triples);
        size_t wrong = 0;
        for (size_t k = 0; k < points.size(); ++k)
            if (out[k] != points[k])
                ++wrong;
        EXPECT_EQ(wrong, 0u);
        // The self-check links the welded faces as they stand (no repair
        // to fall back on): the terrain is one clean surface.
        std::string why;
        EXPECT_TRUE(check(&soup.c, &soup.i, false, &why)) << why;
    }
}

// Solids of 10^5 faces, checked with the search for crossing faces dealt
// into parts: a crossing found by any part, whichever axis the crossing
// face spans, and a pair of shells checked as one volume. A soup handed over
// welded (the kernel's form), the same soup with its points in another
// order and one with every corner given again make the same mesh (the
// normals entry returns it as built) and get the same verdicts.
TEST(AdapterEntries, LargeSolidsCheckedInParts)
{
    LOAD_ADAPTER(c);
    const NormalsEntry normals = entryOf<NormalsEntry>(c.context(), kAdapterComputeNormals);
    const CheckEntry check = entryOf<CheckEntry>(c.context(), kAdapterSelfChecking);
    ASSERT_TRUE(normals && check);
    auto boxSoup = [](double lo, double hi, int k) {
        Soup s;
        CGeoMeshTinSolid3d(
            TrimeshFixtures::splitBox(CGeoPoint3d(lo, lo, lo), CGeoPoint3d(hi, hi, hi), k), true)
            .toArrays(s.c, s.i, true);
        return s;
    };
    auto flipped = [](Soup s) {
        for (size_t f = 0; f + 2 < s.i.size(); f += 3)
            std::swap(s.i[f + 1], s.i[f + 2]);
        return s;
    };
    auto joined = [](Soup a, const Soup& b) {
        const uint64_t n = a.c.size() / 3;
        a.c.insert(a.c.end(), b.c.begin(), b.c.end());
        for (uint64_t v : b.i)
            a.i.push_back(v + n);
        return a;
    };
    // A thin triangle through the whole box along `axis`, off its middle.
    auto pierced = [](Soup s, int axis) {
        const uint64_t n = s.c.size() / 3;
        std::array<std::array<double, 3>, 3> p = {
            {{0.31, 0.42, 0.53}, {0.31, 0.42, 0.53}, {0.312, 0.425, 0.531}}};
        p[0][axis] = -1.0;
        p[1][axis] = 2.0;
        p[2][axis] = 0.7;
        for (const auto& q : p)
            s.c.insert(s.c.end(), q.begin(), q.end());
        s.i.insert(s.i.end(), {n, n + 1, n + 2});
        return s;
    };
    // The box as the kernel hands it over (every corner given again), and
    // welded as the normals entry returns it.
    const Soup unshared = boxSoup(0, 1, 90);
    ASSERT_GT(unshared.i.size() / 3, 90000u);
    Soup outer;
    Doubles corners, faceNormals;
    ASSERT_TRUE(normals(&unshared.c, &unshared.i, &outer.c, &corners, &outer.i, &faceNormals));
    ASSERT_LT(outer.c.size(), unshared.c.size());
    // The welded box with its points numbered from the last.
    Soup reversed = outer;
    const uint64_t points = outer.c.size() / 3;
    for (uint64_t v = 0; v < points; ++v)
        std::copy_n(outer.c.begin() + 3 * v, 3, reversed.c.begin() + 3 * (points - 1 - v));
    for (uint64_t& v : reversed.i)
        v = points - 1 - v;
    // Taken about its own first point, the reversed soup's coordinates
    // come back within a rounding of the box's.
    for (const Soup* s : {&outer, &reversed}) {
        Soup built;
        ASSERT_TRUE(normals(&s->c, &s->i, &built.c, &corners, &built.i, &faceNormals));
        EXPECT_EQ(built.i, outer.i);
        ASSERT_EQ(built.c.size(), outer.c.size());
        size_t off = 0;
        for (size_t k = 0; k < outer.c.size(); ++k)
            off +=
                s == &outer ? built.c[k] != outer.c[k] : std::fabs(built.c[k] - outer.c[k]) > 1e-15;
        EXPECT_EQ(off, 0u);
    }
    const Soup inner = boxSoup(0.2, 0.8, 30);
    const char* crossing = "三角网自相交";
    const char* facing = "三角网法向未朝外";
    const struct {
        const char* name;
        Soup soup;
        const char* fault; // null: sound
    } cases[] = {
        {"box", outer, nullptr},
        {"box, points reversed", reversed, nullptr},
        {"box, corners unshared", unshared, nullptr},
        {"box facing inward", flipped(outer), facing},
        {"hollow box", joined(outer, flipped(inner)), nullptr},
        {"box in a box, both facing out", joined(outer, inner), facing},
        {"pierced along x", pierced(outer, 0), crossing},
        {"pierced along y", pierced(outer, 1), crossing},
        {"pierced along z", pierced(outer, 2), crossing},
        {"crossed by a shifted box", joined(outer, boxSoup(0.5037, 1.5037, 30)), crossing},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string why;
        EXPECT_EQ(check(&k.soup.c, &k.soup.i, true, &why), k.fault == nullptr);
        EXPECT_EQ(why, k.fault ? k.fault : "");
    }
}

TEST(AdapterEntries, SurfaceDividedByAPolyhedronAndTheFacadeOfTwoBuildings)
{
    LOAD_ADAPTER(c);
    using Divide =
        bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*, Indices*,
                 Indices*, Indices*, bool, std::string*, Pair*, Pair*);
    using Facades = bool (*)(const std::list<std::pair<uint64_t, Doubles>>*,
                             const std::list<std::pair<uint64_t, Indices>>*, Doubles*, Indices*,
                             Indices*, double, Pair*);
    const Divide divide = entryOf<Divide>(c.context(), kAdapterDivideSurfaceByPolyhedron);
    const Facades facades = entryOf<Facades>(c.context(), kAdapterBuildingFacades);
    ASSERT_TRUE(divide && facades);

    // A flat 4 x 4 sheet at height 0.5 and a box over its middle.
    std::vector<CGeoTriangle3d> tris;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const CGeoPoint3d p(i, j, 0.5), q(i + 1, j, 0.5), r(i + 1, j + 1, 0.5),
                s(i, j + 1, 0.5);
            tris.emplace_back(p, q, r);
            tris.emplace_back(p, r, s);
        }
    Soup sheet;
    CGeoMeshTinSurface3d(tris, true).toArrays(sheet.c, sheet.i, true);
    const Soup poly = box(1.5, 1.5, 0, 2.5, 2.5, 1);
    Doubles oc;
    Indices all, in, out;
    std::string e;
    Pair pin, pout;
    ASSERT_TRUE(
        divide(&poly.c, &poly.i, &sheet.c, &sheet.i, &oc, &all, &in, &out, false, &e, &pin, &pout))
        << e;
    EXPECT_EQ(all.size(), in.size() + out.size());
    EXPECT_NEAR(areaOf(oc, in), 1.0, 1e-9);
    EXPECT_NEAR(areaOf(oc, out), 15.0, 1e-9);
    const Soup away = box(10, 10, 0, 11, 11, 1);
    EXPECT_FALSE(
        divide(&away.c, &away.i, &sheet.c, &sheet.i, &oc, &all, &in, &out, false, &e, &pin, &pout));

    // Two unit blocks side by side: their common wall is not facade. The
    // right block is the left one mirrored at the wall, so that the wall has
    // the same triangles in both.
    const Soup left = box(0, 0, 0, 1, 1, 1);
    Soup right = left;
    for (size_t k = 0; k < right.c.size(); k += 3)
        right.c[k] = 2.0 - right.c[k];
    for (size_t t = 0; t < right.i.size(); t += 3)
        std::swap(right.i[t + 1], right.i[t + 2]);
    const std::list<std::pair<uint64_t, Doubles>> coords = {{7, left.c}, {9, right.c}};
    const std::list<std::pair<uint64_t, Indices>> lists = {{7, left.i}, {9, right.i}};
    Doubles fc;
    Indices fi, ids;
    Pair pf;
    ASSERT_TRUE(facades(&coords, &lists, &fc, &fi, &ids, 1e-9, &pf));
    EXPECT_TRUE(pf.first);
    EXPECT_EQ(fi.size(), 3u * 20);
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{7, 9}));
    EXPECT_NEAR(areaOf(fc, fi), 10.0, 1e-9);
    EXPECT_EQ(fc.size(), 3u * 12);
}

TEST(AdapterEntries, NeverCalledEntriesAnswerFalseAndTheIsotropicSetNeedsNineValues)
{
    LOAD_ADAPTER(c);
    using Never = bool (*)();
    EXPECT_FALSE(entryOf<Never>(c.context(), kAdapterDivideSurface)());
    EXPECT_FALSE(entryOf<Never>(c.context(), kAdapterRepairNormals)());
    for (int i = 0; i < kAdapterEntryCount; ++i)
        EXPECT_NE(c.context().entries[i], nullptr) << adapterEntryName(i);

    using Nni = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                         std::string*, Pair*);
    const Nni plain = namedEntry<Nni>(c.context(), "Delaunay_CGAL_NNI");
    const Nni iso = namedEntry<Nni>(c.context(), "Delaunay_CGAL_NNI_Isotropic");
    const Doubles pts = {0, 0, 1, 4, 0, 2, 4, 4, 3, 0, 4, 4, 2, 2, 9};
    const Indices header = {1, 4, 0, 0, 1};
    Doubles c1, c2;
    Indices i1, i2;
    std::string e;
    Pair p;
    const Doubles five = {0, 0, 0, 0, 0};
    Doubles nine(9, 0.0);
    ASSERT_TRUE(plain(&pts, &header, &five, &c1, &i1, &e, &p)) << e;
    EXPECT_FALSE(iso(&pts, &header, &five, &c2, &i2, &e, &p));
    ASSERT_TRUE(iso(&pts, &header, &nine, &c2, &i2, &e, &p)) << e;
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(i1, i2);
}

TEST(AdapterEntries, RefinedTriangulationTakesHeightsFromAFlatOrATiltedPlane)
{
    LOAD_ADAPTER(c);
    using Nni = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                         std::string*, Pair*);
    const Nni plain = namedEntry<Nni>(c.context(), "Delaunay_CGAL_NNI");
    // A square boundary of side 10 and one inner point, refined to edges of
    // at most a twentieth of the diagonal: the refinement adds points whose
    // heights come from the given ones.
    const struct {
        const char* what;
        double a, b, z0; // z = z0 + a x + b y
    } cases[] = {
        {"flat at one height", 0.0, 0.0, 7.3},
        {"flat at zero", 0.0, 0.0, 0.0},
        {"tilted", 0.25, -0.5, 3.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto z = [&](double x, double y) { return k.z0 + k.a * x + k.b * y; };
        const Doubles pts = {0,         0, z(0, 0), 10,       0, z(10, 0), 10,     10,
                             z(10, 10), 0, 10,      z(0, 10), 4, 6,        z(4, 6)};
        const Indices header = {1, 4, 0, 0, 1};
        const Doubles refine = {1, 0.05, 0, 0, 0};
        Doubles out;
        Indices idx;
        std::string e;
        Pair p;
        ASSERT_TRUE(plain(&pts, &header, &refine, &out, &idx, &e, &p)) << e;
        ASSERT_GT(out.size() / 3, 50u);
        EXPECT_NEAR(areaOf(out, idx), 100.0 * std::sqrt(1 + k.a * k.a + k.b * k.b), 1e-9);
        for (size_t i = 0; i + 2 < out.size(); i += 3) {
            if (k.a == 0.0 && k.b == 0.0)
                ASSERT_EQ(out[i + 2], k.z0) << out[i] << "," << out[i + 1];
            else
                ASSERT_NEAR(out[i + 2], z(out[i], out[i + 1]), 1e-9) << out[i] << "," << out[i + 1];
        }
    }
}

TEST(AdapterEntries, TriangulationKeepsTheFaceOfAManyPointedRingWithAHole)
{
    LOAD_ADAPTER(c);
    using Nni = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                         std::string*, Pair*);
    const Nni plain = namedEntry<Nni>(c.context(), "Delaunay_CGAL_NNI");
    // A comb: a bar of height 1 with thin teeth 99 high, a hole of twenty
    // points in the bar and a constraint line beside it. Few teeth leave the
    // ring's edges in few bands of its height; many long teeth cross most
    // bands. The faces kept must cover the comb less the hole, with the
    // refinement off and on.
    const double z = 2.0;
    auto shoelace = [](const std::vector<std::pair<double, double>>& ring) {
        double s = 0;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            s += ring[j].first * ring[i].second - ring[i].first * ring[j].second;
        return 0.5 * std::fabs(s);
    };
    for (const int teeth : {5, 40}) {
        std::vector<std::pair<double, double>> outer = {{0, 0}, {teeth, 0}, {teeth, 1}};
        for (int k = teeth - 1; k >= 0; --k)
            for (const std::pair<double, double>& p :
                 {std::make_pair(k + 0.75, 1.0), std::make_pair(k + 0.75, 100.0),
                  std::make_pair(k + 0.25, 100.0), std::make_pair(k + 0.25, 1.0)})
                outer.push_back(p);
        outer.emplace_back(0, 1);
        std::vector<std::pair<double, double>> hole;
        for (int i = 0; i < 5; ++i)
            hole.emplace_back(1 + 0.2 * i, 0.25);
        for (int i = 0; i < 5; ++i)
            hole.emplace_back(2, 0.25 + 0.1 * i);
        for (int i = 0; i < 5; ++i)
            hole.emplace_back(2 - 0.2 * i, 0.75);
        for (int i = 0; i < 5; ++i)
            hole.emplace_back(1, 0.75 - 0.1 * i);
        Doubles pts;
        for (const auto& ring : {outer, hole})
            for (const auto& p : ring)
                pts.insert(pts.end(), {p.first, p.second, z});
        pts.insert(pts.end(), {0.1, 0.5, z, 0.9, 0.5, z});
        const Indices header = {1, outer.size(), 1, hole.size(), 1, 2, 0};
        const double expected = shoelace(outer) - shoelace(hole);
        for (const double refine : {0.0, 1.0}) {
            SCOPED_TRACE(std::to_string(teeth) + " teeth, refinement " + std::to_string(refine));
            const Doubles values = {refine, 0.05, 0, 0, 0};
            Doubles out;
            Indices idx;
            std::string e;
            Pair p;
            ASSERT_TRUE(plain(&pts, &header, &values, &out, &idx, &e, &p)) << e;
            EXPECT_NEAR(areaOf(out, idx), expected, 1e-9 * expected);
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                // No face inside the hole.
                double cx = 0, cy = 0;
                for (unsigned k = 0; k < 3; ++k) {
                    cx += out[3 * idx[t + k]] / 3;
                    cy += out[3 * idx[t + k] + 1] / 3;
                }
                ASSERT_FALSE(cx > 1 && cx < 2 && cy > 0.25 && cy < 0.75) << cx << "," << cy;
            }
        }
    }
}
