#pragma once
// Number formatting and parsing that always uses the C locale, whatever
// locale the program (or a GUI toolkit) has set.
#include "vyplat/Export.h"
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyplat {

// Shortest text that reads back to the same double when precision is 17
// ("%.*g" otherwise).
VYPLAT_API std::string formatDouble(double value, int precision = 17);

// Whole-string parses: leading/trailing blanks allowed, anything else fails.
VYPLAT_API bool parseDouble(const std::string& text, double& value);
VYPLAT_API bool parseInt64(const std::string& text, int64_t& value);
VYPLAT_API bool parseDoubleW(const std::wstring& text, double& value);
VYPLAT_API bool parseInt64W(const std::wstring& text, int64_t& value);

// strtod in the C locale: the prefix parse of the C library, '.' as the
// decimal point whatever the process's locale.
VYPLAT_API double c_strtod(const char* text, char** end);

VYPLAT_API int c_snprintf(char* buf, size_t n, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
VYPLAT_API int c_swprintf(wchar_t* buf, size_t n, const wchar_t* fmt, ...);
VYPLAT_API int c_vsnprintf(char* buf, size_t n, const char* fmt, va_list ap);
VYPLAT_API int c_vswprintf(wchar_t* buf, size_t n, const wchar_t* fmt, va_list ap);

// Formats into a growing string.
VYPLAT_API std::string c_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
VYPLAT_API std::wstring c_wformat(const wchar_t* fmt, ...);
VYPLAT_API std::wstring c_vwformat(const wchar_t* fmt, va_list ap);

} // namespace vyplat
