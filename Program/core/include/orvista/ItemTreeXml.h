#pragma once
// The item-tree XML text: a document element "root" holding nested "Item"
// elements (ID, Name, Layer, Type "Node"/"Entity", ParentID, IsHide, ...).
#include <string>
#include <vector>

namespace orvista {

// The text every builder starts from; readers take it as an empty tree.
extern const char* const kEmptyItemTree;

// One entity item under root: ID = guid, Name = name, Layer = layer,
// Type "Entity", ParentID "" (root has no ID).
std::wstring BuildSingleEntityTree(const std::wstring& guid, const std::wstring& name,
                                   const std::wstring& layer);

// The tree of a folder of delivery documents: root is the folder's group
// (a new ID, Type "Node", its name, Layer "数字化交付成果", its path as
// ExtAttribute); each subfolder becomes such a group inside it, and each
// file an item of Type "Document" (a new ID, its name, the group's ID as
// ParentID, its full path as ExAttribute), in the file system's order.
std::wstring BuildDeliveryFolderTree(const std::wstring& folder);

// One item as the classification tree shows it.
struct TreeItem {
    std::wstring id, parentId, name, layer, type, extAttribute;
    bool hidden = false;
    std::vector<TreeItem> children;
};

// Walks root depth first: an element with non-empty ID and Name becomes an
// item under the nearest enclosing element that became one; others are
// skipped but their children are still walked. False when the text is not XML
// or has no root element.
bool ParseItemTree(const std::wstring& xml, std::vector<TreeItem>& items);

// Writes items below a root (with Category when not empty).
std::wstring WriteItemTree(const std::vector<TreeItem>& items, const std::wstring& category);

} // namespace orvista
