/*
 * Builds, merges, rewrites and reads the XML item trees that callers hold as wide text. Trees are
 * made from builder calls, JSON, a folder on disk or TreeItem lists; each is put together as a
 * pugixml document in UTF-8 and becomes text in serialise. ParseItemTree goes the other way, into
 * nested TreeItem values. The builders that can fail answer the empty start tree, and the
 * recursions over JSON, folders and parsed XML are each bounded by a depth limit.
 */
#include "orvista/ItemTreeXml.h"

#include "PackageTreeItem.h"
#include "orvista/EntityGuidIndex.h"
#include "orvista/Utilities.h"

#include <vyplat/System.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <pugixml.hpp>
#include <rapidjson/error/en.h>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace orvista {

// Serves both as the text new documents are loaded from and as the answer when no tree can be
// built, so it must stay parsable.
const char* const kEmptyItemTree = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>";

namespace {

std::string u8(const std::wstring& text) { return vyplat::wideToUtf8(text); }

std::wstring serialise(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // The raw format adds no indentation or line breaks.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return vyplat::utf8ToWide(out.str());
}

// Deep enough for any classification; deeper input is refused before the
// recursion could exhaust the stack.
constexpr int kMaxTreeDepth = 256;

// Items at depth (1 for the children of root) and below; false when one
// lies deeper than the JSON builders could have nested it.
bool walk(const pugi::xml_node& element, std::vector<TreeItem>& out, int depth)
{
    // Every element child: a merged file's trees stand as root elements
    // inside its group.
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Tested for each element, before it is read: with the limit at 256 an element at depth
        // 257 still passes, and one at 258 refuses the whole tree.
        if (depth > kMaxTreeDepth + 1)
            return false;
        TreeItem item;
        item.id = vyplat::utf8ToWide(child.attribute("ID").value());
        item.name = vyplat::utf8ToWide(child.attribute("Name").value());
        if (item.id.empty() || item.name.empty()) {
            // An element without an ID or a name makes no item, but its children go into the same
            // list and so move up to its level. The depth still grows, because the recursion does.
            if (!walk(child, out, depth + 1))
                return false;
            continue;
        }
        item.parentId = vyplat::utf8ToWide(child.attribute("ParentID").value());
        // Either name of the layer and of the extension text reads.
        item.layer = vyplat::utf8ToWide(child.attribute("Layer").value());
        if (item.layer.empty())
            item.layer = vyplat::utf8ToWide(child.attribute("LayerName").value());
        item.type = vyplat::utf8ToWide(child.attribute("Type").value());
        item.extAttribute = vyplat::utf8ToWide(child.attribute("ExtAttribute").value());
        if (item.extAttribute.empty())
            item.extAttribute = vyplat::utf8ToWide(child.attribute("ExAttribute").value());
        // Only the exact text "1" hides an item; a missing attribute reads as empty and leaves it
        // visible.
        item.hidden = std::string(child.attribute("IsHide").value()) == "1";
        // The children must be in place before the item is moved into the list below.
        if (!walk(child, item.children, depth + 1))
            return false;
        out.push_back(std::move(item));
    }
    return true;
}

void write(pugi::xml_node parent, const TreeItem& item)
{
    pugi::xml_node e = parent.append_child("Item");
    e.append_attribute("ID") = u8(item.id).c_str();
    e.append_attribute("Name") = u8(item.name).c_str();
    e.append_attribute("Layer") = u8(item.layer).c_str();
    // An item without a type is written as "Node", so it reads back with that type instead of an
    // empty one.
    e.append_attribute("Type") = u8(item.type.empty() ? L"Node" : item.type).c_str();
    // The parent's ID comes from the item's own field, not from the element it is written under,
    // so the caller must keep the two in step.
    if (item.type == L"Entity" || item.type == L"Document")
        e.append_attribute("ParentID") = u8(item.parentId).c_str();
    if (item.hidden)
        e.append_attribute("IsHide") = "1";
    if (!item.extAttribute.empty())
        e.append_attribute("ExtAttribute") = u8(item.extAttribute).c_str();
    for (const auto& child : item.children)
        write(e, child);
}

} // namespace

struct ItemTreeBuilder::Impl {
    pugi::xml_document doc;
    // An Element is an index into this list, with the root at 0. Entities are not entered, so
    // nothing can be added below them.
    std::vector<pugi::xml_node> elements;
    bool withLayers = true;

    void attributes(pugi::xml_node item, const std::wstring& id, const char* parentId,
                    const char* type, const std::wstring& layer, const std::wstring& name)
    {
        item.append_attribute("ID") = u8(id).c_str();
        // A null parentId marks the root, which gets no "ParentID"; items below it pass their
        // parent's ID, even an empty one.
        if (parentId)
            item.append_attribute("ParentID") = parentId;
        item.append_attribute("Type") = type;
        // The root names itself before its layer, items after it.
        if (!parentId)
            item.append_attribute("Name") = u8(name).c_str();
        if (withLayers)
            item.append_attribute("Layer") = u8(layer).c_str();
        if (parentId)
            item.append_attribute("Name") = u8(name).c_str();
        item.append_attribute("IsHide") = "0";
    }

    pugi::xml_node add(Element parent, const std::wstring& id, const char* type,
                       const std::wstring& layer, const std::wstring& name)
    {
        // at() throws for an index the builder never gave out. The child's "ParentID" is read from
        // this element, so an element must have its ID before anything is added below it.
        pugi::xml_node under = elements.at(size_t(parent));
        pugi::xml_node item = under.append_child("Item");
        attributes(item, id, under.attribute("ID").value(), type, layer, name);
        return item;
    }
};

ItemTreeBuilder::ItemTreeBuilder(const std::wstring& id, const std::wstring& name,
                                 const std::wstring& layer, bool withLayers)
    : m(new Impl)
{
    // Set before the root's attributes are written, since it decides on the root's "Layer" as
    // well.
    m->withLayers = withLayers;
    pugi::xml_node root = m->doc.append_child("root");
    m->attributes(root, id, nullptr, "Node", layer, name);
    m->elements.push_back(root);
}

ItemTreeBuilder::~ItemTreeBuilder() = default;

ItemTreeBuilder::Element ItemTreeBuilder::addNode(Element parent, const std::wstring& id,
                                                  const std::wstring& name,
                                                  const std::wstring& layer)
{
    m->elements.push_back(m->add(parent, id, "Node", layer, name));
    // The root took index 0, so the first node added answers 1.
    return Element(m->elements.size() - 1);
}

void ItemTreeBuilder::addEntity(Element parent, const std::wstring& id, const std::wstring& name,
                                const std::wstring& layer)
{
    m->add(parent, id, "Entity", layer, name);
}

std::wstring ItemTreeBuilder::text() const { return serialise(m->doc); }

std::wstring BuildSingleEntityTree(const std::wstring& guid, const std::wstring& name,
                                   const std::wstring& layer)
{
    // The group gets a fresh GUID as its ID; the entity below keeps the one given and names the
    // group as its parent.
    ItemTreeBuilder tree(vyplat::newGuidText(), name, layer);
    tree.addEntity(0, guid, name, layer);
    return tree.text();
}

std::wstring BuildTileModelTree(const std::wstring& firstId, const std::vector<std::wstring>& ids,
                                const std::wstring& name, const std::vector<std::wstring>& names)
{
    // Each id needs a name at the same index; too few names would be read past their end below.
    // Surplus names are ignored.
    if (names.size() < ids.size())
        return vyplat::utf8ToWide(kEmptyItemTree);
    ItemTreeBuilder tree(vyplat::newGuidText(), name, std::wstring(), false);
    // The first entity carries the name of the whole model and has no place in ids, so three ids
    // make four entities.
    tree.addEntity(0, firstId, name, std::wstring());
    for (size_t i = 0; i < ids.size(); ++i)
        tree.addEntity(0, ids[i], names[i], std::wstring());
    return tree.text();
}

namespace {

// A missing member is fine and reads as empty text; only one that is not a string is an error.
bool textMember(const rapidjson::Value& node, const char* key, std::wstring& out,
                std::wstring& error)
{
    out.clear();
    auto it = node.FindMember(key);
    if (it == node.MemberEnd())
        return true;
    if (!it->value.IsString()) {
        error = L"树节点的 \"" + vyplat::utf8ToWide(key) + L"\" 不是文本。";
        return false;
    }
    // Built with the stored length, so a null character inside the JSON string does not cut it
    // short.
    out = vyplat::utf8ToWide(std::string(it->value.GetString(), it->value.GetStringLength()));
    return true;
}

} // namespace

// Checks a node completely before its item is appended, then descends into the children. A child
// that fails stops everything, but the items made before it stay in the document, so on false the
// caller must discard that document, as treeFromJson does.
bool AppendPackageTreeItem(const rapidjson::Value& node, pugi::xml_node parent,
                           pugi::xml_document& document, const std::wstring& parentId,
                           std::wstring& error, int depth)
{
    (void)document; // the item is made through its parent
    if (depth > kMaxTreeDepth) {
        error = L"树的层次太深。";
        return false;
    }
    if (!node.IsObject()) {
        error = L"树节点不是 JSON 对象。";
        return false;
    }
    std::wstring id, name;
    if (!textMember(node, "Id", id, error) || !textMember(node, "Txt", name, error))
        return false;
    bool isEntity = false;
    auto isE = node.FindMember("IsE");
    if (isE != node.MemberEnd()) {
        // The publisher writes 0 and 1; other trees write false and true.
        if (isE->value.IsBool()) {
            isEntity = isE->value.GetBool();
        } else if (isE->value.IsNumber()) {
            isEntity = isE->value.GetDouble() != 0.0;
        } else {
            error = L"树节点的 \"IsE\" 不是逻辑值。";
            return false;
        }
    }
    // Looked up only for nodes: whatever "Cid" an entity carries is ignored, even one that is no
    // array.
    const rapidjson::Value* children = nullptr;
    if (!isEntity) {
        auto cid = node.FindMember("Cid");
        if (cid != node.MemberEnd()) {
            if (!cid->value.IsArray()) {
                error = L"树节点的 \"Cid\" 不是数组。";
                return false;
            }
            children = &cid->value;
        }
    }
    pugi::xml_node item = parent.append_child("Item");
    item.append_attribute("ID") = u8(id).c_str();
    item.append_attribute("Name") = u8(name).c_str();
    // The layer follows from the name alone; the JSON's other members have no say in it.
    item.append_attribute("Layer") = name == L"构筑物" ? "构筑物模型" : "其他模型";
    if (isEntity) {
        // An entity indexed under a fresh GUID is found by it, once.
        EntityGuidIndex::Instance().TakeReplacement(id);
        // The GUID may have changed just above. The attribute already stands first in the item, so
        // its value is set instead of a second "ID" being appended.
        item.attribute("ID").set_value(u8(id).c_str());
        item.append_attribute("Type") = "Entity";
        item.append_attribute("ParentID") = u8(parentId).c_str();
        return true;
    }
    item.append_attribute("Type") = "Node";
    if (children)
        for (const rapidjson::Value& child : children->GetArray())
            if (!AppendPackageTreeItem(child, item, document, id, error, depth + 1))
                return false;
    return true;
}

namespace {

// The tree of a JSON text in the ANSI code page, or the start text with the
// reason.
std::wstring treeFromJson(const std::string& ansi, bool ownParent, std::wstring* error)
{
    std::wstring reason;
    const std::wstring empty = vyplat::utf8ToWide(kEmptyItemTree);
    // Parsed as UTF-8 after the code page's conversion, so that a second
    // byte of a double-byte character never reads as a quote or escape.
    const std::string utf8 = vyplat::wideToUtf8(vyplat::ansiToWide(ansi));
    rapidjson::Document json;
    // The iterative parser keeps deeply nested JSON off the call stack; the depth is limited
    // afterwards, in AppendPackageTreeItem.
    json.Parse<rapidjson::kParseIterativeFlag>(utf8.data(), utf8.size());
    pugi::xml_document doc;
    if (json.HasParseError()) {
        reason = L"JSON 无法解析（位置 " + std::to_wstring(json.GetErrorOffset()) + L"）：" +
                 vyplat::utf8ToWide(rapidjson::GetParseError_En(json.GetParseError()));
    } else if (!doc.load_string(kEmptyItemTree)) {
        reason = L"创建目录节点失败。";
    } else {
        std::wstring parentId;
        // Matters only when the top of the JSON is itself an entity: it then names its own "Id" as
        // its parent, where it would otherwise have an empty one. Below a top node the children
        // get that node's ID either way.
        if (ownParent && json.IsObject()) {
            auto id = json.FindMember("Id");
            if (id != json.MemberEnd() && id->value.IsString())
                parentId = vyplat::utf8ToWide(
                    std::string(id->value.GetString(), id->value.GetStringLength()));
        }
        // The items already made are dropped with doc when this fails, so the caller sees a full
        // tree or the empty one. On success error is left as it was.
        if (AppendPackageTreeItem(json, doc.child("root"), doc, parentId, reason))
            return serialise(doc);
    }
    if (error)
        *error = reason;
    return empty;
}

} // namespace

std::wstring BuildTreeFromVnpJson(const std::wstring& path, std::wstring* error)
{
    std::string bytes;
    if (!vyplat::readFileBytes(path, bytes)) {
        // The reason is optional: a caller that passes null learns of the failure only from the
        // empty tree.
        if (error)
            *error = L"无法读取文件：" + path;
        return vyplat::utf8ToWide(kEmptyItemTree);
    }
    return treeFromJson(bytes, false, error);
}

std::wstring BuildTreeFromGeoJson(const std::string& text, std::wstring* error)
{
    return treeFromJson(text, true, error);
}

namespace {

constexpr int kMaxDeliveryDepth = 32;

// Writes the folder into the element it is given, which is the document's root for the outermost
// folder and a new "Item" for the others.
void appendDeliveryFolderItems(const std::wstring& folder, pugi::xml_node element, int depth)
{
    // Made before the listing, since every document directly in the folder names it as "ParentID".
    const std::wstring groupId = vyplat::newGuidText();
    const size_t slash = folder.rfind(L'/');
    // The last part of the path: "a/b" gives "b", and a path without a slash is its own name.
    const std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
    const char* const layer = "数字化交付成果";
    element.append_attribute("ID") = u8(groupId).c_str();
    element.append_attribute("Type") = "Node";
    element.append_attribute("Name") = u8(name).c_str();
    element.append_attribute("Layer") = layer;
    // The full path is kept here for the folder, and under "ExAttribute" for a document;
    // ParseItemTree accepts both names.
    element.append_attribute("ExtAttribute") = u8(folder).c_str();
    for (const auto& entry : vyplat::listFolder(folder)) {
        // Links are never followed, to folders or files alike: the tree
        // holds only what lies inside the folder.
        if (vyplat::linkKind(entry.first) == vyplat::PathKind::Other)
            continue;
        // The outermost folder has depth 0, so folders down to depth 32 are listed. The element is
        // made in the call itself, so a folder left out leaves no empty item behind.
        if (entry.second) {
            // Folders nested deeper than any delivery has are left out.
            if (depth < kMaxDeliveryDepth)
                appendDeliveryFolderItems(entry.first, element.append_child("Item"), depth + 1);
            continue;
        }
        pugi::xml_node item = element.append_child("Item");
        item.append_attribute("ID") = u8(vyplat::newGuidText()).c_str();
        item.append_attribute("Type") = "Document";
        item.append_attribute("Name") = u8(GetFileName(entry.first)).c_str();
        item.append_attribute("ParentID") = u8(groupId).c_str();
        item.append_attribute("Layer") = layer;
        item.append_attribute("ExAttribute") = u8(entry.first).c_str();
    }
}

} // namespace

std::wstring BuildDeliveryFolderTree(const std::wstring& folder)
{
    pugi::xml_document doc;
    if (!doc.load_string(kEmptyItemTree))
        return vyplat::utf8ToWide(kEmptyItemTree);
    appendDeliveryFolderItems(folder, doc.child("root"), 0);
    return serialise(doc);
}

void MergeConstructTrees(pugi::xml_node destination, const std::wstring& constructXml,
                         const std::wstring& geoTreeXml)
{
    const std::string geology = u8(L"地质BIM模型");
    pugi::xml_document doc;
    std::string text = u8(geoTreeXml);
    // A geology text that does not parse ends the merge before the construct tree is looked at;
    // one that parses but has no root only goes without its copy.
    if (!doc.load_buffer(text.data(), text.size()))
        return;
    if (pugi::xml_node root = doc.child("root"))
        destination.append_copy(root);
    text = u8(constructXml);
    // The geology tree was copied into the destination, so its document can be emptied and used
    // again.
    doc.reset();
    if (!doc.load_buffer(text.data(), text.size()))
        return;
    pugi::xml_node root = doc.child("root");
    if (!root)
        return;
    auto items = root.children("Item");
    const auto count = std::distance(items.begin(), items.end());
    // Nothing is added when the geology model is the only item, because removing it would leave an
    // empty group.
    if (count == 0 || (count == 1 && geology == root.child("Item").attribute("Name").value()))
        return;
    // The last entry of the geology model goes: the geology tree stands for it.
    for (pugi::xml_node child = root.last_child(); child; child = child.previous_sibling()) {
        if (child.type() == pugi::node_element && geology == child.attribute("Name").value()) {
            // The loop must end here: the removed node can no longer lead to its sibling.
            root.remove_child(child);
            break;
        }
    }
    // The root element is copied whole, so the destination can end up with two nested "root"
    // elements. ParseItemTree reads them because it goes by attributes and not by element names.
    destination.append_copy(root);
}

std::wstring BuildDatabaseFileTree(const std::wstring& title, const std::wstring& constructXml,
                                   const std::string& geoJson)
{
    pugi::xml_document doc;
    if (!doc.load_string(kEmptyItemTree))
        return vyplat::utf8ToWide(kEmptyItemTree);
    pugi::xml_node root = doc.child("root");
    root.append_attribute("ID") = u8(vyplat::newGuidText()).c_str();
    root.append_attribute("Type") = "Node";
    root.append_attribute("Number") = "";
    root.append_attribute("Name") = u8(title).c_str();
    root.append_attribute("IsHide") = "0";
    root.append_attribute("ExAttribute") = "";
    // A GeoJSON text that fails gives the empty tree, whose bare root is still copied in; having
    // no ID or name, it makes no item when the tree is read.
    MergeConstructTrees(root, constructXml, BuildTreeFromGeoJson(geoJson));
    return serialise(doc);
}

std::wstring ReplaceItemTreeIds(const std::wstring& xml,
                                const std::map<std::wstring, std::wstring>& replacements)
{
    pugi::xml_document doc;
    const std::string text = u8(xml);
    // The text comes back untouched in these cases, without a pass through the parser and writer
    // that could change its form.
    if (replacements.empty() || !doc.load_buffer(text.data(), text.size()))
        return xml;
    // Walked without recursion: the text may nest deeply.
    std::vector<pugi::xml_node> pending{doc.document_element()};
    while (!pending.empty()) {
        pugi::xml_node e = pending.back();
        pending.pop_back();
        for (const char* name : {"ID", "ParentID"}) {
            // Each attribute is looked up once, so replacements do not chain: with A to B and B to
            // C, an A becomes B. Since "ID" and "ParentID" use the same map, references keep
            // matching their elements.
            pugi::xml_attribute a = e.attribute(name);
            auto it = a ? replacements.find(vyplat::utf8ToWide(a.value())) : replacements.end();
            if (it != replacements.end())
                a = u8(it->second).c_str();
        }
        for (pugi::xml_node child : e.children())
            if (child.type() == pugi::node_element)
                pending.push_back(child);
    }
    return serialise(doc);
}

bool ParseItemTree(const std::wstring& xml, std::vector<TreeItem>& items)
{
    pugi::xml_document doc;
    std::string text = u8(xml);
    if (!doc.load_buffer(text.data(), text.size()))
        return false;
    pugi::xml_node root = doc.child("root");
    if (!root)
        return false;
    std::wstring rootId = vyplat::utf8ToWide(root.attribute("ID").value());
    std::wstring rootName = vyplat::utf8ToWide(root.attribute("Name").value());
    // A root with both an ID and a name becomes the single top item. Otherwise it is only a
    // container and its children are added at the top level.
    if (!rootId.empty() && !rootName.empty()) {
        TreeItem top;
        top.id = rootId;
        top.name = rootName;
        top.type = vyplat::utf8ToWide(root.attribute("Type").value());
        top.layer = vyplat::utf8ToWide(root.attribute("Layer").value());
        // The root's children start at depth 1, whether or not the root is an item itself.
        if (!walk(root, top.children, 1))
            return false;
        items.push_back(std::move(top));
        return true;
    }
    // Read into a list of its own, so that items stays unchanged when the tree is refused halfway.
    // On success the new items follow those already there.
    std::vector<TreeItem> read;
    if (!walk(root, read, 1))
        return false;
    items.insert(items.end(), std::make_move_iterator(read.begin()),
                 std::make_move_iterator(read.end()));
    return true;
}

std::wstring WriteItemTree(const std::vector<TreeItem>& items, const std::wstring& category)
{
    pugi::xml_document doc;
    doc.load_string(kEmptyItemTree);
    pugi::xml_node root = doc.child("root");
    // The root gets no ID or name, so ParseItemTree gives the same top-level items back instead of
    // one item around them.
    if (!category.empty())
        root.append_attribute("Category") = u8(category).c_str();
    for (const auto& item : items)
        write(root, item);
    return serialise(doc);
}

} // namespace orvista
