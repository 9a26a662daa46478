#pragma once
// Fixed text fields that hold ANSI code page bytes.
#include <cstddef>
#include <cstring>
#include <string>

#include "vyplat/Text.h"

namespace orv {

// Stores wide text as ANSI code page bytes in a field of `size` bytes,
// terminator included. Text that does not fit is cut after the last whole
// character that does: a double-byte character is never split.
inline void storeAnsiField(char* field, size_t size, const std::wstring& text)
{
    const std::string bytes = vyplat::wideToAnsi(text);
    size_t used = 0;
    while (used < bytes.size()) {
        const size_t step = static_cast<unsigned char>(bytes[used]) >= 0x81 ? 2 : 1;
        if (used + step > size - 1 || used + step > bytes.size())
            break;
        used += step;
    }
    std::memcpy(field, bytes.data(), used);
    field[used] = '\0';
}

inline std::wstring loadAnsiField(const char* field) { return vyplat::ansiToWide(field); }

} // namespace orv
