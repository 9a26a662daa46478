#pragma once
// Fixed-size UTF-16LE text fields of the object streams.
#include <cstddef>

namespace orv {

// Writes `units` UTF-16LE units (2 * units bytes) holding the start of the
// zero-terminated text `text` (at most `maxChars` characters read); units
// after the text are zero. Characters outside the BMP take two units.
void wideToUtf16Units(const wchar_t* text, size_t maxChars, unsigned char* out, size_t units);

// Reads up to `units` UTF-16LE units, stopping at the first zero unit, into
// `out` (room for `outChars` characters); the result is always terminated.
void utf16UnitsToWide(const unsigned char* in, size_t units, wchar_t* out, size_t outChars);

} // namespace orv
