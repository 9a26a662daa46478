// One-line text records of single entities: numbers written with 15
// decimals in the C locale, read back from comma-separated fields.
#pragma once

#include "vyplat/CString.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace Vask {
namespace record {

// Writes the numbers as one comma-separated line ending in `eol`, creating
// the folder when missing; the file is replaced only when the whole line was
// written. False for a non-finite number or a file that cannot be written.
bool writeLine(const CString& path, std::initializer_list<double> values, const char* eol = "\n");

// The numbers of the file's first line (runs of commas count as one,
// blanks around a field are allowed, every field a whole finite number).
// False when the file cannot be read, the line is too long or a field is no
// number.
bool readFirstLine(const CString& path, std::vector<double>& values);

// The last line of the file with exactly `fields` numbers (runs of commas
// count as one, blanks around a field are allowed, every field a whole finite
// number). False when the file cannot be read or holds no such line.
bool readLastLine(const CString& path, std::size_t fields, std::vector<double>& values);

} // namespace record
} // namespace Vask
