#include "GeoPath.h"

#include "vyplat/Locale.h"
#include "vyplat/System.h"

#include <charconv>

#include "vyplat/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cwctype>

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
    const char* p = text;
    if (*p == '-')
        ++p;
    int zeros = 0;
    while (*p == '0') {
        ++p;
        ++zeros;
    }
    if (*p == '.' && zeros == 0)
        return false;
    int digits = 0;
    while (*p && *p != '.' && *p != 'E' && *p != 'e') {
        if (!isDigit(*p))
            return false;
        ++p;
        ++digits;
    }
    if (digits == 0 && zeros == 0)
        return false;
    if (*p == '.') {
        ++p;
        int fraction = 0;
        while (*p && *p != 'E' && *p != 'e') {
            if (!isDigit(*p))
                return false;
            ++p;
            ++fraction;
        }
        if (fraction == 0)
            return false;
    }
    if (*p == 'E' || *p == 'e') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        int exponent = 0;
        while (*p) {
            if (!isDigit(*p))
                return false;
            ++p;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    // The text is a well-formed decimal number; convert it with correct
    // rounding in the C locale (overflow gives an infinity, underflow zero).
    double v = 0.0;
    const auto r = std::from_chars(text, p, v);
    if (r.ec == std::errc() && r.ptr == p) {
        value = v;
        return true;
    }
    char* end = nullptr;
    v = vyplat::c_strtod(text, &end);
    if (end != p)
        return false;
    value = v;
    return true;
}

} // namespace Vask
