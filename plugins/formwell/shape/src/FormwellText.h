#pragma once
// Text helpers the shape classes share (library internal): fixed text fields
// in the ANSI code page (GBK) and their filing as wide strings.
#include "QnDbFiler.h"

#include <cstddef>
#include <string>

namespace formwell {

// Copies at most capacity-1 bytes of the text into the field and terminates
// it. The cut falls on a character boundary: a GBK lead byte (0x81-0xFE) is
// kept only together with its trail byte. A null text empties the field.
void copyGbkBounded(char* field, size_t capacity, const char* text);

// The same for wide text, converted to the ANSI code page first.
void copyGbkBounded(char* field, size_t capacity, const std::wstring& text);

// Writes an ANSI field as a wide string.
void writeAnsiField(QnDbFiler* filer, const char* field);

// Reads a wide string of at most units-1 units (a longer one sets the filer's
// status) and answers it; empty on failure.
std::wstring readWideField(QnDbFiler* filer, size_t units);

// A chainage label pattern holds at most two integer conversions ("%d",
// "%i", "%u", optionally with flags and a width of up to three digits),
// "%%", and no other conversion. Only such a pattern may reach a formatting function.
bool isSafeMileagePattern(const char* pattern);

} // namespace formwell
