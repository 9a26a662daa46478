#pragma once
// A light that follows the sun: the update callback of a light's group moves
// the light to where the sun stands at a fixed site (39.9 degrees north,
// 116.383 degrees east, clock meridian 120 degrees east) for today's date and
// a chosen hour of the day.
#include <atomic>
#include <functional>

#include <osg/LightSource>
#include <osg/NodeCallback>
#include <osg/observer_ptr>

#include "LumevarExport.h"

// The day of the year (1 January is 1), a leap year's 29 February counted.
LUMEVAR_API int solarDayOfYear(int year, int month, int day);

// The sun's elevation above the horizon and its azimuth from south
// (negative before solar noon), both in radians, at the hour of the date for
// a site at the latitude and longitude (radians); minute and second are not
// used. Answers the azimuth. Always finite: rounding never takes the arc
// cosine out of its range, and a sun in the zenith has azimuth 0.
LUMEVAR_API float solarPosition(int year, int month, int day, int hour, int minute, int second,
                                float latitude, float longitude, float* elevation, float* azimuth);

class LUMEVAR_API SunlightSimulateCallback : public osg::NodeCallback {
public:
    static constexpr float kLatitude = 0.6963858f;
    static constexpr float kLongitude = 2.0312700f;

    struct LocalDate {
        int year;
        int month; // 1 .. 12
        int day;
        int hour; // 0 .. 23
    };
    // The date source; the system clock when none is given.
    using Clock = std::function<LocalDate()>;

    explicit SunlightSimulateCallback(osg::LightSource* lightSource, Clock clock = Clock());

    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

    // The time of day in percent of 24 hours (0 midnight, 50 noon), cut to
    // 0 .. 100; it starts at the clock's hour.
    int dayPercent() const { return m_dayPercent.load(); }
    void setDayPercent(int percent);
    // Replaces the date source (before the frames that use it).
    void setClock(Clock clock);
    // The light position for the sun's elevation and azimuth: 40 units
    // across, toward the sun's side, and as high as the elevation asks over
    // its distance across, so that seen from the origin it stands at the
    // sun's elevation (its size: the light stays above the ground at night).
    // An azimuth of 0 (due south) gives the finite limit of the azimuths
    // close to it.
    static osg::Vec4 lightPosition(float elevation, float azimuth);

private:
    osg::observer_ptr<osg::LightSource> m_lightSource;
    Clock m_clock;
    std::atomic<int> m_dayPercent{0};
};
