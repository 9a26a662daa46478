// Mesh-building functions: key texts against printf, welding, texture
// coordinate padding and its reports, splitting against hand results and
// Eigen, outlines and colour by value.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "VyMeshBuild.h"
#include "orv_support.h"
#include "OrvandelixTestSurface.h"
#include "vyplat/Locale.h"

namespace {

// A list that deletes its elements when it goes.
template <class T> struct Owned {
    WqArray<T*> list;
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        for (int i = 0; i < list.length(); ++i)
            delete list[i];
    }
    int length() const { return list.length(); }
    T& operator[](int i) const { return *list[i]; }
};

void addPoint(Owned<QnGePoint>& pts, double x, double y, double z)
{
    pts.list.append(new QnGePoint(x, y, z));
}

void addTri(Owned<tagGeIndex3>& tris, int32_t a, int32_t b, int32_t c)
{
    tris.list.append(new tagGeIndex3{a, b, c});
}

std::vector<int32_t> flatten(const Owned<tagGeIndex3>& tris)
{
    std::vector<int32_t> out;
    for (int i = 0; i < tris.length(); ++i) {
        out.push_back(tris[i].a);
        out.push_back(tris[i].b);
        out.push_back(tris[i].c);
    }
    return out;
}

std::vector<int32_t> values(const WqArray<int32_t>& a)
{
    return std::vector<int32_t>(a.asArrayPtr(), a.asArrayPtr() + a.length());
}

std::string key(double x, double y, double z, bool round, const QnGePoint2d* tex = nullptr)
{
    char buf[vymesh::kKeyChars];
    const size_t n = vymesh::vertexKey(buf, x, y, z, tex, round);
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf, n);
}

std::string printfG(double v)
{
    char buf[64];
    vyplat::c_snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Sets a decimal-comma locale for its lifetime, when one is installed.
class CommaLocale {
public:
    CommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (!m_active)
            GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
    bool m_active = false;
};

// The recording writer stands in for the logging plug-in.
class MeshBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLoggerWrapper::install();
        WqLogger::releaseLoggers();
    }
    void TearDown() override
    {
        WqLogger::releaseLoggers();
        CLoggerWrapper::uninstall();
    }
};

Eigen::Vector3d eig(const QnGePoint& p) { return Eigen::Vector3d(p.x, p.y, p.z); }

} // namespace

// --- key texts -------------------------------------------------------------

// Numbers are written exactly as "%g" writes them in the C locale, also
// while the process runs in a decimal-comma locale.
TEST(MeshKeyText, NumbersMatchPrintfG)
{
    CommaLocale comma;
    std::vector<double> cases = {0.0,
                                 -0.0,
                                 1e6,
                                 -1e6,
                                 999999.0,
                                 999999.5,
                                 123456.5,
                                 0.0001,
                                 0.00001,
                                 1e-5,
                                 12345.678,
                                 0.4,
                                 1.5e300,
                                 -2.5e-300,
                                 5e-324,
                                 1e100,
                                 100000.0,
                                 99999.95,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::max()};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i)
        cases.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    for (double v : cases) {
        char buf[32];
        const size_t n = vymesh::numberText(buf, v);
        ASSERT_EQ(std::string(buf, n), printfG(v)) << v;
    }
}

// Two numbers have the same class exactly when their texts are the same:
// checked on clusters of close values around digits that round up, exact
// halves, powers of ten, carries to the next decade, the ends of the
// range, subnormals, zeros, infinities and NaNs.
TEST(MeshKeyText, ClassesAreEqualExactlyWhenTextsAre)
{
    std::vector<double> bases = {1.0,       123456.5, 1234565.0,
                                 0.1234565, 999999.5, 9999995.0,
                                 99999.95,  100000.0, 1e-5,
                                 1e-4,      0.5,      2.5e-8,
                                 1e22,      1e23,     1e-22,
                                 1e-23,     1.5e300,  -2.5e-300,
                                 5e-324,    1e-310,   1e-17,
                                 1e27,      1e28,     1e-18,
                                 7.0e15,    123.4565, std::numeric_limits<double>::max()};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 3000; ++i) {
        const double e = std::pow(10.0, exponent(rng));
        bases.push_back(mantissa(rng) * e);
        // A value whose seventh digit is a five.
        bases.push_back((std::floor(mantissa(rng) * 1e5) + 0.5) * 1e-5 * e);
    }
    std::vector<double> values = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    for (double base : bases)
        for (double sign : {1.0, -1.0}) {
            const double b = sign * base;
            double up = b, down = b;
            for (int k = 0; k < 4; ++k) {
                values.push_back(up);
                values.push_back(down);
                up = std::nextafter(up, HUGE_VAL);
                down = std::nextafter(down, -HUGE_VAL);
            }
            for (int d = -12; d <= 12; ++d)
                values.push_back(b * (1.0 + d * 1.7e-7));
        }
    auto text = [](double v) {
        char buf[32];
        return std::string(buf, vymesh::numberText(buf, v));
    };
    std::sort(values.begin(), values.end());
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const double a = values[i], b = values[i + 1];
        ASSERT_EQ(text(a) == text(b), vymesh::numberClass(a) == vymesh::numberClass(b))
            << std::setprecision(17) << a << " " << b << " " << text(a) << " " << text(b);
    }
    // Classes of values far apart differ with their texts too.
    EXPECT_NE(vymesh::numberClass(0.0), vymesh::numberClass(-0.0));
    EXPECT_NE(vymesh::numberClass(1e6), vymesh::numberClass(1e5));
    EXPECT_EQ(vymesh::numberClass(999999.5), vymesh::numberClass(1e6)); // "1e+06" both
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(vymesh::numberClass(nan), vymesh::numberClass(std::nan("7")));
    EXPECT_EQ(text(nan) == text(-nan), vymesh::numberClass(nan) == vymesh::numberClass(-nan));
    EXPECT_NE(vymesh::numberClass(nan), vymesh::numberClass(HUGE_VAL));
}

TEST(MeshKeyText, KeysJoinTheScaledCoordinates)
{
    EXPECT_EQ(key(1.0, -2.5, 0.00004, false), "10000_-25000_0.4");
    EXPECT_EQ(key(1.0, -2.5, 0.00004, true), "10000_-25000_0");
    EXPECT_EQ(key(100.0, 0.0, -0.0, false), "1e+06_0_-0");
    const QnGePoint2d tex(0.25, 1.00001234);
    // Texture coordinates are never rounded.
    EXPECT_EQ(key(0.12345678, 0.0, 0.0, true, &tex), "1235_0_0_2500_10000.1");
    EXPECT_EQ(key(0.12345678, 0.0, 0.0, false, &tex), "1234.57_0_0_2500_10000.1");
    // Halves round away from zero.
    EXPECT_EQ(key(0.00005, -0.00025, 0.00025, true), "1_-3_3");
}

// --- welding ---------------------------------------------------------------

// Pairs of vertices and whether each welding flavour folds them into one.
TEST_F(MeshBuild, WhichVerticesWeld)
{
    const struct {
        const char* what;
        QnGePoint p, q;
        bool byText;    // MerageVerts
        bool byRounded; // MerageVertsByIntArr
    } cases[] = {
        {"differ beyond six digits", {1.23456781, 2, 3}, {1.23456789, 2, 3}, true, true},
        {"tiny against zero", {0.00004, 0, 0}, {0, 0, 0}, false, true},
        {"minus zero against zero", {-0.0, 0, 0}, {0, 0, 0}, false, false},
        {"one million", {100, 0, 0}, {100.00001, 0, 0}, true, true},
        {"a tenth of a unit apart", {0.5, 0, 0}, {0.50001, 0, 0}, false, true},
        {"rounded halves", {0.00005, 0, 0}, {0.0001, 0, 0}, false, true},
        {"far apart", {1, 2, 3}, {1, 2, 3.001}, false, false},
        {"identical", {-7.25, 1e-3, 4e8}, {-7.25, 1e-3, 4e8}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<QnGePoint> verts;
        addPoint(verts, c.p.x, c.p.y, c.p.z);
        addPoint(verts, c.q.x, c.q.y, c.q.z);
        addPoint(verts, 9, 9, 9);
        Owned<tagGeIndex3> noTris, outTris;
        Owned<QnGePoint2d> tex, outTex;
        Owned<QnGePoint> outVerts;
        MerageVerts(verts.list, noTris.list, tex.list, outTris.list, outVerts.list, outTex.list);
        ASSERT_EQ(outTris.length(), 1);
        EXPECT_EQ(outVerts.length(), c.byText ? 2 : 3);
        EXPECT_EQ(outTris[0].a, 0);
        EXPECT_EQ(outTris[0].b, c.byText ? 0 : 1);
        EXPECT_EQ(outTris[0].c, c.byText ? 1 : 2);
        EXPECT_EQ(outTex.length(), 0);

        WqArray<QnGePoint> values3;
        values3.append(c.p);
        values3.append(c.q);
        values3.append(QnGePoint(9, 9, 9));
        WqArray<int32_t> noIdx, outIdx;
        WqArray<QnGePoint> outPts;
        MerageVertsByIntArr(values3, noIdx, tex.list, outIdx, outPts, outTex.list);
        EXPECT_EQ(outPts.length(), c.byRounded ? 2 : 3);
        EXPECT_EQ(values(outIdx),
                  (std::vector<int32_t>{0, c.byRounded ? 0 : 1, c.byRounded ? 1 : 2}));
        // The welded point is a copy of the first vertex of its key.
        EXPECT_EQ(outPts[0].x, c.p.x);
    }
    EXPECT_TRUE(sysLoggerLines().empty());
}

// Welded indices number the keys in the order of their first vertex; the
// outputs are appended to, so indices count from what they held before.
TEST_F(MeshBuild, WeldingAppendsAndReindexes)
{
    Owned<QnGePoint> verts;
    // A square of two triangles given as six corners.
    const double corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const auto& c : corners)
        addPoint(verts, c[0], c[1], c[2]);
    Owned<tagGeIndex3> tris;
    addTri(tris, 0, 1, 2);
    addTri(tris, 3, 4, 5);
    addTri(tris, 5, 3, 1);

    Owned<tagGeIndex3> outTris;
    Owned<QnGePoint> outVerts;
    Owned<QnGePoint2d> tex, outTex;
    addPoint(outVerts, 42, 42, 42);
    addTri(outTris, 7, 7, 7);
    MerageVerts(verts.list, tris.list, tex.list, outTris.list, outVerts.list, outTex.list);

    ASSERT_EQ(outVerts.length(), 5);
    EXPECT_EQ(outVerts[0].x, 42);
    const double expected[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outVerts[i + 1].x, expected[i][0]);
        EXPECT_EQ(outVerts[i + 1].y, expected[i][1]);
        EXPECT_EQ(outVerts[i + 1].z, expected[i][2]);
    }
    EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{7, 7, 7, 1, 2, 3, 1, 3, 4, 4, 1, 2}));

    // The same through the value arrays, indices appended to what was there.
    WqArray<QnGePoint> pts;
    for (int i = 0; i < verts.length(); ++i)
        pts.append(verts[i]);
    WqArray<int32_t> idx, outIdx;
    for (int v : {0, 1, 2, 3, 4, 5, 5, 3, 1})
        idx.append(v);
    WqArray<QnGePoint> outPts;
    outPts.append(QnGePoint(42, 42, 42));
    outIdx.append(-1);
    MerageVertsByIntArr(pts, idx, tex.list, outIdx, outPts, outTex.list);
    EXPECT_EQ(outPts.length(), 5);
    EXPECT_EQ(values(outIdx), (std::vector<int32_t>{-1, 1, 2, 3, 1, 3, 4, 4, 1, 2}));

    // Osg2 does the same; it refuses null inputs.
    Owned<tagGeIndex3> osgTris;
    Owned<QnGePoint> osgVerts;
    EXPECT_FALSE(MerageVertsOsg2(nullptr, &tris.list, osgVerts.list, osgTris.list, outTex.list));
    EXPECT_FALSE(MerageVertsOsg2(&verts.list, nullptr, osgVerts.list, osgTris.list, outTex.list));
    EXPECT_EQ(osgTris.length(), 0);
    EXPECT_TRUE(MerageVertsOsg2(&verts.list, &tris.list, osgVerts.list, osgTris.list, outTex.list));
    EXPECT_EQ(osgVerts.length(), 4);
    EXPECT_EQ(flatten(osgTris), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 3, 0, 1}));
}

// A triangle soup over a grid welds back to the grid's corners, each
// triangle over the welded points of its own corners.
TEST_F(MeshBuild, SoupWeldsBackToTheGrid)
{
    constexpr int n = 40;
    Owned<QnGePoint> soup;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int quad[6][2] = {{i, j}, {i + 1, j},     {i + 1, j + 1},
                                    {i, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : quad)
                addPoint(soup, 0.1 * c[0], 0.37 * c[1], 0.01 * c[0] * c[1]);
        }
    Owned<tagGeIndex3> noTris, outTris;
    Owned<QnGePoint> outVerts;
    Owned<QnGePoint2d> tex, outTex;
    MerageVerts(soup.list, noTris.list, tex.list, outTris.list, outVerts.list, outTex.list);
    EXPECT_EQ(outVerts.length(), (n + 1) * (n + 1));
    ASSERT_EQ(outTris.length(), 2 * n * n);
    for (int f = 0; f < outTris.length(); ++f) {
        const int32_t corners[3] = {outTris[f].a, outTris[f].b, outTris[f].c};
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(eig(outVerts[corners[k]]), eig(soup[3 * f + k])) << f;
    }
}

// Large meshes weld as their key texts say, checked against a weld by the
// texts themselves (vymesh::vertexKey, numbered in the order of their first
// vertex): a soup in shuffled order whose repeated corners differ now and
// then below the sixth digit or in the sign of a zero, with and without
// texture coordinates, and an indexed mesh of distinct points large enough
// for the weld's table to grow several times.
TEST_F(MeshBuild, LargeMeshesWeldAsTheirKeyTextsSay)
{
    std::mt19937 random(7);
    auto expectTextWeld = [](const std::vector<QnGePoint>& points,
                             const std::vector<QnGePoint2d>* tex, bool round,
                             const std::vector<int32_t>& welded,
                             const std::vector<QnGePoint>& out) {
        std::unordered_map<std::string, int32_t> byText;
        std::vector<int32_t> want(points.size());
        std::vector<size_t> first;
        for (size_t i = 0; i < points.size(); ++i) {
            const QnGePoint& p = points[i];
            const auto found = byText.emplace(key(p.x, p.y, p.z, round, tex ? &(*tex)[i] : nullptr),
                                              static_cast<int32_t>(byText.size()));
            if (found.second)
                first.push_back(i);
            want[i] = found.first->second;
        }
        ASSERT_EQ(out.size(), first.size());
        for (size_t w = 0; w < first.size(); ++w)
            ASSERT_EQ(eig(out[w]), eig(points[first[w]])) << w;
        ASSERT_EQ(welded, want);
    };

    // A soup of 2 x 150 x 150 triangles, shuffled, 135,000 corners (not a
    // whole number of any batch size); a tenth of the corners moved below
    // the sixth digit, and half the zero heights given as -0 (which has a
    // text of its own).
    constexpr int n = 150;
    std::vector<QnGePoint> corners;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int quad[6][2] = {{i, j}, {i + 1, j},     {i + 1, j + 1},
                                    {i, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : quad)
                corners.emplace_back(1000.0 + 0.25 * c[0], 0.37 * c[1], 0.001 * c[0] * c[1]);
        }
    for (const bool shuffled : {false, true}) {
        std::vector<int> order(corners.size() / 3);
        for (size_t t = 0; t < order.size(); ++t)
            order[t] = static_cast<int>(t);
        if (shuffled)
            std::shuffle(order.begin(), order.end(), random);
        std::vector<QnGePoint> soup;
        for (int t : order)
            for (int k = 0; k < 3; ++k) {
                QnGePoint p = corners[3 * static_cast<size_t>(t) + static_cast<size_t>(k)];
                if (random() % 10 == 0)
                    p.x += 1e-9; // the same six digits of 10000 x
                if (p.z == 0 && random() % 2 == 0)
                    p.z = -0.0;
                soup.push_back(p);
            }
        std::vector<QnGePoint2d> uv;
        for (const QnGePoint& p : soup)
            uv.emplace_back(std::floor(p.x), p.y > 20 ? 1.0 : 0.0);

        for (const bool withTex : {false, true}) {
            SCOPED_TRACE(std::string(shuffled ? "shuffled" : "in grid order") +
                         (withTex ? ", with texture coordinates" : ", points alone"));
            Owned<QnGePoint> verts, outVerts;
            for (const QnGePoint& p : soup)
                addPoint(verts, p.x, p.y, p.z);
            Owned<QnGePoint2d> tex, outTex;
            if (withTex)
                for (const QnGePoint2d& t : uv)
                    tex.list.append(new QnGePoint2d(t));
            Owned<tagGeIndex3> noTris, outTris;
            MerageVerts(verts.list, noTris.list, tex.list, outTris.list, outVerts.list,
                        outTex.list);
            std::vector<QnGePoint> out;
            for (int i = 0; i < outVerts.length(); ++i)
                out.push_back(outVerts[i]);
            expectTextWeld(soup, withTex ? &uv : nullptr, false, flatten(outTris), out);
            EXPECT_EQ(outTex.length(), withTex ? outVerts.length() : 0);
        }
    }

    // 200,000 distinct points, each listed once, then the first 1,000 again.
    std::uniform_real_distribution<double> coordinate(-5e5, 5e5);
    WqArray<QnGePoint> points;
    std::vector<QnGePoint> listed;
    for (int i = 0; i < 200000; ++i)
        listed.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    for (int i = 0; i < 1000; ++i)
        listed.push_back(listed[static_cast<size_t>(i)]);
    for (const QnGePoint& p : listed)
        points.append(p);
    WqArray<int32_t> noIndices, outIndices;
    WqArray<QnGePoint> outPoints;
    Owned<QnGePoint2d> noTex, outTex;
    MerageVertsByIntArr(points, noIndices, noTex.list, outIndices, outPoints, outTex.list);
    std::vector<QnGePoint> out(outPoints.asArrayPtr(), outPoints.asArrayPtr() + outPoints.length());
    expectTextWeld(listed, nullptr, true, values(outIndices), out);
}

// With no triangles given, each three consecutive vertices make one; one or
// two left over make none.
TEST_F(MeshBuild, ConsecutiveVerticesMakeTriangles)
{
    for (int count : {9, 10, 11}) {
        SCOPED_TRACE(count);
        Owned<QnGePoint> verts;
        for (int i = 0; i < count; ++i)
            addPoint(verts, i % 4, 0, 0); // keys repeat every four vertices
        Owned<tagGeIndex3> noTris, outTris;
        Owned<QnGePoint> outVerts;
        Owned<QnGePoint2d> tex, outTex;
        MerageVerts(verts.list, noTris.list, tex.list, outTris.list, outVerts.list, outTex.list);
        EXPECT_EQ(outVerts.length(), 4);
        EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));

        WqArray<QnGePoint> pts;
        for (int i = 0; i < count; ++i)
            pts.append(verts[i]);
        WqArray<int32_t> noIdx, outIdx;
        WqArray<QnGePoint> outPts;
        MerageVertsByIntArr(pts, noIdx, tex.list, outIdx, outPts, outTex.list);
        EXPECT_EQ(values(outIdx), (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));

        // Without merging: the plain triples, replacing what the output held.
        Owned<tagGeIndex3> plain;
        tagGeIndex3 stale{5, 5, 5};
        plain.list.append(new tagGeIndex3(stale));
        tagGeIndex3* owned = plain.list[0];
        MerageVertsNoNewArr(verts.list, noTris.list, plain.list);
        EXPECT_EQ(flatten(plain), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        delete owned; // the output's old element stays the caller's
    }
}

TEST_F(MeshBuild, NoNewArrCopiesTheTrianglesInOrder)
{
    Owned<QnGePoint> verts;
    for (int i = 0; i < 4; ++i)
        addPoint(verts, 0, 0, 0); // equal keys are not folded
    Owned<tagGeIndex3> tris, out;
    addTri(tris, 3, 2, 1);
    addTri(tris, 0, 1, 3);
    EXPECT_FALSE(MerageVertsOsg2NoNewArr(nullptr, &tris.list, out.list));
    EXPECT_FALSE(MerageVertsOsg2NoNewArr(&verts.list, nullptr, out.list));
    EXPECT_TRUE(MerageVertsOsg2NoNewArr(&verts.list, &tris.list, out.list));
    EXPECT_EQ(flatten(out), (std::vector<int32_t>{3, 2, 1, 0, 1, 3}));
    EXPECT_NE(out.list[0], tris.list[0]); // new triples, not the input's
}

// Texture coordinates take part in the key; a short list is padded in the
// caller's array with (1, 1) and reported, a long one reported too.
TEST_F(MeshBuild, TextureCoordinatesAreKeyedPaddedAndReported)
{
    Owned<QnGePoint> verts;
    for (int i = 0; i < 4; ++i)
        addPoint(verts, 0, 0, 0);
    Owned<tagGeIndex3> noTris;

    {
        // Same point, texture (1, 1) on vertices 1 and 3 after padding.
        Owned<QnGePoint2d> tex, outTex;
        tex.list.append(new QnGePoint2d(0.5, 0.5));
        tex.list.append(new QnGePoint2d(1.0, 1.0));
        QnGePoint2d kept(8, 8);
        outTex.list.append(new QnGePoint2d(kept));
        QnGePoint2d* stale = outTex.list[0];
        Owned<tagGeIndex3> outTris;
        Owned<QnGePoint> outVerts;
        MerageVerts(verts.list, noTris.list, tex.list, outTris.list, outVerts.list, outTex.list);
        delete stale; // emptied, not freed: it is still the caller's

        ASSERT_EQ(tex.length(), 4);
        EXPECT_EQ(tex[2].x, 1.0);
        EXPECT_EQ(tex[3].y, 1.0);
        EXPECT_EQ(outVerts.length(), 2);
        ASSERT_EQ(outTex.length(), 2);
        EXPECT_EQ(outTex[0].x, 0.5);
        EXPECT_EQ(outTex[1].x, 1.0);
        EXPECT_NE(outTex.list[1], tex.list[1]); // a copy
        EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 1}));

        const auto lines = sysLoggerLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 3);
        EXPECT_TRUE(lines[0].isWide);
        EXPECT_EQ(lines[0].file, "src/api/vyapi");
        EXPECT_EQ(lines[0].function, "MerageVerts");
        EXPECT_EQ(lines[0].wide,
                  L"出错啦! 这里我暂时补齐处理，纹理坐标数目必须跟顶点数目一致 VerIntArr[4] "
                  L"TexIntArr[2]\n");
    }
    WqLogger::releaseLoggers();
    {
        // Six coordinates for four vertices: two reports, extras ignored.
        Owned<QnGePoint2d> tex, outTex;
        for (int i = 0; i < 6; ++i)
            tex.list.append(new QnGePoint2d(i, 0));
        Owned<tagGeIndex3> outTris;
        Owned<QnGePoint> outVerts;
        MerageVerts(verts.list, noTris.list, tex.list, outTris.list, outVerts.list, outTex.list);
        EXPECT_EQ(tex.length(), 6);
        EXPECT_EQ(outVerts.length(), 4);
        EXPECT_EQ(outTex.length(), 4);
        const auto lines = sysLoggerLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].wide,
                  L"出错啦! 这里我暂时补齐处理，纹理坐标数目必须跟顶点数目一致 VerIntArr[4] "
                  L"TexIntArr[6]\n");
        EXPECT_EQ(lines[1].wide, L"出错啦!arrlength [4] < arrTexLength[6]\n");
        EXPECT_EQ(lines[1].function, "MerageVerts");
    }
    WqLogger::releaseLoggers();
    {
        // The value-array flavour reports only the first message.
        WqArray<QnGePoint> pts;
        for (int i = 0; i < 3; ++i)
            pts.append(QnGePoint(0, 0, 0));
        Owned<QnGePoint2d> tex, outTex;
        for (int i = 0; i < 5; ++i)
            tex.list.append(new QnGePoint2d(0, 0));
        WqArray<int32_t> noIdx, outIdx;
        WqArray<QnGePoint> outPts;
        MerageVertsByIntArr(pts, noIdx, tex.list, outIdx, outPts, outTex.list);
        EXPECT_EQ(outPts.length(), 1);
        EXPECT_EQ(outTex.length(), 1);
        const auto lines = sysLoggerLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].function, "MerageVertsByIntArr");
        EXPECT_EQ(lines[0].wide,
                  L"出错啦! 这里我暂时补齐处理，纹理坐标数目必须跟顶点数目一致 VerIntArr[3] "
                  L"TexIntArr[5]\n");
    }
}

// --- splitting ---------------------------------------------------------------

// A cube over eight shared corners: every corner meets three faces at right
// angles, so it splits into three vertices carrying the axis normals.
TEST_F(MeshBuild, CubeCornersSplitPerFaceDirection)
{
    Owned<QnGePoint> verts;
    for (int i = 0; i < 8; ++i)
        addPoint(verts, i & 1, (i >> 1) & 1, (i >> 2) & 1);
    Owned<tagGeIndex3> tris;
    const int32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},  // z = 0, z = 1
                                  {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},  // y = 0, y = 1
                                  {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}}; // x = 0, x = 1
    for (const auto& f : faces)
        addTri(tris, f[0], f[1], f[2]);
    Owned<QnGePoint2d> noTex, outTex;
    Owned<tagGeIndex3> outTris;
    Owned<QnGePoint> outVerts, outNormals;
    CopyFrom3ds(verts.list, tris.list, noTex.list, outTris.list, outVerts.list, outNormals.list,
                outTex.list);
    EXPECT_EQ(outVerts.length(), 24);
    EXPECT_EQ(outNormals.length(), 24);
    EXPECT_EQ(outTex.length(), 0);
    ASSERT_EQ(outTris.length(), 12);
    for (int f = 0; f < 12; ++f) {
        const Eigen::Vector3d a = eig(verts[faces[f][0]]), b = eig(verts[faces[f][1]]),
                              c = eig(verts[faces[f][2]]);
        const Eigen::Vector3d n = (b - a).cross(c - a).normalized();
        const int32_t corners[3] = {outTris[f].a, outTris[f].b, outTris[f].c};
        for (int k = 0; k < 3; ++k) {
            // Each corner keeps its position and carries its face's normal.
            EXPECT_EQ(eig(outVerts[corners[k]]), eig(verts[faces[f][k]]));
            EXPECT_LT((eig(outNormals[corners[k]]) - n).norm(), 1e-14);
        }
    }
}

// Two triangles folded at a right angle keep their own vertices on the fold;
// flattened, they share them with the mean of two equal normals.
TEST_F(MeshBuild, FoldAndFlatPairs)
{
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "folded");
        Owned<QnGePoint> verts;
        addPoint(verts, 0, 0, 0);
        addPoint(verts, 1, 0, 0);
        addPoint(verts, 0, 1, 0);
        addPoint(verts, 0, flat ? -1 : 0, flat ? 0 : 1);
        Owned<tagGeIndex3> tris;
        addTri(tris, 0, 1, 2);
        addTri(tris, 1, 0, 3);
        Owned<QnGePoint2d> noTex, outTex;
        Owned<tagGeIndex3> outTris;
        Owned<QnGePoint> outVerts, outNormals;
        CopyFrom3ds(verts.list, tris.list, noTex.list, outTris.list, outVerts.list, outNormals.list,
                    outTex.list);
        if (flat) {
            EXPECT_EQ(outVerts.length(), 4);
            EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2, 1, 0, 3}));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(eig(outNormals[i]), Eigen::Vector3d(0, 0, 1));
        } else {
            EXPECT_EQ(outVerts.length(), 6);
            EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(eig(outNormals[i]), Eigen::Vector3d(0, 0, 1));
            for (int i = 3; i < 6; ++i)
                EXPECT_EQ(eig(outNormals[i]), Eigen::Vector3d(0, 1, 0));
        }
    }
}

// Faces are matched against the normal of the face that made a split vertex,
// not against the running mean: a fan of faces turning 40 degrees each step
// around a shared edge starts a new vertex every second step.
TEST_F(MeshBuild, CreaseIsMeasuredFromTheFirstFace)
{
    const double pi = std::acos(-1.0);
    Owned<QnGePoint> verts;
    addPoint(verts, 0, 0, 0); // the shared edge runs along x from 0 to 1
    addPoint(verts, 1, 0, 0);
    Owned<tagGeIndex3> tris;
    std::vector<Eigen::Vector3d> faceNormals;
    for (int k = 0; k < 3; ++k) {
        const double a = k * 40.0 * pi / 180.0;
        addPoint(verts, 0.5, std::cos(a), std::sin(a));
        addTri(tris, 0, 1, 2 + k);
        const Eigen::Vector3d p0(0, 0, 0), p1(1, 0, 0), p2(0.5, std::cos(a), std::sin(a));
        faceNormals.push_back((p1 - p0).cross(p2 - p0).normalized());
    }
    Owned<QnGePoint2d> noTex, outTex;
    Owned<tagGeIndex3> outTris;
    Owned<QnGePoint> outVerts, outNormals;
    CopyFrom3ds(verts.list, tris.list, noTex.list, outTris.list, outVerts.list, outNormals.list,
                outTex.list);
    // Faces 0 and 1 (40 degrees) share the edge's vertices; face 2 is 80
    // degrees from face 0 and gets its own, though it is 40 from face 1.
    ASSERT_EQ(outTris.length(), 3);
    EXPECT_EQ(outTris[0].a, outTris[1].a);
    EXPECT_EQ(outTris[0].b, outTris[1].b);
    EXPECT_NE(outTris[2].a, outTris[0].a);
    EXPECT_NE(outTris[2].b, outTris[0].b);
    EXPECT_EQ(outVerts.length(), 2 + 2 + 3);
    const Eigen::Vector3d mean = (faceNormals[0] + faceNormals[1]) / 2.0;
    EXPECT_LT((eig(outNormals[outTris[0].a]) - mean).norm(), 1e-14);
    EXPECT_LT((eig(outNormals[outTris[2].a]) - faceNormals[2]).norm(), 1e-14);
    EXPECT_LT((eig(outNormals[outTris[2].c]) - faceNormals[2]).norm(), 1e-14);
    // The second vertex of an input vertex is linked behind the first and
    // carries its position.
    EXPECT_EQ(eig(outVerts[outTris[2].a]), Eigen::Vector3d(0, 0, 0));
}

// A degenerate face has the zero normal and shares vertices only with other
// (near) zero normals.
TEST_F(MeshBuild, DegenerateFacesKeepTheirOwnVertices)
{
    Owned<QnGePoint> verts;
    addPoint(verts, 0, 0, 0);
    addPoint(verts, 1, 0, 0);
    addPoint(verts, 0, 1, 0);
    addPoint(verts, 2, 0, 0); // on the line through 0 and 1
    Owned<tagGeIndex3> tris;
    addTri(tris, 0, 1, 2);
    addTri(tris, 0, 1, 3);
    addTri(tris, 1, 3, 0);
    Owned<QnGePoint2d> noTex, outTex;
    Owned<tagGeIndex3> outTris;
    Owned<QnGePoint> outNormals;
    CopyFrom3dsNoNewArr(verts.list, tris.list, noTex.list, outTris.list, outNormals.list,
                        outTex.list);
    EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 4, 5, 3}));
    ASSERT_EQ(outNormals.length(), 6);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(eig(outNormals[i]), Eigen::Vector3d(0, 0, 0));
}

// On a gently curved surface every input vertex stays one vertex whose
// normal is the mean of its faces' unit normals, as computed with Eigen.
TEST_F(MeshBuild, SmoothSurfaceNormalsMatchEigen)
{
    constexpr int n = 12;
    auto height = [](double x, double y) { return 0.3 * std::sin(x) * std::cos(0.7 * y); };
    Owned<QnGePoint> verts;
    Owned<QnGePoint2d> tex;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 0.25 * i, y = 0.25 * j;
            addPoint(verts, x, y, height(x, y));
            tex.list.append(new QnGePoint2d(i / double(n), j / double(n)));
        }
    Owned<tagGeIndex3> tris;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t v = j * (n + 1) + i;
            addTri(tris, v, v + 1, v + n + 2);
            addTri(tris, v, v + n + 2, v + n + 1);
        }

    std::vector<Eigen::Vector3d> sum(static_cast<size_t>(verts.length()), Eigen::Vector3d::Zero());
    std::vector<int> count(static_cast<size_t>(verts.length()), 0);
    for (int f = 0; f < tris.length(); ++f) {
        const tagGeIndex3& t = tris[f];
        const Eigen::Vector3d nrm = (eig(verts[t.b]) - eig(verts[t.a]))
                                        .cross(eig(verts[t.c]) - eig(verts[t.a]))
                                        .normalized();
        for (int32_t v : {t.a, t.b, t.c}) {
            sum[static_cast<size_t>(v)] += nrm;
            ++count[static_cast<size_t>(v)];
        }
    }

    Owned<tagGeIndex3> outTris;
    Owned<QnGePoint> outVerts, outNormals;
    Owned<QnGePoint2d> outTex;
    CopyFrom3ds(verts.list, tris.list, tex.list, outTris.list, outVerts.list, outNormals.list,
                outTex.list);
    ASSERT_EQ(outVerts.length(), verts.length());
    ASSERT_EQ(outNormals.length(), verts.length());
    ASSERT_EQ(outTex.length(), verts.length());
    ASSERT_EQ(outTris.length(), tris.length());
    for (int f = 0; f < tris.length(); ++f) {
        const int32_t in[3] = {tris[f].a, tris[f].b, tris[f].c};
        const int32_t out[3] = {outTris[f].a, outTris[f].b, outTris[f].c};
        for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(in[k]);
            EXPECT_EQ(eig(outVerts[out[k]]), eig(verts[in[k]]));
            EXPECT_EQ(outTex[out[k]].x, tex[in[k]].x);
            EXPECT_EQ(outTex[out[k]].y, tex[in[k]].y);
            EXPECT_LT((eig(outNormals[out[k]]) - sum[v] / count[v]).norm(), 1e-14);
        }
    }

    // Without positions the normals and triangles are the same.
    Owned<tagGeIndex3> bareTris;
    Owned<QnGePoint> bareNormals;
    Owned<QnGePoint2d> bareTex;
    CopyFrom3dsNoNewArr(verts.list, tris.list, tex.list, bareTris.list, bareNormals.list,
                        bareTex.list);
    EXPECT_EQ(flatten(bareTris), flatten(outTris));
    ASSERT_EQ(bareNormals.length(), outNormals.length());
    for (int i = 0; i < bareNormals.length(); ++i)
        EXPECT_EQ(eig(bareNormals[i]), eig(outNormals[i]));
    EXPECT_EQ(bareTex.length(), outTex.length());
}

// The Osg2 wrappers free what their outputs held and drop the split
// texture coordinates (the leak checker sees any miss).
TEST_F(MeshBuild, Osg2WrappersClearTheirOutputs)
{
    Owned<QnGePoint> verts;
    addPoint(verts, 0, 0, 0);
    addPoint(verts, 1, 0, 0);
    addPoint(verts, 0, 1, 0);
    Owned<tagGeIndex3> tris;
    addTri(tris, 0, 1, 2);
    Owned<QnGePoint2d> tex;
    for (int i = 0; i < 3; ++i)
        tex.list.append(new QnGePoint2d(i, i));

    Owned<QnGePoint> normals, outVerts;
    Owned<tagGeIndex3> outTris;
    addPoint(normals, 5, 5, 5);
    addPoint(outVerts, 5, 5, 5);
    addTri(outTris, 9, 9, 9);
    EXPECT_TRUE(CopyFrom3dsOsg2(verts.list, tris.list, tex.list, normals.list, outVerts.list,
                                outTris.list));
    EXPECT_EQ(normals.length(), 3);
    EXPECT_EQ(outVerts.length(), 3);
    EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(eig(normals[0]), Eigen::Vector3d(0, 0, 1));

    addPoint(normals, 5, 5, 5);
    EXPECT_TRUE(
        CopyFrom3dsOsg2NoNewArr(verts.list, tris.list, tex.list, normals.list, outTris.list));
    EXPECT_EQ(normals.length(), 3);
    EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2}));
}

// The graphics module's normal recomputation: plain triples, then splitting
// over the same vertices.
TEST_F(MeshBuild, NormalRecomputationChain)
{
    Owned<QnGePoint> verts;
    addPoint(verts, 0, 0, 0);
    addPoint(verts, 1, 0, 0);
    addPoint(verts, 1, 1, 0);
    addPoint(verts, 0, 1, 0);
    Owned<tagGeIndex3> tris, plain;
    addTri(tris, 0, 1, 2);
    addTri(tris, 0, 2, 3);
    ASSERT_TRUE(MerageVertsOsg2NoNewArr(&verts.list, &tris.list, plain.list));
    Owned<QnGePoint2d> noTex;
    Owned<QnGePoint> normals, outVerts;
    Owned<tagGeIndex3> outTris;
    ASSERT_TRUE(CopyFrom3dsOsg2(verts.list, plain.list, noTex.list, normals.list, outVerts.list,
                                outTris.list));
    EXPECT_EQ(outVerts.length(), 4);
    EXPECT_EQ(flatten(outTris), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

// --- outlines ------------------------------------------------------------------

namespace {
std::vector<std::array<double, 3>> coords(const WqArray<QnGePoint>& pts)
{
    std::vector<std::array<double, 3>> out;
    for (int i = 0; i < pts.length(); ++i)
        out.push_back({pts[i].x, pts[i].y, pts[i].z});
    return out;
}
} // namespace

TEST(MeshOutline, SingleTriangleGivesItsThreeEdges)
{
    WqArray<QnGePoint> pts, lines;
    pts.append(QnGePoint(0, 0, 0));
    pts.append(QnGePoint(1, 0, 0));
    pts.append(QnGePoint(0, 1, 0));
    WqArray<int32_t> idx;
    for (int v : {2, 0, 1})
        idx.append(v);
    lines.append(QnGePoint(7, 7, 7));
    getOutLineArithmetic(20.0, pts, idx, lines);
    using P = std::array<double, 3>;
    EXPECT_EQ(coords(lines),
              (std::vector<P>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}}));

    // Nothing to do: the output is left as it is.
    WqArray<int32_t> noIdx;
    getOutLineArithmetic(20.0, pts, noIdx, lines);
    EXPECT_EQ(lines.length(), 6);
    WqArray<QnGePoint> noPts;
    getOutLineArithmetic(20.0, noPts, idx, lines);
    EXPECT_EQ(lines.length(), 6);
}

// Edges come in the order of their key texts: "10_11" before "1_2".
TEST(MeshOutline, EdgesFollowTheirKeyTexts)
{
    WqArray<QnGePoint> pts, lines;
    for (int i = 0; i < 13; ++i)
        pts.append(QnGePoint(i, i * i, 0.5 * i));
    WqArray<int32_t> idx;
    for (int v : {1, 2, 3, 12, 11, 10})
        idx.append(v);
    getOutLineArithmetic(20.0, pts, idx, lines);
    const int order[6][2] = {{10, 11}, {10, 12}, {11, 12}, {1, 2}, {1, 3}, {2, 3}};
    ASSERT_EQ(lines.length(), 12);
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(lines[2 * e].x, order[e][0]) << e;
        EXPECT_EQ(lines[2 * e + 1].x, order[e][1]) << e;
    }
}

// Inner edges show when their faces meet at the angle or more.
TEST(MeshOutline, InnerEdgesByAngle)
{
    const struct {
        double foldZ; // lift of the fourth corner
        double angle;
        bool inner; // the shared edge 0-2 is part of the outline
    } cases[] = {
        {0.0, 20.0, false}, // coplanar
        {0.0, 0.0, true},   // coplanar, but at zero degrees every edge counts
        {1e9, 20.0, true},  // folded nearly flat back: about 90 degrees
        {0.2, 20.0, false}, // a gentle fold below the angle
        {0.2, 10.0, true},  // the same fold beyond a smaller angle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        SCOPED_TRACE(c.foldZ);
        WqArray<QnGePoint> pts, lines;
        pts.append(QnGePoint(0, 0, 0));
        pts.append(QnGePoint(1, 0, 0));
        pts.append(QnGePoint(1, 1, 0));
        pts.append(QnGePoint(0, 1, c.foldZ));
        WqArray<int32_t> idx;
        for (int v : {0, 1, 2, 0, 2, 3})
            idx.append(v);
        getOutLineArithmetic(c.angle, pts, idx, lines);
        // Keys: 0_1, 0_2, 0_3, 1_2, 2_3.
        const int edges = c.inner ? 5 : 4;
        ASSERT_EQ(lines.length(), 2 * edges);
        EXPECT_EQ(lines[0].x, 0);
        EXPECT_EQ(lines[1].x, 1);
        if (c.inner) {
            EXPECT_EQ(lines[3].x, 1); // 0_2 ends at (1, 1)
            EXPECT_EQ(lines[3].y, 1);
        }
    }
}

// Normals checked by hand: a right-angle fold is outline for every angle up
// to 90 degrees and hidden beyond.
TEST(MeshOutline, RightAngleFold)
{
    WqArray<QnGePoint> pts;
    pts.append(QnGePoint(0, 0, 0));
    pts.append(QnGePoint(1, 0, 0));
    pts.append(QnGePoint(0, 1, 0));
    pts.append(QnGePoint(0, 0, 1));
    WqArray<int32_t> idx;
    for (int v : {0, 1, 2, 1, 0, 3})
        idx.append(v);
    for (double angle : {10.0, 20.0, 89.0, 90.0, 91.0, 120.0}) {
        SCOPED_TRACE(angle);
        WqArray<QnGePoint> lines;
        getOutLineArithmetic(angle, pts, idx, lines);
        // Four boundary edges and, up to 90 degrees, the fold 0_1.
        EXPECT_EQ(lines.length(), angle <= 90.0 ? 10 : 8);
    }
}

// A third face on an edge replaces the second: with the first and third
// coplanar the edge is hidden, though the second stands at a right angle.
TEST(MeshOutline, ThirdFaceReplacesTheSecond)
{
    WqArray<QnGePoint> pts, lines;
    pts.append(QnGePoint(0, 0, 0));
    pts.append(QnGePoint(1, 0, 0));
    pts.append(QnGePoint(0, 1, 0));
    pts.append(QnGePoint(0, 0, 1));
    pts.append(QnGePoint(0, -1, 0));
    WqArray<int32_t> idx;
    for (int v : {0, 1, 2, 1, 0, 3, 1, 0, 4})
        idx.append(v);
    getOutLineArithmetic(20.0, pts, idx, lines);
    // Edges: 0_1 hidden; 0_2, 1_2, 0_3, 1_3, 0_4, 1_4 boundary.
    EXPECT_EQ(lines.length(), 12);
    for (int i = 0; i + 1 < lines.length(); i += 2)
        EXPECT_FALSE(lines[i].x == 0 && lines[i].y == 0 && lines[i].z == 0 && lines[i + 1].x == 1 &&
                     lines[i + 1].y == 0)
            << "edge 0_1 shown";
}

// --- colour by value ---------------------------------------------------------

TEST(MeshColour, InterpolatesEachByte)
{
    const struct {
        uint32_t a, b;
        double valueB, valueA, value;
        uint32_t expected;
    } cases[] = {
        {0x00112233u, 0x00aabbccu, 5.0, 5.00005, 100.0, 0x00112233u}, // values too close
        {0xff112233u, 0x00aabbccu, 5.0, 5.00005, 100.0, 0xff112233u}, // returned unchanged
        {0xff112233u, 0x00aabbccu, 10.0, 0.0, 0.0, 0x00112233u},      // at A: top byte dropped
        {0x00112233u, 0xffaabbccu, 10.0, 0.0, 10.0, 0x00aabbccu},     // at B
        {0x00000000u, 0x00c8c8c8u, 2.0, 0.0, 3.0, 0x002c2c2cu},       // t 1.5: 300 wraps to 44
        {0x00000000u, 0x00ff00ffu, 1.0, 0.0, 0.5, 0x007f007fu},       // 127.5 truncated
        {0x00646464u, 0x00c8c8c8u, 1.0, 0.0, -1.5, 0x00cececeu},      // -50 wraps to 206
        {0x00ff0000u, 0x00000000u, 0.0, 4.0, 1.0, 0x003f0000u},       // descending values
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCurColorByValue(c.a, c.b, c.valueB, c.valueA, c.value), c.expected)
            << std::hex << c.a << " " << c.b << " " << c.value;
    // A value far beyond any integer gives a defined colour.
    EXPECT_EQ(GetCurColorByValue(0, 0x00ffffffu, 1.0, 0.0, 1e300) & 0xff000000u, 0u);
}
