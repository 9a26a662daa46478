#include "RecordXml.h"

#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace viewpoints {

namespace {

constexpr ptrdiff_t kBlock = 16;

// Narrows a block of kBlock characters into out when all of them are plain
// ASCII; false, with nothing written, when one is not.
bool narrowAsciiBlock(const wchar_t* p, char* out)
{
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4 && kBlock == 16);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    const __m128i high = _mm_and_si128(any, _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    // Every lane is below 0x80: the saturating packs keep them as they are.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return true;
#else
    uint32_t any = 0;
    for (ptrdiff_t k = 0; k < kBlock; ++k)
        any |= static_cast<uint32_t>(p[k]);
    if (any >= 0x80)
        return false;
    for (ptrdiff_t k = 0; k < kBlock; ++k)
        out[k] = static_cast<char>(p[k]);
    return true;
#endif
}

} // namespace

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    toUtf8(text, out);
    return out;
}

void toUtf8(const std::wstring& text, std::string& out)
{
    // Records are ASCII but for their names: each character takes its own
    // byte (whole blocks at once), and the runs of others are encoded in
    // their place. Room for a short name of other characters without
    // growing.
    out.reserve(text.size() + 64);
    out.resize(text.size());
    size_t o = 0;
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    while (p != end) {
        if (end - p >= kBlock && narrowAsciiBlock(p, &out[o])) {
            o += kBlock;
            p += kBlock;
            continue;
        }
        if (static_cast<uint32_t>(*p) < 0x80) {
            out[o++] = static_cast<char>(*p++);
            continue;
        }
        const wchar_t* run = p;
        while (p != end && static_cast<uint32_t>(*p) >= 0x80)
            ++p;
        const std::string encoded = vyplat::wideToUtf8(std::wstring(run, p));
        out.resize(out.size() - static_cast<size_t>(p - run) + encoded.size());
        std::memcpy(&out[o], encoded.data(), encoded.size());
        o += encoded.size();
    }
    out.resize(o);
}

std::wstring toWide(const char* text)
{
    if (!text)
        return std::wstring();
    const char* p = text;
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (*p)
        return vyplat::utf8ToWide(text);
    return std::wstring(text, p);
}

bool loadXml(pugi::xml_document& doc, const std::wstring& text, std::string& buffer)
{
    toUtf8(text, buffer);
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(buffer.data(), buffer.size(),
                                pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    return static_cast<bool>(result);
}

bool loadXml(pugi::xml_document& doc, const std::wstring& text)
{
    // Records are mostly ASCII: narrowing them here is cheaper than the
    // library's own decoding of wide text.
    const std::string utf8 = toUtf8(text);
    const pugi::xml_parse_result result =
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration,
                        pugi::encoding_utf8);
    return static_cast<bool>(result);
}

wchar_t* writeEscapedAttribute(wchar_t* out, const std::wstring& text, bool escapeGreater)
{
    for (wchar_t c : text) {
        const uint32_t u = static_cast<uint32_t>(c);
        // Most characters stand as they are: one test of them all, without
        // branches on the kind of character (a GUID mixes digits, letters
        // and dashes).
        const bool special = (u < 0x20) | (u == '&') | (u == '<') | (u == '"') |
                             ((u == '>') & escapeGreater) | (u - 0xD800 < 0x800) | (u > 0x10FFFF);
        if (!special) {
            *out++ = c;
            continue;
        }
        const wchar_t* entity = nullptr;
        switch (c) {
        case L'\0':
            return out; // the end of the text for the DOM
        case L'&':
            entity = L"&amp;";
            break;
        case L'<':
            entity = L"&lt;";
            break;
        case L'>':
            entity = L"&gt;";
            break;
        case L'"':
            entity = L"&quot;";
            break;
        default:
            if (u < 0x20) {
                *out++ = L'&';
                *out++ = L'#';
                *out++ = static_cast<wchar_t>(L'0' + u / 10);
                *out++ = static_cast<wchar_t>(L'0' + u % 10);
                *out++ = L';';
            } else {
                *out++ = static_cast<wchar_t>(0xFFFD);
            }
            continue;
        }
        while (*entity)
            *out++ = *entity++;
    }
    return out;
}

void appendEscapedAttribute(std::wstring& out, const std::wstring& text, bool escapeGreater)
{
    const size_t at = out.size();
    out.resize(at + kLongestEscape * text.size());
    wchar_t* const end = writeEscapedAttribute(&out[at], text, escapeGreater);
    out.resize(static_cast<size_t>(end - out.data()));
}

namespace {

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::wstring saveXml(const pugi::xml_document& doc)
{
    StringWriter out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return toWide(out.text.c_str());
}

namespace {

// %.15G from the shortest digits that read back as the value, when those
// are at most 15: a normal double has over 15 significant digits, so 15-digit
// decimals stand further apart than the value's rounding error and the
// shortest text then is the value rounded to 15 digits. Answers 0 when the
// shortest text is longer.
size_t formatShortDouble(double value, char* buffer)
{
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (r.ec != std::errc())
        return 0;
    // sci: [-]d[.ddd]e(+|-)xx
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    size_t count = 0;
    for (; p != r.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return 0;
        digits[count++] = *p;
    }
    if (p == r.ptr)
        return 0;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            for (size_t i = 1; i < count; ++i)
                *out++ = digits[i];
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            *out++ = '0';
        out = std::to_chars(out, buffer + 32, magnitude).ptr;
    } else if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        for (size_t i = 0; i < count; ++i)
            *out++ = digits[i];
    } else {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        for (size_t i = 0; i < whole; ++i)
            *out++ = i < count ? digits[i] : '0';
        if (count > whole) {
            *out++ = '.';
            for (size_t i = whole; i < count; ++i)
                *out++ = digits[i];
        }
    }
    return static_cast<size_t>(out - buffer);
}

constexpr uint64_t kPow10[19] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull};

// The eight decimal digits of n (below 10^8) as eight characters in one
// word, the first in its low byte, leading zeros kept: the word is split into
// two lanes of four digits, each into two of two, each into two of one, by
// multiplications that divide every lane at once. Kept in a register, so the
// text is stored whole and never read back in pieces.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "digit words are stored whole, their low byte first");
inline __attribute__((always_inline)) uint64_t eightAscii(uint32_t n)
{
    uint64_t v = (n / 10000) | (static_cast<uint64_t>(n % 10000) << 32);
    const uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007Full;
    v = hundreds | ((v - hundreds * 100) << 16);
    const uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Full;
    v = tens | ((v - tens * 10) << 8);
    return v + 0x3030303030303030ull;
}

// %.15G of a normal double from 1e-4 up to below 1e15, the values a record
// mostly holds, in exact integer arithmetic: the value is m * 2^-s, so its
// fifteen leading digits are m * 10^k >> s (for k = 14 minus its decimal
// exponent) and the bits shifted out decide the rounding, half to even as
// the C library rounds. Answers 0 outside that range and when the rounded
// value needs the exponent form.
// Sixteen digit characters of a word, its low byte first, stored whole.
inline void putSixteen(char* out, unsigned __int128 text) { std::memcpy(out, &text, 16); }

inline void putSixteen(wchar_t* out, unsigned __int128 text)
{
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4);
    const __m128i b = _mm_set_epi64x(static_cast<long long>(static_cast<uint64_t>(text >> 64)),
                                     static_cast<long long>(static_cast<uint64_t>(text)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(b, zero);
    const __m128i high = _mm_unpackhi_epi8(b, zero);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
#else
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<wchar_t>(static_cast<uint8_t>(text >> (8 * i)));
#endif
}

template <class Char> size_t formatFixedDouble(double value, Char* buffer)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e15))
        return 0;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0)
        return 0;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // Below 2^52 in this range, so the value has a binary fraction: s >= 1,
    // and s <= 67 since the value is at least 2^-14.
    const int shift = 1075 - biased;
    if (shift < 1 || shift > 100)
        return 0;
    // The decimal exponent: the binary one times log10(2) is it or one
    // less; the double nearest the next power of ten tells which, and the
    // exact digits below correct what that comparison gets wrong.
    // Without a branch on it: which way it goes follows the values.
    static constexpr double kBounds[] = {1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5, 1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int exponent = ((biased - 1023) * 78913) >> 18;
    if (exponent < -4)
        exponent = -4;
    exponent += static_cast<int>(magnitude >= kBounds[exponent + 4]);
    using u128 = unsigned __int128;
    const u128 one = 1;
    uint64_t digits = 0;
    u128 rest = 0;
    for (;;) {
        const int k = 14 - exponent;
        if (k < 0 || k > 18)
            return 0;
        const u128 scaled = static_cast<u128>(mantissa) * kPow10[k];
        digits = static_cast<uint64_t>(scaled >> shift);
        rest = scaled & ((one << shift) - 1);
        if (digits < kPow10[14])
            --exponent;
        else if (digits >= kPow10[15])
            ++exponent;
        else
            break;
    }
    const u128 half = one << (shift - 1);
    digits += static_cast<uint64_t>((rest > half) | ((rest == half) & (digits & 1)));
    if (digits == kPow10[15]) {
        digits = kPow10[14];
        if (++exponent >= 15)
            return 0;
    }
    // The fifteen digits in one 128-bit word, the first in its low byte:
    // seven, then eight. The count of digits left when trailing zeros are
    // dropped comes from the highest non-zero digit byte.
    const uint64_t seven = eightAscii(static_cast<uint32_t>(digits / 100000000u)) >> 8;
    const uint64_t eight = eightAscii(static_cast<uint32_t>(digits % 100000000u));
    const u128 text = seven | (static_cast<u128>(eight) << 56);
    const uint64_t lowValues = eight - 0x3030303030303030ull;
    const size_t count =
        lowValues != 0
            ? 15 - static_cast<size_t>(__builtin_clzll(lowValues)) / 8
            : 8 - static_cast<size_t>(__builtin_clzll(seven - 0x0030303030303030ull)) / 8;
    Char* out = buffer;
    if (value < 0)
        *out++ = '-';
    // All sixteen characters of the word are stored where fewer are needed,
    // the rest being written over or left past the end: the sign, at most
    // fourteen digits before a point, the point and sixteen fit in the 32
    // characters.
    if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        putSixteen(out, text);
        out += whole;
        if (count > whole) {
            *out++ = '.';
            const u128 fraction = text >> (8 * whole);
            putSixteen(out, fraction);
            out += count - whole;
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        putSixteen(out, text);
        out += count;
    }
    return static_cast<size_t>(out - buffer);
}

} // namespace

size_t formatXmlDouble(double value, char* buffer)
{
    if (value == 0.0) {
        buffer[0] = '0'; // also for -0.0
        return 1;
    }
    if (const size_t n = formatFixedDouble(value, buffer))
        return n;
    if (std::isnormal(value)) {
        if (const size_t n = formatShortDouble(value, buffer))
            return n;
    }
    const auto result = std::to_chars(buffer, buffer + 32, value, std::chars_format::general, 15);
    for (char* p = buffer; p != result.ptr; ++p)
        if (*p == 'e')
            *p = 'E';
    return static_cast<size_t>(result.ptr - buffer);
}

size_t formatXmlDouble(double value, wchar_t* out)
{
    if (value == 0.0) {
        out[0] = L'0';
        return 1;
    }
    if (const size_t n = formatFixedDouble(value, out))
        return n;
    char buffer[32];
    const size_t n = formatXmlDouble(value, buffer);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(buffer[i]);
    return n;
}

std::string formatXmlDouble(double value)
{
    char buffer[32];
    return std::string(buffer, formatXmlDouble(value, buffer));
}

std::string formatXmlInt(int value) { return std::to_string(value); }

namespace {

// White space as the C locale's isspace has it.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The end of the characters a decimal number can be made of.
const char* numberEnd(const char* p)
{
    while ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' ||
           *p == '-')
        ++p;
    return p;
}

} // namespace

int parseXmlInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (isCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// The text as a whole, when it is a plain decimal ([-]digits[.digits] and
// an optional exponent) of at most 19 significant digits whose value is an
// integer below 2^53 times or divided by a power of ten up to 10^22: both
// are exact doubles, so one rounded multiplication or division gives the
// nearest double to the text. False for anything else.
bool parseSimpleDecimal(const char* p, double& value)
{
    static constexpr double kExact[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    // Leading zeros carry no digit, and neither do the fraction's after a
    // whole part of only zeros. The mantissa may wrap on a long text, but
    // then there are too many digits to take it.
    while (*p == '0')
        ++p;
    uint64_t mantissa = 0;
    int scale = 0;
    const char* whole = p;
    for (; *p >= '0' && *p <= '9'; ++p)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    ptrdiff_t count = p - whole;
    if (*p == '.') {
        ++p;
        if (count == 0) {
            const char* zeros = p;
            while (*p == '0')
                ++p;
            scale -= static_cast<int>(p - zeros);
        }
        const char* fraction = p;
        for (; *p >= '0' && *p <= '9'; ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        scale -= static_cast<int>(p - fraction);
        count += p - fraction;
    }
    if (count > 19)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool down = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        int exponent = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > 999)
                return false;
        }
        scale += down ? -exponent : exponent;
    }
    if (*p != '\0' || mantissa > (uint64_t(1) << 53) || scale < -22 || scale > 22)
        return false;
    const double m = static_cast<double>(mantissa);
    const double v = scale < 0 ? m / kExact[-scale] : m * kExact[scale];
    value = negative ? -v : v;
    return true;
}

} // namespace

double parseXmlDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (isCSpace(*p))
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    double value = 0.0;
    if (parseSimpleDecimal(p, value))
        return value;
    const auto result = std::from_chars(p, numberEnd(p), value, std::chars_format::general);
    if (result.ec == std::errc())
        return value;
    // Out of range and the forms the quick parse leaves (hexadecimal): the
    // C library's reading.
    char* stop = nullptr;
    value = vyplat::c_strtod(text, &stop);
    return stop == text ? 0.0 : value;
}

} // namespace viewpoints
