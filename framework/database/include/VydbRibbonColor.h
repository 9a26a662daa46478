#pragma once
// The colour ramp of the 3D view: ordered value stops with colours that turn
// a field value into a colour, and the data of the colour legend drawn beside
// the model (title, named legend entries, tick spacing, a marked value and
// the legend's rectangle). There is one ramp in the process; fillers and the
// graphics module reach it through vygsGetOrCreateRibbonColorData. The ramp
// has no lock of its own.
//
// Legend keys: AddToColorMap(text, colour) files the entry under "%d,%s" with
// the number of entries before the call plus 1000 and the text, so keys
// ordered as strings follow the order of addition while the number has four
// digits (up to 9000 entries); consumers drop the first five characters to
// show the text. Beyond 9000 entries the number grows to five digits and the
// key order no longer follows the order of addition.
#include <cstdint>
#include <map>

#include "OrvandelixExport.h"
#include "VyDbCmColor.h"
#include "WqArray.h"
#include "vyplat/CString.h"
#include "vyplat/CStringArray.h"
#include "vyplat/WinTypes.h"

class ORVANDELIX_API VydbRibbonColor {
public:
    // Two stops closer than this make one colour (no interpolation).
    static constexpr double kStopWidthTolerance = 0.0001;
    // A value this close to a stop snaps to it.
    static constexpr double kSnapTolerance = 0.001;
    // First number of the legend keys.
    static constexpr int kFirstLegendNumber = 1000;

    VydbRibbonColor();
    VydbRibbonColor(const VydbRibbonColor& other) = default;
    VydbRibbonColor& operator=(const VydbRibbonColor& other) = default;
    ~VydbRibbonColor();

    // Adds the stop (value, colour); a stop with exactly that value is replaced.
    void AddToColorMap(double value, VyDbCmColor colour);
    // Adds a legend entry under the next key (above); an entry with the same
    // key is replaced.
    void AddToColorMap(CString text, VyDbCmColor colour);

    // The colour of value x. Between two stops: with gradient, red, green and
    // blue are interpolated linearly (truncated toward zero) into out, whose
    // index follows the new components and whose flag stays the caller's;
    // without gradient, the lower stop's colour. Below the first stop the
    // first colour, from the last stop on the last colour, black for an empty
    // ramp. Always true.
    bool GetColorByVal(VyDbCmColor& out, double x) const;

    // Snaps x to a stop value: the first stop within 0.001 of x, or else the
    // next stop at or above x, walking up from the first stop. out is left
    // as it was when no stop fits. Always true.
    bool GetColorMapValue(double x, double& out) const;
    // The same walk with a strict test on the next stop (above x). When the
    // next stop lies within 0.001 of x and skipOnStop is non-zero, the stop
    // after it is taken when it lies above x, else the walk passes over the
    // next stop. Always true.
    bool GetColorMapValue(double x, double& out, int skipOnStop) const;

    // True and out set when a stop with exactly that value exists.
    bool FinfFromColorMap(double value, VyDbCmColor& out) const;
    // True and out set when a legend entry with exactly that key exists.
    bool FinfFromColorMap(CString key, VyDbCmColor& out) const;

    // Appends every stop value in ascending order; answers the new length.
    int GetValueList(WqArray<double>& values) const;
    // Appends every legend key in map order; answers the new size.
    int GetValueList(CStringArray& keys) const;

    int isEnabledColor() const { return m_colorMap.empty() ? 0 : 1; }
    int isEnabledLegend() const { return m_legendMap.empty() ? 0 : 1; }

    // Empties the stops; tick spacing 0, gradient, gradient lines and the
    // marked value off.
    void ClearColor();
    // Empties the legend entries.
    void ClearLegend();
    // Empties stops and legend; tick spacing 0, gradient and gradient lines
    // off; the marked value keeps its state.
    void Clear();

    CString GetTitle() const { return m_title; }
    void SetTitle(CString title) { m_title = title; }
    double GetSpaceBtn() const { return m_spaceBtn; }
    void SetSpaceBtn(double space) { m_spaceBtn = space; }
    bool GetGradient() const { return m_gradient; }
    void SetGradient(bool gradient) { m_gradient = gradient; }
    bool GetDrawGradientLine() const { return m_drawGradientLine; }
    void SetDrawGradientLine(bool draw) { m_drawGradientLine = draw; }

    // Sets both outputs; answers whether the marked value is shown.
    bool GetEigenvalue(double& value, unsigned long& colour) const;
    void SetEigenvalue(double value, unsigned long colour, bool enabled);

    CRect GetRect() const { return m_rect; }
    // Kind 1: the rectangle becomes (20, 20, 20 + width, 20 + height); other
    // kinds change nothing.
    void SetRect(int kind, unsigned width, unsigned height);

    const std::map<double, VyDbCmColor>& colorMap() const { return m_colorMap; }
    const std::map<CString, VyDbCmColor>& legendMap() const { return m_legendMap; }

private:
    std::map<double, VyDbCmColor> m_colorMap;
    std::map<CString, VyDbCmColor> m_legendMap;
    double m_spaceBtn = 0.0;
    bool m_gradient = false;
    bool m_drawGradientLine = false;
    CRect m_rect{20, 20, 50, 320};
    CString m_title;
    double m_eigenvalue = 0.0;
    uint32_t m_eigenColor = 0;
    bool m_eigenEnabled = false;
};

// The process's ramp, created with the default constructor on first use;
// null only when that allocation fails (the next call tries again).
extern "C" ORVANDELIX_API VydbRibbonColor* vygsGetOrCreateRibbonColorData();
