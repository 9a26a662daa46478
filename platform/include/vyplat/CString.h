/*
 * Holds text in a standard string and gives it an interface with int lengths and indexes, implicit
 * conversion to a C pointer and tolerance of null pointers, which count as empty text. Conversions
 * between the wide and the narrow class are explicit, because they go through a code page. The
 * inline members shown here work directly on the string; searching, trimming, formatting and the
 * code page conversions are only declared.
 */
#pragma once
// Wide text value used across the framework's interfaces, and its narrow
// twin. Thin wrappers over std::wstring / std::string.
#include "vyplat/Export.h"
#include <cstdarg>
#include <cstddef>
#include <string>

class VYPLAT_API CString {
public:
    CString() = default;
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    // Copies exactly count characters, zeros included, so s must hold at least that many. A null
    // pointer or a count of zero or less gives empty text.
    CString(const wchar_t* s, int count)
        : m_s(s ? std::wstring(s, count > 0 ? static_cast<size_t>(count) : 0) : std::wstring())
    {
    }
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) : m_s(std::move(s)) {}
    CString(wchar_t c, int repeat = 1) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, c) {}
    // Narrow text is taken as the ANSI code page (GBK).
    explicit CString(const char* ansi);

    // Counts wchar_t units, not bytes.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Not range checked. The index equal to the length reads the terminating zero; a negative one
    // turns into a huge offset.
    wchar_t GetAt(int i) const { return m_s[static_cast<size_t>(i)]; }
    // Replaces an existing character and cannot lengthen the text, so i must be below GetLength().
    void SetAt(int i, wchar_t c) { m_s[static_cast<size_t>(i)] = c; }
    // Returns a copy, so assigning through the brackets does not compile; use SetAt.
    wchar_t operator[](int i) const { return GetAt(i); }

    // The pointer is valid until the text changes or the object is destroyed. One taken from a
    // temporary must not be kept beyond the full expression.
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    const wchar_t* c_str() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }

    CString& operator=(const wchar_t* s)
    {
        m_s = s ? s : L"";
        return *this;
    }
    CString& operator=(const std::wstring& s)
    {
        m_s = s;
        return *this;
    }
    // The result always has length 1, even for a zero character, which does not make the text
    // empty.
    CString& operator=(wchar_t c)
    {
        m_s.assign(1, c);
        return *this;
    }
    CString& operator+=(const CString& o)
    {
        m_s += o.m_s;
        return *this;
    }
    CString& operator+=(const wchar_t* s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    CString& operator+=(wchar_t c)
    {
        m_s += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    // The pointer overloads here and for the comparisons are needed: with the CString pair alone,
    // the implicit conversion to a pointer would compete with the conversion to CString and make
    // such calls ambiguous.
    friend CString operator+(const CString& a, const wchar_t* b)
    {
        return CString(a.m_s + (b ? b : L""));
    }
    friend CString operator+(const wchar_t* a, const CString& b)
    {
        return CString((a ? a : L"") + b.m_s);
    }
    friend CString operator+(const CString& a, wchar_t c) { return CString(a.m_s + c); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // A null pointer equals empty text.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
    // Orders by character value, so case matters and the locale does not.
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(wchar_t c, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldChar, wchar_t newChar);
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(wchar_t c);
    CString& TrimLeft(wchar_t c);
    CString& TrimRight(wchar_t c);

    // printf-style formatting in the C locale.
    void Format(const wchar_t* fmt, ...);
    // Text arguments need GetString(): a CString passed through the ellipsis is not converted to a
    // pointer.
    void AppendFormat(const wchar_t* fmt, ...);
    void FormatV(const wchar_t* fmt, va_list ap);

private:
    std::wstring m_s;
};

class VYPLAT_API CStringA {
public:
    CStringA() = default;
    CStringA(const char* s) : m_s(s ? s : "") {}
    CStringA(const std::string& s) : m_s(s) {}
    // Wide text is converted to the ANSI code page (GBK).
    explicit CStringA(const wchar_t* wide);
    // Passes a pointer without a length, so text behind an embedded zero cannot be seen by the
    // conversion.
    explicit CStringA(const CString& wide) : CStringA(wide.GetString()) {}

    // Counts bytes: in GBK a Chinese character takes two.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }
    CStringA& operator+=(const CStringA& o)
    {
        m_s += o.m_s;
        return *this;
    }
    CStringA& operator+=(const char* s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_s == b.m_s; }
    friend bool operator!=(const CStringA& a, const CStringA& b) { return a.m_s != b.m_s; }
    // The positions are 2 and 3 because the hidden this pointer counts as argument 1. The compiler
    // can then check the arguments against the format.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list ap);

private:
    std::string m_s;
};
