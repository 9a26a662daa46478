#include "ChartAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvista {

double AutoTickIncrement(double minimum, double maximum, int lengthPixels, bool horizontal,
                         int* decimals)
{
    if (decimals)
        *decimals = 0;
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
    if (decimals) {
        int d = exponent < 0 ? static_cast<int>(-exponent) : 0;
        if (which == 3 && d > 0)
            --d;
        *decimals = d;
    }
    return increment;
}

double FirstTickValue(double minimum, double increment)
{
    if (increment == 0.0)
        return minimum;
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
    const double first = discrete ? ticks.firstTick - ticks.tickIncrement : ticks.firstTick;
    // Ticks are counted, not summed, so no error builds up along the axis.
    const double slack = 1e-9 * ticks.tickIncrement;
    for (long i = 0;; ++i) {
        const double v = first + static_cast<double>(i) * ticks.tickIncrement;
        if (v > maximum + slack || i > 100000)
            break;
        values.push_back(v);
    }
    return values;
}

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
    if (labels.empty())
        return false;
    m_labels = std::move(labels);
    m_minimum = 0.0;
    m_maximum = static_cast<double>(m_labels.size() - 1);
    return true;
}

std::wstring LabelAxis::label(double v) const
{
    if (!(v >= 0.0) || v >= static_cast<double>(m_labels.size()))
        return std::wstring();
    return m_labels[static_cast<size_t>(v)];
}

DateBase ChooseDateBase(double spanDays, int tickCount)
{
    const double step = std::fabs(spanDays) / (tickCount < 1 ? 1 : tickCount);
    const double second = 1.0 / 86400.0;
    if (step < 60 * second)
        return DateBase::Seconds;
    if (step < 3600 * second)
        return DateBase::Minutes;
    if (step < 1.0)
        return DateBase::Hours;
    if (step < 28.0)
        return DateBase::Days;
    if (step < 365.0)
        return DateBase::Months;
    return DateBase::Years;
}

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
double MsecsToOleDate(double msecs) { return msecs / 86400000.0 + 25569.0; }

} // namespace orvista
