#pragma once
// IFC import: one entity per product with a body (a triangle mesh, or a
// multi-mesh when its body items carry several styles), GUIDs from the
// products' GlobalIds, and the item tree of the project's spatial
// structure.
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportIfc(LoadHost host, const std::wstring& path, LoadResult& result);
// The same on file text (tests and tools).
bool ImportIfcText(LoadHost host, std::string text, LoadResult& result);

} // namespace orvista
