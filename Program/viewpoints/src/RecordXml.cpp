#include "RecordXml.h"

#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

namespace viewpoints {

std::string toUtf8(const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x80)
            return vyplat::wideToUtf8(text);
    return std::string(text.begin(), text.end());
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

bool loadXml(pugi::xml_document& doc, const std::wstring& text)
{
    // The library decodes the wide text itself.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size() * sizeof(wchar_t),
                        pugi::parse_default | pugi::parse_declaration, pugi::encoding_wchar);
    return static_cast<bool>(result);
}

void appendEscapedAttribute(std::wstring& out, const std::wstring& text, bool escapeGreater)
{
    for (wchar_t c : text) {
        switch (c) {
        case L'\0':
            return; // the end of the text for the DOM
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += escapeGreater ? L"&gt;" : L">";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            if (static_cast<uint32_t>(c) < 0x20) {
                const unsigned n = static_cast<unsigned>(c);
                out += L"&#";
                out += static_cast<wchar_t>(L'0' + n / 10);
                out += static_cast<wchar_t>(L'0' + n % 10);
                out += L';';
            } else if (static_cast<uint32_t>(c) > 0x10FFFF ||
                       (static_cast<uint32_t>(c) >= 0xD800 && static_cast<uint32_t>(c) <= 0xDFFF)) {
                out += static_cast<wchar_t>(0xFFFD);
            } else {
                out += c;
            }
        }
    }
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

size_t formatXmlDouble(double value, char* buffer)
{
    if (value == 0.0) {
        buffer[0] = '0'; // also for -0.0
        return 1;
    }
    const auto result = std::to_chars(buffer, buffer + 32, value, std::chars_format::general, 15);
    for (char* p = buffer; p != result.ptr; ++p)
        if (*p == 'e')
            *p = 'E';
    return static_cast<size_t>(result.ptr - buffer);
}

std::string formatXmlDouble(double value)
{
    char buffer[32];
    return std::string(buffer, formatXmlDouble(value, buffer));
}

std::string formatXmlInt(int value) { return std::to_string(value); }

int parseXmlInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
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

double parseXmlDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    double value = 0.0;
    const char* end = p + std::strlen(p);
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc())
        return value;
    // Out of range and the forms the quick parse leaves (hexadecimal): the
    // C library's reading.
    char* stop = nullptr;
    value = vyplat::c_strtod(text, &stop);
    return stop == text ? 0.0 : value;
}

} // namespace viewpoints
