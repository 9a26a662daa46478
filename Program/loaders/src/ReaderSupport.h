#pragma once
// What the readers of the format table share besides adding their
// entities (ModelSink::add): layers, extended data and the log.
#include "LoadHost.h"
#include "orvista/FormatTable.h"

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
void LogLeftOut(LoadHost host, const wchar_t* fileKind, int64_t count, const wchar_t* what);

} // namespace orvista
