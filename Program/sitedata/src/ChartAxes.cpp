/*
 * Works out where ticks go on value, label and date axes and how dates are written on them. For a
 * value axis, AutoTickIncrement turns the range and pixel length into a round step, FirstTickValue
 * finds the first multiple of it in range, and TickValues lists the positions. DateAxisTicks does
 * all of this in one call: it picks a unit from the span, then a step that fits the length, then
 * the dates. The functions share no state; LabelAxis keeps its own labels and range.
 */
#include "ChartAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvista {

// The range is divided by the number of ticks that fit (one per 30 pixels across, one per 20
// upwards), and the raw step is rounded up to 1, 2, 5 or 10 times a power of ten. For 0 to 0.7 on
// a 200 pixel vertical axis, 10 ticks fit, the raw step 0.07 has power 0.01, and the result is
// 0.1.
double AutoTickIncrement(double minimum, double maximum, int lengthPixels, bool horizontal,
                         int* decimals)
{
    if (decimals)
        *decimals = 0;
    // An empty or non-finite range has no step; FirstTickValue and TickValues both accept the 0
    // returned here.
    if (minimum == maximum || !std::isfinite(minimum) || !std::isfinite(maximum))
        return 0.0;
    // At least one tick fits, however short the axis.
    int fit = lengthPixels / (horizontal ? 30 : 20);
    if (fit < 1)
        fit = 1;
    const double step = std::fabs(maximum - minimum) / fit;
    const double exponent = std::floor(std::log10(step));
    const double power = std::pow(10.0, exponent);
    const double multiples[] = {1.0, 2.0, 5.0, 10.0};
    double increment = 10.0 * power;
    int which = 3;
    for (int i = 0; i < 4; ++i)
        // A tolerance keeps an exact 2 × 10^p from being taken as above 2.
        if (step <= multiples[i] * power * (1.0 + 1e-12)) {
            increment = multiples[i] * power;
            which = i;
            break;
        }
    // The decimals follow from the power of ten. A multiple of 10 moves the step up one place, so
    // one decimal fewer is needed: 0.07 starts with two, but its step 0.1 shows one.
    if (decimals) {
        int d = exponent < 0 ? static_cast<int>(-exponent) : 0;
        if (which == 3 && d > 0)
            --d;
        *decimals = d;
    }
    return increment;
}

// Rounds the minimum up to a multiple of the increment: 7 with increment 5 gives 10, and -7 gives
// -5.
double FirstTickValue(double minimum, double increment)
{
    if (increment == 0.0)
        return minimum;
    // Without this branch the nudge below would turn a zero minimum into negative zero.
    if (minimum == 0.0)
        return 0.0;
    // The quotient is nudged so that a minimum on a multiple stays there.
    const double q = minimum / increment;
    const double n = std::ceil(q - 1e-9 * std::max(1.0, std::fabs(q)));
    return n * increment;
}

std::vector<double> TickValues(const AxisTicks& ticks, double maximum, bool discrete)
{
    std::vector<double> values;
    if (ticks.tickIncrement <= 0.0 || !std::isfinite(ticks.tickIncrement))
        return values;
    // A discrete axis starts one increment early: first tick 0 and increment 5 give -5, 0, 5 and
    // so on.
    const double first = discrete ? ticks.firstTick - ticks.tickIncrement : ticks.firstTick;
    // Ticks are counted, not summed, so no error builds up along the axis.
    const double slack = 1e-9 * ticks.tickIncrement;
    for (long i = 0;; ++i) {
        // The slack keeps a last tick that rounding lifts just above the maximum, and the cap on i
        // ends the loop when the increment is tiny against the range.
        const double v = first + static_cast<double>(i) * ticks.tickIncrement;
        if (v > maximum + slack || i > 100000)
            break;
        values.push_back(v);
    }
    return values;
}

// Centres a value in its cell of one increment: 7 with increment 5 lies in cell 1 and gives 7.5.
// The nudge puts a value a hair short of a cell boundary, such as 9.99999999995, into the next
// cell.
double DiscretePosition(double value, double increment)
{
    if (increment == 0.0)
        return value;
    const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
    const double index = std::trunc(nudged / increment);
    return index * increment + increment / 2.0;
}

bool LabelAxis::setLabels(std::vector<std::wstring> labels)
{
    // Refusing an empty list keeps the old labels and keeps size() - 1 below from wrapping around.
    if (labels.empty())
        return false;
    m_labels = std::move(labels);
    m_minimum = 0.0;
    m_maximum = static_cast<double>(m_labels.size() - 1);
    return true;
}

std::wstring LabelAxis::label(double v) const
{
    // Written as a negation so that NaN is turned away too. The index is cut to a whole number, so
    // 1.9 still gives label 1.
    if (!(v >= 0.0) || v >= static_cast<double>(m_labels.size()))
        return std::wstring();
    return m_labels[static_cast<size_t>(v)];
}

// A unit is taken once the span holds at least two of it, so 90 days gives Months and 59 days
// gives Days. The tests must run from the longest unit down.
DateBase ChooseDateBase(double spanDays)
{
    const double span = std::fabs(spanDays);
    // Two years of 365 days, two months of 30.
    if (span >= 730.0)
        return DateBase::Years;
    if (span >= 60.0)
        return DateBase::Months;
    if (span >= 2.0)
        return DateBase::Days;
    if (span >= 2.0 / 24.0)
        return DateBase::Hours;
    if (span >= 2.0 / 1440.0)
        return DateBase::Minutes;
    return DateBase::Seconds;
}

namespace {

// Bounds the tick list where even the coarsest step leaves too many ticks.
constexpr size_t kMostDateTicks = 1000;

// The ticks at whole multiples of a step of seconds, counted from the
// start of the OLE calendar (midnight), from lo to hi.
void TicksBySeconds(double lo, double hi, long long stepSeconds, std::vector<double>& out)
{
    // With a 6 hour step this is 0.25 days; lo = 45000.3 then gives the multiple 180002, which is
    // 45000.5.
    const double step = static_cast<double>(stepSeconds) / 86400.0;
    // Nudged so that a tick on lo itself is kept.
    const double first = std::ceil(lo / step - 1e-9);
    for (double k = first; out.size() < kMostDateTicks; k += 1.0) {
        const double v = k * step;
        if (v > hi + 1e-9 * step)
            break;
        out.push_back(v);
    }
}

} // namespace

DateTicks DateAxisTicks(double lo, double hi, int lengthPixels)
{
    DateTicks t;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return t;
    if (hi < lo)
        std::swap(lo, hi);
    const double span = hi - lo;
    t.base = ChooseDateBase(span);
    // The number of 60 pixel gaps along the axis, at least one so that a very short axis still
    // gets a step.
    const int fit = std::max(1, lengthPixels / 60);
    // Each base's steps, and a step's length in days.
    std::vector<int> steps;
    // Days keeps this length, so its case sets none.
    double unitDays = 1.0;
    switch (t.base) {
    case DateBase::Seconds:
        steps = {1, 2, 5, 10, 15, 30};
        unitDays = 1.0 / 86400.0;
        break;
    case DateBase::Minutes:
        steps = {1, 2, 5, 10, 15, 30};
        unitDays = 1.0 / 1440.0;
        break;
    case DateBase::Hours:
        steps = {1, 2, 3, 6, 12};
        unitDays = 1.0 / 24.0;
        break;
    case DateBase::Days:
        steps = {1, 2, 5, 10, 15};
        break;
    case DateBase::Months:
        // These divide 12, so the same months carry ticks in each year.
        steps = {1, 2, 3, 6};
        unitDays = 365.25 / 12.0;
        break;
    case DateBase::Years:
        for (int p = 1; p <= 1000; p *= 10)
            for (int m : {1, 2, 5})
                steps.push_back(m * p);
        unitDays = 365.25;
        break;
    }
    // The finest step whose count fits is taken, and the coarsest if none does. 400 days on 300
    // pixels gives Months with room for 5; steps 1 and 2 need about 13 and 6.6, so 3 is chosen,
    // with ticks in January, April, July and October.
    t.step = steps.back();
    for (int s : steps)
        if (span / (s * unitDays) <= fit) {
            t.step = s;
            break;
        }
    switch (t.base) {
    case DateBase::Seconds:
        TicksBySeconds(lo, hi, t.step, t.dates);
        break;
    case DateBase::Minutes:
        TicksBySeconds(lo, hi, 60LL * t.step, t.dates);
        break;
    case DateBase::Hours:
        TicksBySeconds(lo, hi, 3600LL * t.step, t.dates);
        break;
    case DateBase::Days:
        TicksBySeconds(lo, hi, 86400LL * t.step, t.dates);
        break;
    case DateBase::Months:
    case DateBase::Years: {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        if (!OleDateToParts(lo, y, mo, d, h, mi, sec))
            break;
        const bool years = t.base == DateBase::Years;
        // The first whole step at or after lo: the first of a month (of
        // January for years) whose number is a multiple of the step.
        int month = years ? 1 : mo;
        // Walks month by month (or year by year) rather than by step, since months differ in
        // length. The first candidate can lie before lo and is then dropped by the test below.
        for (int n = 0; t.dates.size() < kMostDateTicks && n < 100000; ++n) {
            const bool onStep = years ? y % t.step == 0 : (month - 1) % t.step == 0;
            const OleDate when = OleDateFromParts(y, month, 1);
            if (!when.valid || when.value > hi + kOleDateHalfSecond)
                break;
            if (onStep && when.value >= lo - kOleDateHalfSecond)
                t.dates.push_back(when.value);
            // For years the short circuit leaves month at 1 and moves just the year.
            if (years || ++month > 12) {
                month = 1;
                ++y;
            }
        }
        break;
    }
    }
    return t;
}

// These patterns and the texts of DateAxisLabel describe the same formats, so a change to one
// belongs in the other.
const char* DateAxisFormat(DateBase base)
{
    switch (base) {
    case DateBase::Seconds:
        return "HH:mm:ss";
    case DateBase::Minutes:
        return "HH:mm";
    case DateBase::Hours:
        return "HH:00";
    case DateBase::Days:
        return "MM月dd日";
    case DateBase::Months:
        return "yyyy年MM月";
    case DateBase::Years:
        break;
    }
    return "yyyy年";
}

std::string DateAxisLabel(double oleDate, DateBase base)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!OleDateToParts(oleDate, y, mo, d, h, mi, s))
        return std::string();
    char text[64];
    // The buffer has no initial content, so each DateBase value needs a case here.
    switch (base) {
    case DateBase::Seconds:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, mi, s);
        break;
    case DateBase::Minutes:
        std::snprintf(text, sizeof text, "%02d:%02d", h, mi);
        break;
    case DateBase::Hours:
        std::snprintf(text, sizeof text, "%02d:00", h);
        break;
    case DateBase::Days:
        std::snprintf(text, sizeof text, "%02d月%02d日", mo, d);
        break;
    case DateBase::Months:
        std::snprintf(text, sizeof text, "%04d年%02d月", y, mo);
        break;
    case DateBase::Years:
        std::snprintf(text, sizeof text, "%04d年", y);
        break;
    }
    return text;
}

// 1970-01-01 is OLE day 25569.
double OleDateToMsecs(double oleDate) { return (oleDate - 25569.0) * 86400000.0; }
// The inverse of OleDateToMsecs: 43200000 gives 25569.5, noon of that first day.
double MsecsToOleDate(double msecs) { return msecs / 86400000.0 + 25569.0; }

} // namespace orvista
