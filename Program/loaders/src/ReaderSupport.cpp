/*
 * Small helpers for readers: a layer lookup by name, one text of extended data on an entity, and a
 * log line for what was left out.
 */
#include "ReaderSupport.h"

#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <resbuf.h>
#include <vyplat/Text.h>

#include <cwchar>
#include <vector>

namespace orvista {

DbObjectId FindLayer(VyDbDatabase* database, const std::wstring& name)
{
    DbObjectId id;
    VyDbLayerTable* table = nullptr;
    if (!database || database->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return id;
    // A failed lookup may have touched id, so it is reset to null; the table is closed either way.
    if (table->getAt(name.c_str(), id, false) != Ncad::eOk)
        id = DbObjectId();
    table->close();
    return id;
}

void SetEntityXDataText(VyDbEntity& entity, const std::wstring& application,
                        const std::wstring& text)
{
    resbuf* value = acutNewRb(kResbufText);
    // One character more for the terminator. The copy stops at an embedded null, which would cut
    // the stored text short.
    value->value.text = new wchar_t[text.size() + 1];
    std::wcscpy(value->value.text, text.c_str());
    entity.replaceXData(application.c_str(), value);
    acutRelRb(value);
}

void LogLeftOut(LoadHost host, const wchar_t* fileKind, int64_t count, const wchar_t* what)
{
    if (count != 0)
        host.context.log(CString(fileKind) + L"中 " + CString(std::to_wstring(count)) + L" " +
                         what);
}

} // namespace orvista
