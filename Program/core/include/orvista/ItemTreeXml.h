#pragma once
// The item-tree XML text: a document element "root" holding nested "Item"
// elements (ID, Name, Layer, Type "Node"/"Entity", ParentID, IsHide, ...).
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvista {

// The text every builder starts from; readers take it as an empty tree.
extern const char* const kEmptyItemTree;

// An item tree built element by element: the root element carries the top
// item (ID, Type "Node", Name, Layer, IsHide "0"); items are appended below
// an element in order with ID, ParentID (the element's ID), Type, Layer,
// Name and IsHide "0". A tree without layers leaves every Layer out.
class ItemTreeBuilder {
public:
    using Element = int; // 0 is the root
    ItemTreeBuilder(const std::wstring& id, const std::wstring& name, const std::wstring& layer,
                    bool withLayers = true);
    ~ItemTreeBuilder();
    ItemTreeBuilder(const ItemTreeBuilder&) = delete;
    ItemTreeBuilder& operator=(const ItemTreeBuilder&) = delete;

    // A group item (Type "Node"), which later items may go below.
    Element addNode(Element parent, const std::wstring& id, const std::wstring& name,
                    const std::wstring& layer);
    void addEntity(Element parent, const std::wstring& id, const std::wstring& name,
                   const std::wstring& layer);
    std::wstring text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// A file that became one entity: root is its group (a new ID, Type "Node",
// the name and layer, shown) holding one item of Type "Entity" (ID = guid,
// the group's ID as ParentID, the same layer and name, shown).
std::wstring BuildSingleEntityTree(const std::wstring& guid, const std::wstring& name,
                                   const std::wstring& layer);

// Tile-model entities: root is the group (a new ID, Type "Node", the name,
// no layer) holding an entity item for firstId named after the tree, then
// one entity item per GUID with its name, each with the group's ID as
// ParentID. The start text when a GUID has no name.
std::wstring BuildTileModelTree(const std::wstring& firstId, const std::vector<std::wstring>& ids,
                                const std::wstring& name, const std::vector<std::wstring>& names);

// The element tree of a package ("Id", "Txt", "IsE", "Cid" per node; the
// strings in the ANSI code page): the top node becomes root's single item,
// groups with Type "Node" and their children in order, entities with Type
// "Entity" and their group's ID as ParentID (an entity's GUID replaced by
// the GUID index once when it was indexed under another). Layer is
// "构筑物模型" for the node named exactly "构筑物", else "其他模型".
// A file that cannot be read, is no JSON or holds a node of the wrong shape
// gives the start text, and the reason in error when asked.
std::wstring BuildTreeFromVnpJson(const std::wstring& path, std::wstring* error = nullptr);
// The same from the geology tree text (ANSI code page) that an object
// database keeps; the top node's parent ID is its own "Id".
std::wstring BuildTreeFromGeoJson(const std::string& text, std::wstring* error = nullptr);

// The tree of a folder of delivery documents: root is the folder's group
// (a new ID, Type "Node", its name, Layer "数字化交付成果", its path as
// ExtAttribute); each subfolder becomes such a group inside it, and each
// file an item of Type "Document" (a new ID, its name, the group's ID as
// ParentID, its full path as ExAttribute), in the file system's order.
// Symbolic links are left out, and folders more than 32 levels below the
// top are not walked.
std::wstring BuildDeliveryFolderTree(const std::wstring& folder);

// The tree of an object-database file: root is the file's group (a new ID,
// Type "Node", empty Number, Name = title, shown, empty ExAttribute); below
// it the root element of the geology tree built from its JSON text (ANSI
// code page), then the root element of its construction tree unless that
// holds only the geology model's entry "地质BIM模型" (otherwise the last such
// entry is left out). Texts that do not parse add nothing.
std::wstring BuildDatabaseFileTree(const std::wstring& title, const std::wstring& constructXml,
                                   const std::string& geoJson);

// The tree with every ID and ParentID that the table names given its
// replacement (GUIDs a merge had to change because the model held them);
// the text unchanged when it does not parse.
std::wstring ReplaceItemTreeIds(const std::wstring& xml,
                                const std::map<std::wstring, std::wstring>& replacements);

// One item as the classification tree shows it.
struct TreeItem {
    std::wstring id, parentId, name, layer, type, extAttribute;
    bool hidden = false;
    std::vector<TreeItem> children;
};

// Walks root depth first: an element with non-empty ID and Name becomes an
// item under the nearest enclosing element that became one; others are
// skipped but their children are still walked. False, with items as they
// were, when the text is not XML, has no root element or nests its items
// deeper than the JSON builders do (257 levels below root).
bool ParseItemTree(const std::wstring& xml, std::vector<TreeItem>& items);

// Writes items below a root (with Category when not empty).
std::wstring WriteItemTree(const std::vector<TreeItem>& items, const std::wstring& category);

} // namespace orvista
