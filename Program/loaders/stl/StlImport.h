#pragma once
// STL import: one triangle-mesh entity on layer "其他模型" named after the
// file, and the one-entity item tree of it.
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportStl(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
