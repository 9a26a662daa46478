// The 3D polyline: text files of one vertex a line ("x,y,z", 15 decimals).
#include "CGeoPolyline3d.h"
#include "GeoPath.h"

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/Folders.h"
#include "vyplat/System.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <string>

namespace Vask {

namespace {

// The file's text: every vertex on its own line, CR LF line ends.
std::string polylineText(const std::vector<CGeoPoint3d>& v)
{
    std::string text;
    text.reserve(v.size() * 64 + 2);
    char buf[256];
    for (const CGeoPoint3d& p : v) {
        const int n = vyplat::c_snprintf(buf, sizeof buf, "%.15f,%.15f,%.15f\r\n", p.x, p.y, p.z);
        if (n > 0 && static_cast<size_t>(n) < sizeof buf)
            text.append(buf, static_cast<size_t>(n));
        else // a huge magnitude (up to ~330 characters a field): format at full size
            text += vyplat::c_format("%.15f,%.15f,%.15f\r\n", p.x, p.y, p.z);
    }
    // An empty polyline still gives a file with one blank line, which readPoints skips, so it
    // reads back as no vertices.
    if (v.empty())
        text = "\r\n";
    return text;
}

// Creates the file's folder with its missing parents.
bool prepareFolder(const std::wstring& path)
{
    const CString folder = folderOfPath(CString(path));
    // A bare file name has no folder part, so there is nothing to create and the path counts as
    // ready.
    if (folder.str().empty() || vyplat::isFolder(folder.str()))
        return true;
    return createDirectories(folder) != 0;
}

std::wstring fsPath(const CString& path) { return vyplat::forwardSlashes(path.str()); }

std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    // The search cannot fail here, because b has already found a character that is not white
    // space.
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Non-empty trimmed pieces of s between separators.
std::vector<std::string> pieces(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The bound includes s.size() so that text ending in a separator is still walked to its end;
    // start then becomes size + 1 and stops the loop. Empty pieces are dropped, so "1,2,3," gives
    // three fields, not four.
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos)
            end = s.size();
        std::string piece = trim(s.substr(start, end - start));
        if (!piece.empty())
            out.push_back(std::move(piece));
        start = end + 1;
    }
    return out;
}

// Reads the whole file into `points`; false when it cannot be read or a
// coordinate of a three-field piece is not a finite number.
bool readPoints(const std::wstring& path, std::vector<CGeoPoint3d>& points)
{
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    // fread returns 0 both at the end of the file and on an error, so the error flag decides which
    // it was. It has to be read before fclose, which ends the life of f.
    const bool readOk = !std::ferror(f);
    std::fclose(f);
    if (!readOk)
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Only the line feed is cut off here. The carriage return of a CR LF end stays in the line
        // and is removed by the trimming in pieces.
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // One line may hold several vertices separated by '$': "1,2,3$4,5,6" adds two points. Text
        // written by polylineText has one vertex a line and so gives one piece.
        for (const std::string& piece : pieces(line, '$')) {
            const std::vector<std::string> fields = pieces(piece, ',');
            // A piece without exactly three fields, such as a heading or a count, is passed over,
            // whereas a bad number within three fields fails the whole read.
            if (fields.size() != 3)
                continue;
            double c[3];
            for (int k = 0; k < 3; ++k) {
                if (!parseDouble(fields[static_cast<size_t>(k)].c_str(), c[k]) ||
                    !std::isfinite(c[k]))
                    return false;
            }
            points.emplace_back(c[0], c[1], c[2]);
        }
    }
    return true;
}

} // namespace

bool CGeoPolyline3d::exportFile(const CString& path) const
{
    // Exceptions, for example from a failed allocation, are turned into a false result and do not
    // reach the caller.
    try {
        const std::wstring target = fsPath(path);
        if (target.empty() || !prepareFolder(target))
            return false;
        vyplat::ReplacingFile file(target);
        if (!file.file())
            return false;
        const std::string text = polylineText(m_controlPoints);
        // A short write is given up through discard, and only a successful commit reports success.
        if (std::fwrite(text.data(), 1, text.size(), file.file()) != text.size()) {
            file.discard();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

bool CGeoPolyline3d::exportFileEx(const CString& path) const
{
    try {
        const std::wstring full = fsPath(path);
        const size_t sep = vyplat::lastSeparator(full);
        const std::wstring name = sep == std::wstring::npos ? full : full.substr(sep + 1);
        const std::wstring ext = extensionOfPath(CString(name)).str();
        // The extra 1 drops the dot: "line.txt" has the extension "txt", so 8 - 3 - 1 = 4
        // characters remain and the base is "line".
        const std::wstring base = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
        const std::wstring folder = folderOfPath(CString(full)).str();
        if (!prepareFolder(full))
            return false;
        // Numbering starts at the count of files in the folder and goes up
        // until a name is free; the new file is created exclusively, so an
        // existing file is never touched.
        int64_t k = 0;
        // A path without a folder part counts the files of the current directory. With three files
        // there, the first name tried for "line.txt" is "line3.txt".
        for (const auto& entry : vyplat::listFolder(folder.empty() ? std::wstring(L".") : folder))
            if (vyplat::pathKind(entry.first) != vyplat::PathKind::Folder)
                ++k;
        const std::string text = polylineText(m_controlPoints);
        for (int tries = 0; tries < 100000; ++tries, ++k) {
            const std::wstring target = folder + base + std::to_wstring(k) + L"." + ext;
            FILE* f = std::fopen(vyplat::toFsPath(target).c_str(), "wbx");
            if (!f) {
                // Only a name already taken moves on to the next number. Other errors, such as a
                // missing right to write, would meet the next number too, so they end the export.
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            // fclose writes out what is still buffered, so a full disk may show up only here. Its
            // result therefore counts as much as that of fwrite, and an incomplete file is
            // removed.
            const bool closed = std::fclose(f) == 0;
            if (!ok || !closed) {
                std::remove(vyplat::toFsPath(target).c_str());
                return false;
            }
            return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool CGeoPolyline3d::fromFile(const CString& path)
{
    try {
        // The file is read into a separate list first, so a failure halfway leaves the polyline
        // unchanged. On success the vertices are added after the existing ones; they do not
        // replace them.
        std::vector<CGeoPoint3d> points;
        if (!readPoints(fsPath(path), points))
            return false;
        m_controlPoints.insert(m_controlPoints.end(), points.begin(), points.end());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Vask
