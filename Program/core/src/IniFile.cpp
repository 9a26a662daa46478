#include "orvista/IniFile.h"

#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace orvista {

namespace {

// The file's bytes; false when it cannot be opened or read whole. missing
// tells a file that is not there from one that could not be read.
bool readBytes(const std::wstring& path, std::string& bytes, bool* missing = nullptr)
{
    const bool read = vyplat::readFileBytes(path, bytes);
    if (missing)
        *missing = !read && errno == ENOENT;
    return read;
}

bool hasUtf8Mark(const std::string& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB &&
           static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// A section or key name, or a value, that the file can hold on its line and
// that reads back as it was written.
bool fitsOnALine(const std::wstring& text)
{
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
}

bool usableName(const std::wstring& name)
{
    return !name.empty() && fitsOnALine(name) && TrimString(name) == name;
}

} // namespace

bool IniFile::load(const std::wstring& path)
{
    m_sections.clear();
    std::string bytes;
    if (!readBytes(path, bytes))
        return false;
    parse(bytes);
    return true;
}

void IniFile::parse(const std::string& bytesIn)
{
    m_sections.clear();
    std::wstring text;
    if (hasUtf8Mark(bytesIn))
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

bool WriteIniValue(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                   const std::wstring& value)
{
    std::string bytes;
    // A missing file starts empty; one that exists but cannot be read is
    // never replaced by a file of one key.
    bool missing = false;
    if (!readBytes(path, bytes, &missing) && !missing)
        return false;
    const bool utf8 = hasUtf8Mark(bytes);
    const std::string mark = utf8 ? bytes.substr(0, 3) : std::string();
    const std::string body = utf8 ? bytes.substr(3) : bytes;
    auto decode = [utf8](const std::string& b) {
        return utf8 ? vyplat::utf8ToWide(b) : vyplat::ansiToWide(b);
    };
    auto encode = [utf8](const std::wstring& w) {
        return utf8 ? vyplat::wideToUtf8(w) : vyplat::wideToAnsi(w);
    };
    // Names and values that could not be read back as written are refused,
    // and the file stays as it was: a line break would add lines of its own,
    // "]" would end the section name, "=" the key, and a character that the
    // file's encoding cannot hold would come back as another.
    if (!usableName(section) || section.find(L']') != std::wstring::npos || !usableName(key) ||
        key.find(L'=') != std::wstring::npos || key[0] == L';' || key[0] == L'#' ||
        key[0] == L'[' || !fitsOnALine(value))
        return false;
    for (const std::wstring* text : {&section, &key, &value})
        if (decode(encode(*text)) != *text)
            return false;
    const std::string eol = body.find("\r\n") != std::string::npos || body.empty() ? "\r\n" : "\n";
    // Lines as read, ends included: untouched ones are written back byte for
    // byte (a line feed is never part of a double-byte character).
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < body.size();) {
        size_t end = body.find('\n', pos);
        end = end == std::string::npos ? body.size() : end + 1;
        lines.push_back(body.substr(pos, end - pos));
        pos = end;
    }
    const std::wstring wantedSection = ToLower(section), wantedKey = ToLower(key);
    const std::string entry = encode(key + L"=" + value) + eol;
    bool inSection = false, done = false;
    size_t sectionEnd = std::string::npos; // after the section's last non-empty line
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        const std::wstring line = TrimString(decode(lines[i]));
        if (!line.empty() && line[0] == L'[') {
            const size_t close = line.find(L']');
            const bool match = close != std::wstring::npos &&
                               ToLower(TrimString(line.substr(1, close - 1))) == wantedSection;
            if (inSection && !match)
                break;
            inSection = inSection || match;
            if (match)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection || line.empty())
            continue;
        sectionEnd = i + 1;
        const size_t eq = line.find(L'=');
        if (line[0] != L';' && line[0] != L'#' && eq != std::wstring::npos &&
            ToLower(TrimString(line.substr(0, eq))) == wantedKey) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done && sectionEnd != std::string::npos) {
        // The line before may lack its end (the file's last line).
        std::string& last = lines[sectionEnd - 1];
        if (last.empty() || last.back() != '\n')
            last += eol;
        lines.insert(lines.begin() + std::ptrdiff_t(sectionEnd), entry);
    } else if (!done) {
        if (!lines.empty() && lines.back().back() != '\n')
            lines.back() += eol;
        lines.push_back(encode(L"[" + section + L"]") + eol);
        lines.push_back(entry);
    }
    std::string out = mark;
    for (const std::string& line : lines)
        out += line;
    const std::wstring folder = GetFolderOfPath(path);
    if (!folder.empty())
        vyplat::makeFolderPath(folder);
    return vyplat::writeFileAtomically(path, out);
}

} // namespace orvista
