// Texture coordinates of a material texture unit, checked against hand
// computations for every mapping, fixed set, fit and alignment.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "QnDbExtents.h"
#include "QnDbTextureUnit.h"
#include "QnGePoint2d.h"
#include "QnGsMaterialTexOperator.h"

namespace {

// Absolute tolerance of expectPair. The face cases of the box test compare against normals held as
// floats and use a looser 1e-6 of their own.
constexpr double kEps = 1e-9;

// Point and triangle arrays that free what they hold.
struct Mesh {
    WqArray<QnGePoint*> points;
    WqArray<tagGeIndex3*> triangles;
    // Every pointer in both arrays is deleted here, so only objects made with new may be appended,
    // as point and triangle do.
    ~Mesh()
    {
        for (int i = 0; i < points.length(); ++i)
            delete points[i];
        for (int i = 0; i < triangles.length(); ++i)
            delete triangles[i];
    }
    void point(double x, double y, double z) { points.append(new QnGePoint(x, y, z)); }
    void triangle(int a, int b, int c) { triangles.append(new tagGeIndex3{a, b, c}); }
};

struct Pair {
    double s, t;
};

// Copies the values out of the pointer array, so a test can check the count first and then index
// plain numbers.
std::vector<Pair> pairsOf(const WqArray<vec2d*>& coords)
{
    std::vector<Pair> out;
    for (int i = 0; i < coords.length(); ++i)
        out.push_back({coords[i]->x, coords[i]->y});
    return out;
}

// A failed ASSERT_NE in this helper leaves only the helper: the null pointer is not read, but the
// calling test goes on to its next check.
void expectPair(const vec2d* got, double s, double t, const char* what)
{
    ASSERT_NE(got, nullptr) << what;
    EXPECT_NEAR(got->x, s, kEps) << what;
    EXPECT_NEAR(got->y, t, kEps) << what;
}

class TexCoordTest : public ::testing::Test {
protected:
    // The planar mapping computes only while the unit's flag is set, so the flag is raised before
    // a test starts. The operator is handed the unit's address; unit is declared before op and is
    // therefore destroyed after it.
    void SetUp() override
    {
        unit.updateTexCoords(true);
        ASSERT_TRUE(op.setTextureUnit(&unit));
    }
    QnDbTextureUnit unit;
    QnGsMaterialTexOperator op;
};

// Each point is projected from the world origin, not from a triangle corner, onto the axes of its
// triangle. Both results are multiplied by the last argument, 40; s is then divided by the image
// width 100 and t by the height 50.
TEST_F(TexCoordTest, PlanarMappingUsesEachTrianglesOwnFrameAndTheLaterTriangleWins)
{
    Mesh m;
    m.point(0, 0, 0);  // 0
    m.point(0, 2, 0);  // 1, shared
    m.point(-1, 0, 0); // 2
    m.point(5, 0, 0);  // 3
    m.point(5, 2, 0);  // 4
    m.triangle(0, 1, 2);
    m.triangle(3, 1, 4);
    op.setImageSize(100, 50, 1);
    ASSERT_TRUE(op.planarTriangleCoords(m.points, &m.triangles, 40.0));

    // First triangle: x along (0, 1, 0), y = z x x = (-1, 0, 0).
    expectPair(op.coordinates()[0], 0.0, 0.0, "corner at the origin");
    expectPair(op.coordinates()[2], 0.0, 1.0 / 50 * 40, "third corner, one along y");
    // Second triangle: x = (-5, 2, 0) / sqrt 29, normal -z, y = (2, 5, 0) / sqrt 29.
    const double r = std::sqrt(29.0);
    // Point 1 is (0, 2, 0): its product with (-5, 2, 0) is 4 and with (2, 5, 0) is 10, giving
    // about (0.297, 1.486). The first triangle alone would give (0.8, 0), so this check tells
    // which triangle wrote last.
    expectPair(op.coordinates()[1], 4.0 / r / 100 * 40, 10.0 / r / 50 * 40,
               "shared point takes the later triangle");
    expectPair(op.coordinates()[3], -25.0 / r / 100 * 40, 10.0 / r / 50 * 40, "fourth point");

    // The unit holds a copy and no longer asks for coordinates.
    EXPECT_FALSE(unit.updateTexCoords());
    ASSERT_EQ(unit.TextureCoordArrayNum(), 5);
    // Different addresses with equal values show that the unit owns separate pairs, which later
    // work in the operator does not reach.
    EXPECT_NE((*unit.TextureCoordArray())[1], op.coordinates()[1]);
    expectPair((*unit.TextureCoordArray())[1], 4.0 / r / 100 * 40, 10.0 / r / 50 * 40, "copy");

    // With the flag clear nothing is computed again.
    m.points[2]->x = -3;
    // Computing again would give t = 3 / 50 * 40 = 2.4 for the moved point instead of the 0.8
    // held.
    op.planarTriangleCoords(m.points, &m.triangles, 40.0);
    expectPair((*unit.TextureCoordArray())[2], 0.0, 1.0 / 50 * 40, "kept");
}

TEST_F(TexCoordTest, IndexListMappingIsOnePairPerOneBasedIndexUntilTheUnitHasCoordinates)
{
    WqArray<QnGePoint> points;
    points.append(QnGePoint(0, 0, 0));
    points.append(QnGePoint(2, 0, 0));
    points.append(QnGePoint(0, 1, 0));
    WqArray<int> indices;
    for (int i : {1, 2, 3, 3, 2, 1})
        indices.append(i);
    // Image size 10 and scale 10 cancel, so the expected pairs are the bare projections on each
    // triangle's axes.
    op.setImageSize(10, 10, 1);
    unit.updateTexCoords(false); // not read by this mapping
    ASSERT_TRUE(op.planarCoordsFromIndexList(points, indices, 10.0));
    ASSERT_EQ(unit.TextureCoordArrayNum(), 6);
    expectPair((*unit.TextureCoordArray())[1], 2.0, 0.0, "second index: point 2");
    expectPair((*unit.TextureCoordArray())[2], 0.0, 1.0, "third index: point 3");
    // Reversed triangle: x = (2, -1, 0) / sqrt 5, normal -z, y = (-1, -2, 0) / sqrt 5.
    const double r = std::sqrt(5.0);
    // Slots 2 and 3 both name point 3 yet hold different pairs, (0, 1) and this one: results
    // belong to the position in the index list, and a repeated point is not merged.
    expectPair((*unit.TextureCoordArray())[3], -1.0 / r, -2.0 / r, "fourth index: point 3");
    expectPair((*unit.TextureCoordArray())[4], 4.0 / r, -2.0 / r, "fifth index: point 2");
    // Coordinates held: a second call changes nothing.
    points[1] = QnGePoint(7, 0, 0);
    // Index 2 names array element 1, now at x = 7. Slot 1 would become 7 if it were computed
    // again.
    op.planarCoordsFromIndexList(points, indices, 10.0);
    expectPair((*unit.TextureCoordArray())[1], 2.0, 0.0, "kept");
}

TEST_F(TexCoordTest, RectangleMappingMeasuresDistancesFromTheTwoEdgeLines)
{
    // This mapping takes the image size from the unit, not from the operator's setImageSize. With
    // a repeat of 2, s is distance / 64 * 2, so a distance of 2 gives 0.0625.
    unit.SetOrginImageST(64, 32);
    RepeatStruct repeat;
    repeat.repeatS = 2;
    repeat.repeatT = 1;
    unit.SetRepeatStruct(repeat);
    Mesh m;
    m.point(2, 0, 1.5);
    m.point(0, 5, 3);
    // Corner at the origin, edges along x (p1) and z (p2).
    ASSERT_TRUE(
        op.rectCoords(&m.points, QnGePoint(0, 0, 0), QnGePoint(4, 0, 0), QnGePoint(0, 0, 3)));
    // s: distance from the z axis, t: distance from the x axis.
    expectPair(op.coordinates()[0], 2.0 / 64 * 2, 1.5 / 32, "first sample");
    // The sample (0, 5, 3) lies off the rectangle's plane. Its distances are measured in space: 5
    // from the z axis and the root of 34 from the x axis, where a projection onto the edges would
    // give 0 and 3.
    expectPair(op.coordinates()[1], 5.0 / 64 * 2, std::hypot(5.0, 3.0) / 32, "second sample");

    // The vertex form adds the offset back to the single-precision vertices,
    // and the valve divides.
    unit.updateTexCoords(true);
    unit.SetImageValve(2.0, 1.0);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(osg::Vec3(1, 0, 0.5f));
    ASSERT_TRUE(op.rectCoords(vertices.get(), osg::Vec3d(1000, 0, 1), QnGePoint(1000, 0, 0),
                              QnGePoint(1004, 0, 0), QnGePoint(1000, 0, 3)));
    ASSERT_EQ(op.coordinates().length(), 1);
    // The vertex plus its offset is (1001, 0, 1.5), one unit from the edge line at x = 1000. The
    // valve of 2 halves that, and s becomes 1 / 2 / 64 * 2 = 0.015625.
    expectPair(op.coordinates()[0], 1.0 / 2 / 64 * 2, 1.5 / 32, "vertex sample");

    // Detail points stand in for the samples.
    unit.updateTexCoords(true);
    WqArray<QnGePoint*> detail;
    QnGePoint d(3, 0, 0);
    // The array holds the address of a local point, so nothing here may delete it, and d has to
    // outlive the mapping call.
    detail.append(&d);
    unit.SetExtendsRectDetialData(detail);
    ASSERT_TRUE(op.rectCoords(vertices.get(), osg::Vec3d(), QnGePoint(0, 0, 0), QnGePoint(4, 0, 0),
                              QnGePoint(0, 0, 3)));
    // The result follows the detail point at x = 3. The vertex passed in the call has z = 0.5 and
    // would have given a t above 0.
    expectPair(op.coordinates()[0], 3.0 / 2 / 64 * 2, 0.0, "detail sample");
    unit.updateTexCoords(true);
    // A null sample list is refused even though the unit still holds a detail point.
    EXPECT_FALSE(op.rectCoords(static_cast<const WqArray<QnGePoint*>*>(nullptr), QnGePoint(),
                               QnGePoint(), QnGePoint()));
}

TEST_F(TexCoordTest, BoxMappingPicksTheFaceDirectionZBeforeXBeforeY)
{
    // The sides are dx = 4, dy = 2 and dz = 8. The larger side of the chosen face divides both
    // coordinates, so the image is not stretched: 4 for the top, 8 for the side and front.
    const QnDbExtents box(QnGePoint(0, 0, 0), QnGePoint(4, 2, 8));
    struct Case {
        osg::Vec3f normal;
        bool chosen;
        // The expected pair is also divided by the size of the deciding normal component, without
        // its sign: 0.6 turns 1 / 4 into about 0.417, while -1 changes nothing.
        double s, t;
        const char* what;
    };
    const QnGePoint q(1, 1, 2);
    const Case cases[] = {
        {osg::Vec3f(0, 0, 1), true, 1.0 / 4, 1.0 / 4, "up: x/y over max(dx, dy)"},
        {osg::Vec3f(0.6f, 0, 0.6f), true, 1.0 / 4 / 0.6f, 1.0 / 4 / 0.6f, "x equals z: z wins"},
        {osg::Vec3f(1, 0, 0), true, 1.0 / 8, 2.0 / 8, "side: y/z over max(dz, dy)"},
        {osg::Vec3f(0.6f, 0.6f, 0), true, 1.0 / 8 / 0.6f, 2.0 / 8 / 0.6f, "x equals y: x wins"},
        {osg::Vec3f(0, -1, 0), true, 1.0 / 8, 2.0 / 8, "front: x/z over max(dx, dz)"},
        {osg::Vec3f(0, 0, 0), false, 0, 0, "no direction"},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both outputs are written even when no face is chosen: the
        // zero normal has to leave (0, 0) and return false.
        double s = -1, t = -1;
        EXPECT_EQ(op.boxCoordOfPoint(q, c.normal, box, s, t), c.chosen) << c.what;
        EXPECT_NEAR(s, c.s, 1e-6) << c.what;
        EXPECT_NEAR(t, c.t, 1e-6) << c.what;
    }

    // Whole triangles: the repeats multiply chosen faces; a degenerate one
    // keeps (0, 0).
    RepeatStruct repeat;
    repeat.repeatS = 3;
    repeat.repeatT = 2;
    unit.SetRepeatStruct(repeat);
    Mesh m;
    m.point(0, 0, 8);
    m.point(4, 0, 8);
    m.point(4, 2, 8);
    m.point(1, 1, 1);
    m.point(2, 2, 2);
    m.point(3, 3, 3);
    m.triangle(0, 1, 2); // normal (0, 0, -1) by the (p1 - p2) x (p3 - p2) rule
    m.triangle(3, 4, 5); // collinear
    // Bounds whose maximum lies below their minimum are refused.
    EXPECT_FALSE(op.boxCoords(m.points, &m.triangles,
                              QnDbExtents(QnGePoint(0, 0, 0), QnGePoint(-1, -1, -1))));
    EXPECT_FALSE(
        op.boxCoords(m.points, &m.triangles, QnDbExtents(QnGePoint(1, 1, 1), QnGePoint(0, 0, 0))));
    ASSERT_TRUE(op.boxCoords(m.points, &m.triangles, box));
    // The corner (4, 2, 8) gives 4 / 4 = 1 and 2 / 4 = 0.5 before the repeats of 3 and 2, so (3,
    // 1) after them.
    expectPair(op.coordinates()[2], 4.0 / 4 * 3, 2.0 / 4 * 2, "top corner, repeated");
    expectPair(op.coordinates()[4], 0.0, 0.0, "degenerate triangle");
}

TEST_F(TexCoordTest, GeoreferencedAndPerTriangleBoundsMappings)
{
    QnGePoint2d origin(100, 200);
    // At 0.5 units a pixel, the 100 x 100 image covers x from 100 to 150 and y from 200 to 250.
    // The t axis runs downwards: y = 200 gives t = 1, and (125, 230) gives (0.5, 0.4).
    unit.SetImagesExtendsPro(&origin, 0.5, 0.5);
    unit.SetOrginImageST(100, 100);
    Mesh m;
    m.point(125, 230, 0);
    m.point(100, 200, 0);
    m.point(150, 250, 0);
    // The unit has to come in as the last argument; the one set on the operator in SetUp does not
    // stand in for it.
    EXPECT_FALSE(op.imageExtentsCoords(m.points, nullptr, nullptr));
    ASSERT_TRUE(op.imageExtentsCoords(m.points, nullptr, &unit)); // read three at a time
    expectPair(op.coordinates()[0], 25.0 / 0.5 / 100, 1.0 - 30.0 / 0.5 / 100, "inside");
    expectPair(op.coordinates()[1], 0.0, 1.0, "at the origin");
    expectPair(op.coordinates()[2], 1.0, 0.0, "far corner");

    unit.updateTexCoords(true);
    Mesh t;
    t.point(0, 0, 0);
    t.point(4, 0, 0);
    t.point(0, 2, 0);
    t.point(4, 2, 0);
    t.triangle(0, 1, 2);
    t.triangle(1, 3, 2);
    // Each point is placed within the bounding rectangle of its triangle. Both triangles here have
    // the same one, 4 by 2, so the shared points 1 and 2 get equal pairs from either.
    ASSERT_TRUE(op.triangleBoundsCoords(t.points, &t.triangles));
    const std::vector<Pair> got = pairsOf(op.coordinates());
    ASSERT_EQ(got.size(), 4u);
    const Pair want[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[size_t(i)].s, want[i].s, kEps) << i;
        EXPECT_NEAR(got[size_t(i)].t, want[i].t, kEps) << i;
    }
}

TEST_F(TexCoordTest, FixedSetsAreHandedToTheUnit)
{
    op.triangleCornerCoords();
    ASSERT_EQ(unit.TextureCoordArrayNum(), 3);
    expectPair((*unit.TextureCoordArray())[2], 0, 1, "triangle");
    op.quadCornerCoords();
    ASSERT_EQ(unit.TextureCoordArrayNum(), 4);
    expectPair((*unit.TextureCoordArray())[0], 0, 1, "quad first");
    expectPair((*unit.TextureCoordArray())[3], 1, 1, "quad last");
    op.circleCoords();
    ASSERT_EQ(unit.TextureCoordArrayNum(), 360);
    // The step is 6.2831852 / 360, with pi cut after seven decimals. At a quarter turn a
    // full-precision pi would move s by about 1.3e-8, more than kEps allows, so the expectation
    // has to use the same constant.
    expectPair((*unit.TextureCoordArray())[90], (std::cos(90 * 0.017453292222222222) + 1) / 2,
               (std::sin(90 * 0.017453292222222222) + 1) / 2, "circle at a quarter");
    op.cylinderStripCoords();
    // Two pairs, top and bottom, for each of 361 columns: the column at 360 degrees repeats the
    // first in place but carries s = 1, so the image closes at the seam.
    ASSERT_EQ(unit.TextureCoordArrayNum(), 722);
    expectPair((*unit.TextureCoordArray())[0], 0, 1, "strip top");
    expectPair((*unit.TextureCoordArray())[1], 0, 0, "strip bottom");
    expectPair((*unit.TextureCoordArray())[721], 360 * 0.002777777777777778, 0, "strip end");
    EXPECT_TRUE(unit.updateTexCoords()); // the fixed sets leave the flag alone
}

TEST_F(TexCoordTest, AlignmentShiftsEveryPair)
{
    struct Case {
        // Code 0 moves the smallest value to 0 and code 1 the largest to 1. Code 2 adds half the
        // room the span leaves, (1 - 0.3) / 2 = 0.35 in both directions, whatever the smallest
        // value is. Other codes, such as 7 and -1, shift nothing.
        int horizontal, vertical;
        double ds, dt;
    };
    // Pairs span s 0.1 .. 0.4 and t 0.2 .. 0.5.
    const Case cases[] = {{0, 0, -0.1, -0.2}, {1, 1, 0.6, 0.5}, {2, 2, 0.35, 0.35}, {7, -1, 0, 0}};
    for (const Case& c : cases) {
        // Starts each case from fresh corners, as the shifts change the operator's pairs in place
        // and would otherwise add up.
        op.triangleCornerCoords();
        op.setImageSize(10, 10, 1);
        op.setRealSize(3, 3); // s x 0.3, t x 0.3 ...
        op.setFitMode(QnGsMaterialTexOperator::kFitRealSize);
        op.setAlignment(9, 9);
        op.fitAndAlign(); // ... without a shift: (0, 0), (0.3, 0), (0, 0.3)
        for (int i = 0; i < 3; ++i) {
            // The pointers lead to the operator's own pairs, so these edits are what align reads
            // next.
            op.coordinates()[i]->x += 0.1;
            op.coordinates()[i]->y += 0.2;
        }
        op.setAlignment(c.horizontal, c.vertical);
        op.align();
        expectPair(op.coordinates()[0], 0.1 + c.ds, 0.2 + c.dt, "first");
        expectPair(op.coordinates()[1], 0.4 + c.ds, 0.2 + c.dt, "second");
    }
}

TEST_F(TexCoordTest, FittingByRealSizeAspectTriangleAndCircle)
{
    // A 4 x 2 face and a 512 x 256 image by real size.
    op.setImageSize(512, 256, 4);
    // Fitting by real size multiplies the unit pairs by real size over image size: s by 4 / 512
    // and t by 2 / 256.
    op.setRealSize(4, 2);
    op.setFitMode(QnGsMaterialTexOperator::kFitRealSize);
    op.setAlignment(0, 0);
    op.quadCornerCoords();
    op.fitAndAlign();
    expectPair(op.coordinates()[0], 0, 2.0 / 256, "quad (0, 1)");
    expectPair(op.coordinates()[2], 4.0 / 512, 0, "quad (1, 0)");

    // Keep aspect: a wide image shortens t by (256 x 2) / (512 x 4).
    op.setFitMode(QnGsMaterialTexOperator::kFitAspect);
    op.quadCornerCoords();
    op.fitAndAlign();
    expectPair(op.coordinates()[3], 1, 0.25, "aspect");

    // Triangle (0,0), (4,0), (1,3): side 1-2 = 4, area 6, h = 3, f = 1.
    const double corners[9] = {0, 0, 0, 4, 0, 0, 1, 3, 0};
    op.setTriangle(corners);
    EXPECT_NEAR(op.triangleArea(), 6.0, 1e-9);
    op.setImageSize(8, 6, 4);
    op.setFitMode(QnGsMaterialTexOperator::kFitRealSize);
    op.triangleCornerCoords();
    op.fitTriangle();
    // The base 4 and foot f = 1 are divided by the image width 8, and the height h = 3 by the
    // image height 6.
    expectPair(op.coordinates()[1], 4.0 / 8, 0, "real size second");
    expectPair(op.coordinates()[2], 1.0 / 8, 3.0 / 6, "real size third");
    op.setFitMode(QnGsMaterialTexOperator::kFitAspect);
    op.triangleCornerCoords();
    op.fitTriangle();
    expectPair(op.coordinates()[1], 1, 0, "aspect second");
    // Here the base fills the whole width, so f gives 1 / 4. The image height scaled alike is 6 *
    // 4 / 8 = 3, equal to h, and t reaches 1.
    expectPair(op.coordinates()[2], 0.25, 3.0 / (6 * 4.0 / 8), "aspect third");

    // Circle with a 200 x 100 image kept in aspect: s halved, t unchanged.
    op.setImageSize(200, 100, 4);
    op.circleCoords();
    op.fitCircle();
    ASSERT_EQ(op.coordinates().length(), 360);
    for (int i : {0, 45, 90, 200}) {
        const double a = 6.2831852 / 360 * i;
        // The smallest s lies at index 180 and the smallest t at index 270. Both are almost 0, but
        // they are subtracted to repeat the alignment left at (0, 0) above.
        const double smin = (std::cos(6.2831852 / 360 * 180) + 1) / 2 * 0.5; // left alignment
        expectPair(op.coordinates()[i], (std::cos(a) + 1) / 2 * 0.5 - smin,
                   (std::sin(a) + 1) / 2 - (std::sin(6.2831852 / 360 * 270) + 1) / 2, "circle");
    }
    // Equal sides leave the circle as it is, without aligning.
    op.setImageSize(64, 64, 4);
    op.circleCoords();
    op.fitCircle();
    expectPair(op.coordinates()[180], (std::cos(180 * 0.017453292222222222) + 1) / 2,
               (std::sin(180 * 0.017453292222222222) + 1) / 2, "square image");
}

TEST(CornerTable, CentredRectangleCorners)
{
    // A null table asks for a new one, filled from the lower left corner counter-clockwise around
    // the origin.
    double** corners = centredRectCorners(nullptr, 4, 2);
    ASSERT_NE(corners, nullptr);
    const double want[4][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i][0], want[i][0]);
        EXPECT_EQ(corners[i][1], want[i][1]);
    }
    // A table passed in is refilled and returned, not replaced, so one free at the end is enough.
    // Corner 2 of a 2 x 2 rectangle is (1, 1).
    EXPECT_EQ(centredRectCorners(corners, 2, 2), corners);
    EXPECT_EQ(corners[2][0], 1.0);
    freeCornerTable(corners);
    freeCornerTable(nullptr);
}

} // namespace
