#pragma once
// Text conversions. wchar_t is 32-bit here; text kept as UTF-16 in files is
// produced and consumed as UTF-16LE bytes. The ANSI code page is GBK (936).
#include "vyplat/Export.h"
#include <cstddef>
#include <string>

namespace vyplat {

// GBK <-> wide. Unconvertible characters become '?' (to GBK) or U+FFFD (from GBK).
VYPLAT_API std::string wideToAnsi(const std::wstring& text);
VYPLAT_API std::wstring ansiToWide(const std::string& text);
// The same written over `out`, whose storage is kept: no allocation once it
// has room for `bytes` characters.
VYPLAT_API void ansiToWide(const char* text, size_t bytes, std::wstring& out);

VYPLAT_API std::string wideToUtf8(const std::wstring& text);
VYPLAT_API std::wstring utf8ToWide(const std::string& text);

// UTF-16 code units (surrogate pairs for characters above U+FFFF).
VYPLAT_API std::u16string wideToUtf16(const std::wstring& text);
VYPLAT_API std::wstring utf16ToWide(const std::u16string& text);

// The same as little-endian bytes, two per code unit, without terminator.
VYPLAT_API std::string wideToUtf16le(const std::wstring& text);
VYPLAT_API std::wstring utf16leToWide(const char* bytes, size_t byteCount);

VYPLAT_API wchar_t foldCase(wchar_t c);

} // namespace vyplat

// Case-insensitive wide compares (simple case folding of each character).
VYPLAT_API int _wcsicmp(const wchar_t* a, const wchar_t* b);
VYPLAT_API int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
VYPLAT_API int lstrlenW(const wchar_t* s);
