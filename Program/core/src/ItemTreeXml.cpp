#include "orvista/ItemTreeXml.h"

#include "orvista/Utilities.h"

#include <vyplat/Text.h>

#include <pugixml.hpp>
#include <sstream>

namespace orvista {

const char* const kEmptyItemTree = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>";

namespace {

std::string u8(const std::wstring& text) { return vyplat::wideToUtf8(text); }

std::wstring serialise(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return vyplat::utf8ToWide(out.str());
}

void walk(const pugi::xml_node& element, std::vector<TreeItem>& out)
{
    for (pugi::xml_node child : element.children("Item")) {
        TreeItem item;
        item.id = vyplat::utf8ToWide(child.attribute("ID").value());
        item.name = vyplat::utf8ToWide(child.attribute("Name").value());
        if (item.id.empty() || item.name.empty()) {
            walk(child, out);
            continue;
        }
        item.parentId = vyplat::utf8ToWide(child.attribute("ParentID").value());
        item.layer = vyplat::utf8ToWide(child.attribute("Layer").value());
        item.type = vyplat::utf8ToWide(child.attribute("Type").value());
        item.extAttribute = vyplat::utf8ToWide(child.attribute("ExtAttribute").value());
        item.hidden = std::string(child.attribute("IsHide").value()) == "1";
        walk(child, item.children);
        out.push_back(std::move(item));
    }
}

void write(pugi::xml_node parent, const TreeItem& item)
{
    pugi::xml_node e = parent.append_child("Item");
    e.append_attribute("ID") = u8(item.id).c_str();
    e.append_attribute("Name") = u8(item.name).c_str();
    e.append_attribute("Layer") = u8(item.layer).c_str();
    e.append_attribute("Type") = u8(item.type.empty() ? L"Node" : item.type).c_str();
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

std::wstring BuildSingleEntityTree(const std::wstring& guid, const std::wstring& name,
                                   const std::wstring& layer)
{
    pugi::xml_document doc;
    if (!doc.load_string(kEmptyItemTree))
        return vyplat::utf8ToWide(kEmptyItemTree);
    pugi::xml_node root = doc.child("root");
    pugi::xml_node item = root.append_child("Item");
    item.append_attribute("ID") = u8(guid).c_str();
    item.append_attribute("Name") = u8(name).c_str();
    item.append_attribute("Layer") = u8(layer).c_str();
    item.append_attribute("Type") = "Entity";
    item.append_attribute("ParentID") = "";
    return serialise(doc);
}

namespace {

void appendDeliveryFolderItems(const std::wstring& folder, pugi::xml_node element)
{
    const std::wstring groupId = NewGuidString();
    const size_t slash = folder.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
    const char* const layer = "数字化交付成果";
    element.append_attribute("ID") = u8(groupId).c_str();
    element.append_attribute("Type") = "Node";
    element.append_attribute("Name") = u8(name).c_str();
    element.append_attribute("Layer") = layer;
    element.append_attribute("ExtAttribute") = u8(folder).c_str();
    for (const auto& entry : ListFolder(folder)) {
        if (entry.second) {
            appendDeliveryFolderItems(entry.first, element.append_child("Item"));
            continue;
        }
        pugi::xml_node item = element.append_child("Item");
        item.append_attribute("ID") = u8(NewGuidString()).c_str();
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
    appendDeliveryFolderItems(folder, doc.child("root"));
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
    if (!rootId.empty() && !rootName.empty()) {
        TreeItem top;
        top.id = rootId;
        top.name = rootName;
        top.type = vyplat::utf8ToWide(root.attribute("Type").value());
        top.layer = vyplat::utf8ToWide(root.attribute("Layer").value());
        walk(root, top.children);
        items.push_back(std::move(top));
        return true;
    }
    walk(root, items);
    return true;
}

std::wstring WriteItemTree(const std::vector<TreeItem>& items, const std::wstring& category)
{
    pugi::xml_document doc;
    doc.load_string(kEmptyItemTree);
    pugi::xml_node root = doc.child("root");
    if (!category.empty())
        root.append_attribute("Category") = u8(category).c_str();
    for (const auto& item : items)
        write(root, item);
    return serialise(doc);
}

} // namespace orvista
