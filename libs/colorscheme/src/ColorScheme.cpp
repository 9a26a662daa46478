/*
 * Forwards named-scheme calls to the one shared CColorSchemeStore and serves ramps and chart
 * colours from compiled-in tables. Colour lists are returned by value, so a caller's changes do
 * not reach what is held. Setting, renaming and deleting change memory only; of these calls just
 * OpenXmlFile can touch a file.
 */
#include "ColorScheme.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Chromaven {

namespace {
#include "ColourRamps.h"
} // namespace

bool CGeoColorScheme::OpenXmlFile(const CString& path)
{
    return CColorSchemeStore::Instance().OpenOrCreate(path);
}

void CGeoColorScheme::GetSchemeNames(CStringArray& names)
{
    names.RemoveAll();
    for (const ColorSchemeEntry& s : CColorSchemeStore::Instance().Schemes())
        names.Add(s.name);
}

std::vector<unsigned long> CGeoColorScheme::GetSchemeContent(const CString& name)
{
    // An unknown name and a scheme without colours both give an empty list.
    const ColorSchemeEntry* s = CColorSchemeStore::Instance().Find(name);
    return s ? s->colours : std::vector<unsigned long>();
}

bool CGeoColorScheme::SetSchemeContent(const CString& name,
                                       const std::vector<unsigned long>& colours)
{
    return CColorSchemeStore::Instance().SetScheme(name, colours);
}

void CGeoColorScheme::ModifySchemeName(const CString& from, const CString& to)
{
    CColorSchemeStore::Instance().RenameSchemes(from, to);
}

void CGeoColorScheme::DeleteScheme(const CString& name)
{
    CColorSchemeStore::Instance().RemoveScheme(name);
}

std::vector<unsigned long> GetColourbarByIndex(int index)
{
    // Indexes are clamped to 0 to 16: -5 gives ramp 0 and 1000 gives ramp 16.
    return kRamps[std::max(0, std::min(index, 16))];
}

std::vector<unsigned long> GetChartColorByIndex(int)
{
    return std::vector<unsigned long>(std::begin(kChartColours), std::end(kChartColours));
}

std::vector<unsigned long> ChartColorView(const CString&) { return {}; }

} // namespace Chromaven
