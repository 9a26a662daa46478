#include "GeoMeshFile.h"
#include "StrandelTestSurface.h"

#include "GeoNumber.h"
#include "GeoParallel.h"
#include "GeoPath.h"

#include "vyplat/Paths.h"
#include "vyplat/System.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <omp.h>
#include <string_view>

namespace Vask {

namespace {

const unsigned char kSignature[kBinaryStlSignatureSize] = {
    'C', 'r', 'e', 'a', 't', 'e', ' ', 'B', 'y', ' ',
    // The product name in GBK.
    0xe1, 0xb6, 0xba, 0xe2, 0x42, 0x49, 0x4d, 0xbb, 0xe3, 0xbe, 0xb0, 0xb3, 0xca, 0xcf, 0xd6, 0xcf,
    0xb5, 0xcd, 0xb3, 0x00};

using vyplat::MappedFile;

// A number field this long or longer is refused.
constexpr size_t kLongestNumber = 128;

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlankByte(s[b]))
        ++b;
    while (e > b && isBlankByte(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Splits at the delimiter characters; runs of delimiters give no empty
// field. At most `maxFields` + 1 fields are collected (enough to tell "more").
size_t splitFields(std::string_view s, std::string_view delims, std::string_view* fields,
                   size_t maxFields)
{
    // The delimiters are a character or two: compared in place, not
    // searched for with a library call per character.
    const auto isDelim = [delims](char c) {
        for (const char d : delims)
            if (c == d)
                return true;
        return false;
    };
    size_t n = 0;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isDelim(s[i]))
            ++i;
        if (i >= s.size())
            break;
        size_t j = i;
        while (j < s.size() && !isDelim(s[j]))
            ++j;
        if (n < maxFields)
            fields[n] = s.substr(i, j - i);
        ++n;
        if (n > maxFields)
            return n;
        i = j;
    }
    return n;
}

// A field of the strict number grammar, converted in place.
bool strictNumber(std::string_view field, double& v)
{
    if (field.size() >= kLongestNumber)
        return false;
    const char* const end = field.data() + field.size();
    double d;
    if (scanDecimal(field.data(), end, d) != end)
        return false;
    v = d;
    return true;
}

// Leading blanks skipped, a sign and digits taken, stopping at the first
// character that does not fit; 0 when there is no number.
double lenientDouble(std::string_view s)
{
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc())
        v = 0.0;
    return negative ? -v : v;
}

long long lenientInt(std::string_view s)
{
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc())
        v = 0;
    return negative ? -v : v;
}

// Whether `word` occurs in the line starting at its second character or later.
bool containsAfterFirst(std::string_view line, std::string_view word)
{
    return line.size() > 1 && line.find(word, 1) != std::string_view::npos;
}

enum class LineKind { eGeneral, eNothing, eVertex, eNormal };

bool trimmedIs(const char* p, const char* e, std::string_view word)
{
    return static_cast<size_t>(e - p) == word.size() &&
           std::memcmp(p, word.data(), word.size()) == 0;
}

// The lines as the writers lay them out, read in one pass: blanks, "vertex"
// or "facet normal", three numbers after blanks, blank bytes to the end; and
// the indented "outer loop", "endloop" and "endfacet", which hold nothing.
// Such a line reads exactly as the general way reads it (fields split at
// blanks, each number the whole of its field); any other line answers
// eGeneral and goes the general way.
LineKind quickLine(std::string_view line, double* xyz)
{
    const char* q = line.data();
    const char* e = q + line.size();
    while (e > q && isBlankByte(e[-1]))
        --e;
    while (q < e && isBlankByte(*q))
        ++q;
    if (q == line.data())
        return LineKind::eGeneral; // a keyword in the first column is not one
    LineKind kind;
    if (e - q > 7 && std::memcmp(q, "vertex ", 7) == 0) {
        kind = LineKind::eVertex;
        q += 7;
    } else if (e - q > 13 && std::memcmp(q, "facet normal ", 13) == 0) {
        kind = LineKind::eNormal;
        q += 13;
    } else if (trimmedIs(q, e, "outer loop") || trimmedIs(q, e, "endloop") ||
               trimmedIs(q, e, "endfacet")) {
        return LineKind::eNothing;
    } else {
        return LineKind::eGeneral;
    }
    for (int k = 0; k < 3; ++k) {
        while (q < e && *q == ' ')
            ++q;
        const char* const stop = scanDecimal(q, e, xyz[k]);
        if (!stop || static_cast<size_t>(stop - q) >= kLongestNumber || (stop < e && *stop != ' '))
            return LineKind::eGeneral;
        q = stop;
    }
    return q == e ? kind : LineKind::eGeneral;
}

// Reads the lines of `text`, which starts at a line's start, appending to the
// lists; false at the first vertex line that does not parse, with what was
// read before it kept.
bool parseAsciiLines(std::string_view text, std::vector<CGeoPoint3d>& points,
                     std::vector<CGeoVector3d>& normals)
{
    size_t pos = 0;
    std::string_view fields[6];
    // A line is cut at a zero byte; most files hold none.
    const bool hasNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
    while (pos < text.size()) {
        // A line is read in pieces of at most 1023 bytes, each with its end.
        const size_t limit = std::min(text.size() - pos, size_t(1023));
        const void* nl = std::memchr(text.data() + pos, '\n', limit);
        const size_t end =
            nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1 : pos + limit;
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (hasNul) {
            if (const void* nul = std::memchr(line.data(), '\0', line.size()))
                line = line.substr(
                    0, static_cast<size_t>(static_cast<const char*>(nul) - line.data()));
        }
        double xyz[3];
        switch (quickLine(line, xyz)) {
        case LineKind::eVertex:
            points.emplace_back(xyz[0], xyz[1], xyz[2]);
            continue;
        case LineKind::eNormal:
            normals.emplace_back(xyz[0], xyz[1], xyz[2]);
            continue;
        case LineKind::eNothing:
            continue;
        case LineKind::eGeneral:
            break;
        }
        const bool isNormal = containsAfterFirst(line, "facet normal");
        const bool isVertex = containsAfterFirst(line, "vertex");
        if (!isNormal && !isVertex)
            continue;
        const std::string_view t = trim(line);
        const size_t n = splitFields(t, " ", fields, 5);
        double x, y, z;
        if (isNormal && n == 5 && strictNumber(fields[2], x) && strictNumber(fields[3], y) &&
            strictNumber(fields[4], z))
            normals.emplace_back(x, y, z);
        if (isVertex) {
            const bool parsed = n == 4 && strictNumber(fields[1], x) &&
                                strictNumber(fields[2], y) && strictNumber(fields[3], z);
            if (parsed)
                points.emplace_back(x, y, z);
            else if (n >= 1 && fields[0] == "vertex")
                return false; // a vertex lost would pair later ones wrongly
        }
    }
    return true;
}

// Appends the parts' lists in order, each part's copy on its own thread.
template <class T>
void concatenate(const std::vector<std::vector<T>>& parts, size_t count, std::vector<T>& out)
{
    std::vector<size_t> at(count + 1, 0);
    for (size_t i = 0; i < count; ++i)
        at[i + 1] = at[i] + parts[i].size();
    out.resize(at[count]);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(count);
    const std::ptrdiff_t items = static_cast<std::ptrdiff_t>(at[count]);
#pragma omp parallel for schedule(static) if (parallel::worth(items))
    for (std::ptrdiff_t i = 0; i < n; ++i)
        std::copy(parts[static_cast<size_t>(i)].begin(), parts[static_cast<size_t>(i)].end(),
                  out.begin() + static_cast<std::ptrdiff_t>(at[static_cast<size_t>(i)]));
}

// Bytes per part of an ASCII STL read side by side; a smaller file is read
// on the calling thread.
constexpr size_t kAsciiPartBytes = size_t(1) << 20;

bool parseAscii(std::string_view text, std::vector<CGeoPoint3d>& points,
                std::vector<CGeoVector3d>& normals)
{
    const size_t threads = static_cast<size_t>(std::max(omp_get_max_threads(), 1));
    const size_t parts = threads < 2 ? 1 : std::min(4 * threads, text.size() / kAsciiPartBytes);
    std::vector<size_t> cuts;
    for (size_t i = 1; i < parts; ++i)
        cuts.push_back(text.size() / parts * i);
    return readAsciiStlInParts(text, cuts, points, normals);
}

} // namespace

bool readAsciiStlInParts(std::string_view text, const std::vector<size_t>& cuts,
                         std::vector<CGeoPoint3d>& points, std::vector<CGeoVector3d>& normals)
{
    points.clear();
    normals.clear();
    // Each part starts after a line feed, where the line-by-line read starts
    // a line too (a line feed always ends a piece of a line).
    std::vector<size_t> starts{0};
    for (const size_t cut : cuts) {
        const size_t nl = text.find('\n', std::max(cut, starts.back()));
        if (nl != std::string_view::npos && nl + 1 < text.size() && nl + 1 > starts.back())
            starts.push_back(nl + 1);
    }
    if (starts.size() == 1)
        return parseAsciiLines(text, points, normals);
    starts.push_back(text.size());
    // Every line is read on its own, so the parts read side by side give,
    // joined in order, what one read from the start gives. That read stops
    // at the first bad vertex line: the parts after the first that failed
    // are left out.
    const size_t parts = starts.size() - 1;
    std::vector<std::vector<CGeoPoint3d>> partPoints(parts);
    std::vector<std::vector<CGeoVector3d>> partNormals(parts);
    std::vector<char> partOk(parts, 1);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(parts);
#pragma omp parallel for schedule(dynamic, 1)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        partOk[k] = parseAsciiLines(text.substr(starts[k], starts[k + 1] - starts[k]),
                                    partPoints[k], partNormals[k]);
    }
    size_t good = 0;
    while (good < parts && partOk[good])
        ++good;
    const size_t used = good < parts ? good + 1 : parts;
    concatenate(partPoints, used, points);
    concatenate(partNormals, used, normals);
    return good == parts;
}

namespace {

float readFloat(const unsigned char* p)
{
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool parseBinary(std::string_view bytes, std::vector<CGeoPoint3d>& points,
                 std::vector<CGeoVector3d>& normals, uint32_t& colour)
{
    points.clear();
    normals.clear();
    if (bytes.size() < 84)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t n = readU32(b + 80);
    // The count must fit in the file.
    if (n > (bytes.size() - 84) / 50)
        return false;
    points.resize(3 * n);
    normals.resize(n);
    const unsigned char* rec = b + 84;
    for (uint64_t i = 0; i < n; ++i, rec += 50) {
        normals[i].set(readFloat(rec), readFloat(rec + 4), readFloat(rec + 8));
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned char* v = rec + 12 + 12 * k;
            points[3 * i + k].set(readFloat(v), readFloat(v + 4), readFloat(v + 8));
        }
    }
    if (std::memcmp(b, kSignature, kBinaryStlSignatureSize) == 0)
        colour = readU32(b + kBinaryStlSignatureSize);
    return true;
}

} // namespace

const unsigned char* binaryStlSignature() { return kSignature; }

bool readStlBytes(const char* data, size_t size, std::vector<CGeoPoint3d>& points,
                  std::vector<CGeoVector3d>& normals, uint32_t& colour)
{
    points.clear();
    normals.clear();
    const std::string_view bytes(data, size);
    size_t i = 0;
    while (i < size && isBlankByte(data[i]))
        ++i;
    if (i >= size || size - i < 5)
        return false;
    if (bytes.compare(i, 5, "solid") == 0) {
        if (!parseAscii(bytes, points, normals))
            return false;
        if (!points.empty())
            return true;
    }
    return parseBinary(bytes, points, normals, colour);
}

namespace {

// Maps the file and hands its bytes to the parser; false when it cannot.
template <class Parse>
bool readMapped(const CString& path, std::vector<CGeoPoint3d>& points,
                std::vector<CGeoVector3d>& normals, Parse parse)
{
    points.clear();
    normals.clear();
    MappedFile file;
    if (file.open(path.str()) != MappedFile::eOk)
        return false;
    return parse(file.bytes());
}

} // namespace

bool readStlFile(const CString& path, std::vector<CGeoPoint3d>& points,
                 std::vector<CGeoVector3d>& normals, uint32_t& colour)
{
    return readMapped(path, points, normals, [&](std::string_view b) {
        return readStlBytes(b.data(), b.size(), points, normals, colour);
    });
}

bool readAsciiStl(const CString& path, std::vector<CGeoPoint3d>& points,
                  std::vector<CGeoVector3d>& normals)
{
    return readMapped(path, points, normals,
                      [&](std::string_view b) { return parseAscii(b, points, normals); });
}

bool readBinaryStl(const CString& path, std::vector<CGeoPoint3d>& points,
                   std::vector<CGeoVector3d>& normals, uint32_t& colour)
{
    return readMapped(path, points, normals,
                      [&](std::string_view b) { return parseBinary(b, points, normals, colour); });
}

StlReadStatus readStlMesh(const CString& path, StlMeshData& out)
{
    out = StlMeshData();
    MappedFile file;
    switch (file.open(path.str())) {
    case MappedFile::eMissing:
        return StlReadStatus::eFileMissing;
    case MappedFile::eUnreadable:
        return StlReadStatus::eFileUnreadable;
    case MappedFile::eOk:
        break;
    }
    std::vector<CGeoPoint3d> corners;
    std::vector<CGeoVector3d> normals;
    uint32_t colour = 0;
    const std::string_view bytes = file.bytes();
    if (!readStlBytes(bytes.data(), bytes.size(), corners, normals, colour))
        return StlReadStatus::eNotStl;
    const size_t n = corners.size() / 3;
    if (n == 0)
        return StlReadStatus::eNoTriangles;
    if (n > static_cast<size_t>(INT32_MAX) / 3)
        return StlReadStatus::eNotStl;
    // Share points with identical coordinates.
    std::vector<uint32_t> order(3 * n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&corners](uint32_t a, uint32_t b) {
        return CGeoPoint3d::lexicographicLess(corners[a], corners[b]);
    });
    out.triangles.resize(3 * n);
    for (size_t r = 0; r < order.size(); ++r) {
        if (r == 0 || CGeoPoint3d::lexicographicLess(corners[order[r - 1]], corners[order[r]]))
            out.points.push_back(corners[order[r]]);
        out.triangles[order[r]] = static_cast<int32_t>(out.points.size() - 1);
    }
    // Points in the order the triangles first use them.
    std::vector<int32_t> renumber(out.points.size(), -1);
    std::vector<CGeoPoint3d> ordered;
    ordered.reserve(out.points.size());
    for (int32_t& k : out.triangles) {
        if (renumber[static_cast<size_t>(k)] < 0) {
            renumber[static_cast<size_t>(k)] = static_cast<int32_t>(ordered.size());
            ordered.push_back(out.points[static_cast<size_t>(k)]);
        }
        k = renumber[static_cast<size_t>(k)];
    }
    out.points = std::move(ordered);
    // A file that opens with the signature was read as binary.
    if (bytes.size() >= 84 && std::memcmp(bytes.data(), kSignature, kBinaryStlSignatureSize) == 0) {
        out.hasColour = true;
        out.colour = colour;
    }
    return StlReadStatus::eOk;
}

// ---- text mesh files ----

namespace {

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

bool triangleLine(std::string_view line, std::vector<CGeoPoint3d>& points)
{
    std::string_view f[9];
    if (splitFields(line, ",", f, 9) != 9)
        return false;
    for (unsigned k = 0; k < 3; ++k)
        points.emplace_back(lenientDouble(f[3 * k]), lenientDouble(f[3 * k + 1]),
                            lenientDouble(f[3 * k + 2]));
    return true;
}

// Splits at blanks, else at commas; true with exactly `want` fields.
bool fieldsOf(std::string_view line, size_t want, std::string_view* out)
{
    std::string_view f[5];
    const std::string_view t = trim(line);
    if (splitFields(t, " ", f, 4) == want) {
        for (size_t k = 0; k < want; ++k)
            out[k] = trim(f[k]);
        return true;
    }
    if (splitFields(t, ",", f, 4) == want) {
        for (size_t k = 0; k < want; ++k)
            out[k] = trim(f[k]);
        return true;
    }
    return false;
}

} // namespace

bool readTriangleListText(const std::string& text, std::vector<CGeoPoint3d>& points)
{
    points.clear();
    for (std::string_view line : splitLines(text))
        triangleLine(line, points);
    return !points.empty();
}

namespace {

bool tetrahedronLine(std::string_view line, std::vector<CGeoPoint3d>& points)
{
    std::string_view f[12];
    if (splitFields(line, ",", f, 12) != 12)
        return false;
    for (unsigned k = 0; k < 4; ++k)
        points.emplace_back(lenientDouble(f[3 * k]), lenientDouble(f[3 * k + 1]),
                            lenientDouble(f[3 * k + 2]));
    return true;
}

// A topology file of `corners` indexes per element (after its first line,
// which holds the point count): the corners of every element whose indexes
// all name a point, in file order. With `repeated`, a triangle naming one
// point twice is left out and counted there.
bool topologyElements(const std::vector<std::string_view>& lines, long long c, size_t corners,
                      std::vector<CGeoPoint3d>& points, size_t* repeated = nullptr)
{
    // A point count the file cannot hold is refused.
    if (c < 0 || static_cast<unsigned long long>(c) > lines.size() - 1)
        return false;
    std::vector<CGeoPoint3d> pts(static_cast<size_t>(c));
    size_t at = 1;
    for (size_t i = 0; i < pts.size(); ++i, ++at) {
        std::string_view f[3];
        if (fieldsOf(lines[at], 3, f))
            pts[i].set(lenientDouble(f[0]), lenientDouble(f[1]), lenientDouble(f[2]));
    }
    std::string_view first[2];
    const long long m =
        at < lines.size()
            ? lenientInt(splitFields(lines[at], ",", first, 1) >= 1 ? first[0] : std::string_view())
            : 0;
    ++at;
    for (long long t = 0; t < m && at < lines.size(); ++t, ++at) {
        std::string_view f[4];
        if (!fieldsOf(lines[at], corners, f))
            continue;
        long long k[4];
        bool ok = true;
        for (size_t j = 0; j < corners; ++j) {
            k[j] = lenientInt(f[j]);
            ok = ok && k[j] >= 0 && static_cast<unsigned long long>(k[j]) < pts.size();
        }
        if (!ok)
            continue;
        if (repeated && corners == 3 && (k[0] == k[1] || k[1] == k[2] || k[0] == k[2])) {
            ++*repeated;
            continue;
        }
        for (size_t j = 0; j < corners; ++j)
            points.push_back(pts[static_cast<size_t>(k[j])]);
    }
    return true;
}

} // namespace

bool readTopologyText(const std::string& text, std::vector<CGeoPoint3d>& points, size_t* repeated)
{
    points.clear();
    size_t dropped = 0;
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty())
        return false;
    std::string_view first[10];
    const size_t fields = splitFields(lines[0], ",", first, 9);
    if (fields == 9)
        return readTriangleListText(text, points);
    if (fields != 1)
        return false;
    const bool ok = topologyElements(lines, lenientInt(first[0]), 3, points, &dropped);
    if (repeated)
        *repeated = dropped;
    return ok && !points.empty();
}

bool readTetrahedronListText(const std::string& text, std::vector<CGeoPoint3d>& points)
{
    points.clear();
    for (std::string_view line : splitLines(text))
        tetrahedronLine(line, points);
    return !points.empty();
}

bool readTetrahedronTopologyText(const std::string& text, std::vector<CGeoPoint3d>& points)
{
    points.clear();
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty())
        return false;
    std::string_view first[13];
    const size_t fields = splitFields(lines[0], ",", first, 12);
    if (fields == 12) {
        readTetrahedronListText(text, points);
        return true;
    }
    if (fields != 1)
        return false;
    if (!topologyElements(lines, lenientInt(first[0]), 4, points)) {
        points.clear();
        return false;
    }
    return true;
}

bool readTetrahedronStlText(const std::string& text, std::vector<CGeoPoint3d>& points)
{
    points.clear();
    const std::vector<std::string_view> lines = splitLines(text);
    for (size_t i = 0; i < lines.size();) {
        if (!containsAfterFirst(lines[i], "vertex")) {
            ++i;
            continue;
        }
        for (size_t k = 0; k < 4; ++k) {
            CGeoPoint3d p(0.0, 0.0, 0.0);
            if (i + k < lines.size()) {
                std::string_view f[4];
                if (splitFields(trim(lines[i + k]), " ", f, 4) == 4)
                    p.set(lenientDouble(f[1]), lenientDouble(f[2]), lenientDouble(f[3]));
            }
            points.push_back(p);
        }
        i += 4;
    }
    return !points.empty();
}

} // namespace Vask
