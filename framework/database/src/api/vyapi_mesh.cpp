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

// Doubles an open-addressing table of slots that carry their hash, placing
// each used slot again by linear probing.
template <class Slot, class Used> void growSlots(std::vector<Slot>& slots, Used used)
{
    std::vector<Slot> old(slots.size() * 2, Slot{});
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (!used(slot))
            continue;
        size_t i = static_cast<size_t>(slot.hash) & mask;
        while (used(slots[i]))
            i = (i + 1) & mask;
        slots[i] = slot;
    }
}

// Hash map from key text to welded index: open addressing over one flat
// table, the key texts kept one after another in a single buffer.
class KeyIndex {
public:
    explicit KeyIndex(int expected)
    {
        // Meshes given as triangle soups repeat each key several times, so
        // start at a quarter of the vertex count and double when half full.
        size_t capacity = 64;
        const size_t wanted = static_cast<size_t>(std::max(expected, 0)) / 4;
        while (capacity < wanted && capacity < (size_t(1) << 20))
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_text.reserve(capacity * 8);
    }

    // The index stored for key, or next (stored for it) when the key is new;
    // added tells which.
    int32_t findOrAdd(const char* key, size_t length, int32_t next, bool& added)
    {
        const uint64_t hash = std::hash<std::string_view>()(std::string_view(key, length));
        const size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.index < 0) {
                slot.hash = hash;
                slot.offset = m_text.size();
                slot.length = static_cast<uint32_t>(length);
                slot.index = next;
                m_text.append(key, length);
                added = true;
                if (++m_count * 2 > m_slots.size())
                    grow();
                return next;
            }
            if (slot.hash == hash && slot.length == length &&
                std::memcmp(m_text.data() + slot.offset, key, length) == 0) {
                added = false;
                return slot.index;
            }
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        size_t offset = 0;
        uint32_t length = 0;
        int32_t index = -1; // -1: free
    };

    void grow()
    {
        growSlots(m_slots, [](const Slot& slot) { return slot.index >= 0; });
    }

    std::vector<Slot> m_slots;
    std::string m_text;
    size_t m_count = 0;
};

// Welded index by the exact bit patterns of a vertex's numbers (x, y, z
// and, with texture coordinates, u and v). Vertices with the same bits have
// the same key text, so a hit here answers what the text lookup would
// answer without writing the text again: the text is built once per
// distinct vertex.
class ExactIndex {
public:
    ExactIndex(int expected, int words) : m_words(static_cast<size_t>(words))
    {
        // As for KeyIndex: a quarter of the vertex count to start with.
        size_t capacity = 64;
        const size_t wanted = static_cast<size_t>(std::max(expected, 0)) / 4;
        while (capacity < wanted && capacity < (size_t(1) << 20))
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_bits.reserve(std::min(wanted, capacity) * m_words);
    }

    static uint64_t bitsOf(double v)
    {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    static uint64_t hashOf(const uint64_t* bits, size_t words)
    {
        uint64_t h = 0x243F6A8885A308D3ull;
        for (size_t i = 0; i < words; ++i) {
            h = (h ^ bits[i]) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return h;
    }

    // The welded index stored for the bits, or -1 with slot set to where
    // they go.
    int32_t find(const uint64_t* bits, uint64_t hash, size_t& slot) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.pattern < 0) {
                slot = i;
                return -1;
            }
            if (s.hash == hash && std::memcmp(&m_bits[static_cast<size_t>(s.pattern) * m_words],
                                              bits, m_words * sizeof(uint64_t)) == 0)
                return s.welded;
        }
    }

    // Stores the bits at the slot find answered.
    void insert(const uint64_t* bits, uint64_t hash, size_t slot, int32_t welded)
    {
        const auto pattern = static_cast<int32_t>(m_bits.size() / m_words);
        m_bits.insert(m_bits.end(), bits, bits + m_words);
        m_slots[slot] = Slot{hash, pattern, welded};
        if (++m_count * 2 > m_slots.size())
            grow();
    }

private:
    struct Slot {
        uint64_t hash = 0;
        int32_t pattern = -1; // -1: free
        int32_t welded = 0;
    };

    void grow()
    {
        growSlots(m_slots, [](const Slot& slot) { return slot.pattern >= 0; });
    }

    size_t m_words;
    std::vector<Slot> m_slots;
    std::vector<uint64_t> m_bits;
    size_t m_count = 0;
};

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
    double numbers[5] = {10000.0 * x, 10000.0 * y, 10000.0 * z, 0.0, 0.0};
    if (roundXYZ) {
        for (int i = 0; i < 3; ++i)
            numbers[i] = std::round(numbers[i]);
    }
    int count = 3;
    if (tex) {
        numbers[3] = 10000.0 * tex->x;
        numbers[4] = 10000.0 * tex->y;
        count = 5;
    }
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            buf[length++] = '_';
        length += numberText(buf + length, numbers[i]);
    }
    buf[length] = '\0';
    return length;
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
    std::vector<int32_t> welded(static_cast<size_t>(vertexCount));
    Collected<QnGePoint*> newVerts;
    Collected<QnGePoint2d*> newTex;
    KeyIndex keys(vertexCount);
    ExactIndex exact(vertexCount, withTex ? 5 : 3);
    char key[vymesh::kKeyChars];
    const int32_t base = outVerts.length();
    for (int i = 0; i < vertexCount; ++i) {
        const QnGePoint& p = *verts[i];
        const QnGePoint2d* tex = withTex ? texCoords[i] : nullptr;
        const uint64_t bits[5] = {ExactIndex::bitsOf(p.x), ExactIndex::bitsOf(p.y),
                                  ExactIndex::bitsOf(p.z), tex ? ExactIndex::bitsOf(tex->x) : 0,
                                  tex ? ExactIndex::bitsOf(tex->y) : 0};
        const uint64_t hash = ExactIndex::hashOf(bits, withTex ? 5 : 3);
        size_t slot = 0;
        const int32_t known = exact.find(bits, hash, slot);
        if (known >= 0) {
            welded[static_cast<size_t>(i)] = known;
            continue;
        }
        const size_t length = vymesh::vertexKey(key, p.x, p.y, p.z, tex, false);
        bool added = false;
        const int32_t index = keys.findOrAdd(key, length, base + newVerts.size(), added);
        exact.insert(bits, hash, slot, index);
        welded[static_cast<size_t>(i)] = index;
        if (added) {
            newVerts.push(new QnGePoint(p.x, p.y, p.z));
            if (withTex)
                newTex.push(new QnGePoint2d(*texCoords[i]));
        }
    }
    newVerts.appendTo(outVerts);
    if (withTex)
        newTex.appendTo(outTexCoords);

    const int faces = triangleCount(vertexCount, tris.length());
    WqArray<tagGeIndex3*> newTris(faces);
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
        newTris.append(new tagGeIndex3{welded[static_cast<size_t>(a)],
                                       welded[static_cast<size_t>(b)],
                                       welded[static_cast<size_t>(c)]});
    }
    outTris.append(newTris);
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

    std::vector<int32_t> welded(static_cast<size_t>(vertexCount));
    Collected<QnGePoint> newVerts;
    Collected<QnGePoint2d*> newTex;
    KeyIndex keys(vertexCount);
    ExactIndex exact(vertexCount, withTex ? 5 : 3);
    char key[vymesh::kKeyChars];
    const int32_t base = outVerts.length();
    for (int i = 0; i < vertexCount; ++i) {
        const QnGePoint& p = verts[i];
        const QnGePoint2d* tex = withTex ? texCoords[i] : nullptr;
        const uint64_t bits[5] = {ExactIndex::bitsOf(p.x), ExactIndex::bitsOf(p.y),
                                  ExactIndex::bitsOf(p.z), tex ? ExactIndex::bitsOf(tex->x) : 0,
                                  tex ? ExactIndex::bitsOf(tex->y) : 0};
        const uint64_t hash = ExactIndex::hashOf(bits, withTex ? 5 : 3);
        size_t slot = 0;
        const int32_t known = exact.find(bits, hash, slot);
        if (known >= 0) {
            welded[static_cast<size_t>(i)] = known;
            continue;
        }
        const size_t length = vymesh::vertexKey(key, p.x, p.y, p.z, tex, true);
        bool added = false;
        const int32_t index = keys.findOrAdd(key, length, base + newVerts.size(), added);
        exact.insert(bits, hash, slot, index);
        welded[static_cast<size_t>(i)] = index;
        if (added) {
            newVerts.push(p);
            if (withTex)
                newTex.push(new QnGePoint2d(*texCoords[i]));
        }
    }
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
