/*
 * Turns numbers into colours through a table of values kept in ascending order, which every lookup
 * here relies on. color picks or blends the colours of the two entries around a number, while
 * findValue and getValue snap a number to one of the table's values.
 */
#include "CGeoRibbon.h"

#include <cmath>
#include <iterator>

namespace Vask {

void CGeoRibbon::add(double value, unsigned long color)
{
    m_colorMap[value] = static_cast<uint32_t>(color);
}

// An empty table gives 0. Numbers past the last value, or any number when there is a single entry,
// get the last colour.
unsigned long CGeoRibbon::color(double x) const
{
    if (m_colorMap.empty())
        return 0;
    auto it = m_colorMap.begin();
    auto next = std::next(it);
    bool found = false;
    for (; next != m_colorMap.end(); ++it, ++next) {
        if (x <= next->first) {
            found = true;
            break;
        }
    }
    if (!found)
        return m_colorMap.rbegin()->second;
    const double lower = it->first, upper = next->first;
    const uint32_t cLo = it->second, cUp = next->second;
    // Entries this close count as one, which also keeps the division below away from a tiny span.
    if (std::fabs(upper - lower) < 0.0001)
        return cLo;
    if (x >= upper)
        return cUp;
    // Without the gradient, the lower entry's colour holds right up to the upper value.
    if (x < lower || !m_gradient)
        return cLo;
    const double t = (x - lower) / (upper - lower);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double lo = static_cast<double>((cLo >> shift) & 0xFFu);
        const double up = static_cast<double>((cUp >> shift) & 0xFFu);
        // The fraction is cut off: halfway from 0 to 255 gives 127. Only the low 24 bits are
        // blended, so the top byte of the result is 0.
        const auto byte = static_cast<int64_t>(lo + (up - lo) * t);
        out |= (static_cast<uint32_t>(byte) & 0xFFu) << shift;
    }
    return out;
}

// With values 10, 20 and 30, 12 gives 20 and 20.0005 snaps back to 20, while 35 fails and leaves
// out untouched.
bool CGeoRibbon::findValue(double x, double& out) const
{
    for (auto it = m_colorMap.begin(); it != m_colorMap.end(); ++it) {
        if (std::fabs(it->first - x) < 0.001) {
            out = it->first;
            return true;
        }
        auto next = std::next(it);
        if (next != m_colorMap.end() && x <= next->first) {
            out = next->first;
            return true;
        }
    }
    return false;
}

// With step set, a number on a later entry moves to the one after it: among 10, 20 and 30, 20
// gives 30, or 20 without step. On the last entry, 30, step finds nothing.
bool CGeoRibbon::findValue(double x, bool step, double& out) const
{
    for (auto it = m_colorMap.begin(); it != m_colorMap.end(); ++it) {
        if (std::fabs(it->first - x) < 0.001) {
            out = it->first;
            return true;
        }
        auto next = std::next(it);
        if (next == m_colorMap.end())
            continue;
        if (next->first > x) {
            out = next->first;
            return true;
        }
        if (step && std::fabs(x - next->first) < 0.001) {
            auto after = std::next(next);
            if (after != m_colorMap.end() && after->first > x) {
                out = after->first;
                return true;
            }
            // The walk goes on after the skipped entry.
            it = next;
            if (it == m_colorMap.end())
                break;
        }
    }
    return false;
}

double CGeoRibbon::getValue(double x) const
{
    double v = 0.0;
    return findValue(x, v) ? v : 0.0;
}

// A miss gives 1.0 here but 0.0 in the overload without step.
double CGeoRibbon::getValue(double x, bool step) const
{
    double v = 0.0;
    return findValue(x, step, v) ? v : 1.0;
}

size_t CGeoRibbon::getValues(std::vector<double>& out) const
{
    out.clear();
    out.reserve(m_colorMap.size());
    for (const auto& e : m_colorMap)
        out.push_back(e.first);
    return out.size();
}

void CGeoRibbon::clear()
{
    m_colorMap.clear();
    m_gradient = false;
    m_isoline = false;
}

} // namespace Vask
