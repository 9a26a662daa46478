#pragma once
// The data side of the properties pane: the groups and rows shown for one
// entity or for a tree item's extension attributes, and the edits that
// write a row back into the entity. A property grid shows these groups.
#include <vector>

#include "DbObjectId.h"
#include "OrvGeologyExport.h"
#include "vyplat/CString.h"

struct ORVGEOLOGY_API PropertyRow {
    enum Kind { kText, kTransparency, kColor };
    CString name;
    CString value;       // transparency and colour as decimal text
    CString description; // "" for extension rows
    int itemData = 0;    // 102 number, 101 name, 105 transparency, 104 colour
    Kind kind = kText;
    unsigned long color = 0; // red | green << 8 | blue << 16 for kColor
};

struct ORVGEOLOGY_API PropertyGroup {
    CString name;
    std::vector<PropertyRow> rows;
};

// The "常规" group and one group per extension group of the entity; false
// (groups empty) when it does not open.
ORVGEOLOGY_API bool EntityPropertyGroups(const DbObjectId& id, std::vector<PropertyGroup>& groups);

// The groups of an extension-attribute text ("Attribute" elements with
// "CUN", holding "Param" elements with "KeyName" and "KeyVal"); unnamed
// groups are "未定义%d". Empty when the text does not parse.
ORVGEOLOGY_API std::vector<PropertyGroup> ExtAttributeGroups(const CString& xml);

// Writes an edited row back: "颜色" (a colour value), "透明度" (0..90,
// others ignored), "编号", "名称" (name and display name), else the first
// key of that name in every extension group of that name. False when the
// entity does not open for write.
ORVGEOLOGY_API bool ApplyPropertyEdit(const DbObjectId& id, const CString& group,
                                      const CString& row, const CString& text);

enum class PropertyChange { kDone, kDuplicate, kNotFound, kFailed };

// Appends an empty extension group; a name already taken is refused.
ORVGEOLOGY_API PropertyChange AddPropertyGroup(const DbObjectId& id, const CString& name);
// Appends an item to every extension group of that name.
ORVGEOLOGY_API PropertyChange AddPropertyItem(const DbObjectId& id, const CString& group,
                                              const CString& name, const CString& value);
// Removes the last extension group of that name.
ORVGEOLOGY_API PropertyChange DeletePropertyGroup(const DbObjectId& id, const CString& name);
// Removes every item of that name and value from the groups of that name.
ORVGEOLOGY_API PropertyChange DeletePropertyItem(const DbObjectId& id, const CString& group,
                                                 const CString& name, const CString& value);

// The ids ordered by entity name, as the pane's entity list sorts them.
ORVGEOLOGY_API std::vector<DbObjectId> SortEntitiesByName(const std::vector<DbObjectId>& ids);
