// The test models shaped like users' bodies (testing/LayeredSolids.h), as
// CGAL sees them: every solid of every model, drawn, turned, at survey
// coordinates and in random variants, is closed, does not cross itself and
// faces outward, and the solids said to touch do touch.
#include "CgalReference.h"
#include "LayeredSolids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace layeredsolids;

// Copies the corners in the body's own order, because its triangles refer to them by index and are
// passed on unchanged.
CgalReference::Mesh cgalOf(const Body& body)
{
    std::vector<CgalReference::Point> points;
    for (const Point& p : body.points)
        points.push_back({p.x, p.y, p.z});
    return CgalReference::Mesh::indexed(points, body.triangles);
}

TEST(LayeredSolids, EverySolidIsClosedOutwardAndFreeOfSelfCrossing)
{
    for (Kind kind : kAllKinds)
        for (std::uint64_t seed : {0u, 1u, 2u, 3u}) {
            Options drawn;
            drawn.seed = seed;
            // The model as drawn, with only the seed set, is the yardstick: each turned or moved
            // copy below is built from the same kind and seed, so solid i here and solid i there
            // must be the same body.
            const Model plain = make(kind, drawn);
            ASSERT_FALSE(plain.solids.empty());
            // Two turns by two positions give four placements per seed, 16 per kind; the first (no
            // turn, no survey) builds the drawn model a second time.
            for (double turn : {0.0, 33.0})
                for (bool survey : {false, true}) {
                    Options o = drawn;
                    o.turnDegrees = turn;
                    o.survey = survey;
                    const Model m = make(kind, o);
                    // Stops the test on a mismatch, since the loop uses one index for both models.
                    ASSERT_EQ(m.solids.size(), plain.solids.size());
                    for (size_t i = 0; i < m.solids.size(); ++i) {
                        const Body& b = m.solids[i];
                        SCOPED_TRACE(std::string(nameOf(kind)) + " / " + b.name + " seed " +
                                     std::to_string(seed) + " turn " + std::to_string(turn) +
                                     (survey ? " survey" : ""));
                        const CgalReference::Mesh c = cgalOf(b);
                        // Compared first, so that the checks below speak about all of the body's
                        // triangles.
                        ASSERT_EQ(c.numberOfFaces(), b.triangles.size());
                        EXPECT_TRUE(c.closed());
                        EXPECT_FALSE(c.selfIntersects());
                        EXPECT_TRUE(c.outwardOriented());
                        // Turned and moved, each keeps its volume; CGAL's sum
                        // about the origin loses digits at survey coordinates.
                        const double v = volume(plain.solids[i]);
                        EXPECT_GT(v, 0.0);
                        // The tolerance is relative: a volume of 1000 may be off by 1e-6.
                        EXPECT_NEAR(volume(b), v, 1e-9 * v);
                        if (!survey)
                            EXPECT_NEAR(c.volume(), v, 1e-9 * v);
                        else
                            EXPECT_TRUE(b.points.front().x > 0.9 * kSurveyX &&
                                        b.points.front().y > 0.9 * kSurveyY);
                    }
                }
        }
}

TEST(LayeredSolids, SolidsSaidToTouchMeetAndTheirContactsAreSampledApart)
{
    for (Kind kind : kAllKinds) {
        Options o;
        o.seed = 5;
        o.turnDegrees = 21;
        const Model m = make(kind, o);
        for (const auto& [i, j] : m.touching) {
            const Body& a = m.solids[static_cast<size_t>(i)];
            const Body& b = m.solids[static_cast<size_t>(j)];
            SCOPED_TRACE(std::string(nameOf(kind)) + ": " + a.name + " / " + b.name);
            const CgalReference::Mesh ca = cgalOf(a), cb = cgalOf(b);
            const CgalReference::Locator la(ca);
            double nearest = 1e300;
            size_t shared = 0;
            for (const Point& p : b.points) {
                // Measured one way only, from the corners of b to the faces of a. The value is a
                // squared length, so the limit of 1e-12 below means a gap under 1e-6.
                nearest = std::min(nearest, la.squaredDistance({p.x, p.y, p.z}));
                for (const Point& q : a.points)
                    if (p.x == q.x && p.y == q.y && p.z == q.z) {
                        // Leaving the inner loop here counts a corner of b once, even if a holds
                        // the same point several times.
                        ++shared;
                        break;
                    }
            }
            EXPECT_LT(nearest, 1e-12);
            // A few corners in common, not the contact's samples.
            EXPECT_LE(shared, 4 + b.points.size() / 20);
        }
    }
    // The fault's blocks: each stratum's footwall touches its hanging wall.
    const Model f = make(Kind::FaultBlocks);
    ASSERT_EQ(f.solids.size(), 6u);
    ASSERT_EQ(f.surfaces.size(), 1u);
    // Looks for the pairs (0, 1), (2, 3) and (4, 5) with the lower index first; a pair stored the
    // other way round would not be found.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(std::find(f.touching.begin(), f.touching.end(), std::make_pair(2 * k, 2 * k + 1)),
                  f.touching.end());
    EXPECT_NE(f.solid("stratum 2 hanging wall"), nullptr);
}

TEST(LayeredSolids, ASeedGivesTheSameVariantEachTime)
{
    Options o;
    o.seed = 7;
    const Model a = make(Kind::LensInCavity, o), b = make(Kind::LensInCavity, o);
    ASSERT_EQ(a.solids.size(), b.solids.size());
    EXPECT_EQ(a.solids[1].points.size(), b.solids[1].points.size());
    // Compared exactly, without a tolerance: the same seed must reproduce the coordinate to the
    // last bit.
    EXPECT_EQ(a.solids[1].points.back().x, b.solids[1].points.back().x);
    o.seed = 8;
    const Model c = make(Kind::LensInCavity, o);
    EXPECT_NE(volume(a.solids[1]), volume(c.solids[1]));
}

} // namespace
