// The 3D control-point curve: editing, closing, measures, vertex queries,
// predicates and the cleaning operations.
#include "CGeoSplineEnt3d.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Vask;
using P = CGeoPoint3d;
using V = CGeoVector3d;
using Pts = std::vector<P>;

namespace {

// The curve base is only ever built as part of a derived curve.
class Curve : public CGeoSplineEnt3d {
public:
    Curve() = default;
    // Not explicit, so a point list can stand in wherever a curve is expected.
    Curve(const Pts& pts) { setControlPoints(pts); }
    Curve(const Curve& o) : CGeoSplineEnt3d(o) {}
    Curve& operator=(const Curve& o)
    {
        // The base class copies the points; the wrapper adds no state of its own, so nothing else
        // has to be assigned.
        CGeoSplineEnt3d::operator=(o);
        return *this;
    }
};

// Compares coordinates with plain == and no tolerance, so a result that kept (1 + 1e-11, 0, 0)
// instead of (1, 0, 0) fails. The size check comes first and leaves the helper on a mismatch,
// which keeps the loop from indexing past the shorter list.
void expectPoints(const Pts& got, const Pts& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "point " << i;
        EXPECT_EQ(got[i].z, want[i].z) << "point " << i;
    }
}

const Pts kL = {P(0, 0, 0), P(3, 0, 0), P(3, 4, 0)}; // an L of legs 3 and 4

} // namespace

// Each row builds a curve, applies one edit and compares the whole point list. Refused edits, such
// as setting or removing past the end, expect the starting list again.
TEST(CurveEditing, Table)
{
    struct Case {
        const char* name;
        Pts start;
        // A plain function pointer, so the lambdas in the table cannot capture anything; whatever
        // an edit needs must come from the curve or be written in its body.
        void (*edit)(Curve&);
        Pts result;
    };
    // Some rows pass the curve a reference to its own data, as with its own list or c[2], and the
    // result must be as if the argument had been copied before the points moved. The two cleaning
    // edits differ in what survives: normalize keeps the first point of a run of neighbours, while
    // mergeCoincidencePnt2D ignores z and keeps the later point, so (0,0,0), (0,0,5) leaves
    // (0,0,5). On a closed ring the repeated end point stays, so the ring remains closed.
    const Case cases[] = {
        {"append",
         {P(0, 0, 0)},
         [](Curve& c) { c.appendControlPoint(P(1, 0, 0)); },
         {P(0, 0, 0), P(1, 0, 0)}},
        {"append a list",
         {P(0, 0, 0)},
         [](Curve& c) {
             c.appendControlPoints({P(1, 0, 0), P(2, 0, 0)});
         },
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)}},
        {"append its own list",
         {P(0, 0, 0), P(1, 0, 0)},
         [](Curve& c) { c.appendControlPoints(c.controlPoints()); },
         {P(0, 0, 0), P(1, 0, 0), P(0, 0, 0), P(1, 0, 0)}},
        {"insert in front",
         kL,
         [](Curve& c) { c.insertControlPointAt(0, P(9, 9, 9)); },
         {P(9, 9, 9), P(0, 0, 0), P(3, 0, 0), P(3, 4, 0)}},
        {"insert at the end",
         kL,
         [](Curve& c) { c.insertControlPointAt(3, P(9, 9, 9)); },
         {P(0, 0, 0), P(3, 0, 0), P(3, 4, 0), P(9, 9, 9)}},
        {"insert a copy of one of its points",
         kL,
         [](Curve& c) { c.insertControlPointAt(1, c[2]); },
         {P(0, 0, 0), P(3, 4, 0), P(3, 0, 0), P(3, 4, 0)}},
        {"remove the middle",
         kL,
         [](Curve& c) { EXPECT_TRUE(c.removeControlPointAt(1)); },
         {P(0, 0, 0), P(3, 4, 0)}},
        {"remove past the end", kL, [](Curve& c) { EXPECT_FALSE(c.removeControlPointAt(3)); }, kL},
        {"remove from an empty curve",
         {},
         [](Curve& c) { EXPECT_FALSE(c.removeControlPointAt(0)); },
         {}},
        {"set a point",
         kL,
         [](Curve& c) { c.setControlPointAt(2, P(5, 5, 5)); },
         {P(0, 0, 0), P(3, 0, 0), P(5, 5, 5)}},
        {"set past the end", kL, [](Curve& c) { c.setControlPointAt(7, P(5, 5, 5)); }, kL},
        {"write through operator[]",
         kL,
         [](Curve& c) { c[1].z = 8; },
         {P(0, 0, 0), P(3, 0, 8), P(3, 4, 0)}},
        {"replace within tolerance",
         {P(0, 0, 0), P(1, 0, 0), P(1e-11, 0, 0)},
         [](Curve& c) { c.replace(P(0, 0, 0), P(7, 7, 7), CGeoContext::gTol); },
         {P(7, 7, 7), P(1, 0, 0), P(7, 7, 7)}},
        {"reverse", kL, [](Curve& c) { c.reverse(); }, {P(3, 4, 0), P(3, 0, 0), P(0, 0, 0)}},
        {"move by a vector",
         kL,
         [](Curve& c) { c.transformBy(V(1, 1, 1)); },
         {P(1, 1, 1), P(4, 1, 1), P(4, 5, 1)}},
        {"scale by a matrix",
         kL,
         [](Curve& c) { c.transformBy(CGeoMatrix3d::scaling(2.0)); },
         {P(0, 0, 0), P(6, 0, 0), P(6, 8, 0)}},
        {"clear", kL, [](Curve& c) { c.clear(); }, {}},
        {"close",
         kL,
         [](Curve& c) { c.setClosed(true); },
         {P(0, 0, 0), P(3, 0, 0), P(3, 4, 0), P(0, 0, 0)}},
        {"close twice",
         kL,
         [](Curve& c) {
             c.setClosed(true);
             // The curve already ends on its start point here, so this call must not append a
             // fifth point.
             c.setClosed(true);
         },
         {P(0, 0, 0), P(3, 0, 0), P(3, 4, 0), P(0, 0, 0)}},
        {"close then open", kL,
         [](Curve& c) {
             c.setClosed(true);
             // Takes off the copy of the start point that closing had appended, which brings back
             // the three points of kL.
             c.setClosed(false);
         },
         kL},
        {"two points cannot close",
         {P(0, 0, 0), P(1, 0, 0)},
         [](Curve& c) { c.setClosed(true); },
         {P(0, 0, 0), P(1, 0, 0)}},
        {"open removes one repeated point only",
         {P(0, 0, 0), P(1, 0, 0), P(0, 0, 0), P(0, 0, 0)},
         [](Curve& c) { c.setClosed(false); },
         {P(0, 0, 0), P(1, 0, 0), P(0, 0, 0)}},
        {"normalize runs",
         {P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(2, 0, 0)},
         [](Curve& c) { c.normalize(); },
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)}},
        {"normalize keeps the first of a run",
         {P(0, 0, 0), P(1, 0, 0), P(1 + 1e-11, 0, 0)},
         [](Curve& c) { c.normalize(); },
         {P(0, 0, 0), P(1, 0, 0)}},
        {"plan duplicates",
         {P(0, 0, 0), P(0, 0, 5), P(1, 0, 0)},
         [](Curve& c) { c.mergeCoincidencePnt2D(CGeoContext::gTol); },
         {P(0, 0, 5), P(1, 0, 0)}},
        {"plan duplicates keep a closed triangle closed",
         {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)},
         [](Curve& c) { c.mergeCoincidencePnt2D(CGeoContext::gTol); },
         {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)}},
        {"a vertical curve keeps one point",
         {P(2, 3, 0), P(2, 3, 10), P(2, 3, 20)},
         [](Curve& c) { c.mergeCoincidencePnt2D(CGeoContext::gTol); },
         {P(2, 3, 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a fresh curve, so no edit can affect a later row and kL itself is never
        // touched.
        Curve curve(c.start);
        c.edit(curve);
        expectPoints(curve.controlPoints(), c.result);
    }
}

// Bad indexes are handled in two ways: controlPointAt answers with the origin, while operator[]
// and insertControlPointAt throw std::out_of_range.
TEST(CurveEditing, AccessorsAndBadIndexes)
{
    Curve c(kL);
    EXPECT_EQ(c.numControlPoints(), 3u);
    EXPECT_EQ(c.controlPointAt(5), P(0, 0, 0));
    EXPECT_EQ(c.controlPointAt(1), P(3, 0, 0));
    EXPECT_EQ(c.startPoint(), P(0, 0, 0));
    EXPECT_EQ(c.endPoint(), P(3, 4, 0));
    // The search uses the default point tolerance, which accepts an offset of 1e-11 but not 1e-9;
    // -1 means no match.
    EXPECT_EQ(c.indexAt(P(3, 1e-11, 0)), 1);
    EXPECT_EQ(c.indexAt(P(3, 1e-9, 0)), -1);
    EXPECT_THROW(c[3], std::out_of_range);
    // Index 3, one past the last point, would be a valid place to insert; 5 is beyond that. The
    // count checked at the end shows that the failed call added nothing.
    EXPECT_THROW(c.insertControlPointAt(5, P()), std::out_of_range);
    const Curve& cc = c;
    EXPECT_THROW(cc[7], std::out_of_range);
    EXPECT_EQ(c.numControlPoints(), 3u);

    Curve copy;
    copy = c;
    c.clear();
    EXPECT_EQ(copy.numControlPoints(), 3u); // deep copy
    // Self-assignment must not lose the points, as it would if the target were emptied before the
    // source was read.
    copy = copy;
    EXPECT_EQ(copy.numControlPoints(), 3u);
}

// Fixes the answers for curves too short to have a segment. An empty curve counts as closed but
// not as valid; a single point counts as both.
TEST(CurveMeasures, EmptyAndOnePointCurves)
{
    Curve empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.isClosed());
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.length(), 0.0);
    EXPECT_EQ(empty.startPoint(), P(0, 0, 0));
    EXPECT_EQ(empty.direction(0).length(), 0.0);
    EXPECT_TRUE(empty.explode().empty());
    EXPECT_FALSE(empty.isCoincidencePnt());
    EXPECT_FALSE(empty.isOn(P(0, 0, 0)));
    const CGeoExtents3d box = empty.extents();
    // The empty box is inverted, with its minimum at DBL_MAX and its maximum at -DBL_MAX, so that
    // extending it by a first point would set both corners to that point.
    EXPECT_EQ(box.minPoint().x, DBL_MAX);
    EXPECT_EQ(box.maxPoint().z, -DBL_MAX);

    Curve one({P(1, 2, 3)});
    EXPECT_TRUE(one.isClosed());
    EXPECT_TRUE(one.isValid());
    EXPECT_TRUE(one.isCoincidencePnt());
    EXPECT_EQ(one.angle(0), 0.0);
    EXPECT_EQ(one.normal(0).length(), 0.0);
    // Two points must be further apart than the tolerance to form a valid curve: 1e-11 is too
    // close, 1e-9 is enough. The one-point curve above is valid all the same.
    EXPECT_FALSE(Curve({P(0, 0, 0), P(1e-11, 0, 0)}).isValid());
    EXPECT_TRUE(Curve({P(0, 0, 0), P(1e-9, 0, 0)}).isValid());
}

TEST(CurveMeasures, LengthsAndDirections)
{
    Curve c(kL);
    EXPECT_DOUBLE_EQ(c.length(), 7.0);
    // One index measures from the start to that vertex, two indexes measure between them.
    // Reversed, negative or too large indexes give 0 and do not throw.
    EXPECT_DOUBLE_EQ(c.length(1), 3.0);
    EXPECT_EQ(c.length(2, 1), 0.0);
    EXPECT_EQ(c.length(-1, 2), 0.0);
    EXPECT_EQ(c.length(5), 0.0);
    // Measured along the curve up to the given point: the full first leg of 3 plus 2 of the
    // second. A point off the curve gives -1, which no real distance can be.
    EXPECT_DOUBLE_EQ(c.length(P(3, 2, 0), CGeoContext::gTol), 5.0);
    EXPECT_DOUBLE_EQ(c.length(P(1, 0, 0), CGeoContext::gTol), 1.0);
    EXPECT_EQ(c.length(P(9, 9, 9), CGeoContext::gTol), -1.0);
    EXPECT_TRUE(c.isOn(P(3, 2, 0)));
    EXPECT_FALSE(c.isOn(P(1.5, 2, 0))); // on the closing chord, which is no segment

    EXPECT_EQ(c.direction(2), V(0, 4, 0)); // the last point reports the last segment
    // By index the result is the whole segment vector, not a unit vector, so its length is that of
    // the segment. Invalid indexes yield a zero vector, unlike normal and angle, which throw.
    EXPECT_EQ(c.direction(0), V(3, 0, 0));
    EXPECT_EQ(c.direction(5).length(), 0.0);
    EXPECT_EQ(c.direction(-1).length(), 0.0);
    EXPECT_EQ(c.direction(P(1, 0, 0)), V(1, 0, 0)); // inside a segment: unit
    // This corner ends the first segment and starts the second; the segment that starts there is
    // the one reported, in full length.
    EXPECT_EQ(c.direction(P(3, 0, 0)), V(0, 4, 0)); // a control point: its segment
    EXPECT_EQ(c.direction(P(7, 7, 7)).length(), 0.0);

    const CGeoExtents3d box = Curve({P(1, -2, 3), P(-4, 5, 0), P(2, 2, 9)}).extents();
    EXPECT_EQ(box.minPoint(), P(-4, -2, 0));
    EXPECT_EQ(box.maxPoint(), P(2, 5, 9));
}

TEST(CurveMeasures, VertexNormalsAndAngles)
{
    Curve turn({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    // A left turn seen from above gives -z: with legs taken from the vertex, (-1,0,0) x (0,1,0) =
    // (0,0,-1). Code that expects the usual counter-clockwise +z must flip the sign.
    EXPECT_EQ(turn.normal(1), V(0, 0, -1));
    // The ends of an open curve have only one leg, so they report the values of the neighbouring
    // inner vertex; angle does the same below.
    EXPECT_EQ(turn.normal(0), turn.normal(1));
    EXPECT_EQ(turn.normal(2), turn.normal(1));
    EXPECT_THROW(turn.normal(-1), std::out_of_range);
    EXPECT_THROW(turn.normal(3), std::out_of_range);
    EXPECT_NEAR(turn.angle(1), M_PI / 2, 1e-15);
    EXPECT_NEAR(turn.angle(0), turn.angle(1), 0.0);

    Curve straight({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)});
    // The angle lies between the two legs leaving the vertex, not between travel directions: going
    // straight on gives pi and turning back gives 0. Parallel legs span no plane, hence the zero
    // normal.
    EXPECT_NEAR(straight.angle(1), M_PI, 1e-15);
    EXPECT_EQ(straight.normal(1).length(), 0.0);
    Curve back({P(0, 0, 0), P(2, 0, 0), P(1, 0, 0)});
    EXPECT_NEAR(back.angle(1), 0.0, 1e-15);
    // A 60 degree corner: the angle between the legs at the vertex.
    Curve sixty({P(1, 0, 0), P(0, 0, 0), P(0.5, std::sqrt(3.0) / 2, 0)});
    // Both legs have length 1 and their dot product is 0.5, the cosine of 60 degrees.
    EXPECT_NEAR(sixty.angle(1), M_PI / 3, 1e-12);

    // Closed square: the seam vertex takes its neighbours across the seam.
    Curve square({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(0, 0, 0)});
    // Indexes 0 and 4 are the same corner. Its neighbours are (0,1,0) and (1,0,0), so both must
    // report a right angle; taking the stored copy of the corner as a neighbour would give a leg
    // of zero length.
    EXPECT_NEAR(square.angle(0), M_PI / 2, 1e-15);
    EXPECT_NEAR(square.angle(4), M_PI / 2, 1e-15);
    EXPECT_THROW(square.angle(5), std::out_of_range);
    EXPECT_THROW(straight.angle(-2), std::out_of_range);
}

// Two points are collinear by definition, but a single point is not accepted as a line.
TEST(CurvePredicates, CollinearCoincidentAndEqual)
{
    EXPECT_TRUE(Curve({P(0, 0, 0), P(1, 0, 0)}).isConllinear());
    EXPECT_TRUE(Curve({P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(5, 5, 5)}).isConllinear());
    EXPECT_FALSE(Curve(kL).isConllinear());
    EXPECT_FALSE(Curve({P(0, 0, 0)}).isConllinear());

    // The repeated point is found although it is not next to its twin, so every properly closed
    // curve answers true.
    EXPECT_TRUE(Curve({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)}).isCoincidencePnt());
    EXPECT_FALSE(Curve({P(0, 0, 0), P(1, 0, 0)}).isCoincidencePnt());

    Curve a({P(0, 0, 0), P(1, 0, 0)});
    EXPECT_TRUE(a.isEqualTo(Curve(a)));
    // The comparison goes point by point in order, so the same segment run backwards is different,
    // as is a curve with one more point.
    EXPECT_FALSE(a.isEqualTo(Curve({P(1, 0, 0), P(0, 0, 0)})));
    EXPECT_FALSE(a.isEqualTo(Curve({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)})));
    EXPECT_TRUE(Curve().isEqualTo(Curve()));
    CGeoTol loose;
    loose.setEqualPoint(0.01);
    EXPECT_TRUE(a.isEqualTo(Curve({P(0, 0.001, 0), P(1, 0, 0)}), loose));
    double v = 42;
    // A false return must leave the output argument untouched, hence the preset 42.
    EXPECT_FALSE(a.evalValue(P(), v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(a.isSelfIntersection());
}

// Both operations return a new list. Collinear merging drops inner points on a straight run as
// well as repeats, whereas coincidence merging removes only repeated neighbours.
TEST(CurveCleaning, MergedPointLists)
{
    struct Case {
        const char* name;
        Pts in;
        Pts collinearMerged;
        Pts coincidentMerged;
    };
    // In the closed square the seam point (1,0,0) lies in the middle of a side. Collinear merging
    // removes it too, so the ring now starts and ends at (2,0,0); coincidence merging keeps it,
    // since the two copies are not neighbours. Lists of two points come back as they are, even
    // when both are equal. Three equal points shrink to two in the collinear list but to one in
    // the coincident list.
    const Case cases[] = {
        {"straight run",
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0)},
         {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0)},
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0)}},
        {"closed square with a point on its first side",
         {P(1, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(1, 0, 0)},
         {P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(2, 0, 0)},
         {P(1, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(1, 0, 0)}},
        {"repeated points",
         {P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)},
         {P(0, 0, 0), P(2, 0, 0)},
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)}},
        {"two points are copied",
         {P(0, 0, 0), P(0, 0, 0)},
         {P(0, 0, 0), P(0, 0, 0)},
         {P(0, 0, 0), P(0, 0, 0)}},
        {"all points equal",
         {P(4, 4, 4), P(4, 4, 4), P(4, 4, 4)},
         {P(4, 4, 4), P(4, 4, 4)},
         {P(4, 4, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared const so that the merging functions must stay callable on a curve that cannot
        // be modified.
        const Curve curve(c.in);
        expectPoints(curve.mergeConllinearPoints(CGeoContext::gTol), c.collinearMerged);
        expectPoints(curve.mergeCoincidencePoints(CGeoContext::gTol), c.coincidentMerged);
        expectPoints(curve.controlPoints(), c.in); // the curve itself is unchanged
    }
}

TEST(CurveCleaning, Explode)
{
    Curve tri({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)});
    const std::vector<CGeoLineSeg3d> segs = tri.explode();
    // Four stored points make three segments. The closing side comes from the repeated last point,
    // so explode adds no extra segment for a closed curve.
    ASSERT_EQ(segs.size(), 3u);
    CGeoLineSeg3d last = segs[2];
    EXPECT_EQ(last.startPoint(), P(0, 1, 0));
    EXPECT_EQ(last.endPoint(), P(0, 0, 0));
    EXPECT_TRUE(Curve({P(1, 1, 1)}).explode().empty());
}
