#pragma once
// Model files that the graphics module reads and draws itself: a DXF or an
// FBX file becomes one entity that keeps the file's path, named after the
// file; an oblique-photography folder becomes one entity per tile (a folder
// T, at any depth, holding T.osgb), on the layer "倾斜影像" when the
// database has it.
//
// The entity's filed path holds 255 UTF-16 units: a longer path is refused
// with a message, never cut.
#include "orvista/FormatTable.h"

namespace orvista {

bool ImportDxf(LoadHost host, const std::wstring& path, LoadResult& result);
bool ImportFbx(LoadHost host, const std::wstring& path, LoadResult& result);
// The tiles of the folder, in the order of the folder and its sub-folders
// (each before the folders inside it).
bool ImportTiles(LoadHost host, const std::wstring& folder, LoadResult& result);

} // namespace orvista
