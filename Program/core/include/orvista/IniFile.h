#pragma once
// Reader of the program's configuration files (sections, key=value lines,
// ';' comments) stored in the ANSI code page (GBK). Sections and keys are
// compared without regard to ASCII case, as the profile functions do.
#include <map>
#include <string>

namespace orvista {

class IniFile {
public:
    // Reads the whole file; false when it cannot be opened (the file then
    // reads as empty and every lookup gives its default).
    bool load(const std::wstring& path);
    // Parses GBK text (a UTF-8 byte-order mark is honoured).
    void parse(const std::string& bytes);

    std::wstring getString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& defaultValue) const;
    // Leading decimal digits of the value (with an optional sign), like the
    // profile reader: "2" -> 2, "12abc" -> 12, "abc" -> 0; default when absent.
    int getInt(const std::wstring& section, const std::wstring& key, int defaultValue) const;
    bool hasSection(const std::wstring& section) const;

private:
    std::map<std::wstring, std::map<std::wstring, std::wstring>> m_sections;
};

// Sets one key of a configuration file, keeping its other lines, comments
// and encoding (GBK, or UTF-8 with its byte-order mark): the first line of
// the key in the section is replaced, a missing key is added at the end of
// its section and a missing section at the end of the file. The file is
// replaced only when complete; false when it cannot be written, or when it
// exists but cannot be read (it is never replaced by a file of one key). Names and
// values that would not read back as written are refused with the file left
// as it was: a line break in any of them, an empty name or one with blanks at
// either end, "]" in the section, "=" in the key or ";", "#" or "[" at its
// start, or a character that the file's encoding cannot hold.
bool WriteIniValue(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                   const std::wstring& value);

} // namespace orvista
