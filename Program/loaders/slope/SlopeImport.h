#pragma once
// Slope files: a slope entity on layer "边皮-滑坡" that colours its soil
// strips by the first index attribute, and, when the file names sliding
// surface triangles, a yellow triangle mesh "<title>(滑床面)" beside it;
// both moved by the file's offset.
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportSlope(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
