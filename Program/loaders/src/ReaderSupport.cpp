#include "ReaderSupport.h"

#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <resbuf.h>
#include <vyplat/Text.h>

#include <pugixml.hpp>

#include <cwchar>
#include <sstream>
#include <vector>

namespace orvista {

DbObjectId FindLayer(VyDbDatabase* database, const std::wstring& name)
{
    DbObjectId id;
    VyDbLayerTable* table = nullptr;
    if (!database || database->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return id;
    if (table->getAt(name.c_str(), id, false) != Ncad::eOk)
        id = DbObjectId();
    table->close();
    return id;
}

void SetEntityXDataText(VyDbEntity& entity, const std::wstring& application,
                        const std::wstring& text)
{
    resbuf* value = acutNewRb(kResbufText);
    value->value.text = new wchar_t[text.size() + 1];
    std::wcscpy(value->value.text, text.c_str());
    entity.replaceXData(application.c_str(), value);
    acutRelRb(value);
}

void LogLeftOut(LoadHost& host, const wchar_t* fileKind, int64_t count, const wchar_t* what)
{
    if (count != 0)
        host.log(CString(fileKind) + L"中 " + CString(std::to_wstring(count)) + L" " + what);
}

struct ItemTreeDocument::Impl {
    pugi::xml_document doc;
    std::vector<pugi::xml_node> elements;
    LoadHost& host;
    explicit Impl(LoadHost& h) : host(h) {}

    pugi::xml_node add(Element parent, const std::string& id, const char* type,
                       const std::wstring& layer, const std::wstring& name)
    {
        pugi::xml_node under = elements.at(size_t(parent));
        pugi::xml_node item = under.append_child("Item");
        item.append_attribute("ID") = id.c_str();
        item.append_attribute("ParentID") = under.attribute("ID").value();
        item.append_attribute("Type") = type;
        item.append_attribute("Layer") = vyplat::wideToUtf8(layer).c_str();
        item.append_attribute("Name") = vyplat::wideToUtf8(name).c_str();
        item.append_attribute("IsHide") = "0";
        return item;
    }
};

ItemTreeDocument::ItemTreeDocument(LoadHost& host, const std::wstring& name,
                                   const std::wstring& layer)
    : m(new Impl(host))
{
    pugi::xml_node root = m->doc.append_child("root");
    root.append_attribute("ID") = vyplat::wideToUtf8(host.newGuid().GetString()).c_str();
    root.append_attribute("Type") = "Node";
    root.append_attribute("Name") = vyplat::wideToUtf8(name).c_str();
    root.append_attribute("Layer") = vyplat::wideToUtf8(layer).c_str();
    root.append_attribute("IsHide") = "0";
    m->elements.push_back(root);
}

ItemTreeDocument::~ItemTreeDocument() = default;

ItemTreeDocument::Element ItemTreeDocument::addNode(Element parent, const std::wstring& name,
                                                    const std::wstring& layer)
{
    const std::string id = vyplat::wideToUtf8(m->host.newGuid().GetString());
    m->elements.push_back(m->add(parent, id, "Node", layer, name));
    return Element(m->elements.size() - 1);
}

void ItemTreeDocument::addEntity(Element parent, const std::wstring& guid, const std::wstring& name,
                                 const std::wstring& layer)
{
    m->add(parent, vyplat::wideToUtf8(guid), "Entity", layer, name);
}

std::wstring ItemTreeDocument::text() const
{
    std::ostringstream out;
    m->doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + vyplat::utf8ToWide(out.str());
}

} // namespace orvista
