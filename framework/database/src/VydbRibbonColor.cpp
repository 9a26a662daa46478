// Colour ramp: stops, legend entries, colour of a value and snapping a value
// to a stop.
#include "VydbRibbonColor.h"

#include <cmath>
#include <iterator>

#include "vyplat/Locale.h"

// The default state comes from the member initialisers in the class, so a new ramp starts with
// them and nothing is set here.
VydbRibbonColor::VydbRibbonColor() = default;

VydbRibbonColor::~VydbRibbonColor() = default;

// Adding a value that is already a stop replaces its colour, so there is one colour for each
// value.
void VydbRibbonColor::AddToColorMap(double value, VyDbCmColor colour)
{
    m_colorMap[value] = colour;
}

void VydbRibbonColor::AddToColorMap(CString text, VyDbCmColor colour)
{
    // The running number comes from the current size, so the second entry gets kFirstLegendNumber
    // + 1 and the same text can be added twice under different keys. After the legend is cleared
    // the numbering starts again.
    const int number = kFirstLegendNumber + static_cast<int>(m_legendMap.size());
    CString key(vyplat::c_wformat(L"%d,", number));
    key += text;
    m_legendMap[key] = colour;
}

// Finds the first pair of neighbouring stops whose upper end is not below x, then takes or mixes
// their colours. With stops 0, 10 and 20, x = 10 ends in the pair 0 to 10 and gets the colour of
// 10, x = -5 gets the colour of 0 and x = 25 that of 20. An empty map gives black. The search
// relies on ascending keys.
bool VydbRibbonColor::GetColorByVal(VyDbCmColor& out, double x) const
{
    VyDbCmColor lower(0, 0, 0);
    VyDbCmColor upper(0, 0, 0);
    double v = 0.0;
    double u = 0.0;
    for (auto it = m_colorMap.begin(); it != m_colorMap.end(); ++it) {
        lower = it->second;
        const auto next = std::next(it);
        if (next == m_colorMap.end()) {
            // Equal bounds signal that x lies beyond the last stop, or that there is only one, and
            // send the code below to the branch that takes lower.
            v = u = 0.0;
            break;
        }
        if (x <= next->first) {
            v = it->first;
            u = next->first;
            upper = next->second;
            break;
        }
    }

    // Also catches stops that nearly coincide, which keeps the division by u - v away from a width
    // near zero.
    if (std::fabs(u - v) < kStopWidthTolerance) {
        out = lower;
    } else if (x >= u) {
        out = upper == lower ? lower : upper;
    } else if (x >= v) {
        if (!m_gradient) {
            out = lower;
        } else {
            // Linear mix of each channel, with the fraction cut off: between 0 and 10, x = 2.5
            // gives t = 0.25, so a channel going from 100 to 200 becomes 125.
            const double t = (x - v) / (u - v);
            const auto channel = [t](unsigned char a, unsigned char b) {
                return static_cast<unsigned char>(
                    static_cast<int>(a + (static_cast<double>(b) - a) * t));
            };
            out.SetRGB(channel(lower.red(), upper.red()), channel(lower.green(), upper.green()),
                       channel(lower.blue(), upper.blue()));
        }
    } else {
        out = lower;
    }
    return true;
}

bool VydbRibbonColor::GetColorMapValue(double x, double& out) const
{
    // A stop within the tolerance of x wins; otherwise the next stop at or above x is taken. With
    // stops 0, 10 and 20, x = 12 passes 0 and 10 and yields 20.
    for (auto it = m_colorMap.begin(); it != m_colorMap.end(); ++it) {
        if (std::fabs(it->first - x) < kSnapTolerance) {
            out = it->first;
            return true;
        }
        const auto next = std::next(it);
        if (next != m_colorMap.end() && next->first >= x) {
            out = next->first;
            return true;
        }
    }
    return true;
}

// With skipOnStop at zero, x = 10 on stops 0, 10 and 20 snaps to 10. With it set, the stop under x
// is recognised while the loop still stands on 0, and 20 is returned instead.
bool VydbRibbonColor::GetColorMapValue(double x, double& out, int skipOnStop) const
{
    auto it = m_colorMap.begin();
    while (it != m_colorMap.end()) {
        if (std::fabs(it->first - x) < kSnapTolerance) {
            out = it->first;
            return true;
        }
        const auto next = std::next(it);
        if (next == m_colorMap.end())
            break;
        if (next->first > x) {
            out = next->first;
            return true;
        }
        if (skipOnStop != 0 && std::fabs(x - next->first) < kSnapTolerance) {
            const auto afterNext = std::next(next);
            if (afterNext != m_colorMap.end() && afterNext->first > x) {
                out = afterNext->first;
                return true;
            }
            // When the stop under x is the last one, afterNext is the end and the loop finishes
            // without writing out.
            it = afterNext; // passes over the stop x lies on
            continue;
        }
        it = next;
    }
    return true;
}

// Needs the exact stored value, without tolerance, so pass a stop obtained from GetValueList or
// GetColorMapValue. On a miss out is left alone.
bool VydbRibbonColor::FinfFromColorMap(double value, VyDbCmColor& out) const
{
    const auto it = m_colorMap.find(value);
    if (it == m_colorMap.end())
        return false;
    out = it->second;
    return true;
}

// The key is the numbered form built by AddToColorMap, as GetValueList returns it, not the bare
// text.
bool VydbRibbonColor::FinfFromColorMap(CString key, VyDbCmColor& out) const
{
    const auto it = m_legendMap.find(key);
    if (it == m_legendMap.end())
        return false;
    out = it->second;
    return true;
}

// Appends without emptying the array first, so the returned length includes whatever the caller
// already had in it.
int VydbRibbonColor::GetValueList(WqArray<double>& values) const
{
    for (const auto& stop : m_colorMap)
        values.append(stop.first);
    return values.length();
}

int VydbRibbonColor::GetValueList(CStringArray& keys) const
{
    for (const auto& entry : m_legendMap)
        keys.Add(entry.first);
    return keys.GetSize();
}

// Keeps the legend. The eigenvalue is only switched off; its value and colour stay stored.
void VydbRibbonColor::ClearColor()
{
    m_colorMap.clear();
    m_spaceBtn = 0.0;
    m_gradient = false;
    m_drawGradientLine = false;
    m_eigenEnabled = false;
}

void VydbRibbonColor::ClearLegend() { m_legendMap.clear(); }

void VydbRibbonColor::Clear()
{
    m_colorMap.clear();
    m_legendMap.clear();
    m_spaceBtn = 0.0;
    m_gradient = false;
    m_drawGradientLine = false;
}

// Both outputs are written even when the eigenvalue is disabled; the result tells whether to use
// them.
bool VydbRibbonColor::GetEigenvalue(double& value, unsigned long& colour) const
{
    value = m_eigenvalue;
    colour = m_eigenColor;
    return m_eigenEnabled;
}

void VydbRibbonColor::SetEigenvalue(double value, unsigned long colour, bool enabled)
{
    m_eigenvalue = value;
    m_eigenColor = static_cast<uint32_t>(colour);
    m_eigenEnabled = enabled;
}

// Only kind 1 changes the rectangle. The corner is fixed at 20, 20, so a width of 100 and a height
// of 50 give right 120 and bottom 70.
void VydbRibbonColor::SetRect(int kind, unsigned width, unsigned height)
{
    if (kind != 1)
        return;
    m_rect = CRect(20, 20, static_cast<int32_t>(20u + width), static_cast<int32_t>(20u + height));
}
