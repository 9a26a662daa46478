/*
 * Stores a few numbers as one comma-separated text line and reads such lines back. writeLine
 * builds the whole text before it touches the disk. Both readers take lines through readLine and
 * hand them to parseFields, which accepts or refuses a line as a whole, and they fill the caller's
 * list only from an accepted line.
 */
#include "GeoRecordLines.h"

#include "GeoPath.h"

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Vask {
namespace record {

namespace {

constexpr std::size_t kMaxLine = 8192;

// The fields of one line, at most `fields` of them.
bool parseFields(const std::string& line, std::size_t fields, std::vector<double>& out)
{
    // A line ",,1,,2," gives 1 and 2, and an empty line succeeds with no numbers. After a false
    // answer out may still hold the fields before the bad one.
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ',')
            ++i;
        if (i >= line.size())
            break;
        std::size_t j = line.find(',', i);
        if (j == std::string::npos)
            j = line.size();
        double v = 0.0;
        if (out.size() >= fields || !vyplat::parseDouble(line.substr(i, j - i), v) ||
            !std::isfinite(v))
            return false;
        out.push_back(v);
        i = j;
    }
    return true;
}

FILE* openRecord(const CString& path)
{
    return std::fopen(vyplat::wideToUtf8(vyplat::forwardSlashes(path.str())).c_str(), "rb");
}

// Reads one line without its "\n"; false when it is longer than kMaxLine
// (the rest of the line is consumed). `c` is the character that ended it.
bool readLine(FILE* f, std::string& text, int& c)
{
    text.clear();
    bool tooLong = false;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
        if (text.size() < kMaxLine)
            text.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    return !tooLong;
}

} // namespace

bool writeLine(const CString& path, std::initializer_list<double> values, const char* eol)
{
    std::string text;
    std::size_t i = 0;
    for (double v : values) {
        // Tested before the folder or the file is touched. The values 1 and 0.5 become
        // 1.000000000000000,0.500000000000000 and eol; smaller digits are lost, so 1e-20 is
        // written as zero.
        if (!std::isfinite(v))
            return false;
        text += vyplat::c_format("%.15f", v);
        text += ++i < values.size() ? "," : eol;
    }
    const CString folder = folderOfPath(path);
    if (!folder.IsEmpty())
        createDirectories(folder);
    return vyplat::writeFileAtomically(vyplat::forwardSlashes(path.str()), text);
}

bool readFirstLine(const CString& path, std::vector<double>& values)
{
    FILE* f = openRecord(path);
    if (!f)
        return false;
    std::string text;
    int c;
    const bool whole = readLine(f, text, c);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    std::vector<double> v;
    // kMaxLine as the field limit never bites: 8192 characters hold at most 4096 numbers with
    // their commas.
    if (!whole || readError || !parseFields(text, kMaxLine, v))
        return false;
    values = v;
    return true;
}

bool readLastLine(const CString& path, std::size_t fields, std::vector<double>& values)
{
    FILE* f = openRecord(path);
    if (!f)
        return false;
    bool found = false;
    std::vector<double> v;
    std::string text;
    int c;
    do {
        // A later match overwrites an earlier one, so the last stays. The end of file is tested
        // after the line was handled, which takes in a final line without a line feed.
        if (readLine(f, text, c) && parseFields(text, fields, v) && v.size() == fields) {
            values = v;
            found = true;
        }
    } while (c != EOF);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    return found && !readError;
}

} // namespace record
} // namespace Vask
