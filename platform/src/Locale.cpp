#include "vyplat/Locale.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <type_traits>
#include <vector>

namespace vyplat {
namespace {

locale_t cLocale()
{
    // C.UTF-8 formats numbers exactly as "C" does and can still convert
    // non-ASCII narrow (UTF-8) arguments of wide formats; plain "C" otherwise.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

// Switches the calling thread to the C locale for the lifetime of the guard.
struct CLocaleScope {
    locale_t previous;
    CLocaleScope() : previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous); }
};

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <typename Str> bool onlyBlanks(const Str& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (!isBlank(static_cast<int>(s[i])))
            return false;
    return true;
}

} // namespace

std::string formatDouble(double value, int precision)
{
    char buf[64];
    if (precision == 17) {
        // Shortest round-tripping form.
        for (int p = 1; p <= 17; ++p) {
            c_snprintf(buf, sizeof buf, "%.*g", p, value);
            if (std::isnan(value) || strtod_l(buf, nullptr, cLocale()) == value)
                return buf;
        }
    }
    c_snprintf(buf, sizeof buf, "%.*g", precision, value);
    return buf;
}

namespace {

// Runs one C-library conversion (called as convert(start, &end)) over the
// whole text: leading and trailing blanks are allowed, anything else, an
// empty text or a value too large fails and leaves value untouched. A value
// too small for a normal double reads as the nearest subnormal (or zero),
// which is what formatDouble writes for one.
template <typename Str, typename T, typename Convert>
bool parseWhole(const Str& text, T& value, Convert convert)
{
    using Char = typename Str::value_type;
    const Char* s = text.c_str();
    while (isBlank(static_cast<int>(*s)))
        ++s;
    if (!*s)
        return false;
    Char* end = nullptr;
    errno = 0;
    auto v = convert(s, &end);
    const bool overflow =
        errno == ERANGE && !(std::is_floating_point<decltype(v)>::value && std::fabs(v) <= 1.0);
    if (end == s || overflow || !onlyBlanks(text, static_cast<size_t>(end - text.c_str())))
        return false;
    value = static_cast<T>(v);
    return true;
}

} // namespace

bool parseDouble(const std::string& text, double& value)
{
    return parseWhole(text, value,
                      [](const char* s, char** e) { return strtod_l(s, e, cLocale()); });
}

bool parseInt64(const std::string& text, int64_t& value)
{
    return parseWhole(text, value,
                      [](const char* s, char** e) { return strtoll_l(s, e, 10, cLocale()); });
}

bool parseDoubleW(const std::wstring& text, double& value)
{
    return parseWhole(text, value,
                      [](const wchar_t* s, wchar_t** e) { return wcstod_l(s, e, cLocale()); });
}

bool parseInt64W(const std::wstring& text, int64_t& value)
{
    return parseWhole(text, value,
                      [](const wchar_t* s, wchar_t** e) { return wcstoll_l(s, e, 10, cLocale()); });
}

double c_strtod(const char* text, char** end) { return strtod_l(text, end, cLocale()); }

int c_vsnprintf(char* buf, size_t n, const char* fmt, va_list ap)
{
    CLocaleScope scope;
    return std::vsnprintf(buf, n, fmt, ap);
}

int c_vswprintf(wchar_t* buf, size_t n, const wchar_t* fmt, va_list ap)
{
    CLocaleScope scope;
    return std::vswprintf(buf, n, fmt, ap);
}

int c_snprintf(char* buf, size_t n, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int r = c_vsnprintf(buf, n, fmt, ap);
    va_end(ap);
    return r;
}

int c_swprintf(wchar_t* buf, size_t n, const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int r = c_vswprintf(buf, n, fmt, ap);
    va_end(ap);
    return r;
}

std::string c_format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = c_vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        c_vsnprintf(buf.data(), buf.size(), fmt, ap2);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

std::wstring c_vwformat(const wchar_t* fmt, va_list ap)
{
    // A memory stream grows as the text needs, and a failure (an argument
    // that cannot be converted) is told apart from a short buffer: such a
    // text comes back empty at once.
    CLocaleScope scope;
    wchar_t* data = nullptr;
    size_t size = 0;
    FILE* stream = open_wmemstream(&data, &size);
    if (!stream)
        return std::wstring();
    va_list ap2;
    va_copy(ap2, ap);
    const int n = vfwprintf(stream, fmt, ap2);
    va_end(ap2);
    fclose(stream);
    std::wstring out;
    if (n >= 0 && data)
        out.assign(data, size);
    free(data);
    return out;
}

std::wstring c_wformat(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::wstring s = c_vwformat(fmt, ap);
    va_end(ap);
    return s;
}

} // namespace vyplat
