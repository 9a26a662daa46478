#include "vyplat/JsonText.h"
#include "vyplat/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iconv.h>

namespace vyplat {
namespace {

// Decodes one UTF-8 sequence at `i`; false on a malformed one.
bool nextUtf8(const std::string& s, size_t& i, uint32_t& cp)
{
    // `i` must be below s.size(). It moves on only when the whole sequence is accepted; after a
    // failure cp may hold a partial value.
    const size_t n = s.size();
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    } else if (b >= 0xC2 && b <= 0xDF) {
        cp = b & 0x1F;
        len = 2;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        cp = b & 0x07;
        len = 4;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + len > n)
        return false;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms: E0 80 80 passes the loop but decodes
    // to 0, below the 0x800 a three-byte form must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += len;
    return true;
}

// Code points here are never surrogates: the callers join or refuse them.
void appendUtf8(std::string& out, uint32_t c)
{
    out += wideToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

// A strict iconv conversion: false on any sequence the source encoding
// does not allow or the target cannot hold.
bool convertStrict(const char* to, const char* from, const char* in, size_t inBytes,
                   std::string& out)
{
    out.clear();
    if (inBytes == 0)
        return true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Only a first guess: on E2BIG the buffer doubles and iconv resumes at the byte where src
    // stopped.
    out.resize(inBytes * 2 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inBytes;
    size_t used = 0;
    bool ok = true;
    while (srcLeft > 0) {
        // Taken afresh each round, because the resize below may move the storage.
        char* dst = &out[used];
        size_t dstLeft = out.size() - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1))
            break;
        // Any other error is final, such as an illegal sequence or a character cut off at the end
        // of the input.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        out.resize(out.size() * 2);
    }
    // Shift state flushed: GBK and UTF-8 have none, the call is cheap.
    iconv_close(cd);
    out.resize(ok ? used : 0);
    return ok;
}

// The GBK bytes of one character; empty when GBK has none.
std::string gbkOf(uint32_t cp)
{
    std::string utf8, gbk;
    appendUtf8(utf8, cp);
    if (!convertStrict("GBK", "UTF-8", utf8.data(), utf8.size(), gbk))
        return std::string();
    return gbk;
}

// `start` skips the byte order mark and must not exceed bytes.size(), or the unsigned subtraction
// wraps. On a bad surrogate, `out` keeps what was converted before it.
bool utf16ToUtf8(const std::string& bytes, size_t start, bool littleEndian, std::string& out)
{
    if ((bytes.size() - start) % 2 != 0)
        return false;
    out.clear();
    auto unit = [&](size_t i) -> uint32_t {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? (a | (b << 8)) : ((a << 8) | b);
    };
    for (size_t i = start; i < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= bytes.size())
                return false;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of `i` skips the low half.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        appendUtf8(out, u);
    }
    return true;
}

} // namespace

bool isValidUtf8(const std::string& bytes)
{
    size_t i = 0;
    uint32_t cp = 0;
    while (i < bytes.size())
        if (!nextUtf8(bytes, i, cp))
            return false;
    return true;
}

bool decodeJsonText(const std::string& bytes, std::string& utf8, JsonTextEncoding* encoding)
{
    auto starts = [&](const char* mark, size_t n) { return bytes.compare(0, n, mark, n) == 0; };
    std::string out;
    JsonTextEncoding found;
    // The order matters: EF BB BF is itself valid UTF-8, so a later test would leave the mark in
    // the text. GBK comes last because many UTF-8 byte runs also pass as GBK. Plain ASCII is
    // reported as Utf8.
    if (starts("\xEF\xBB\xBF", 3)) {
        found = JsonTextEncoding::Utf8Bom;
        out = bytes.substr(3);
        if (!isValidUtf8(out))
            return false;
    } else if (starts("\xFF\xFE", 2)) {
        found = JsonTextEncoding::Utf16le;
        if (!utf16ToUtf8(bytes, 2, true, out))
            return false;
    } else if (starts("\xFE\xFF", 2)) {
        found = JsonTextEncoding::Utf16be;
        if (!utf16ToUtf8(bytes, 2, false, out))
            return false;
    } else if (isValidUtf8(bytes)) {
        found = JsonTextEncoding::Utf8;
        out = bytes;
    } else {
        found = JsonTextEncoding::Gbk;
        if (!convertStrict("UTF-8", "GBK", bytes.data(), bytes.size(), out))
            return false;
    }
    utf8.swap(out);
    if (encoding)
        *encoding = found;
    return true;
}

// The encoding of the result depends on the range: the two ideograph ranges give GBK bytes (0x4E2D
// becomes D6 D0), the rest UTF-8 style bytes. Empty above 0x10FFFF, and for an ideograph GBK has
// no character for.
std::string CodePointToText(unsigned cp)
{
    std::string out;
    if (cp > 0x10FFFF)
        return out;
    if ((cp >= 0x4E00 && cp <= 0x9FA5) || (cp >= 0xF900 && cp <= 0xFA2D))
        return gbkOf(cp);
    // The older readers wrote a surrogate code point as three bytes too.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        // 0xD800 becomes ED A0 80, a form nextUtf8 refuses.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
        return out;
    }
    appendUtf8(out, cp);
    return out;
}

bool utf8JsonToGbk(const std::string& utf8, std::string& gbk)
{
    std::string out;
    // Most texts convert whole; only one with a character GBK lacks goes
    // character by character.
    if (isValidUtf8(utf8) && convertStrict("GBK", "UTF-8", utf8.data(), utf8.size(), out)) {
        gbk.swap(out);
        return true;
    }
    // `out` is empty here on either way in: convertStrict clears it on failure, and for malformed
    // UTF-8 it was not called.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        if (!nextUtf8(utf8, i, cp))
            return false;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const std::string bytes = gbkOf(cp);
        if (!bytes.empty()) {
            out += bytes;
            continue;
        }
        char buf[16];
        if (cp >= 0x10000) {
            const uint32_t v = cp - 0x10000;
            std::snprintf(buf, sizeof buf, "\\u%04X\\u%04X", 0xD800 + (v >> 10),
                          0xDC00 + (v & 0x3FF));
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", cp);
        }
        out += buf;
    }
    gbk.swap(out);
    return true;
}

} // namespace vyplat
