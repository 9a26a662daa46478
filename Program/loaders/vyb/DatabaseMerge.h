#pragma once
// Merging an object-database file (.vyb, .vyp) into the open model: every
// entity of the file is copied into the working database with its layer,
// material and texture (matched by name, added when missing) and keeps its
// GUID unless the model already has it; the file's classification (its
// geology tree and its construction tree) becomes the item tree of a group
// named after the file.
#include "orvista/FormatTable.h"

namespace orvista {

bool MergeDatabaseFile(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
