#pragma once
// The colour library's programming interface: the scheme class over the one
// process-wide store, the built-in colour ramps and chart colours.
#include <vector>

#include "ChromavenExport.h"
#include "ColorSchemeStore.h"
#include "vyplat/CString.h"
#include "vyplat/CStringArray.h"

namespace Chromaven {

// A stateless front to the process-wide scheme store: every object works
// on the same store, and assignment changes nothing. No method writes the
// file except OpenXmlFile when it creates a missing one.
class CHROMAVEN_API CGeoColorScheme {
public:
    CGeoColorScheme() = default;
    CGeoColorScheme(const CGeoColorScheme&) = default;
    CGeoColorScheme& operator=(const CGeoColorScheme&) { return *this; }
    CGeoColorScheme& operator=(CGeoColorScheme&&) { return *this; }

    bool OpenXmlFile(const CString& path);
    void GetSchemeNames(CStringArray& names);
    std::vector<unsigned long> GetSchemeContent(const CString& name);
    bool SetSchemeContent(const CString& name, const std::vector<unsigned long>& colours);
    void ModifySchemeName(const CString& from, const CString& to);
    void DeleteScheme(const CString& name);
};

// Ramp `index` clamped to 0..16: 0-15 are the ramp picker's, 16 runs red,
// yellow, green, cyan, azure, blue (the slopes' ramp).
CHROMAVEN_API std::vector<unsigned long> GetColourbarByIndex(int index);
// The 20 chart colours, whatever the index.
CHROMAVEN_API std::vector<unsigned long> GetChartColorByIndex(int index);
// No chart-colour dialog exists: always an empty list.
CHROMAVEN_API std::vector<unsigned long> ChartColorView(const CString& path);

// Number of ramps the ramp picker offers (ramps 0..kPickerRamps-1).
constexpr int kPickerRamps = 16;

} // namespace Chromaven
