#include "vyplat/Text.h"
#include "vyplat/TextCheck.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#include <mutex>
#include <vector>

namespace vyplat {
namespace {

// The iconv descriptors of one thread, opened on first use and kept: opening
// one costs far more than a short conversion. `to` and `from` are the
// literals of this file, so their addresses name a pair.
class Converters {
public:
    static Converters& forThread()
    {
        thread_local Converters converters;
        return converters;
    }
    ~Converters()
    {
        for (const Entry& e : m_entries)
            if (e.cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(e.cd);
    }
    // A descriptor in its initial shift state, or (iconv_t)-1.
    iconv_t get(const char* to, const char* from)
    {
        for (const Entry& e : m_entries)
            if (e.to == to && e.from == from) {
                if (e.cd != reinterpret_cast<iconv_t>(-1))
                    iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        const iconv_t cd = iconv_open(to, from);
        // A pair that cannot be opened is tried again next time.
        if (cd != reinterpret_cast<iconv_t>(-1) && m_count < kSlots)
            m_entries[m_count++] = Entry{to, from, cd};
        return cd;
    }

private:
    struct Entry {
        const char* to = nullptr;
        const char* from = nullptr;
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
    };
    static constexpr size_t kSlots = 8; // this file converts between fewer pairs
    Entry m_entries[kSlots];
    size_t m_count = 0;
};

// One conversion through iconv. Invalid input sequences are replaced by
// `replacement` in the output and skipped in the input.
std::string convert(const char* to, const char* from, const char* in, size_t inBytes,
                    const char* replacement, size_t replacementBytes, size_t skipUnit)
{
    std::string out;
    if (inBytes == 0)
        return out;
    iconv_t cd = Converters::forThread().get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.resize(inBytes * 2 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = inBytes;
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = &out[used];
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            size_t skip = skipUnit < srcLeft ? skipUnit : srcLeft;
            src += skip;
            srcLeft -= skip;
            if (out.size() - used < replacementBytes + 16)
                out.resize(out.size() * 2 + replacementBytes);
            std::memcpy(&out[used], replacement, replacementBytes);
            used += replacementBytes;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            break;
        }
    }
    out.resize(used);
    return out;
}

bool isAscii(const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::wstring fromUtf32(const std::string& bytes)
{
    std::wstring out(bytes.size() / 4, L'\0');
    std::memcpy(&out[0], bytes.data(), out.size() * 4);
    return out;
}

const char* kWide = sizeof(wchar_t) == 4 ? "UTF-32LE" : "UTF-16LE";

// GBK through the system's converter; an invalid or cut-short byte becomes
// U+FFFD and the conversion goes on at the byte after it.
std::wstring gbkThroughConverter(const char* text, size_t bytes)
{
    static const char32_t repl = 0xFFFD;
    return fromUtf32(
        convert("UTF-32LE", "GBK", text, bytes, reinterpret_cast<const char*>(&repl), 4, 1));
}

// What the system's converter reads first from the bytes at a position of a
// GBK text, asked of the converter once for every byte above ASCII followed
// by every byte, and for every such byte ending a text: the character in the
// low 24 bits and the bytes it took (1 or 2) above them; 0 where the
// converter reads no whole character there (an invalid or cut-short
// sequence, or one longer than two bytes), which the caller leaves to the
// converter. GBK decides a character from at most its own two bytes, so the
// answers hold wherever the pair stands in a text.
class GbkTable {
public:
    static const GbkTable& get()
    {
        static const GbkTable table;
        return table;
    }
    // Whether ASCII bytes stand for themselves (the table is empty if not).
    bool usable() const { return m_usable; }
    uint32_t pair(unsigned char lead, unsigned char next) const
    {
        return m_pairs[(lead - 0x80u) * 256u + next];
    }
    uint32_t last(unsigned char lead) const { return m_last[lead - 0x80u]; }

private:
    GbkTable() : m_pairs(128 * 256, 0u)
    {
        const iconv_t cd = iconv_open("UTF-32LE", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        bool ascii = true;
        for (unsigned b = 0; b < 0x80 && ascii; ++b) {
            const unsigned char in = static_cast<unsigned char>(b);
            ascii = first(cd, &in, 1) == (b | (1u << 24));
        }
        if (ascii) {
            for (unsigned lead = 0x80; lead < 0x100; ++lead) {
                unsigned char in[2] = {static_cast<unsigned char>(lead), 0};
                m_last[lead - 0x80] = first(cd, in, 1);
                for (unsigned next = 0; next < 0x100; ++next) {
                    in[1] = static_cast<unsigned char>(next);
                    m_pairs[(lead - 0x80) * 256 + next] = first(cd, in, 2);
                }
            }
            m_usable = true;
        }
        iconv_close(cd);
    }
    // The converter's first character of `in` with the bytes it took, as
    // an entry; 0 when it reads no whole character from them.
    static uint32_t first(iconv_t cd, const unsigned char* in, size_t size)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t out = 0;
        char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
        size_t srcLeft = size;
        char* dst = reinterpret_cast<char*>(&out);
        size_t dstLeft = sizeof out; // room for one character only
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (dstLeft != 0 || (r == static_cast<size_t>(-1) && errno != E2BIG))
            return 0;
        const size_t took = size - srcLeft;
        if (took == 0 || out >= (1u << 24))
            return 0;
        return static_cast<uint32_t>(out) | static_cast<uint32_t>(took << 24);
    }

    std::vector<uint32_t> m_pairs;
    uint32_t m_last[128] = {};
    bool m_usable = false;
};

} // namespace

std::string wideToAnsi(const std::wstring& text)
{
    // GBK keeps ASCII as it is: plain ASCII text needs no converter.
    if (isAscii(text))
        return std::string(text.begin(), text.end());
    return convert("GBK", kWide, reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), "?", 1, sizeof(wchar_t));
}

void ansiToWide(const char* data, size_t bytes, std::wstring& out)
{
    // ASCII bytes stand for themselves; a character above them comes from
    // the table while it has one, and the rest of the text from the first
    // byte it has none for goes through the converter as it is. The output
    // is written over `out`, whose storage is kept.
    out.resize(bytes);
    wchar_t* o = &out[0];
    const GbkTable* table = nullptr; // made on the first byte above ASCII
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < bytes) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            *o++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        if (!table) {
            table = &GbkTable::get();
            if (!table->usable()) { // ASCII is not itself: all to the converter
                out = gbkThroughConverter(data, bytes);
                return;
            }
        }
        const uint32_t e = i + 1 < bytes ? table->pair(b, in[i + 1]) : table->last(b);
        if (e == 0) {
            out.resize(static_cast<size_t>(o - out.data()));
            out += gbkThroughConverter(data + i, bytes - i);
            return;
        }
        *o++ = static_cast<wchar_t>(e & 0xFFFFFFu);
        i += e >> 24;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

std::wstring ansiToWide(const std::string& text)
{
    std::wstring out;
    ansiToWide(text.data(), text.size(), out);
    return out;
}

std::wstring ansiToWideByConverter(const std::string& text)
{
    if (isAscii(text))
        return std::wstring(text.begin(), text.end());
    return gbkThroughConverter(text.data(), text.size());
}

std::string wideToUtf8(const std::wstring& text)
{
    // Sized for the worst case, written through a pointer, cut to length.
    std::string out(text.size() * 4, '\0');
    char* o = &out[0];
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::wstring utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // A sequence cut short by the end of the text is one bad byte, like
        // one cut short by any other byte: what follows still decodes.
        if (i + len > n) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        static const uint32_t minForLen[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < minForLen[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += L'\xFFFD';
            i += ok ? len : 1;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

std::u16string wideToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::wstring utf16ToWide(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::string wideToUtf16le(const std::wstring& text)
{
    std::u16string u = wideToUtf16(text);
    std::string out(u.size() * 2, '\0');
    for (size_t i = 0; i < u.size(); ++i) {
        out[2 * i] = static_cast<char>(u[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(u[i] >> 8);
    }
    return out;
}

std::wstring utf16leToWide(const char* bytes, size_t byteCount)
{
    std::u16string u(byteCount / 2, u'\0');
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return utf16ToWide(u);
}

wchar_t foldCase(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    // Fold with a fixed Unicode locale so the result does not depend on the
    // locale the program runs in.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8)
        return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), utf8));
    return c;
}

} // namespace vyplat

int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    return _wcsnicmp(a, b, static_cast<size_t>(-1));
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (size_t i = 0; i < n; ++i) {
        wchar_t ca = vyplat::foldCase(a[i]);
        wchar_t cb = vyplat::foldCase(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int lstrlenW(const wchar_t* s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }
