// Arbitrary bytes as a configuration file, then one value written back into
// it. The input is the file, optionally followed by three NUL-separated
// UTF-8 texts: section, key and value of the write. A refused write leaves
// the file byte for byte; an accepted one reads back as written and changes
// no other key of the file.
#include "fuzz_support.h"
#include "orvista/IniFile.h"
#include "orvista/Utilities.h"

#include <vyplat/Text.h>

#include <set>

using namespace orvista;
using vyfuzz::check;

namespace {

// Every section and key name the text could hold (a superset is enough:
// the values themselves come from the reader).
void collectNames(const std::string& bytes, std::set<std::wstring>& sections,
                  std::set<std::wstring>& keys)
{
    const bool utf8 = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::wstring text =
        utf8 ? vyplat::utf8ToWide(bytes.substr(3)) : vyplat::ansiToWide(bytes);
    std::vector<std::wstring> lines;
    SplitString(lines, text, L"\n");
    sections.insert(L"");
    for (const std::wstring& raw : lines) {
        const std::wstring line = TrimString(raw);
        if (!line.empty() && line[0] == L'[') {
            const size_t close = line.find(L']');
            if (close != std::wstring::npos)
                sections.insert(ToLower(TrimString(line.substr(1, close - 1))));
        } else if (line.find(L'=') != std::wstring::npos) {
            keys.insert(ToLower(TrimString(line.substr(0, line.find(L'=')))));
        }
    }
}

bool plainAscii(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("config_ini_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string file = input;
    std::wstring section = L"LOCATION", key = L"index", value = L"1039";
    const size_t c = input.rfind('\0');
    const size_t b =
        c == std::string::npos || c == 0 ? std::string::npos : input.rfind('\0', c - 1);
    const size_t a =
        b == std::string::npos || b == 0 ? std::string::npos : input.rfind('\0', b - 1);
    if (a != std::string::npos) {
        file = input.substr(0, a);
        section = vyplat::utf8ToWide(input.substr(a + 1, b - a - 1));
        key = vyplat::utf8ToWide(input.substr(b + 1, c - b - 1));
        value = vyplat::utf8ToWide(input.substr(c + 1));
    }
    const std::string path =
        scratch.write("Config.ini", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    if (path.empty())
        return 0;
    const std::wstring wpath = vyplat::utf8ToWide(path);

    IniFile before;
    check(before.load(wpath));
    IniFile parsed;
    parsed.parse(file);
    const bool written = WriteIniValue(wpath, section, key, value);
    const std::string after = vyfuzz::readFile(path);
    if (!written) {
        check(after == file);
        // Names and values of letters and digits always go in.
        check(!(plainAscii(section) && plainAscii(key) && plainAscii(value)));
        return 0;
    }
    IniFile reread;
    check(reread.load(wpath));
    std::wstring expected = TrimString(value);
    if (expected.size() >= 2 && ((expected.front() == L'"' && expected.back() == L'"') ||
                                 (expected.front() == L'\'' && expected.back() == L'\'')))
        expected = expected.substr(1, expected.size() - 2);
    const wchar_t* const absent = L"\x1F<absent>";
    check(reread.getString(section, key, absent) == expected);

    std::set<std::wstring> sections, keys;
    collectNames(file, sections, keys);
    collectNames(after, sections, keys);
    if (sections.size() * keys.size() > 20000)
        return 0;
    const std::wstring writtenSection = ToLower(section), writtenKey = ToLower(key);
    for (const std::wstring& s : sections)
        for (const std::wstring& k : keys) {
            check(parsed.getString(s, k, absent) == before.getString(s, k, absent));
            if (s == writtenSection && k == writtenKey)
                continue;
            check(reread.getString(s, k, absent) == before.getString(s, k, absent));
        }
    return 0;
}
