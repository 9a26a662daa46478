#pragma once
// The geology model (.qnqmd) as a row of the format table: the model's
// bodies, boreholes, chambers and labels go into the host's database and
// its classification becomes the item tree.
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportGeology(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
