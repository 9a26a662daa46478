#include "orvista/IniFile.h"

#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cstdio>

namespace orvista {

bool IniFile::load(const std::wstring& path)
{
    m_sections.clear();
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb");
    if (!f)
        return false;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    parse(bytes);
    return true;
}

void IniFile::parse(const std::string& bytesIn)
{
    m_sections.clear();
    std::wstring text;
    if (bytesIn.size() >= 3 && static_cast<unsigned char>(bytesIn[0]) == 0xEF &&
        static_cast<unsigned char>(bytesIn[1]) == 0xBB &&
        static_cast<unsigned char>(bytesIn[2]) == 0xBF)
        text = vyplat::utf8ToWide(bytesIn.substr(3));
    else
        text = vyplat::ansiToWide(bytesIn);
    std::wstring section;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = TrimString(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == L';' || line[0] == L'#')
            continue;
        if (line[0] == L'[') {
            size_t close = line.find(L']');
            if (close != std::wstring::npos)
                section = ToLower(TrimString(line.substr(1, close - 1)));
            continue;
        }
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            continue;
        std::wstring key = ToLower(TrimString(line.substr(0, eq)));
        std::wstring value = TrimString(line.substr(eq + 1));
        if (value.size() >= 2 && ((value.front() == L'"' && value.back() == L'"') ||
                                  (value.front() == L'\'' && value.back() == L'\'')))
            value = value.substr(1, value.size() - 2);
        auto& keys = m_sections[section];
        keys.emplace(key, value); // the first occurrence of a key counts
    }
}

std::wstring IniFile::getString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& defaultValue) const
{
    auto s = m_sections.find(ToLower(section));
    if (s == m_sections.end())
        return defaultValue;
    auto k = s->second.find(ToLower(key));
    return k == s->second.end() ? defaultValue : k->second;
}

int IniFile::getInt(const std::wstring& section, const std::wstring& key, int defaultValue) const
{
    auto s = m_sections.find(ToLower(section));
    if (s == m_sections.end())
        return defaultValue;
    auto k = s->second.find(ToLower(key));
    if (k == s->second.end())
        return defaultValue;
    const std::wstring& v = k->second;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+'))
        negative = v[i++] == L'-';
    long long value = 0;
    while (i < v.size() && v[i] >= L'0' && v[i] <= L'9') {
        value = value * 10 + (v[i] - L'0');
        if (value > 0x7FFFFFFFLL)
            value = 0x7FFFFFFFLL;
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

bool IniFile::hasSection(const std::wstring& section) const
{
    return m_sections.count(ToLower(section)) != 0;
}

} // namespace orvista
