#pragma once
// What the readers of the format table share: adding a made entity to the
// working database under a GUID, and the item tree of what they added.
#include "LoadHost.h"
#include "LoadedEntity.h"
#include "orvista/FormatTable.h"

#include <memory>
#include <string>

class VyDbEntity;

namespace orvista {

// The layer of that name, null when the database has none.
DbObjectId FindLayer(VyDbDatabase* database, const std::wstring& name);

// Gives an entity open for write the extended data of one application: one
// text.
void SetEntityXDataText(VyDbEntity& entity, const std::wstring& application,
                        const std::wstring& text);

// Logs "<file kind> 中 <count> <what>" when count is not 0.
void LogLeftOut(LoadHost& host, const wchar_t* fileKind, int64_t count, const wchar_t* what);

// An item tree built element by element: the root element carries the top
// item (a new ID, Type "Node", Name, Layer, IsHide "0"); items are appended
// below an element in order with ID, ParentID (the element's ID), Type,
// Layer, Name and IsHide "0".
class ItemTreeDocument {
public:
    using Element = int; // 0 is the root
    ItemTreeDocument(LoadHost& host, const std::wstring& name, const std::wstring& layer);
    ~ItemTreeDocument();
    ItemTreeDocument(const ItemTreeDocument&) = delete;
    ItemTreeDocument& operator=(const ItemTreeDocument&) = delete;

    // A group item with a new ID.
    Element addNode(Element parent, const std::wstring& name, const std::wstring& layer);
    void addEntity(Element parent, const std::wstring& guid, const std::wstring& name,
                   const std::wstring& layer);
    std::wstring text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace orvista
