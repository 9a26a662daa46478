// The field stream of mesh entities.
//
// Version 5 is written; versions 1 to 5 are read. Blocks of numbers (the two
// placement matrices, the array lengths, the vertices, the triangles and the
// operation geometry records) are written as raw little-endian bytes and
// read back value by value: on the binary filers both give the same bytes.
// From a memory filer the mesh arrays are taken straight from its storage,
// each large array on a thread of its own.
// A stream is read completely before any field changes, so a truncated or
// malformed stream leaves the entity as it was.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AnsiField.h"
#include "DbHostApplicationServices.h"
#include "GsUtilsLookup.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "QnDbVybFiler.h"
#include "QnGeContext.h"
#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbEntityParts.h"
#include "VydbChangTuData.h"
#include "vyplat/Text.h"

namespace {

constexpr int16_t kStreamVersion = 5;
constexpr uint32_t kArrayCount = 5;
constexpr int kGroupNameChars = 127;
constexpr int kPropertyNameChars = 127;
constexpr int kPropertyValueChars = 4096;
// Counts are filed in 16 bits, which readers may take as signed values.
constexpr size_t kMaxFiledCount = 32767;
// No mesh array of a single entity comes near this many elements.
constexpr uint64_t kMaxArrayLength = uint64_t(1) << 28;

void storeUInt32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void storeDouble(unsigned char* p, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    storeUInt32(p, static_cast<uint32_t>(bits));
    storeUInt32(p + 4, static_cast<uint32_t>(bits >> 32));
}

// Collects little-endian bytes and hands them to the filer in pieces, so
// that a large mesh needs no second copy and no count overflows 32 bits.
class ByteBlock {
public:
    explicit ByteBlock(QnDbFiler* filer) : m_filer(filer), m_bytes(new unsigned char[kChunk]) {}
    ~ByteBlock() { flush(); }

    void putUInt32(uint32_t v)
    {
        storeUInt32(m_bytes.get() + m_used, v);
        m_used += 4;
        if (m_used >= kChunk)
            flush();
    }
    void putInt32(int32_t v) { putUInt32(static_cast<uint32_t>(v)); }
    void putDouble(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        putUInt32(static_cast<uint32_t>(bits));
        putUInt32(static_cast<uint32_t>(bits >> 32));
    }
    void flush()
    {
        if (m_used > 0)
            m_filer->writeBytes(m_bytes.get(), static_cast<uint32_t>(m_used));
        m_used = 0;
    }

private:
    static constexpr size_t kChunk = 64 * 1024; // a multiple of 4
    QnDbFiler* m_filer;
    std::unique_ptr<unsigned char[]> m_bytes;
    size_t m_used = 0;
};

// Hands out the little-endian bytes of count values of `width` bytes each,
// read in blocks: the binary filers keep values as these bytes, so one
// block read gives what as many single reads would.
class BlockReader {
public:
    explicit BlockReader(QnDbFiler* filer)
        : m_filer(filer),
          m_binary(QnDbFileMemFiler::cast(filer) || QnDbVybFiler::cast(filer))
    {
    }
    bool binary() const { return m_binary; }

    // Calls take(index, bytes) for each value; false when the filer failed.
    template <class Take> bool read(size_t count, size_t width, Take take)
    {
        if (!m_bytes)
            m_bytes.reset(new unsigned char[kChunk]);
        const size_t per = kChunk / width;
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(per, count - done);
            m_filer->readBytes(m_bytes.get(), static_cast<uint32_t>(n * width));
            if (m_filer->filerStatus() != Ncad::eOk)
                return false;
            for (size_t k = 0; k < n; ++k)
                take(done + k, m_bytes.get() + k * width);
            done += n;
        }
        return true;
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    QnDbFiler* m_filer;
    bool m_binary;
    std::unique_ptr<unsigned char[]> m_bytes;
};

uint32_t leUInt32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double leDouble(const unsigned char* p)
{
    const uint64_t bits = uint64_t(leUInt32(p)) | uint64_t(leUInt32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void putMatrix(ByteBlock& block, const QnGeMatrix& m)
{
    const double* d = m;
    for (int i = 0; i < 16; ++i)
        block.putDouble(d[i]);
}

void readMatrix(QnDbFiler* filer, QnGeMatrix& out)
{
    double values[16] = {};
    for (double& v : values)
        filer->readDouble(&v);
    out = QnGeMatrix(values, 16, QnGeContext::gMatrixForm);
}

std::wstring cut(const CString& text, int chars)
{
    return text.GetLength() > chars ? text.Left(chars).str() : text.str();
}

// Reads a 16-bit count and checks it against the data left. The count is
// taken unsigned, so a stream of another writer that filed more than 32767
// entries still reads in step.
size_t readCount16(QnDbFiler* filer, uint64_t minBytesPerItem)
{
    uint16_t n = 0;
    filer->readUInt16(&n);
    return filer->checkCount(n, minBytesPerItem, UINT16_MAX) ? static_cast<size_t>(n) : 0;
}

// Elements made while a stream is read, in an array of their own that is
// swapped into the entity's array once the whole stream was read; deleted
// unless handed over.
template <class T, class Array> class Staged {
public:
    Staged() = default;
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    ~Staged()
    {
        for (int i = 0; i < m_items.length(); ++i)
            delete m_items[i];
    }
    // Room for n elements, which push() adds; throws std::bad_alloc when the
    // room cannot be had.
    void reserve(size_t n)
    {
        m_items.setPhysicalLength(static_cast<int>(n));
        if (m_items.physicalLength() != static_cast<int>(n))
            throw std::bad_alloc();
    }
    void push(T* item) { m_items.append(item); }
    // n empty places, filled by set(); throws std::bad_alloc as reserve().
    void resize(size_t n)
    {
        reserve(n);
        m_items.setLogicalLength(static_cast<int>(n));
        std::fill_n(m_items.asArrayPtr(), n, nullptr);
    }
    void set(size_t i, T* item) { m_items[static_cast<int>(i)] = item; }
    bool empty() const { return m_items.isEmpty(); }
    size_t size() const { return static_cast<size_t>(m_items.length()); }
    T* operator[](size_t i) const { return m_items[static_cast<int>(i)]; }
    // Appends the elements to the array, which owns them from then on: an
    // empty array takes this one's storage as it is (nothing is copied).
    void handTo(Array& array)
    {
        if (array.isEmpty()) {
            m_items.setGrowLength(array.growLength());
            array.swap(m_items);
            m_items.setLogicalLength(0);
            return;
        }
        const int old = array.length();
        const int n = m_items.length();
        array.setPhysicalLength(old + n);
        array.setLogicalLength(old + n);
        if (array.length() != old + n)
            return; // no memory: the elements stay here and go with the staging
        std::copy(m_items.asArrayPtr(), m_items.asArrayPtr() + n, array.asArrayPtr() + old);
        m_items.setLogicalLength(0);
    }
    // Appends copies of the elements.
    void copyTo(Array& array) const
    {
        array.setPhysicalLength(array.length() + m_items.length());
        for (int i = 0; i < m_items.length(); ++i)
            array.append(new T(*m_items[i]));
    }

private:
    Array m_items;
};

using StagedPoints = Staged<QnGePoint, VyDbPointPtrArray>;
using StagedTriples = Staged<tagGeIndex3, VyDbIndexPtrArray>;

// Arrays of at least this many elements are read and handed over on a
// thread of their own.
constexpr size_t kThreadedElements = size_t(1) << 16;

// Runs job(i) for every i below count: those whose size reaches
// kThreadedElements each on a thread of its own, the others here. Throws
// std::bad_alloc when a job could not have its memory.
template <class Job> void runSideBySide(size_t count, const size_t* sizes, Job job)
{
    std::atomic<bool> failed{false};
    auto guarded = [&](size_t i) {
        try {
            job(i);
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i) {
        if (sizes[i] >= kThreadedElements) {
            try {
                threads.emplace_back(guarded, i);
                continue;
            } catch (...) {
                // no thread to be had: run here
            }
        }
        guarded(i);
    }
    for (std::thread& t : threads)
        t.join();
    if (failed)
        throw std::bad_alloc();
}

// The two point arrays and the three triangle arrays of a field stream read
// straight from a memory file's bytes, each large array on a thread of its
// own: the elements are made where they are read, so that their allocations
// run side by side. Bytes still arriving in the file (a record inflated
// meanwhile) are waited for a batch at a time; when they never come, the
// filer fails. False, with nothing read, when the filer is no memory filer
// or holds fewer bytes than the arrays need; they are then read value by
// value (and the shortage reported there).
bool readArraysInMemory(QnDbFiler* filer, const uint32_t (&lengths)[kArrayCount],
                        StagedPoints* const (&points)[2], StagedTriples* const (&triples)[3])
{
    QnDbFileMemFiler* mem = QnDbFileMemFiler::cast(filer);
    if (!mem || !mem->MemFile() || filer->filerStatus() != Ncad::eOk)
        return false;
    QnDbMemFile* file = mem->MemFile();
    uint64_t offsets[kArrayCount + 1] = {};
    for (uint32_t a = 0; a < kArrayCount; ++a)
        offsets[a + 1] = offsets[a] + uint64_t(lengths[a]) * (a < 2 ? 24 : 12);
    if (file->remaining() < offsets[kArrayCount])
        return false;
    const uint64_t start = file->position();
    const unsigned char* at = file->data() + start;
    const size_t sizes[kArrayCount] = {lengths[0], lengths[1], lengths[2], lengths[3], lengths[4]};
    runSideBySide(kArrayCount, sizes, [&](size_t a) {
        const unsigned char* b = at + offsets[a];
        const size_t width = a < 2 ? 24 : 12;
        constexpr size_t kBatch = 4096;
        void* slots[kBatch];
        if (a < 2)
            points[a]->resize(lengths[a]);
        else
            triples[a - 2]->resize(lengths[a]);
        for (size_t done = 0; done < lengths[a];) {
            const size_t n = std::min<size_t>(kBatch, lengths[a] - done);
            if (!file->awaitBytes(start + offsets[a] + (done + n) * width))
                return; // the rest never comes: the filer fails below
            // The elements' room is taken a batch at a time.
            if (a < 2) {
                StagedPoints& out = *points[a];
                QnGePoint::allocateMany(n, slots);
                for (size_t i = 0; i < n; ++i, b += 24)
                    out.set(done + i, ::new (slots[i]) QnGePoint(leDouble(b), leDouble(b + 8),
                                                                 leDouble(b + 16)));
            } else {
                StagedTriples& out = *triples[a - 2];
                tagGeIndex3::allocateMany(n, slots);
                for (size_t i = 0; i < n; ++i, b += 12)
                    out.set(done + i,
                            ::new (slots[i]) tagGeIndex3{static_cast<int32_t>(leUInt32(b)),
                                                         static_cast<int32_t>(leUInt32(b + 4)),
                                                         static_cast<int32_t>(leUInt32(b + 8))});
            }
            done += n;
        }
    });
    if (mem->awaitBytes(offsets[kArrayCount]) == Ncad::eOk)
        file->seek(static_cast<int64_t>(offsets[kArrayCount]), 1);
    return true;
}

// The two point arrays and the three triangle arrays written straight into
// a memory file's storage, grown once for all of them, each large array on a
// thread of its own: the bytes ByteBlock would give (a missing element as
// zeros). False, with nothing written, when the filer is no memory filer or
// its file cannot take the bytes; they are then written through blocks.
bool writeArraysInMemory(QnDbFiler* filer, const VyDbPointPtrArray* const (&points)[2],
                         const VyDbIndexPtrArray* const (&triangles)[3])
{
    QnDbFileMemFiler* mem = QnDbFileMemFiler::cast(filer);
    if (!mem || !mem->MemFile() || filer->filerStatus() != Ncad::eOk)
        return false;
    size_t sizes[kArrayCount] = {};
    uint64_t offsets[kArrayCount + 1] = {};
    for (uint32_t a = 0; a < kArrayCount; ++a) {
        sizes[a] = static_cast<size_t>(a < 2 ? points[a]->length() : triangles[a - 2]->length());
        offsets[a + 1] = offsets[a] + uint64_t(sizes[a]) * (a < 2 ? 24 : 12);
    }
    if (offsets[kArrayCount] == 0)
        return true;
    if (offsets[kArrayCount] > QnDbMemFile::kMaxLength)
        return false;
    unsigned char* at = mem->MemFile()->writeInPlace(static_cast<size_t>(offsets[kArrayCount]));
    if (!at)
        return false;
    runSideBySide(kArrayCount, sizes, [&](size_t a) {
        unsigned char* b = at + offsets[a];
        if (a < 2) {
            const QnGePoint* const* p = points[a]->asArrayPtr();
            for (size_t i = 0; i < sizes[a]; ++i, b += 24) {
                const QnGePoint* q = p[i];
                storeDouble(b, q ? q->x : 0.0);
                storeDouble(b + 8, q ? q->y : 0.0);
                storeDouble(b + 16, q ? q->z : 0.0);
            }
        } else {
            const tagGeIndex3* const* t = triangles[a - 2]->asArrayPtr();
            for (size_t i = 0; i < sizes[a]; ++i, b += 12) {
                const tagGeIndex3* q = t[i];
                storeUInt32(b, static_cast<uint32_t>(q ? q->a : 0));
                storeUInt32(b + 4, static_cast<uint32_t>(q ? q->b : 0));
                storeUInt32(b + 8, static_cast<uint32_t>(q ? q->c : 0));
            }
        }
    });
    return true;
}

// The five arrays read value by value, through blocks of bytes on the
// binary filers; false when the filer failed in a block.
bool readArraysByValue(QnDbFiler* filer, const uint32_t (&lengths)[kArrayCount],
                       StagedPoints* const (&pointArrays)[2],
                       StagedTriples* const (&tripleArrays)[3])
{
    BlockReader block(filer);
    for (int a = 0; a < 2; ++a) {
        StagedPoints& points = *pointArrays[a];
        points.reserve(lengths[a]);
        if (!block.binary()) {
            for (uint32_t i = 0; i < lengths[a]; ++i) {
                QnGePoint p;
                filer->readPoint3d(&p);
                points.push(new QnGePoint(p.x, p.y, p.z));
            }
            continue;
        }
        if (!block.read(lengths[a], 24, [&](size_t, const unsigned char* b) {
                points.push(new QnGePoint(leDouble(b), leDouble(b + 8), leDouble(b + 16)));
            }))
            return false;
    }
    for (int a = 0; a < 3; ++a) {
        StagedTriples& triples = *tripleArrays[a];
        triples.reserve(lengths[2 + a]);
        if (!block.binary()) {
            for (uint32_t i = 0; i < lengths[2 + a]; ++i) {
                uint32_t v[3] = {};
                for (uint32_t& x : v)
                    filer->readUInt32(&x);
                triples.push(new tagGeIndex3{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                                             static_cast<int32_t>(v[2])});
            }
            continue;
        }
        if (!block.read(lengths[2 + a], 12, [&](size_t, const unsigned char* b) {
                triples.push(new tagGeIndex3{static_cast<int32_t>(leUInt32(b)),
                                             static_cast<int32_t>(leUInt32(b + 4)),
                                             static_cast<int32_t>(leUInt32(b + 8))});
            }))
            return false;
    }
    return true;
}

} // namespace

QnGsUtils* orv::currentGsUtils()
{
    // The current document's graphics manager, else the working database's.
    return vygsGetGsUtils(nullptr);
}

namespace {
// -1 while no file header is being read on this thread.
thread_local int t_readingFileVersion = -1;
} // namespace

orv::ScopedFileVersion::ScopedFileVersion(int version) : m_saved(t_readingFileVersion)
{
    t_readingFileVersion = version;
}

orv::ScopedFileVersion::~ScopedFileVersion() { t_readingFileVersion = m_saved; }

bool orv::entityStreamsCarryFields()
{
    if (t_readingFileVersion >= 0)
        return t_readingFileVersion == 1;
    QnGsUtils* utils = currentGsUtils();
    return !utils || utils->GetFileVersion() == 1;
}

// Everything a stream can carry, read before anything is stored.
struct VyDbEntity::StreamFields {
    QnGeMatrix entityMatrix;
    QnGeMatrix shapeEntityMatrix;
    int16_t poolId = -1;
    std::wstring poolKey;
    int16_t subVersion = 0;
    int16_t renderMode = kRenderEntityDefault;
    bool calcRegenedTri = false;
    bool sliceGeom = true;
    StagedPoints points, normals;
    StagedTriples facesOriginal, faces, normalIndices;
    std::vector<std::array<int32_t, 4>> records;
    std::unique_ptr<VydbChangTuData> changTu;
    std::wstring texts[6];
    bool showLabel = false;
    VyDbCmColor labelColor;
    QnGePoint labelPosition;
    uint32_t labelAlignment = 0;
    double labelSize = 0.0;
    bool labelAutoScale = false;
    std::wstring labelFont;
    double labelMinScale = 0.0;
    double labelMaxScale = 0.0;
    VyDbCmColor entColor;
    std::wstring textureName, photoName;
    double textureScale = 1.0;
    double photoScale = 1.0;
    int16_t showType = 0;
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    std::vector<CString> links;
};

Ncad::ErrorStatus VyDbEntity::fileOutFields(QnDbFiler* filer) const
{
    Ncad::ErrorStatus es = QnDbEntity::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    if (QnGsUtils* utils = orv::currentGsUtils())
        utils->SetFileVersion(1);

    filer->writeInt16(kStreamVersion);
    {
        ByteBlock block(filer);
        putMatrix(block, GetVyDbShapeMartix());
        putMatrix(block, GetVyDbShapeEntityMartix());
    }
    filer->writeInt16(m_geometryPoolId);
    filer->writeString(poolKeyText());
    filer->writeInt16(static_cast<int16_t>(m_renderEntityMode));
    filer->writeBool(m_isSliceGeom);
    filer->writeUInt32(kArrayCount);
    {
        ByteBlock block(filer);
        for (int n :
             {m_ptArrayOriginal.length(), m_normalArray.length(), m_faceIndexArrayOriginal.length(),
              m_faceIndexArray.length(), m_normalIndexArray.length()})
            block.putUInt32(static_cast<uint32_t>(n));
        block.flush();
        if (!writeArraysInMemory(
                filer, {&m_ptArrayOriginal, &m_normalArray},
                {&m_faceIndexArrayOriginal, &m_faceIndexArray, &m_normalIndexArray})) {
            for (const VyDbPointPtrArray* points : {&m_ptArrayOriginal, &m_normalArray})
                for (int i = 0; i < points->length(); ++i) {
                    const QnGePoint* p = (*points)[i];
                    block.putDouble(p ? p->x : 0.0);
                    block.putDouble(p ? p->y : 0.0);
                    block.putDouble(p ? p->z : 0.0);
                }
            for (const VyDbIndexPtrArray* triangles :
                 {&m_faceIndexArrayOriginal, &m_faceIndexArray, &m_normalIndexArray})
                for (int i = 0; i < triangles->length(); ++i) {
                    const tagGeIndex3* t = (*triangles)[i];
                    block.putInt32(t ? t->a : 0);
                    block.putInt32(t ? t->b : 0);
                    block.putInt32(t ? t->c : 0);
                }
        }
    }
    filer->writeUInt32(static_cast<uint32_t>(m_entityOperGeomMap.size()));
    {
        ByteBlock block(filer);
        for (const void* p : m_entityOperGeomMap) {
            const auto* record = static_cast<const OperGeoRecord*>(p);
            // A pair is filed only when its array holds exactly two values.
            for (const WqArray<int32_t>* pair :
                 {record ? &record->first : nullptr, record ? &record->second : nullptr}) {
                const bool two = pair && pair->length() == 2;
                block.putInt32(two ? (*pair)[0] : 0);
                block.putInt32(two ? (*pair)[1] : 0);
            }
        }
    }
    for (int field : {Texts::kGuid, Texts::kNumber, Texts::kName, Texts::kShowName,
                      Texts::kTypeCode, Texts::kLabelText})
        filer->writeString(orv::loadAnsiField(textField(field)).c_str());
    const Label& l = label();
    filer->writeBool(l.show);
    l.color.fileOutFields(filer);
    filer->writePoint3d(l.position);
    filer->writeUInt32(static_cast<uint32_t>(l.alignment));
    filer->writeDouble(l.size);
    filer->writeBool(l.autoScale);
    filer->writeString(orv::loadAnsiField(textField(Texts::kLabelFont)).c_str());
    filer->writeDouble(l.minScale);
    filer->writeDouble(l.maxScale);
    m_entColor.fileOutFields(filer);
    filer->writeString(orv::loadAnsiField(textField(Texts::kTextureName)).c_str());
    filer->writeString(orv::loadAnsiField(textField(Texts::kPhotoName)).c_str());
    filer->writeDouble(m_textureScale);
    filer->writeDouble(m_photoScale);
    filer->writeInt16(static_cast<int16_t>(m_entShowType));

    // Counts beyond what a reader takes back (signed 16 bits) are cut, so
    // that the stream stays readable.
    const Properties& props = properties();
    const size_t groups = std::min(props.groups.size(), kMaxFiledCount);
    filer->writeUInt16(static_cast<uint16_t>(groups));
    for (size_t g = 0; g < groups; ++g) {
        filer->writeString(cut(props.groups[g], kGroupNameChars).c_str());
        static const std::vector<CString> kNone;
        const std::vector<CString>& keys = g < props.keys.size() ? props.keys[g] : kNone;
        const std::vector<CString>& values = g < props.values.size() ? props.values[g] : kNone;
        const size_t count = std::min(keys.size(), kMaxFiledCount);
        filer->writeUInt16(static_cast<uint16_t>(count));
        for (size_t k = 0; k < count; ++k) {
            filer->writeString(cut(keys[k], kPropertyNameChars).c_str());
            filer->writeString(k < values.size() ? cut(values[k], kPropertyValueChars).c_str()
                                                 : L"");
        }
    }
    const size_t links = std::min(props.links.size(), kMaxFiledCount);
    filer->writeUInt16(static_cast<uint16_t>(links));
    for (size_t i = 0; i < links; ++i)
        filer->writeString(props.links[i]);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbEntity::fileInFields(QnDbFiler* filer)
{
    UpdateGeomData();
    Ncad::ErrorStatus es = QnDbEntity::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    if (!orv::entityStreamsCarryFields())
        return Ncad::eOk;

    int16_t version = 0;
    filer->readInt16(&version);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    if (version > kStreamVersion)
        return Ncad::eMakeMeProxy;
    if (version <= 0)
        return filer->filerStatus();

    StreamFields in;
    es = readStream(filer, version, in);
    if (es != Ncad::eOk)
        return es;
    takeStreamFields(version, in);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbEntity::readStream(QnDbFiler* filer, int16_t version, StreamFields& in)
{
    readMatrix(filer, in.entityMatrix);
    if (version >= 2)
        readMatrix(filer, in.shapeEntityMatrix);
    if (version >= 3) {
        filer->readInt16(&in.poolId);
        filer->readString(in.poolKey);
    }
    if (version == 3) {
        filer->readInt16(&in.subVersion);
        if (in.subVersion == 1 || in.subVersion == 2)
            filer->readInt16(&in.renderMode);
        if (in.subVersion == 2)
            filer->readBool(&in.calcRegenedTri);
    }

    if (version >= 4) {
        filer->readInt16(&in.renderMode);
        filer->readBool(&in.sliceGeom);
        uint32_t arrays = 0;
        filer->readUInt32(&arrays);
        if (filer->filerStatus() == Ncad::eOk && arrays != kArrayCount)
            return Ncad::eInvalidInput; // a layout this reader does not know
        uint32_t lengths[kArrayCount] = {};
        for (uint32_t& n : lengths)
            filer->readUInt32(&n);
        const uint64_t pointBytes = 24, tripleBytes = 12;
        for (int i = 0; i < 5; ++i)
            if (!filer->checkCount(lengths[i], i < 2 ? pointBytes : tripleBytes, kMaxArrayLength))
                return filer->filerStatus();
        StagedPoints* const pointArrays[2] = {&in.points, &in.normals};
        StagedTriples* const tripleArrays[3] = {&in.facesOriginal, &in.faces, &in.normalIndices};
        if (!readArraysInMemory(filer, lengths, pointArrays, tripleArrays) &&
            !readArraysByValue(filer, lengths, pointArrays, tripleArrays))
            return filer->filerStatus();
    }

    if (version == 3 || version == 4) {
        int16_t flag = 0;
        filer->readInt16(&flag);
        if (filer->filerStatus() == Ncad::eOk && flag == 1) {
            in.changTu.reset(new VydbChangTuData);
            const Ncad::ErrorStatus es = in.changTu->fileInFields(filer);
            if (es != Ncad::eOk)
                return es;
        }
    }

    if (version >= 4) {
        uint32_t count = 0;
        filer->readUInt32(&count);
        if (!filer->checkCount(count, 16, kMaxArrayLength))
            return filer->filerStatus();
        in.records.resize(count);
        for (auto& record : in.records)
            for (int32_t& v : record) {
                uint32_t x = 0;
                filer->readUInt32(&x);
                v = static_cast<int32_t>(x);
            }
    }

    int16_t unused = 0;
    if (version == 3) {
        filer->readInt16(&unused);
        filer->readInt16(&unused);
    } else if (version == 4) {
        filer->readInt16(&unused);
    } else if (version == 5) {
        for (std::wstring& text : in.texts)
            filer->readString(text);
        filer->readBool(&in.showLabel);
        in.labelColor.fileInFields(filer);
        filer->readPoint3d(&in.labelPosition);
        filer->readUInt32(&in.labelAlignment);
        filer->readDouble(&in.labelSize);
        filer->readBool(&in.labelAutoScale);
        filer->readString(in.labelFont);
        filer->readDouble(&in.labelMinScale);
        filer->readDouble(&in.labelMaxScale);
        in.entColor.fileInFields(filer);
        filer->readString(in.textureName);
        filer->readString(in.photoName);
        filer->readDouble(&in.textureScale);
        filer->readDouble(&in.photoScale);
        filer->readInt16(&in.showType);

        // Every string takes at least its 8-byte count.
        const size_t groups = readCount16(filer, 8 + 2);
        in.groups.resize(groups);
        in.keys.resize(groups);
        in.values.resize(groups);
        for (size_t g = 0; g < groups && filer->filerStatus() == Ncad::eOk; ++g) {
            filer->readString(in.groups[g].str());
            const size_t count = readCount16(filer, 16);
            in.keys[g].resize(count);
            in.values[g].resize(count);
            for (size_t k = 0; k < count; ++k) {
                filer->readString(in.keys[g][k].str());
                filer->readString(in.values[g][k].str());
            }
        }
        const size_t links = readCount16(filer, 8);
        in.links.resize(links);
        for (CString& link : in.links)
            filer->readString(link.str());
    }
    return filer->filerStatus();
}

void VyDbEntity::takeStreamFields(int16_t version, StreamFields& in)
{
    SetVyDbEntityMartix(in.entityMatrix);
    if (version >= 2)
        SetVyDbShapeEntityMartix(in.shapeEntityMatrix);
    if (version >= 3) {
        m_geometryPoolId = in.poolId;
        storePoolKey(in.poolKey);
    }
    if (version == 3) {
        if (in.subVersion == 1 || in.subVersion == 2)
            m_renderEntityMode = static_cast<RenderEntityMode>(in.renderMode);
        if (in.subVersion == 2)
            m_isCalcRegenedTri = in.calcRegenedTri;
    }
    if (in.changTu)
        SetChangTuData(in.changTu.release());
    if (version < 4)
        return;

    m_renderEntityMode = static_cast<RenderEntityMode>(in.renderMode);
    m_isSliceGeom = in.sliceGeom;
    // Each array gets room for all its elements first: large meshes are not
    // grown step by step.
    freeGeometryArrays();
    // A stream without drawn faces draws the faces as first given.
    if (in.faces.empty())
        in.facesOriginal.copyTo(m_faceIndexArray);
    // Large arrays are handed over side by side (nothing here can fail).
    const size_t sizes[] = {in.points.size(), in.normals.size(), in.facesOriginal.size(),
                            in.faces.size(), in.normalIndices.size()};
    runSideBySide(5, sizes, [&](size_t a) {
        switch (a) {
        case 0:
            in.points.handTo(m_ptArrayOriginal);
            break;
        case 1:
            in.normals.handTo(m_normalArray);
            break;
        case 2:
            in.facesOriginal.handTo(m_faceIndexArrayOriginal);
            break;
        case 3:
            if (!in.faces.empty())
                in.faces.handTo(m_faceIndexArray);
            break;
        default:
            in.normalIndices.handTo(m_normalIndexArray);
        }
    });
    for (const auto& r : in.records) {
        auto* record = new OperGeoRecord;
        record->first.append(r[0]);
        record->first.append(r[1]);
        record->second.append(r[2]);
        record->second.append(r[3]);
        m_entityOperGeomMap.push_back(record);
    }
    if (version < 5)
        return;

    // Texts are made only for an entity that has one.
    const int fields[] = {Texts::kGuid,     Texts::kNumber,   Texts::kName,
                          Texts::kShowName, Texts::kTypeCode, Texts::kLabelText};
    for (int i = 0; i < 6; ++i)
        setTextField(fields[i], in.texts[i]);
    setTextField(Texts::kLabelFont, in.labelFont);
    setTextField(Texts::kTextureName, in.textureName);
    setTextField(Texts::kPhotoName, in.photoName);
    Label read;
    read.show = in.showLabel;
    read.color = in.labelColor;
    read.position = in.labelPosition;
    read.alignment = static_cast<int32_t>(in.labelAlignment);
    read.size = in.labelSize;
    read.autoScale = in.labelAutoScale;
    read.minScale = in.labelMinScale;
    read.maxScale = in.labelMaxScale;
    // A label at its defaults is kept as none.
    if (read.sameAs(defaultLabel())) {
        delete m_label;
        m_label = nullptr;
    } else {
        editLabel() = read;
    }
    m_entColor = in.entColor;
    m_textureScale = in.textureScale;
    m_photoScale = in.photoScale;
    m_entShowType = in.showType;
    if (m_properties || !in.groups.empty() || !in.keys.empty() || !in.values.empty() ||
        !in.links.empty()) {
        Properties& props = editProperties();
        props.groups = std::move(in.groups);
        props.keys = std::move(in.keys);
        props.values = std::move(in.values);
        props.links = std::move(in.links);
        dropEmptyProperties();
    }
}
