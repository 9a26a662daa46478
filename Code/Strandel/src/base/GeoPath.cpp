#include "GeoPath.h"
#include "GeoNumber.h"

#include "vyplat/Locale.h"
#include "vyplat/System.h"

#include <array>
#include <charconv>

#include "vyplat/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace Vask {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

int lastSeparator(const std::wstring& s)
{
    const size_t i = vyplat::lastSeparator(s);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

bool folderExists(const std::wstring& path)
{
    return vyplat::isFolder(vyplat::forwardSlashes(path));
}

bool entryExists(const std::wstring& path)
{
    return vyplat::pathExists(vyplat::forwardSlashes(path));
}

bool isSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

std::wstring trimmed(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Splits at any delimiter character; runs of delimiters give no empty piece.
template <class F> void forEachToken(const std::wstring& text, const std::wstring& delimiters, F f)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && delimiters.find(text[i]) != std::wstring::npos)
            ++i;
        if (i >= n)
            break;
        size_t j = i;
        while (j < n && delimiters.find(text[j]) == std::wstring::npos)
            ++j;
        f(text.substr(i, j - i));
        i = j;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int createDirectories(CString path)
{
    std::wstring p = path.str();
    if (folderExists(p))
        return 1;
    if (!p.empty() && isSeparator(p.back()))
        p.pop_back();
    if (p.empty())
        return folderExists(L"/") ? 1 : 0;
    if (p.back() == L':')
        return 1;
    if (entryExists(p))
        return folderExists(p) ? 1 : 0;

    int s = lastSeparator(p);
    int c = static_cast<int>(p.rfind(L':'));
    if (p.rfind(L':') == std::wstring::npos)
        c = -1;
    if (s > 0 && c + 1 < s) {
        if (createDirectories(CString(p.substr(0, static_cast<size_t>(s)))) == 0)
            return 0;
    }
    if (vyplat::makeFolder(vyplat::forwardSlashes(p)))
        return 1;
    // Another process may have created it meanwhile.
    return folderExists(p) ? 1 : 0;
}

CString folderOfPath(const CString& path)
{
    const std::wstring& p = path.str();
    int s = lastSeparator(p);
    if (s < 0)
        return CString();
    return CString(p.substr(0, static_cast<size_t>(s) + 1));
}

CString extensionOfPath(const CString& path)
{
    const std::wstring& p = path.str();
    std::wstring name = p.substr(static_cast<size_t>(lastSeparator(p) + 1));
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return CString();
    std::wstring ext = name.substr(dot + 1);
    if (ext.size() > 8)
        return CString();
    return CString(ext);
}

CString ansiToCString(std::string text)
{
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    std::wstring w = vyplat::ansiToWide(text);
    size_t e = w.size();
    while (e > 0 && isSpace(w[e - 1]))
        --e;
    w.resize(e);
    return CString(std::move(w));
}

void GeoStringToStringArray(CString text, CStringArray& out, wchar_t* delimiters)
{
    out.RemoveAll();
    std::wstring delims = delimiters ? std::wstring(delimiters) : std::wstring();
    forEachToken(text.str(), delims,
                 [&](const std::wstring& piece) { out.Add(CString(trimmed(piece))); });
}

int splitString(CStringArray& out, CString text, CString delimiters)
{
    forEachToken(text.str(), delimiters.str(),
                 [&](const std::wstring& piece) { out.Add(CString(piece)); });
    return out.GetSize();
}

bool parseDouble(const char* text, double& value)
{
    if (!text)
        return false;
    const char* const end = text + std::strlen(text);
    double v;
    if (scanDecimal(text, end, v) != end)
        return false;
    value = v;
    return true;
}

namespace {

// Exact powers of ten as doubles (10^22 is the last one a double holds).
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Powers of ten up to 10^19, the last below 2^64.
constexpr std::array<uint64_t, 20> kIntPowers = [] {
    std::array<uint64_t, 20> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = 10 * p[i - 1];
    return p;
}();

// Eight bytes at a time where the machine keeps the first byte lowest.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

uint64_t load8(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The first byte in [p, end) that is not a digit, or `end`.
inline __attribute__((always_inline)) const char* skipDigits(const char* p, const char* end)
{
    if (kLittleEndian) {
        for (; end - p >= 8; p += 8) {
            // A byte is a digit when it is 0x30 to 0x39: x = byte ^ 0x30 below 10.
            const uint64_t x = load8(p) ^ 0x3030303030303030ull;
            const uint64_t other =
                (((x & 0x7f7f7f7f7f7f7f7full) + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
            if (other != 0)
                return p + (__builtin_ctzll(other) >> 3);
        }
    }
    while (p < end && isDigit(*p))
        ++p;
    return p;
}

// The value of the digits [p, end), at most 19 of them.
inline __attribute__((always_inline)) uint64_t digitsValue(const char* p, const char* end)
{
    uint64_t v = 0;
    if (kLittleEndian) {
        for (; end - p >= 8; p += 8) {
            uint64_t w = load8(p) & 0x0f0f0f0f0f0f0f0full;
            w = (w * 2561) >> 8;                                      // pairs
            w = ((w & 0x00ff00ff00ff00ffull) * 6553601) >> 16;        // quadruples
            w = ((w & 0x0000ffff0000ffffull) * 42949672960001) >> 32; // eight digits
            v = v * 100000000 + w;
        }
        if (end - p >= 4) {
            uint32_t u;
            std::memcpy(&u, p, 4);
            u &= 0x0f0f0f0fu;
            u = (u * 2561) >> 8;                     // pairs
            u = ((u & 0x00ff00ffu) * 6553601) >> 16; // four digits
            v = v * 10000 + u;
            p += 4;
        }
    }
    for (; p < end; ++p)
        v = 10 * v + static_cast<uint64_t>(*p - '0');
    return v;
}

} // namespace

const char* scanDecimal(const char* p, const char* end, double& value)
{
    const char* const begin = p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* intBegin = p;
    p = skipDigits(p, end);
    const char* intEnd = p;
    if (intEnd == intBegin)
        return nullptr; // no digit before the point (also ".5", "-", "")
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (p < end && *p == '.') {
        fracBegin = ++p;
        p = skipDigits(p, end);
        fracEnd = p;
        if (fracEnd == fracBegin)
            return nullptr; // no digit after the point
    }
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool below = false;
        if (p < end && (*p == '+' || *p == '-')) {
            below = *p == '-';
            ++p;
        }
        const char* const digits = p;
        int e = 0;
        for (; p < end && isDigit(*p); ++p)
            if (e < 100000) // far beyond any double; the exact figure no longer matters
                e = 10 * e + (*p - '0');
        if (p == digits)
            return nullptr; // an exponent without digits
        exponent = below ? -e : e;
    }
    // The value is int(integer digits, fraction digits) * 10^(exponent -
    // fraction length). Trailing zeros only move the power of ten, leading
    // zeros change nothing: what is left are the significant digits.
    constexpr uint64_t kEightZeros = 0x3030303030303030ull; // "00000000"
    while (fracEnd - fracBegin >= 8 && load8(fracEnd - 8) == kEightZeros)
        fracEnd -= 8;
    while (fracEnd > fracBegin && fracEnd[-1] == '0')
        --fracEnd;
    exponent -= fracEnd - fracBegin;
    if (fracEnd == fracBegin)
        while (intEnd > intBegin && intEnd[-1] == '0') {
            --intEnd;
            ++exponent;
        }
    while (intBegin < intEnd && *intBegin == '0')
        ++intBegin;
    if (intBegin == intEnd)
        while (fracBegin < fracEnd && *fracBegin == '0')
            ++fracBegin;
    const ptrdiff_t fraction = fracEnd - fracBegin;
    if ((intEnd - intBegin) + fraction <= 19) {
        const uint64_t mantissa =
            digitsValue(intBegin, intEnd) * kIntPowers[static_cast<size_t>(fraction)] +
            digitsValue(fracBegin, fracEnd);
        // A mantissa of at most 53 bits and a power of ten up to 10^22 are
        // both exact doubles, so one multiplication or division rounds
        // correctly.
        if (mantissa == 0) {
            value = negative ? -0.0 : 0.0;
            return p;
        }
        if (mantissa <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
            double v = static_cast<double>(mantissa);
            if (exponent < 0)
                v /= kExactPowers[-exponent];
            else
                v *= kExactPowers[exponent];
            value = negative ? -v : v;
            return p;
        }
    }
    // Everything else goes to the library's correctly rounded conversion, in
    // the C locale (overflow gives an infinity, underflow zero).
    double v = 0.0;
    const auto r = std::from_chars(begin, p, v);
    if (r.ec == std::errc() && r.ptr == p) {
        value = v;
        return p;
    }
    const std::string copy(begin, p);
    char* stop = nullptr;
    v = vyplat::c_strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size())
        return nullptr;
    value = v;
    return p;
}

} // namespace Vask
