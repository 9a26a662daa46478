#pragma once
// The monitoring row of the format table: point workbooks (.xls, .xlsx)
// and the current monitoring database (.db) become one entity per
// monitoring point on the layer "监测模型".
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportMonitoring(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
