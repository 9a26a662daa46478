/*
 * Turns a ribbon category's name into a command id and a shown flag; four names follow integer
 * keys of SPECIAL, hidden when the key is 0 or absent, and other names are shown unconditionally.
 */
#include "orvista/RibbonRules.h"

#include "orvista/IniFile.h"

namespace orvista {

CategoryRule RibbonCategoryRule(const std::wstring& name, const IniFile& config)
{
    auto on = [&](const wchar_t* key) { return config.getInt(L"SPECIAL", key, 0) != 0; };
    if (name == L"施工专题")
        return {kCategoryConstruction, on(L"construction")};
    if (name == L"监测专题")
        return {kCategoryMonitoring, on(L"mon")};
    if (name == L"边坡专题")
        return {kCategoryIntegrated, on(L"slope")};
    if (name == L"未发布功能")
        return {kCategoryKeepsItsId, on(L"unpublished")};
    return {kCategoryIntegrated, true}; // "地质专题", "剖切" and every other name
}

} // namespace orvista
