#pragma once
// A small text format of the tests: one vertex "x y z" a line, three lines
// a facet. It enters the program through one row of the format table and
// this reader, as every model format does.
#include "orvista/FormatTable.h"

namespace standin {

bool ImportTri(LoadHost host, const std::wstring& path, orvista::LoadResult& result);

// The row that makes the program know the format (extension "TRI").
orvista::FileFormat TriFormat();

} // namespace standin
