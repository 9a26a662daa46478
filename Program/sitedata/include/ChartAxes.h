#pragma once
// The tick arithmetic of the monitoring charts' axes, free of any drawing:
// the automatic tick step (1, 2, 5 or 10 times a power of ten), the first
// tick, the ticks of a range, the label axis that names its ticks from a
// list (point codes along a distribution), and the date axis's tick
// formats, which print days, months and years in Chinese form.
#include "MonitorRecords.h"

#include <string>
#include <vector>

namespace orvista {

// The tick state of a numeric axis.
struct AxisTicks {
    double firstTick = 0.0;
    double tickIncrement = 1.0;
    int decimals = 0; // decimals that go with the increment
};

// The automatic step of an axis from minimum to maximum that is
// lengthPixels long: as many ticks as fit (one per 30 pixels across, one
// per 20 up), the raw step rounded up to 1, 2, 5 or 10 times its power of
// ten. 0 when minimum equals maximum. decimals receives the decimal count
// the step needs.
double AutoTickIncrement(double minimum, double maximum, int lengthPixels, bool horizontal,
                         int* decimals = nullptr);
// The smallest multiple of the increment not below minimum (minimum
// itself with a zero increment).
double FirstTickValue(double minimum, double increment);
// The tick values from the first tick while at most maximum; a discrete
// axis starts one increment earlier. Empty for a zero increment.
std::vector<double> TickValues(const AxisTicks& ticks, double maximum, bool discrete = false);
// Where a value of a discrete axis is drawn: the middle of its interval.
double DiscretePosition(double value, double increment);

// An axis whose ticks carry texts: label i belongs to value i.
class LabelAxis {
public:
    // Takes the labels; the range becomes 0 .. count - 1. An empty list is
    // refused (false) and leaves the axis as it was.
    bool setLabels(std::vector<std::wstring> labels);
    // The label of the tick at v (v truncated); "" outside 0 <= v < count.
    std::wstring label(double v) const;
    const std::vector<std::wstring>& labels() const { return m_labels; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

private:
    std::vector<std::wstring> m_labels;
    double m_minimum = 0.0, m_maximum = 0.0;
};

// The base interval of a date axis's ticks.
enum class DateBase { Seconds, Minutes, Hours, Days, Months, Years };

// The base interval of a date axis over a span of days (OLE date units):
// the largest unit of which the span holds two (years, months, days,
// hours, minutes; else seconds), so that a span of a few weeks is marked
// by days and one of several years by years.
DateBase ChooseDateBase(double spanDays);
// The ticks of a date axis from lo to hi (OLE dates) that is lengthPixels
// long: in the base of the span, the smallest step of that unit (1, 2, 5,
// 10, 15 or 30 seconds or minutes; 1, 2, 3, 6 or 12 hours; 1, 2, 5, 10 or
// 15 days; 1, 2, 3 or 6 months; 1, 2 or 5 times a power of ten years) whose
// ticks fit one per 60 pixels, the largest when none does; the ticks fall
// on whole steps of the unit (hours from midnight, months from January,
// years on multiples of the step) from lo to hi.
struct DateTicks {
    DateBase base = DateBase::Days;
    int step = 1; // in units of the base
    std::vector<double> dates;
};
DateTicks DateAxisTicks(double lo, double hi, int lengthPixels);
// The tick format of a base interval, in Qt's date-time format notation:
// "HH:mm:ss", "HH:mm", "HH:00", "MM月dd日", "yyyy年MM月", "yyyy年".
const char* DateAxisFormat(DateBase base);
// The tick label of an OLE date in that base's format (UTF-8); "" for a
// date outside the calendar.
std::string DateAxisLabel(double oleDate, DateBase base);

// An OLE date as milliseconds since 1970-01-01 00:00 (the chart's date
// axis counts local-free UTC milliseconds) and back.
double OleDateToMsecs(double oleDate);
double MsecsToOleDate(double msecs);

} // namespace orvista
