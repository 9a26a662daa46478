/*
 * Reads STL files, text or binary, into flat arrays of nine coordinates a facet, and writes the
 * binary form. ReadStl looks at the first visible characters, tries the text reader for "solid"
 * and otherwise, or when that finds no facet at all, passes the path to the binary reader. Each
 * reader opens the file again, so neither depends on how far the other got. Both leave out facets
 * with unusable vertices and count them in skippedFacets. Writer and binary reader share
 * Signature(), which marks headers that carry a colour.
 */
#include "orvista/StlReader.h"

#include "orvista/Utilities.h"

#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>

namespace orvista::stl {

namespace {

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openRead(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode));
}

// Bytes of memory the machine has (physical memory and swap are not told
// apart here: a model that does not fit in physical memory cannot be shown).
int64_t machineMemory()
{
    const int64_t bytes = vyplat::physicalMemoryBytes();
    // An unknown memory size becomes the largest number, so the size check in ReadStlBinary then
    // refuses nothing.
    return bytes > 0 ? bytes : INT64_MAX;
}

// Puts the bytes together lowest first, whatever the byte order of the machine: 00 00 80 3F gives
// 0x3F800000, which is 1.0. The copy through memcpy avoids an unaligned or wrongly typed read.
float readFloat(const unsigned char* p)
{
    uint32_t bits =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void writeU32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void writeFloat(unsigned char* p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeU32(p, bits);
}

// The unit normal of a facet from its winding (zero for a degenerate one).
void facetNormal(const double* v, float* normal)
{
    const double e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
    const double e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                    e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    // A length that is zero, infinite or not a number gives a zero normal instead of a division
    // that spreads bad values.
    for (int a = 0; a < 3; ++a)
        normal[a] = len > 0 && std::isfinite(len) ? static_cast<float>(nn[a] / len) : 0.0f;
}

// Hands progress on no more often than a display refreshes.
class Throttle {
public:
    explicit Throttle(const Progress& progress) : m_progress(progress) {}
    void step(int64_t i, int64_t n)
    {
        if (!m_progress)
            return;
        auto now = std::chrono::steady_clock::now();
        // The last step (i equal to n) passes however soon it comes, so that the display is not
        // left at an earlier count.
        if (i != n && now - m_last < std::chrono::milliseconds(16))
            return;
        m_last = now;
        // Counts the steps before the current one: i = 101 of n = 200 gives 100 * 100 / 200 = 50.
        int percent = n > 0 ? static_cast<int>((i - 1) * 100 / n) : 100;
        m_progress(i, n, vyplat::c_wformat(L"正在读取模型内容(%d%%）", percent));
    }

private:
    // Held by reference, so the callback must outlive the throttle.
    const Progress& m_progress;
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace

const std::string& Signature()
{
    static const std::string signature = [] {
        std::string s = vyplat::wideToAnsi(L"Create By 岫衡BIM汇景呈现系统");
        // The terminator is part of the signature and so of the comparison: a header whose text
        // merely begins the same way does not match.
        s.push_back('\0');
        return s;
    }();
    return signature;
}

// Chooses the reader and turns a failed allocation in either one into tooLarge. False with
// tooLarge unset means the file could not be opened or is too short or cut off.
bool ReadStl(const std::string& path, StlData& data, const Progress& progress)
{
    data.vertices.clear();
    data.normals.clear();
    data.skippedFacets = 0;
    data.tooLarge = false;
    try {
        File f = openRead(path, "rb");
        if (!f)
            return false;
        int c;
        // White space before "solid" is allowed. This affects only the choice of reader, since the
        // binary reader starts again at the first byte.
        while ((c = std::fgetc(f.get())) != EOF && std::isspace(c)) {
        }
        if (c == EOF)
            return false;
        char head[5] = {static_cast<char>(c)};
        if (std::fread(head + 1, 1, 4, f.get()) != 4)
            return false;
        if (std::memcmp(head, "solid", 5) == 0) {
            if (!ReadStlAscii(path, data))
                return false;
            // Text whose facets were all left out is still text, never
            // facets of a binary file.
            if (!data.vertices.empty() || data.skippedFacets > 0)
                return true;
        }
        // Also reached by a binary file whose header happens to begin with "solid": the text
        // reader found neither a vertex nor a broken facet in it.
        return ReadStlBinary(path, data, progress);
    } catch (const std::bad_alloc&) {
        // Assigning a fresh object gives back the partly filled arrays before the caller reports
        // the failure.
        data = StlData();
        data.tooLarge = true;
        return false;
    }
}

// Reads fixed records of 50 bytes after an 84-byte header, in blocks. The arrays are sized for all
// facets first and cut to the kept ones at the end.
bool ReadStlBinary(const std::string& path, StlData& data, const Progress& progress)
{
    data.vertices.clear();
    data.normals.clear();
    data.skippedFacets = 0;
    data.tooLarge = false;
    File f = openRead(path, "rb");
    if (!f)
        return false;
    const int64_t size = vyplat::openFileSize(f.get());
    if (size < 0)
        return false;
    unsigned char header[84];
    if (std::fread(header, 1, 84, f.get()) != 84)
        return false;
    const std::string& signature = Signature();
    if (std::memcmp(header, signature.data(), signature.size()) == 0) {
        data.colour = uint32_t(header[30]) | uint32_t(header[31]) << 8 |
                      uint32_t(header[32]) << 16 | uint32_t(header[33]) << 24;
    }
    // The count comes from the file size; the count field in the header is not consulted. A file
    // of 234 bytes gives (234 - 84) / 50 = 3 facets, and a rest shorter than a record is ignored.
    const int64_t n = (size - 84) / 50;
    // Nine coordinates and nine normal values per facet, and the model made
    // of them afterwards: a file whose facets cannot fit is refused before
    // anything is allocated.
    if (n > machineMemory() / int64_t(9 * (sizeof(double) + sizeof(float)))) {
        data.tooLarge = true;
        return false;
    }
    if (progress)
        progress(0, n, std::wstring());
    data.vertices.resize(static_cast<size_t>(9 * n));
    data.normals.resize(static_cast<size_t>(9 * n));
    Throttle throttle(progress);
    constexpr int64_t kBlock = 8192;
    std::vector<unsigned char> block(static_cast<size_t>(50 * std::min(kBlock, n)));
    int64_t kept = 0;
    for (int64_t first = 0; first < n; first += kBlock) {
        // The last block may be short: 20000 facets are read as 8192, 8192 and 3616.
        const int64_t count = std::min(kBlock, n - first);
        if (std::fread(block.data(), 50, static_cast<size_t>(count), f.get()) !=
            static_cast<size_t>(count)) {
            data.vertices.clear();
            data.normals.clear();
            data.skippedFacets = 0;
            return false;
        }
        const unsigned char* facets = block.data();
        for (int64_t k = 0; k < count; ++k) {
            const unsigned char* p = facets + 50 * k;
            // Facets are written at kept, not at k: a skipped one does not advance it, so the next
            // facet overwrites its values and the arrays stay without gaps.
            double* v = &data.vertices[static_cast<size_t>(9 * kept)];
            float* nn = &data.normals[static_cast<size_t>(9 * kept)];
            bool finite = true;
            for (int j = 0; j < 9; ++j) {
                // Within a record the normal takes bytes 0 to 11 and the three vertices bytes 12
                // to 47.
                v[j] = readFloat(p + 12 + 4 * j);
                finite = finite && std::isfinite(v[j]);
            }
            if (!finite) {
                ++data.skippedFacets;
                continue;
            }
            float normal[3];
            for (int a = 0; a < 3; ++a)
                normal[a] = readFloat(p + 4 * a);
            // Only a normal that is not finite is worked out anew from the winding; a finite one
            // is kept as the file gives it, even a zero one.
            if (!std::isfinite(normal[0]) || !std::isfinite(normal[1]) || !std::isfinite(normal[2]))
                facetNormal(v, normal);
            // The facet's one normal is repeated for each of its three vertices, so normals run
            // parallel to vertices.
            for (int j = 0; j < 3; ++j)
                for (int a = 0; a < 3; ++a)
                    nn[3 * j + a] = normal[a];
            ++kept;
        }
        throttle.step(first + count, n);
    }
    data.vertices.resize(static_cast<size_t>(9 * kept));
    data.normals.resize(static_cast<size_t>(9 * kept));
    return true;
}

// Appends to data without clearing it, which ReadStl has done before. Lines with neither "vertex"
// nor "facet normal" are passed over, so "endfacet" closes nothing.
bool ReadStlAscii(const std::string& path, StlData& data)
{
    File f = openRead(path, "r");
    if (!f)
        return false;
    // Vertices gather per facet (from one "facet normal" line to the next):
    // a facet with a vertex that does not parse is left out whole, so that
    // the facets after it keep their own vertices. Vertex lines before the
    // first facet line count one by one.
    bool inFacet = false, broken = false, hasNormal = false;
    std::vector<double> facet;
    float normal[3] = {};
    auto closeFacet = [&] {
        // A facet must hold whole triangles: three vertices make 9 values and pass, six make 18
        // and pass as two triangles, four make 12 and are skipped. A facet line without any vertex
        // lines is dropped uncounted.
        if (inFacet && !broken && !facet.empty() && facet.size() % 9 == 0) {
            data.vertices.insert(data.vertices.end(), facet.begin(), facet.end());
            if (hasNormal)
                for (size_t j = 0; j < facet.size() / 3; ++j)
                    data.normals.insert(data.normals.end(), normal, normal + 3);
        } else if (inFacet && (broken || !facet.empty())) {
            ++data.skippedFacets;
        }
        facet.clear();
        broken = hasNormal = false;
    };
    char buffer[1024];
    std::vector<std::wstring> pieces;
    while (std::fgets(buffer, sizeof buffer, f.get())) {
        std::wstring line = vyplat::ansiToWide(buffer);
        bool vertex = line.find(L"vertex") != std::wstring::npos;
        bool normalLine = line.find(L"facet normal") != std::wstring::npos;
        if (!vertex && !normalLine)
            continue;
        pieces.clear();
        SplitString(pieces, TrimString(line), L" \t\r\n");
        double xyz[3];
        // A number too large for a double parses as infinite: it does not
        // count as a number here.
        auto parse3 = [&](size_t first) {
            for (int k = 0; k < 3; ++k) {
                std::string number = vyplat::wideToAnsi(pieces[first + k]);
                if (!ParseDecimalNumber(number.c_str(), xyz[k]) || !std::isfinite(xyz[k]))
                    return false;
            }
            return true;
        };
        if (normalLine) {
            // The facet before must be closed first, while normal and hasNormal still belong to
            // it.
            closeFacet();
            inFacet = true;
            // Normals are single precision: one beyond its range is none.
            if (pieces.size() == 5 && parse3(2) && std::fabs(xyz[0]) <= FLT_MAX &&
                std::fabs(xyz[1]) <= FLT_MAX && std::fabs(xyz[2]) <= FLT_MAX) {
                hasNormal = true;
                for (int k = 0; k < 3; ++k)
                    normal[k] = static_cast<float>(xyz[k]);
            }
        }
        // A vertex line with another number of pieces is ignored, which leaves its facet short, so
        // closeFacet normally skips it.
        if (vertex && pieces.size() == 4) {
            if (!parse3(1))
                broken = true;
            else if (inFacet)
                facet.insert(facet.end(), xyz, xyz + 3);
            else
                data.vertices.insert(data.vertices.end(), xyz, xyz + 3);
        }
    }
    // No further facet line follows the last facet, so it is closed here.
    closeFacet();
    return true;
}

// Writes the layout that ReadStlBinary reads: colour at byte 30, facet count at byte 80, then 50
// bytes a facet. Floats beyond a multiple of nine are dropped, and a short write returns before
// commit().
bool WriteStlBinary(const std::string& path, const std::vector<float>& vertices, uint32_t colour)
{
    vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
    if (!out.file())
        return false;
    const size_t n = vertices.size() / 9;
    unsigned char header[84] = {};
    const std::string& signature = Signature();
    std::memcpy(header, signature.data(), signature.size());
    writeU32(header + 30, colour);
    writeU32(header + 80, static_cast<uint32_t>(n));
    if (std::fwrite(header, 1, 84, out.file()) != 84)
        return false;
    std::vector<unsigned char> facets(50 * std::min<size_t>(n, 8192));
    for (size_t first = 0; first < n; first += 8192) {
        size_t count = std::min<size_t>(8192, n - first);
        for (size_t k = 0; k < count; ++k) {
            const float* v = &vertices[9 * (first + k)];
            float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
            float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
            float nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
            float len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
            // A facet without area keeps its zero normal.
            if (len > 0)
                for (float& x : nn)
                    x /= len;
            unsigned char* p = facets.data() + 50 * k;
            for (int a = 0; a < 3; ++a)
                writeFloat(p + 4 * a, nn[a]);
            for (int j = 0; j < 9; ++j)
                writeFloat(p + 12 + 4 * j, v[j]);
            // The block is reused, and the two bytes that end each record are zero.
            p[48] = p[49] = 0;
        }
        if (std::fwrite(facets.data(), 50, count, out.file()) != count)
            return false;
    }
    return out.commit();
}

} // namespace orvista::stl
