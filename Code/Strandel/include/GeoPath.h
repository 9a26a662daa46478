// Path and string helpers of the geometry kernel: folder chains, path parts,
// text splitting and a strict number parser.
#pragma once

#include "StrandelExport.h"

#include "vyplat/CString.h"
#include "vyplat/CStringArray.h"

#include <string>

namespace Vask {

// Creates the folder and every missing parent. Answers non-zero when the
// folder exists afterwards. Both '\' and '/' separate folders; a bare drive
// ("C:" or "C:\") counts as existing.
STRANDEL_API int createDirectories(CString path);

// The path up to and including its last separator; empty without one.
STRANDEL_API CString folderOfPath(const CString& path);

// The text after the last dot of the file name (at most 8 characters, case
// kept, no dot); empty when the name has no dot or the text is longer.
STRANDEL_API CString extensionOfPath(const CString& path);

// Converts text of the ANSI code page (GBK) to wide text, up to the first NUL,
// with trailing white space removed.
STRANDEL_API CString ansiToCString(std::string text);

// Empties `out`, then appends every piece of `text` between delimiter
// characters, trimmed; runs of delimiters give no empty pieces.
STRANDEL_API void GeoStringToStringArray(CString text, CStringArray& out, wchar_t* delimiters);

// Appends the tokens of `text` (runs of delimiters give no empty tokens),
// untrimmed, to `out` without emptying it first; answers the final size.
STRANDEL_API int splitString(CStringArray& out, CString text, CString delimiters);

// Strict decimal number: optional '-', digits, optional '.' with at least one
// digit, optional exponent (e/E, optional sign, digits), nothing else. A text
// that starts with '.' or "-." is refused. Converted with correct rounding,
// independent of the process locale. `value` is written only on success.
STRANDEL_API bool parseDouble(const char* text, double& value);

} // namespace Vask
