#pragma once
// Which ribbon topic categories are shown, and the command id each sends
// when it becomes active, from the [SPECIAL] keys of Config/Config.ini.
#include <string>

namespace orvista {

class IniFile;

struct CategoryRule {
    int commandId; // -1: the category keeps the id it has
    bool shown;
};

CategoryRule RibbonCategoryRule(const std::wstring& categoryName, const IniFile& config);

} // namespace orvista
