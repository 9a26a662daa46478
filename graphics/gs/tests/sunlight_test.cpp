// The sun's place over the fixed site and the light that follows it.
#include <cmath>

#include <gtest/gtest.h>
#include <osg/FrameStamp>
#include <osg/Group>
#include <osg/LightSource>
#include <osg/NodeVisitor>
#include <osgUtil/UpdateVisitor>

#include "SunlightSimulate.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The declination in degrees by the plain cosine rule of the solar year,
// independent of the series the callback uses.
double simpleDeclination(int dayOfYear)
{
    return -23.44 * std::cos(360.0 / 365.0 * (dayOfYear + 10) * kDegree);
}

// Runs one update traversal with a frame stamp over the node.
void update(osg::Node* node)
{
    osgUtil::UpdateVisitor visitor;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    visitor.setFrameStamp(stamp.get());
    node->accept(visitor);
}

} // namespace

TEST(Sunlight, DaysOfTheYearCountTheLeapDay)
{
    EXPECT_EQ(solarDayOfYear(2024, 3, 1), 61);
    EXPECT_EQ(solarDayOfYear(2023, 3, 1), 60);
    EXPECT_EQ(solarDayOfYear(2024, 2, 29), 60);
    EXPECT_EQ(solarDayOfYear(2000, 12, 31), 366); // divisible by 400
    EXPECT_EQ(solarDayOfYear(1900, 12, 31), 365); // divisible by 100 only
}

TEST(Sunlight, NoonElevationIsNinetyLessLatitudeAndDeclination)
{
    const double latitude = SunlightSimulateCallback::kLatitude / kDegree;
    struct Case {
        int month, day;
    } const cases[] = {{3, 20}, {6, 21}, {9, 23}, {12, 21}, {2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month * 100 + c.day);
        float elevation = 0, azimuth = 0;
        const float answered =
            solarPosition(2026, c.month, c.day, 12, 0, 0, SunlightSimulateCallback::kLatitude,
                          SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
        EXPECT_EQ(answered, azimuth);
        const double expected =
            90.0 - latitude + simpleDeclination(solarDayOfYear(2026, c.month, c.day));
        EXPECT_NEAR(elevation / kDegree, expected, 1.0);
        // Clock noon at this site is a quarter of an hour or so before
        // solar noon: the sun stands just east of south.
        EXPECT_LT(azimuth, 0.0f);
        EXPECT_GT(azimuth / kDegree, -15.0);
    }
}

TEST(Sunlight, TheSunRisesInTheEastAndSetsInTheWest)
{
    float previous = -4;
    for (int hour = 6; hour <= 18; ++hour) {
        SCOPED_TRACE(hour);
        float elevation = 0, azimuth = 0;
        solarPosition(2026, 6, 21, hour, 0, 0, SunlightSimulateCallback::kLatitude,
                      SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
        EXPECT_TRUE(std::isfinite(elevation) && std::isfinite(azimuth));
        // Morning hours east of south (negative), afternoon west of it.
        EXPECT_EQ(azimuth < 0, hour <= 12);
        EXPECT_GT(azimuth, previous - 1e-6f);
        previous = azimuth;
        // The light is on the sun's side: x = 40 before noon, -40 after.
        const osg::Vec4 at = SunlightSimulateCallback::lightPosition(elevation, azimuth);
        EXPECT_FLOAT_EQ(at.x(), azimuth > 0 ? -40.0f : 40.0f);
        // Seen from the origin the light stands at the sun's elevation,
        // at noon (azimuth near 0) as in the morning.
        const double seen = std::atan2(at.z(), std::hypot(at.x(), at.y()));
        EXPECT_NEAR(seen, std::fabs(elevation), 1e-4);
    }
    // The sun at midnight is below the horizon.
    float elevation = 0, azimuth = 0;
    solarPosition(2026, 6, 21, 0, 0, 0, SunlightSimulateCallback::kLatitude,
                  SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
    EXPECT_LT(elevation, 0.0f);
}

TEST(Sunlight, EdgeAnglesGiveFiniteLightPlaces)
{
    // Due south from both sides and exactly: one far place south (-y).
    for (float azimuth : {0.0f, 1e-7f, -1e-7f, 1e-3f, -1e-3f}) {
        SCOPED_TRACE(azimuth);
        const osg::Vec4 at = SunlightSimulateCallback::lightPosition(0.5f, azimuth);
        EXPECT_TRUE(at.valid());
        EXPECT_LT(at.y(), -1000.0f);
    }
    // A sun in the zenith (elevation 90 degrees at the equator on an
    // equinox-like declination) stays finite.
    for (float latitude : {0.0f, 1.5707964f, -1.5707964f}) {
        float elevation = 0, azimuth = 0;
        for (int day = 1; day <= 365; day += 7) {
            solarPosition(2026, 1 + day / 31 % 12, 1 + day % 28, 12, 0, 0, latitude,
                          SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
            ASSERT_TRUE(std::isfinite(elevation) && std::isfinite(azimuth)) << day;
        }
    }
}

TEST(Sunlight, UpdateMovesTheLightToTheHourOfTheDay)
{
    osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
    source->getLight()->setPosition(osg::Vec4(1, 2, 3, 0));
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->addChild(source);
    const SunlightSimulateCallback::LocalDate date{2026, 6, 21, 9};
    osg::ref_ptr<SunlightSimulateCallback> sun =
        new SunlightSimulateCallback(source.get(), [&] { return date; });
    group->setUpdateCallback(sun.get());
    // The hour starts at the clock's: percent 38 is hour 9.
    EXPECT_EQ(sun->dayPercent() * 24 / 100, 9);

    // No frame stamp: the light stays.
    osgUtil::UpdateVisitor plain;
    group->accept(plain);
    EXPECT_EQ(source->getLight()->getPosition(), osg::Vec4(1, 2, 3, 0));

    for (int percent : {25, 50, 75}) {
        SCOPED_TRACE(percent);
        sun->setDayPercent(percent);
        update(group.get());
        float elevation = 0, azimuth = 0;
        solarPosition(2026, 6, 21, percent * 24 / 100, 0, 0, SunlightSimulateCallback::kLatitude,
                      SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
        EXPECT_EQ(source->getLight()->getPosition(),
                  SunlightSimulateCallback::lightPosition(elevation, azimuth));
        EXPECT_EQ(source->getLight()->getPosition().w(), 1.0f);
    }
    // Every hour of the clock maps back onto itself; percentages are cut.
    for (int hour = 0; hour < 24; ++hour) {
        osg::ref_ptr<SunlightSimulateCallback> at =
            new SunlightSimulateCallback(source.get(), [hour] {
                return SunlightSimulateCallback::LocalDate{2026, 1, 1, hour};
            });
        EXPECT_EQ(at->dayPercent() * 24 / 100, hour);
    }
    sun->setDayPercent(250);
    EXPECT_EQ(sun->dayPercent(), 100);
    sun->setDayPercent(-3);
    EXPECT_EQ(sun->dayPercent(), 0);
}
