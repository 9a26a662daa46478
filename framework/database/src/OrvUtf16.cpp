/*
 * Converts between wchar_t text and fixed-size little-endian UTF-16 fields, splitting characters
 * above U+FFFF into surrogate pairs on writing and joining them on reading.
 */
#include "OrvUtf16.h"

#include <cstdint>
#include <cstring>

namespace orv {

void wideToUtf16Units(const wchar_t* text, size_t maxChars, unsigned char* out, size_t units)
{
    std::memset(out, 0, units * 2);
    size_t pos = 0;
    auto put = [&](uint16_t u) {
        out[2 * pos] = static_cast<unsigned char>(u & 0xFF);
        out[2 * pos + 1] = static_cast<unsigned char>(u >> 8);
        ++pos;
    };
    for (size_t i = 0; text && i < maxChars && text[i] != 0 && pos < units; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // A pair that does not fit whole ends the text, so the field never closes with half a
            // character.
            if (pos + 2 > units)
                break;
            c -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
            put(static_cast<uint16_t>(0xD800 + (c >> 10)));
            put(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            put(c > 0xFFFF ? uint16_t(0xFFFD) : static_cast<uint16_t>(c));
        }
    }
}

void utf16UnitsToWide(const unsigned char* in, size_t units, wchar_t* out, size_t outChars)
{
    if (outChars == 0)
        return;
    size_t n = 0;
    // One place in out is held back for the terminator.
    for (size_t i = 0; i < units && n + 1 < outChars; ++i) {
        uint32_t u = uint32_t(in[2 * i]) | (uint32_t(in[2 * i + 1]) << 8);
        if (u == 0)
            break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            uint32_t lo = uint32_t(in[2 * i + 2]) | (uint32_t(in[2 * i + 3]) << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is passed on unchanged.
        out[n++] = static_cast<wchar_t>(u);
    }
    out[n] = 0;
}

} // namespace orv
