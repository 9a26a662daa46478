#pragma once
// Which ribbon topic categories are shown, and the command id each sends
// when it becomes active, from the [SPECIAL] keys of Config/Config.ini.
#include <string>

namespace orvista {

class IniFile;

// The classification mode a topic category sends to the classification
// pane when it becomes active: the pane's tree kinds.
enum CategoryMode : int {
    kCategoryKeepsItsId = -1,
    kCategoryIntegrated = 142,   // 集成展示
    kCategoryMonitoring = 144,   // 监测模型
    kCategoryConstruction = 145, // 施工
};

struct CategoryRule {
    int commandId; // a CategoryMode; kCategoryKeepsItsId: the category keeps the id it has
    bool shown;
};

CategoryRule RibbonCategoryRule(const std::wstring& categoryName, const IniFile& config);

} // namespace orvista
