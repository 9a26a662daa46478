/*
 * Wide and narrow string classes over standard strings held in m_s. Left, Right and Mid pull
 * positions that are out of range back into the text, while the Find methods answer -1 for them.
 * Lengths and positions are handed out as int, with -1 for not found. Formatting goes through the
 * vyplat formatters, and conversion between the two classes' texts uses the ANSI code page.
 */
#include "vyplat/CString.h"

#include "vyplat/Locale.h"
#include "vyplat/Text.h"

#include <cwchar>
#include <cwctype>

namespace {
// Just these six ASCII characters are trimmed by default; a no-break or full-width space stays.
bool isSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}
// Negative values must be dealt with first: cast to size_t they would turn into huge positions and
// come out as the end of the text.
int clampIndex(int i, size_t size)
{
    if (i < 0)
        return 0;
    if (static_cast<size_t>(i) > size)
        return static_cast<int>(size);
    return i;
}
} // namespace

CString::CString(const char* ansi) : m_s(ansi ? vyplat::ansiToWide(ansi) : std::wstring()) {}

int CString::Compare(const wchar_t* s) const
{
    int r = std::wcscmp(m_s.c_str(), s ? s : L"");
    // wcscmp promises only a sign, so the result is reduced to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* s) const { return _wcsicmp(m_s.c_str(), s ? s : L""); }

CString& CString::MakeUpper()
{
    for (auto& c : m_s) {
        // ASCII letters are shifted by arithmetic ('a' is 97, 'A' is 65), whatever the locale;
        // other characters depend on the C locale through towupper.
        if (c < 0x80) {
            if (c >= L'a' && c <= L'z')
                c = static_cast<wchar_t>(c - 32);
        } else
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_s)
        c = vyplat::foldCase(c);
    return *this;
}

CString CString::Left(int n) const
{
    return CString(m_s.substr(0, static_cast<size_t>(clampIndex(n, m_s.size()))));
}

CString CString::Right(int n) const
{
    size_t k = static_cast<size_t>(clampIndex(n, m_s.size()));
    // For "abcde" and n = 2 the cut starts at 5 - 2 = 3 and gives "de".
    return CString(m_s.substr(m_s.size() - k));
}

CString CString::Mid(int first) const { return Mid(first, static_cast<int>(m_s.size())); }

// A negative start moves to 0 without shortening count: Mid(-1, 2) of "abcde" is "ab". The clamp
// also keeps substr from throwing for a start past the end; substr itself cuts a count that is too
// large.
CString CString::Mid(int first, int count) const
{
    size_t f = static_cast<size_t>(clampIndex(first, m_s.size()));
    if (count < 0)
        count = 0;
    return CString(m_s.substr(f, static_cast<size_t>(count)));
}

int CString::Find(wchar_t c, int start) const
{
    if (start < 0 || static_cast<size_t>(start) > m_s.size())
        return -1;
    size_t p = m_s.find(c, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // A start equal to the length is allowed; an empty sub is then found there, at the end.
    if (!sub || start < 0 || static_cast<size_t>(start) > m_s.size())
        return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t c) const
{
    size_t p = m_s.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match at every position and the loop below might never end.
    if (!oldText || !*oldText)
        return 0;
    // Copies are taken first, so either argument may point into this string's own buffer.
    std::wstring from(oldText), to(newText ? newText : L"");
    int count = 0;
    size_t pos = 0;
    while ((pos = m_s.find(from, pos)) != std::wstring::npos) {
        m_s.replace(pos, from.size(), to);
        // Goes on behind the inserted text, so that text is not searched again: "aa" with "a"
        // replaced by "ab" gives "abab" and a count of 2.
        pos += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t oldChar, wchar_t newChar)
{
    int count = 0;
    for (auto& c : m_s)
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    return count;
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && isSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && isSpace(m_s[n - 1]))
        --n;
    m_s.erase(n);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(wchar_t c)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == c)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(wchar_t c)
{
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == c)
        --n;
    m_s.erase(n);
    return *this;
}

CString& CString::Trim(wchar_t c) { return TrimRight(c).TrimLeft(c); }

void CString::FormatV(const wchar_t* fmt, va_list ap)
{
    // The new text is finished before m_s is replaced, so an argument may point to the current
    // text.
    m_s = vyplat::c_vwformat(fmt ? fmt : L"", ap);
}

void CString::Format(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    m_s += vyplat::c_vwformat(fmt ? fmt : L"", ap);
    va_end(ap);
}

CStringA::CStringA(const wchar_t* wide) : m_s(wide ? vyplat::wideToAnsi(wide) : std::string()) {}

void CStringA::FormatV(const char* fmt, va_list ap)
{
    if (!fmt)
        fmt = "";
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_list ap2;
    va_copy(ap2, ap);
    int n = vyplat::c_vsnprintf(nullptr, 0, fmt, ap);
    m_s.clear();
    if (n > 0) {
        // One extra place takes the terminator and is cut off again: 5 characters need a buffer of
        // 6. A result of zero or a negative one leaves the string empty.
        m_s.resize(static_cast<size_t>(n) + 1);
        vyplat::c_vsnprintf(&m_s[0], m_s.size(), fmt, ap2);
        m_s.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
}

void CStringA::Format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}
