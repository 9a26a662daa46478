// Mesh-building functions: welding, splitting with smoothed normals,
// outlines and colour by value.
#include "VyMeshBuild.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OwnedArray.h"
#include "QnGeContext.h"
#include "QnGeVector.h"
#include "WqLogger.h"
#include "vymeshkey.h"

namespace {

// The source name the reports of this file carry.
const char* const kSourceFile = "src/api/vyapi";

const wchar_t* const kTexCountMessage =
    L"出错啦! 这里我暂时补齐处理，纹理坐标数目必须跟顶点数目一致 VerIntArr[%d] TexIntArr[%d]\n";
const wchar_t* const kTexLongerMessage = L"出错啦!arrlength [%d] < arrTexLength[%d]\n";

void reportError(int line, const char* function, const wchar_t* format, int vertexCount,
                 int texCount)
{
    WqLogger* logger = WqLogger::getSysLogger();
    if (logger && logger->isEnabledFor(WqLogger::kError))
        logger->log(WqLogger::kError, kSourceFile, line, function, format, vertexCount, texCount);
}

// Checks the texture coordinate list against the vertex count before a
// weld: reports a differing length, pads a short list with (1.0, 1.0) and
// empties the texture output. False when no texture coordinates take part.
bool prepareTexCoords(int vertexCount, WqArray<QnGePoint2d*>& texCoords,
                      WqArray<QnGePoint2d*>& outTexCoords, const char* function, bool reportLonger)
{
    if (texCoords.isEmpty())
        return false;
    const int texCount = texCoords.length();
    if (texCount != vertexCount)
        reportError(__LINE__, function, kTexCountMessage, vertexCount, texCount);
    while (texCoords.length() < vertexCount)
        texCoords.append(new QnGePoint2d(1.0, 1.0));
    if (reportLonger && texCoords.length() > vertexCount)
        reportError(__LINE__, function, kTexLongerMessage, vertexCount, texCount);
    outTexCoords.setLogicalLength(0);
    return true;
}

// Welded index by the classes (vymesh::numberClass) of a vertex's numbers:
// two vertices whose key texts are equal have equal classes, and the other
// way round. Open addressing over one flat table of small slots, each with
// a tag of its hash; the classes of the welded vertices are kept one after
// another in the order they were welded, so a new vertex's are written
// where the last ones went.
class ClassIndex {
public:
    ClassIndex(int expected, int words) : m_words(static_cast<size_t>(words))
    {
        // Meshes given as triangle soups repeat each vertex about six
        // times: half the vertex count keeps a soup's table at most a
        // third full, and an indexed mesh's doubles once or twice.
        size_t capacity = 64;
        const size_t vertices = static_cast<size_t>(std::max(expected, 0));
        while (capacity < vertices / 2)
            capacity *= 2;
        resize(capacity);
        m_classes.reserve(vertices / 4 * m_words);
    }

    // The index welded for the classes, or `next` (stored for them) when
    // they are new; `added` tells which.
    int32_t findOrAdd(const uint64_t* classes, int32_t next, bool& added)
    {
        uint64_t h = 0x243F6A8885A308D3ull;
        for (size_t i = 0; i < m_words; ++i) {
            h = (h ^ classes[i]) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 31;
        }
        const auto tag = static_cast<uint32_t>(h);
        // A vertex met again soon (the corner of a neighbouring triangle)
        // is found among the recent ones, without a probe of the large
        // table that would miss the cache on a large mesh.
        Recent& recent = m_recent[static_cast<size_t>(h) & (kRecent - 1)];
        if (recent.hash == h && recent.local >= 0 && sameClasses(recent.local, classes)) {
            added = false;
            return m_welded[static_cast<size_t>(recent.local)];
        }
        for (size_t i = static_cast<size_t>(h >> m_shift);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.local < 0) {
                slot.tag = tag;
                slot.local = static_cast<int32_t>(m_welded.size());
                m_welded.push_back(next);
                m_classes.insert(m_classes.end(), classes, classes + m_words);
                recent = Recent{h, slot.local};
                added = true;
                if (m_welded.size() * 2 > m_slots.size())
                    grow();
                return next;
            }
            if (slot.tag == tag && sameClasses(slot.local, classes)) {
                recent = Recent{h, slot.local};
                added = false;
                return m_welded[static_cast<size_t>(slot.local)];
            }
        }
    }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t local = -1; // position among the welded vertices; -1: free
    };
    struct Recent {
        uint64_t hash = 0;
        int32_t local = -1;
    };
    static constexpr size_t kRecent = 8192;

    bool sameClasses(int32_t local, const uint64_t* classes) const
    {
        const uint64_t* stored = &m_classes[static_cast<size_t>(local) * m_words];
        for (size_t i = 0; i < m_words; ++i)
            if (stored[i] != classes[i])
                return false;
        return true;
    }

    void resize(size_t capacity)
    {
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
    }

    // Doubles the table and places every welded vertex again, in the order
    // they were welded.
    void grow()
    {
        resize(m_slots.size() * 2);
        std::fill(m_recent.begin(), m_recent.end(), Recent{});
        std::vector<uint64_t> classes;
        classes.swap(m_classes);
        std::vector<int32_t> welded;
        welded.swap(m_welded);
        m_classes.reserve(classes.size());
        m_welded.reserve(welded.size());
        bool added = false;
        for (size_t v = 0; v < welded.size(); ++v)
            findOrAdd(&classes[v * m_words], welded[v], added);
    }

    size_t m_words;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    unsigned m_shift = 64;
    std::vector<uint64_t> m_classes;
    std::vector<int32_t> m_welded;
    std::vector<Recent> m_recent = std::vector<Recent>(kRecent);
};

// The numbers of a vertex's key: 10000 times each coordinate, rounded to
// whole numbers (halves away from zero) when roundXYZ is set, and the
// texture coordinate unrounded when given. Answers how many.
int keyNumbers(double* numbers, double x, double y, double z, const QnGePoint2d* tex, bool roundXYZ)
{
    numbers[0] = 10000.0 * x;
    numbers[1] = 10000.0 * y;
    numbers[2] = 10000.0 * z;
    if (roundXYZ) {
        for (int i = 0; i < 3; ++i)
            numbers[i] = std::round(numbers[i]);
    }
    if (!tex)
        return 3;
    numbers[3] = 10000.0 * tex->x;
    numbers[4] = 10000.0 * tex->y;
    return 5;
}

// Welds the vertices by their key texts: welded[i] is the index of vertex
// i's welded vertex, counted from `base`; addNew(i) is called for the
// first vertex of each new welded vertex, in order.
template <class Point, class AddNew>
void weldByClass(int vertexCount, Point pointAt, const WqArray<QnGePoint2d*>* texCoords,
                 bool roundXYZ, int32_t base, std::vector<int32_t>& welded, AddNew addNew)
{
    welded.resize(static_cast<size_t>(vertexCount));
    ClassIndex index(vertexCount, texCoords ? 5 : 3);
    uint64_t classes[5];
    int32_t next = base;
    for (int i = 0; i < vertexCount; ++i) {
        const QnGePoint& p = pointAt(i);
        double numbers[5];
        const int count =
            keyNumbers(numbers, p.x, p.y, p.z, texCoords ? (*texCoords)[i] : nullptr, roundXYZ);
        for (int k = 0; k < count; ++k)
            classes[k] = vymesh::numberClass(numbers[k]);
        bool added = false;
        welded[static_cast<size_t>(i)] = index.findOrAdd(classes, next, added);
        if (added) {
            ++next;
            addNew(i);
        }
    }
}

// The number of triangles: those listed, or one per three consecutive
// vertices when none are listed.
int triangleCount(int vertexCount, int listedTriangles)
{
    return listedTriangles > 0 ? listedTriangles : vertexCount / 3;
}

QnGeVector faceNormal(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c)
{
    return (b - a).crossProduct(c - a).normal(QnGeContext::gTol);
}

// Collects elements in one pass and appends them to a WqArray at the end,
// which then grows once to exactly the length it needs: growing the array
// element by element would copy it over and over on large meshes.
template <class T> class Collected {
public:
    explicit Collected(size_t expected = 0) { m_items.reserve(expected); }
    void push(const T& value) { m_items.push_back(value); }
    int32_t size() const { return static_cast<int32_t>(m_items.size()); }
    T& operator[](size_t i) { return m_items[i]; }
    void appendTo(WqArray<T>& out) const
    {
        WqArray<T> whole(static_cast<int>(m_items.size()));
        for (const T& value : m_items)
            whole.append(value);
        out.append(whole);
    }

private:
    std::vector<T> m_items;
};

// The splitting shared by the CopyFrom3ds family; outVerts may be null.
void splitVertices(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                   const WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                   WqArray<QnGePoint*>* outVerts, WqArray<QnGePoint*>& outNormals,
                   WqArray<QnGePoint2d*>& outTexCoords)
{
    // cos 50 degrees.
    static const double kCreaseCos = std::cos(0.8726646259971648);

    struct Split {
        QnGeVector normal; // the normal of the face that made it
        QnGeVector sum;    // the normals of its faces, added in face order
        int32_t faces;
        int32_t link; // next split vertex of the same input vertex, or -1
    };

    outNormals.setLogicalLength(0);
    const int vertexCount = verts.length();
    const int faceCount = tris.length();
    const bool withTex = !texCoords.isEmpty();
    std::vector<int32_t> first(static_cast<size_t>(vertexCount), -1);
    std::vector<Split> splits;
    splits.reserve(static_cast<size_t>(vertexCount));

    // Local lists, appended whole at the end.
    Collected<QnGePoint*> newVerts;
    Collected<QnGePoint*> newNormals;
    Collected<QnGePoint2d*> newTex;
    Collected<tagGeIndex3*> newTris(static_cast<size_t>(faceCount));

    auto makeSplit = [&](int32_t v, const QnGeVector& n) {
        const int32_t s = static_cast<int32_t>(splits.size());
        splits.push_back({n, n, 1, -1});
        if (outVerts)
            newVerts.push(new QnGePoint(*verts[v]));
        newNormals.push(new QnGePoint(n.x, n.y, n.z));
        if (withTex)
            newTex.push(new QnGePoint2d(*texCoords[v]));
        return s;
    };

    for (int f = 0; f < faceCount; ++f) {
        const tagGeIndex3& tri = *tris[f];
        const int32_t corners[3] = {tri.a, tri.b, tri.c};
        const QnGeVector n = faceNormal(*verts[tri.a], *verts[tri.b], *verts[tri.c]);
        int32_t used[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = corners[k];
            int32_t& head = first[static_cast<size_t>(v)];
            if (head < 0) {
                head = makeSplit(v, n);
                used[k] = head;
                continue;
            }
            int32_t match = -1;
            for (int32_t s = head; s >= 0; s = splits[static_cast<size_t>(s)].link) {
                const QnGeVector& other = splits[static_cast<size_t>(s)].normal;
                const float apart = static_cast<float>((n - other).length());
                if (apart < 1e-6f || n.dotProduct(other) > kCreaseCos) {
                    match = s;
                    break;
                }
            }
            if (match >= 0) {
                Split& s = splits[static_cast<size_t>(match)];
                s.sum += n;
                ++s.faces;
                used[k] = match;
                continue;
            }
            // A new split vertex of v, linked directly behind the first one.
            const int32_t s = makeSplit(v, n);
            splits[static_cast<size_t>(s)].link = splits[static_cast<size_t>(head)].link;
            splits[static_cast<size_t>(head)].link = s;
            used[k] = s;
        }
        newTris.push(new tagGeIndex3{used[0], used[1], used[2]});
    }

    // Shared split vertices take the mean of their faces' normals.
    for (size_t s = 0; s < splits.size(); ++s) {
        const Split& split = splits[s];
        if (split.faces > 1) {
            const double count = static_cast<double>(split.faces);
            newNormals[s]->set(split.sum.x / count, split.sum.y / count, split.sum.z / count);
        }
    }

    if (outVerts)
        newVerts.appendTo(*outVerts);
    newNormals.appendTo(outNormals);
    if (withTex)
        newTex.appendTo(outTexCoords);
    // The triangle output is sized to the faces; triangle f lands at f.
    outTris.setLogicalLength(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        if (f < outTris.length())
            outTris[f] = newTris[static_cast<size_t>(f)];
        else
            delete newTris[static_cast<size_t>(f)]; // out of memory: no room in the output
    }
}

} // namespace

namespace vymesh {

size_t numberText(char* buf, double value)
{
    // to_chars with a precision writes exactly what printf writes for "%.6g"
    // in the C locale, whatever the process locale is.
    const std::to_chars_result r =
        std::to_chars(buf, buf + 16, value, std::chars_format::general, 6);
    return static_cast<size_t>(r.ptr - buf);
}

size_t vertexKey(char* buf, double x, double y, double z, const QnGePoint2d* tex, bool roundXYZ)
{
    double numbers[5];
    const int count = keyNumbers(numbers, x, y, z, tex, roundXYZ);
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            buf[length++] = '_';
        length += numberText(buf + length, numbers[i]);
    }
    buf[length] = '\0';
    return length;
}

namespace {

// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLastExactTen = 22;

// A class of six significant digits (100000 to 999999) and a decimal
// exponent; zero's digits are 0, infinities' and NaNs' exponent field is
// all ones.
uint64_t packClass(bool negative, int exponent, uint32_t digits)
{
    return (uint64_t(negative) << 63) | (uint64_t(exponent + 400) << 20) | digits;
}

// The class as the text's own digits and exponent tell it, written with
// the same rounding (six significant digits).
uint64_t classByText(double value)
{
    char buf[32];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 5);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // "d.ddddde+XX"
    uint32_t digits = static_cast<uint32_t>(p[0] - '0');
    for (int k = 2; k < 7; ++k)
        digits = digits * 10 + static_cast<uint32_t>(p[k] - '0');
    int exponent = 0;
    for (const char* e = p + 9; e < r.ptr; ++e)
        exponent = exponent * 10 + (*e - '0');
    if (p[8] == '-')
        exponent = -exponent;
    return packClass(negative, exponent, digits);
}

} // namespace

uint64_t numberClass(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0x7ff) // "inf", "nan", with their signs
        return (uint64_t(negative) << 63) | (uint64_t(0x7ff) << 20) |
               ((bits & 0xfffffffffffffull) ? 2u : 1u);
    if ((bits << 1) == 0) // "0" and "-0"
        return uint64_t(negative) << 63;
    if (biased == 0)
        return classByText(value);
    // The six digits from the value scaled into [100000, 1000000) by an
    // exact power of ten (one rounding, far below half a digit); a value
    // whose seventh digit is within a hair of a half goes to the text.
    const double magnitude = std::fabs(value);
    // floor(log10 2 * binary exponent), the decimal exponent or one below.
    int exponent = ((biased - 1023) * 78913) >> 18;
    for (int tries = 0; tries < 3; ++tries) {
        const int k = 5 - exponent;
        if (k > kLastExactTen || k < -kLastExactTen)
            break;
        const double scaled = k >= 0 ? magnitude * kExactTens[k] : magnitude / kExactTens[-k];
        if (scaled < 100000.0) {
            --exponent;
            continue;
        }
        if (scaled >= 1000000.0) {
            ++exponent;
            continue;
        }
        auto digits = static_cast<uint32_t>(scaled);
        const double part = scaled - digits;
        if (std::fabs(part - 0.5) < 1e-6)
            break;
        digits += part > 0.5 ? 1u : 0u;
        if (digits == 1000000) {
            digits = 100000;
            ++exponent;
        }
        return packClass(negative, exponent, digits);
    }
    return classByText(value);
}

} // namespace vymesh

void MerageVerts(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                 WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                 WqArray<QnGePoint*>& outVerts, WqArray<QnGePoint2d*>& outTexCoords)
{
    const int vertexCount = verts.length();
    const bool withTex =
        prepareTexCoords(vertexCount, texCoords, outTexCoords, "MerageVerts", true);

    // Welded index of every input vertex; new points collected locally and
    // appended whole.
    std::vector<int32_t> welded;
    Collected<QnGePoint*> newVerts;
    Collected<QnGePoint2d*> newTex;
    weldByClass(
        vertexCount, [&](int i) -> const QnGePoint& { return *verts[i]; },
        withTex ? &texCoords : nullptr, false, outVerts.length(), welded,
        [&](int i) {
            const QnGePoint& p = *verts[i];
            newVerts.push(new QnGePoint(p.x, p.y, p.z));
            if (withTex)
                newTex.push(new QnGePoint2d(*texCoords[i]));
        });
    newVerts.appendTo(outVerts);
    if (withTex)
        newTex.appendTo(outTexCoords);

    const int faces = triangleCount(vertexCount, tris.length());
    outTris.setPhysicalLength(outTris.length() + faces);
    for (int k = 0; k < faces; ++k) {
        int32_t a, b, c;
        if (!tris.isEmpty()) {
            a = tris[k]->a;
            b = tris[k]->b;
            c = tris[k]->c;
        } else {
            a = 3 * k;
            b = 3 * k + 1;
            c = 3 * k + 2;
        }
        outTris.append(new tagGeIndex3{welded[static_cast<size_t>(a)],
                                       welded[static_cast<size_t>(b)],
                                       welded[static_cast<size_t>(c)]});
    }
}

bool MerageVertsOsg2(const WqArray<QnGePoint*>* verts, const WqArray<tagGeIndex3*>* tris,
                     WqArray<QnGePoint*>& outVerts, WqArray<tagGeIndex3*>& outTris,
                     WqArray<QnGePoint2d*>& outTexCoords)
{
    if (!verts || !tris)
        return false;
    WqArray<QnGePoint2d*> noTex;
    MerageVerts(*verts, *tris, noTex, outTris, outVerts, outTexCoords);
    return true;
}

void MerageVertsByIntArr(const WqArray<QnGePoint>& verts, const WqArray<int32_t>& indices,
                         WqArray<QnGePoint2d*>& texCoords, WqArray<int32_t>& outIndices,
                         WqArray<QnGePoint>& outVerts, WqArray<QnGePoint2d*>& outTexCoords)
{
    const int vertexCount = verts.length();
    const bool withTex =
        prepareTexCoords(vertexCount, texCoords, outTexCoords, "MerageVertsByIntArr", false);

    std::vector<int32_t> welded;
    Collected<QnGePoint> newVerts;
    Collected<QnGePoint2d*> newTex;
    weldByClass(
        vertexCount, [&](int i) -> const QnGePoint& { return verts[i]; },
        withTex ? &texCoords : nullptr, true, outVerts.length(), welded,
        [&](int i) {
            newVerts.push(verts[i]);
            if (withTex)
                newTex.push(new QnGePoint2d(*texCoords[i]));
        });
    newVerts.appendTo(outVerts);
    if (withTex)
        newTex.appendTo(outTexCoords);

    // Whole triangles only: a trailing one or two indices are left out.
    const int faces = indices.isEmpty() ? vertexCount / 3 : indices.length() / 3;
    WqArray<int32_t> newIndices(3 * faces);
    for (int k = 0; k < faces; ++k) {
        for (int j = 0; j < 3; ++j) {
            const int32_t v = indices.isEmpty() ? 3 * k + j : indices[3 * k + j];
            newIndices.append(welded[static_cast<size_t>(v)]);
        }
    }
    outIndices.append(newIndices);
}

void MerageVertsNoNewArr(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                         WqArray<tagGeIndex3*>& outTris)
{
    const int faces = triangleCount(verts.length(), tris.length());
    WqArray<tagGeIndex3*> newTris(faces);
    for (int k = 0; k < faces; ++k) {
        if (!tris.isEmpty())
            newTris.append(new tagGeIndex3(*tris[k]));
        else
            newTris.append(new tagGeIndex3{3 * k, 3 * k + 1, 3 * k + 2});
    }
    outTris.setLogicalLength(0);
    outTris.append(newTris);
}

bool MerageVertsOsg2NoNewArr(const WqArray<QnGePoint*>* verts, const WqArray<tagGeIndex3*>* tris,
                             WqArray<tagGeIndex3*>& outTris)
{
    if (!verts || !tris)
        return false;
    MerageVertsNoNewArr(*verts, *tris, outTris);
    return true;
}

void CopyFrom3ds(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                 const WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                 WqArray<QnGePoint*>& outVerts, WqArray<QnGePoint*>& outNormals,
                 WqArray<QnGePoint2d*>& outTexCoords)
{
    splitVertices(verts, tris, texCoords, outTris, &outVerts, outNormals, outTexCoords);
}

void CopyFrom3dsNoNewArr(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                         const WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                         WqArray<QnGePoint*>& outNormals, WqArray<QnGePoint2d*>& outTexCoords)
{
    splitVertices(verts, tris, texCoords, outTris, nullptr, outNormals, outTexCoords);
}

bool CopyFrom3dsOsg2(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                     const WqArray<QnGePoint2d*>& texCoords, WqArray<QnGePoint*>& outNormals,
                     WqArray<QnGePoint*>& outVerts, WqArray<tagGeIndex3*>& outTris)
{
    freeElements(outNormals);
    freeElements(outVerts);
    freeElements(outTris);
    WqArray<QnGePoint2d*> tex;
    CopyFrom3ds(verts, tris, texCoords, outTris, outVerts, outNormals, tex);
    freeElements(tex);
    return true;
}

bool CopyFrom3dsOsg2NoNewArr(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                             const WqArray<QnGePoint2d*>& texCoords,
                             WqArray<QnGePoint*>& outNormals, WqArray<tagGeIndex3*>& outTris)
{
    freeElements(outNormals);
    freeElements(outTris);
    WqArray<QnGePoint2d*> tex;
    CopyFrom3dsNoNewArr(verts, tris, texCoords, outTris, outNormals, tex);
    freeElements(tex);
    return true;
}

void getOutLineArithmetic(double angleDegrees, const WqArray<QnGePoint>& points,
                          const WqArray<int32_t>& indices, WqArray<QnGePoint>& lines)
{
    if (points.isEmpty() || indices.isEmpty())
        return;
    lines.setLogicalLength(0);
    const double limit = std::cos(angleDegrees * 0.017453292519943295);

    struct Edge {
        int32_t lo, hi;
        int32_t first, second; // faces; second -1 on a boundary
    };
    const int faces = indices.length() / 3;
    std::vector<QnGeVector> normals;
    normals.reserve(static_cast<size_t>(faces));
    std::vector<Edge> edges;
    edges.reserve(static_cast<size_t>(faces) * 2 + 3);
    std::unordered_map<uint64_t, int32_t> edgeAt;
    edgeAt.reserve(static_cast<size_t>(faces) * 2 + 3);

    for (int k = 0; k < faces; ++k) {
        int32_t v[3] = {indices[3 * k], indices[3 * k + 1], indices[3 * k + 2]};
        normals.push_back(faceNormal(points[v[0]], points[v[1]], points[v[2]]));
        std::sort(v, v + 3);
        const int32_t pairs[3][2] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
        for (const auto& pr : pairs) {
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(pr[0])) << 32) |
                                 static_cast<uint32_t>(pr[1]);
            auto found = edgeAt.find(key);
            if (found == edgeAt.end()) {
                edgeAt.emplace(key, static_cast<int32_t>(edges.size()));
                edges.push_back({pr[0], pr[1], k, -1});
            } else {
                edges[static_cast<size_t>(found->second)].second = k;
            }
        }
    }

    // The edges that make the outline, ordered by their key text "lo_hi".
    struct Keyed {
        char text[24];
        int32_t lo, hi;
    };
    std::vector<Keyed> outline;
    for (const Edge& e : edges) {
        if (e.second >= 0 && normals[static_cast<size_t>(e.first)].dotProduct(
                                 normals[static_cast<size_t>(e.second)]) > limit)
            continue;
        Keyed keyed{};
        std::snprintf(keyed.text, sizeof keyed.text, "%d_%d", e.lo, e.hi);
        keyed.lo = e.lo;
        keyed.hi = e.hi;
        outline.push_back(keyed);
    }
    std::sort(outline.begin(), outline.end(),
              [](const Keyed& a, const Keyed& b) { return std::strcmp(a.text, b.text) < 0; });
    Collected<QnGePoint> segments(2 * outline.size());
    for (const Keyed& e : outline) {
        segments.push(points[e.lo]);
        segments.push(points[e.hi]);
    }
    segments.appendTo(lines);
}

uint32_t GetCurColorByValue(uint32_t colorA, uint32_t colorB, double valueB, double valueA,
                            double value)
{
    if (std::fabs(valueB - valueA) < 1e-4)
        return colorA;
    const double t = (value - valueA) / (valueB - valueA);
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = static_cast<double>((colorA >> shift) & 0xffu);
        const double b = static_cast<double>((colorB >> shift) & 0xffu);
        // Truncated toward zero, low eight bits kept (as two's complement
        // would keep them); a value beyond any integer gives 0.
        double byte = std::fmod(std::trunc((b - a) * t + a), 256.0);
        if (std::isnan(byte))
            byte = 0.0;
        if (byte < 0.0)
            byte += 256.0;
        result |= (static_cast<uint32_t>(byte) & 0xffu) << shift;
    }
    return result;
}
