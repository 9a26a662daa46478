// Mesh-building functions: welding, splitting with smoothed normals,
// outlines and colour by value.
#include "VyMeshBuild.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OwnedArray.h"
#include "QnGeContext.h"
#include "QnGeVector.h"
#include "WqLogger.h"
#include "OrvandelixTestSurface.h"
#include "vyplat/System.h"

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

// Welded index by the classes (vymesh::numberClass) of a vertex's `Words`
// numbers: two vertices whose key texts are equal have equal classes, and
// the other way round. Open addressing over one flat table whose slots hold
// the classes themselves and the vertex's place in the order the vertices
// were welded (its welded index less `base`), so that a look-up reads one
// slot and nothing else.
template <size_t Words> class ClassIndex {
public:
    ClassIndex(int expected, int32_t base) : m_base(base)
    {
        // Meshes given as triangle soups repeat each vertex about six
        // times: a third of the vertex count keeps a soup's table at most
        // half full; an indexed mesh's doubles twice or so.
        size_t capacity = 64;
        const size_t vertices = static_cast<size_t>(std::max(expected, 0));
        while (capacity < vertices / 3)
            capacity *= 2;
        resize(capacity);
    }
    ~ClassIndex() { release(m_slots, m_capacity); }
    ClassIndex(const ClassIndex&) = delete;
    ClassIndex& operator=(const ClassIndex&) = delete;

    static uint64_t hashOf(const uint64_t* classes)
    {
        uint64_t h = 0x243F6A8885A308D3ull;
        for (size_t i = 0; i < Words; ++i) {
            h = (h ^ classes[i]) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 31;
        }
        return h;
    }

    // Asks for the slot of a hash to be brought into the cache.
    void prefetch(uint64_t h) const
    {
        __builtin_prefetch(&m_slots[static_cast<size_t>(h >> m_shift)]);
    }

    // The index welded for the classes (whose hash is h), the next one
    // when they are new; `added` tells which.
    int32_t findOrAdd(const uint64_t* classes, uint64_t h, bool& added)
    {
        for (size_t i = static_cast<size_t>(h >> m_shift);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.place == 0) {
                std::copy(classes, classes + Words, slot.classes);
                slot.place = static_cast<int32_t>(++m_count);
                added = true;
                const int32_t welded = m_base + slot.place - 1;
                if (m_count * 2 > m_capacity)
                    grow();
                return welded;
            }
            if (std::equal(classes, classes + Words, slot.classes)) {
                added = false;
                return m_base + slot.place - 1;
            }
        }
    }

private:
    struct Slot {
        uint64_t classes[Words];
        int32_t place; // 1 + place among the welded vertices; 0: free
    };

    // Tables from this size on take pages of their own, on large pages
    // where the system gives them: look-ups land anywhere in the table, and
    // on small pages nearly each would miss the cache of address
    // translations too. Their zeros come with the fresh pages.
    static constexpr size_t kOwnPagesBytes = size_t(2) << 20;

    static Slot* acquire(size_t count)
    {
        const size_t bytes = count * sizeof(Slot);
        if (bytes < kOwnPagesBytes)
            return new Slot[count]();
        if (void* pages = vyplat::mapZeroedLargePages(bytes))
            return static_cast<Slot*>(pages);
        throw std::bad_alloc();
    }
    static void release(Slot* slots, size_t count)
    {
        const size_t bytes = count * sizeof(Slot);
        if (bytes < kOwnPagesBytes)
            delete[] slots;
        else
            vyplat::unmapPages(slots, bytes);
    }

    void resize(size_t capacity)
    {
        m_slots = acquire(capacity);
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
    }

    // Doubles the table and places every welded vertex again.
    void grow()
    {
        Slot* old = m_slots;
        const size_t oldCapacity = m_capacity;
        resize(oldCapacity * 2); // keeps the old table when it throws
        for (size_t k = 0; k < oldCapacity; ++k) {
            const Slot& slot = old[k];
            if (slot.place == 0)
                continue;
            size_t i = static_cast<size_t>(hashOf(slot.classes) >> m_shift);
            while (m_slots[i].place != 0)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
        release(old, oldCapacity);
    }

    int32_t m_base;
    size_t m_count = 0;
    Slot* m_slots = nullptr;
    size_t m_capacity = 0;
    size_t m_mask = 0;
    unsigned m_shift = 64;
};

// The welded indices of vertices met lately, by the bits of their numbers:
// a vertex met again soon (the corner of a neighbouring triangle) has the
// very same numbers, hence the same classes, and takes its welded index
// from here without its classes being worked out and looked up in the
// large table, which would miss the cache on a large mesh. `Words` numbers
// a vertex: three coordinates, and two texture coordinates when given.
template <size_t Words> class RecentBits {
public:
    struct Entry {
        uint64_t bits[Words];
        int32_t welded = -1; // -1: none noted here
    };

    // Up to 8192 entries, fewer for a small mesh.
    explicit RecentBits(int vertices)
    {
        while (m_bits < 13 && (1 << m_bits) < vertices)
            ++m_bits;
        m_entries.resize(size_t(1) << m_bits);
    }

    // The entry the bits are noted in.
    Entry& at(const uint64_t* bits)
    {
        uint64_t h = 0;
        for (size_t i = 0; i < Words; ++i)
            h = (h ^ bits[i]) * 0x9E3779B97F4A7C15ull;
        return m_entries[static_cast<size_t>(h >> (64 - m_bits))];
    }
    // Whether an entry notes these bits.
    static bool same(const Entry& e, const uint64_t* bits)
    {
        return e.welded >= 0 && std::equal(bits, bits + Words, e.bits);
    }

private:
    unsigned m_bits = 4;
    std::vector<Entry> m_entries;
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

// The bits of a number.
inline uint64_t bitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Welds the vertices by their key texts: welded[i] is the index of vertex
// i's welded vertex, counted from `base`; addNew(i) is called for the
// first vertex of each new welded vertex, in order.
template <size_t Words, class Point, class AddNew>
void weldByClassOf(int vertexCount, Point pointAt, const WqArray<QnGePoint2d*>* texCoords,
                   bool roundXYZ, int32_t base, std::vector<int32_t>& welded, AddNew addNew)
{
    welded.resize(static_cast<size_t>(vertexCount));
    ClassIndex<Words> index(vertexCount, base);
    RecentBits<Words> recent(vertexCount);
    // The vertices go in batches through two steps, the second two batches
    // behind the first: the bits, the classes and the hash of each vertex,
    // with its slot asked for; then the look-ups, in order. On a mesh whose
    // vertices come in no spatial order nearly every look-up misses the
    // cache, and the batches between let those misses overlap instead of
    // waiting one by one.
    constexpr int kBatch = 32;
    constexpr int kBehind = 2;
    struct Pending {
        uint64_t bits[Words];
        uint64_t classes[Words];
        uint64_t hash;
        bool met;   // welded already, as a vertex met lately
        bool noted; // its bits are noted among the recent ones
    };
    Pending batches[kBehind + 1][kBatch];
    const int batchCount = (vertexCount + kBatch - 1) / kBatch;
    auto sizeOf = [&](int b) { return std::min(kBatch, vertexCount - b * kBatch); };
    auto prepare = [&](int b) {
        Pending* batch = batches[b % (kBehind + 1)];
        for (int j = 0, count = sizeOf(b); j < count; ++j) {
            const int i = b * kBatch + j;
            Pending& v = batch[j];
            const QnGePoint& p = pointAt(i);
            const QnGePoint2d* tex = Words == 5 ? (*texCoords)[i] : nullptr;
            v.bits[0] = bitsOf(p.x);
            v.bits[1] = bitsOf(p.y);
            v.bits[2] = bitsOf(p.z);
            // A texture coordinate that is missing has no bits: its classes
            // (all ones, which no number has) are looked up every time.
            v.noted = Words == 3 || tex;
            if (Words == 5) {
                v.bits[Words - 2] = tex ? bitsOf(tex->x) : 0;
                v.bits[Words - 1] = tex ? bitsOf(tex->y) : 0;
            }
            const auto& met = recent.at(v.bits);
            v.met = v.noted && RecentBits<Words>::same(met, v.bits);
            if (v.met) {
                welded[static_cast<size_t>(i)] = met.welded;
                continue;
            }
            double numbers[5];
            const int n = keyNumbers(numbers, p.x, p.y, p.z, tex, roundXYZ);
            for (size_t k = 0; k < Words; ++k)
                v.classes[k] =
                    k < static_cast<size_t>(n) ? vymesh::numberClass(numbers[k]) : ~uint64_t(0);
            v.hash = ClassIndex<Words>::hashOf(v.classes);
            index.prefetch(v.hash);
        }
    };
    auto resolve = [&](int b) {
        Pending* batch = batches[b % (kBehind + 1)];
        for (int j = 0, count = sizeOf(b); j < count; ++j) {
            Pending& v = batch[j];
            if (v.met)
                continue;
            const int i = b * kBatch + j;
            auto& met = recent.at(v.bits);
            // Met in the batches since this one was prepared.
            if (v.noted && RecentBits<Words>::same(met, v.bits)) {
                welded[static_cast<size_t>(i)] = met.welded;
                continue;
            }
            bool added = false;
            const int32_t w = index.findOrAdd(v.classes, v.hash, added);
            welded[static_cast<size_t>(i)] = w;
            if (v.noted) {
                std::copy(v.bits, v.bits + Words, met.bits);
                met.welded = w;
            }
            if (added)
                addNew(i);
        }
    };
    for (int b = 0; b < batchCount + kBehind; ++b) {
        if (b < batchCount)
            prepare(b);
        if (b >= kBehind)
            resolve(b - kBehind);
    }
}

template <class Point, class AddNew>
void weldByClass(int vertexCount, Point pointAt, const WqArray<QnGePoint2d*>* texCoords,
                 bool roundXYZ, int32_t base, std::vector<int32_t>& welded, AddNew addNew)
{
    if (texCoords)
        weldByClassOf<5>(vertexCount, pointAt, texCoords, roundXYZ, base, welded, addNew);
    else
        weldByClassOf<3>(vertexCount, pointAt, texCoords, roundXYZ, base, welded, addNew);
}

// Makes n elements of a pooled class (one with allocateMany) with their room
// taken a batch of slots at a time, not one by one under the pool's lock:
// make(k, slot) constructs the k-th in its slot, and put takes each in order.
template <class T, class Make, class Put> void makeInBatches(size_t n, Make make, Put put)
{
    constexpr size_t kBatch = 1024;
    void* slots[kBatch];
    for (size_t done = 0; done < n;) {
        const size_t count = std::min(kBatch, n - done);
        T::allocateMany(count, slots);
        for (size_t j = 0; j < count; ++j)
            put(make(done + j, slots[j]));
        done += count;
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

    // Welded index of every input vertex, and the first vertex of each new
    // welded vertex, whose point is made afterwards.
    std::vector<int32_t> welded;
    std::vector<int32_t> firsts;
    Collected<QnGePoint2d*> newTex;
    weldByClass(
        vertexCount, [&](int i) -> const QnGePoint& { return *verts[i]; },
        withTex ? &texCoords : nullptr, false, outVerts.length(), welded,
        [&](int i) {
            firsts.push_back(i);
            if (withTex)
                newTex.push(new QnGePoint2d(*texCoords[i]));
        });
    outVerts.setPhysicalLength(outVerts.length() + static_cast<int>(firsts.size()));
    makeInBatches<QnGePoint>(
        firsts.size(),
        [&](size_t k, void* slot) {
            const QnGePoint& p = *verts[firsts[k]];
            return ::new (slot) QnGePoint(p.x, p.y, p.z);
        },
        [&](QnGePoint* p) { outVerts.append(p); });
    if (withTex)
        newTex.appendTo(outTexCoords);

    const int faces = triangleCount(vertexCount, tris.length());
    outTris.setPhysicalLength(outTris.length() + faces);
    makeInBatches<tagGeIndex3>(
        static_cast<size_t>(faces),
        [&](size_t k, void* slot) {
            int32_t a, b, c;
            if (!tris.isEmpty()) {
                a = tris[static_cast<int>(k)]->a;
                b = tris[static_cast<int>(k)]->b;
                c = tris[static_cast<int>(k)]->c;
            } else {
                a = static_cast<int32_t>(3 * k);
                b = a + 1;
                c = a + 2;
            }
            return ::new (slot)
                tagGeIndex3{welded[static_cast<size_t>(a)], welded[static_cast<size_t>(b)],
                            welded[static_cast<size_t>(c)]};
        },
        [&](tagGeIndex3* t) { outTris.append(t); });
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
