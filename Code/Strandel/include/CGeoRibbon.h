// Value-to-colour table of contour colouring: ascending values, one colour
// (0x00BBGGRR) each, with a gradient flag and an isoline flag.
#pragma once

#include "StrandelExport.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Vask {

class STRANDEL_API CGeoRibbon {
public:
    CGeoRibbon() = default;
    CGeoRibbon(const CGeoRibbon&) = default;
    CGeoRibbon& operator=(const CGeoRibbon&) = default;
    ~CGeoRibbon() = default;

    // Inserts the pair; an entry with exactly the same value is replaced.
    void add(double value, unsigned long color);
    // The colour of a value: the band's lower colour (blended toward the
    // upper one with the gradient flag), the first colour below the first
    // value and the last colour above the last. 0 for an empty ribbon.
    unsigned long color(double value) const;
    // The band value at or above x: a value within 0.001 of x, else the next
    // value above it; 0.0 when there is none.
    double getValue(double x) const;
    // The same, stepping past a next value within 0.001 of x when `step` is
    // set; 1.0 when there is none.
    double getValue(double x, bool step) const;
    // The forms above, telling "none" apart from a value 0.0 or 1.0.
    bool findValue(double x, double& out) const;
    bool findValue(double x, bool step, double& out) const;
    // All values ascending; answers their number.
    size_t getValues(std::vector<double>& out) const;
    void clear();

    void setGradient(bool on) { m_gradient = on; }
    bool isGradient() const { return m_gradient; }
    void setIsoline(bool on) { m_isoline = on; }
    bool isIsoline() const { return m_isoline; }
    size_t size() const { return m_colorMap.size(); }

private:
    std::map<double, uint32_t> m_colorMap;
    bool m_gradient = false;
    bool m_isoline = false;
};

} // namespace Vask
