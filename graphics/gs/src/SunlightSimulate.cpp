#include "SunlightSimulate.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>

#include <osg/NodeVisitor>

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The clock meridian of the site, radians.
constexpr float kZoneMeridian = 2.0943935f;
// Tangents of the azimuth closer to 0 than this are taken as this, so
// that a sun due south keeps the light at a finite place.
constexpr float kSmallestTangent = 1.0e-3f;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

SunlightSimulateCallback::LocalDate systemDate()
{
    // std::localtime hands out one shared record.
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local)
        return {2000, 1, 1, 12};
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour};
}

int percentOfHour(int hour) { return (std::clamp(hour, 0, 23) * 100 + 23) / 24; }

} // namespace

int solarDayOfYear(int year, int month, int day)
{
    const int m = std::clamp(month, 1, 12);
    int n = day;
    for (int i = 0; i < m - 1; ++i)
        n += kMonthDays[i];
    if (isLeapYear(year) && m >= 3)
        ++n;
    return n;
}

float solarPosition(int year, int month, int day, int hour, int /*minute*/, int /*second*/,
                    float latitude, float longitude, float* elevation, float* azimuth)
{
    const float n = float(solarDayOfYear(year, month, day));
    const float n0 = 79.6764f + 0.2422f * float(year - 1985) - float((year - 1985) / 4);
    const float t = (n - n0) * 6.2831852f / 365.2422f;
    const float declinationDegrees = 0.3723f + 23.2567f * std::sin(t) + 0.1149f * std::sin(2 * t) -
                                     0.1712f * std::sin(3 * t) - 0.758f * std::cos(t) +
                                     0.3656f * std::cos(2 * t) + 0.0201f * std::cos(3 * t);
    const float d = declinationDegrees * 3.1415925f / 180.0f;
    const float equationOfTime = 0.0028f - 1.9857f * std::sin(t) + 9.9059f * std::sin(2 * t) -
                                 7.0924f * std::cos(t) - 0.6882f * std::cos(2 * t);
    const float correction = -(kZoneMeridian - longitude) * 4.0f * 180.0f / 3.1415926f;
    const float w =
        ((equationOfTime + correction) / 60.0f + float(hour - 12)) * 15.0f * 3.1415926f / 180.0f;

    const float sinE = std::clamp(std::cos(d) * std::cos(latitude) * std::cos(w) +
                                      std::sin(latitude) * std::sin(d),
                                  -1.0f, 1.0f);
    const float e = std::asin(sinE);
    const float below = std::cos(e) * std::cos(latitude);
    float a = 0.0f;
    if (std::fabs(below) > 1.0e-7f)
        a = std::acos(std::clamp((sinE * std::sin(latitude) - std::sin(d)) / below, -1.0f, 1.0f));
    if (w < 0)
        a = -a;
    if (elevation)
        *elevation = e;
    if (azimuth)
        *azimuth = a;
    return a;
}

SunlightSimulateCallback::SunlightSimulateCallback(osg::LightSource* lightSource, Clock clock)
    : m_lightSource(lightSource),
      m_clock(clock ? std::move(clock) : Clock(systemDate))
{
    m_dayPercent = percentOfHour(m_clock().hour);
}

void SunlightSimulateCallback::setDayPercent(int percent)
{
    m_dayPercent = std::clamp(percent, 0, 100);
}

void SunlightSimulateCallback::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(systemDate);
}

osg::Vec4 SunlightSimulateCallback::lightPosition(float elevation, float azimuth)
{
    const float s = azimuth > 0 ? -40.0f : 40.0f;
    float tangent = std::tan(azimuth);
    // Both sides of due south approach the same far place: on the side
    // the sign of s stands for.
    if (azimuth > 0)
        tangent = std::max(tangent, kSmallestTangent);
    else
        tangent = std::min(tangent, -kSmallestTangent);
    // The light stands as high over the ground as the sun's elevation asks
    // at the light's own distance across the ground, so that the scene sees
    // it under the sun's elevation in every direction (and near due south,
    // where the distance across grows, not near the horizon).
    const float y = s / tangent;
    return osg::Vec4(s, y, std::fabs(std::hypot(s, y) * std::tan(elevation)), 1.0f);
}

void SunlightSimulateCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor)
{
    osg::ref_ptr<osg::LightSource> source;
    if (m_lightSource.lock(source) && source->getLight() && visitor && visitor->getFrameStamp()) {
        const LocalDate date = m_clock();
        const int hour = m_dayPercent.load() * 24 / 100;
        float elevation = 0, azimuth = 0;
        solarPosition(date.year, date.month, date.day, hour, 0, 0, kLatitude, kLongitude,
                      &elevation, &azimuth);
        source->getLight()->setPosition(lightPosition(elevation, azimuth));
    }
    traverse(node, visitor);
}
