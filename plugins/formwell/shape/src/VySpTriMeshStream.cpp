// The triangle-mesh entity's field stream: version 6 written, versions 1 to
// 7 read. Version 6 has no place for the constraint polylines and the
// assembly offset: they travel in the entity's extended data in the form
// version 7 filed them. A record is read whole into a staging record and
// taken over only when it is complete and every triangle names an existing
// point.
#include "VySpTriMesh.h"

#include "FormwellExtras.h"
#include "FormwellStream.h"
#include "WqLogger.h"
#include "vyplat/Text.h"

#include <string>
#include <vector>

namespace {

// Frees what the array owns and then empties it. Both steps are needed: with the length left as it
// was, the array would still hold pointers to freed objects, and a second call would delete them
// again. Null entries are harmless.
template <class A> void deleteAll(A& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

// The filer's status after reading one count, point or index.
bool readCount(QnDbFiler* f, bool wide, uint32_t& n)
{
    if (wide)
        return f->readUInt32(&n) == Ncad::eOk;
    uint16_t s = 0;
    const bool ok = f->readUInt16(&s) == Ncad::eOk;
    n = s;
    return ok;
}

// The index is handed out as a signed 64-bit value so that the whole unsigned 32-bit range stays
// non-negative: 4294967295 does not turn into -1. The triangle check in readRecord therefore needs
// only an upper bound.
bool readIndex(QnDbFiler* f, bool wide, int64_t& v)
{
    uint32_t n = 0;
    if (!readCount(f, wide, n))
        return false;
    v = n;
    return true;
}

// Reads a count and then that many points. The list grows only as points arrive, so a count larger
// than the stream holds ends at the first failed read instead of reserving memory for it. After
// false the list may be partly filled and must not be used.
bool readPoints(QnDbFiler* f, bool wide, std::vector<QnGePoint>& out)
{
    uint32_t n = 0;
    if (!readCount(f, wide, n))
        return false;
    out.clear();
    for (uint32_t i = 0; i < n; ++i) {
        QnGePoint p;
        if (f->readPoint3d(&p) != Ncad::eOk)
            return false;
        out.push_back(p);
    }
    return true;
}

} // namespace

// What one record brought, held by value so that a failed read needs no cleanup. Which lists are
// filled depends on the version: points, normals, triangles and pairs up to version 4, triples up
// to version 5, constraints up to version 5 and again from the version 7 fields. A list the
// version does not file stays empty.
struct VySpTriMesh::StreamRecord {
    std::vector<QnGePoint> points, normals;
    std::vector<int64_t> triangles; // three per triangle
    std::vector<int64_t> pairs, triples;
    std::vector<std::vector<QnGePoint>> constraints;
    uint16_t lineMode = 0;
    std::wstring imagePath;
    double textureScale = 0.0;
    double assemblyOffset = 0.0;
};

namespace {

const wchar_t kClassName[] = L"VySpTriMesh";

// The fields version 7 added: the constraint polylines and the offset.
void writeVersion7Fields(QnDbFiler* filer, const WqArray<VySpTriMesh::PointArray_t*>& lines,
                         double assemblyOffset)
{
    filer->writeUInt32(static_cast<uint32_t>(lines.length()));
    for (int i = 0; i < lines.length(); ++i) {
        const VySpTriMesh::PointArray_t& line = *lines[i];
        filer->writeUInt32(static_cast<uint32_t>(line.length()));
        // A missing point is written as a default one, because the count already written promises
        // a point for every entry.
        for (int k = 0; k < line.length(); ++k)
            filer->writePoint3d(line[k] ? *line[k] : QnGePoint());
    }
    filer->writeDouble(assemblyOffset);
}

} // namespace

// After the shape head come line mode, image path and texture scale, the same order in which
// readRecord takes version 6.
Ncad::ErrorStatus VySpTriMesh::fileOutFields(QnDbFiler* filer) const
{
    formwell::RecordExtras extras(kClassName, kNewestReadVersion);
    // An entity without constraint lines and with a zero offset leaves the extras empty.
    if (m_constraintEdges.length() > 0 || assemblyOffsetZ != 0.0)
        writeVersion7Fields(extras.filer(), m_constraintEdges, assemblyOffsetZ);
    // This has to be a named local: it lives until the function returns, while a temporary would
    // be gone before the head is written.
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    // Only the low 16 bits are filed, so a mode of 0x10002 would read back as 2.
    filer->writeUInt16(static_cast<uint16_t>(m_lineMode & 0xFFFF));
    filer->writeString(vyplat::ansiToWide(m_imagePath).c_str());
    filer->writeDouble(m_textureScale);
    // The three writes are not checked singly; the filer's status answers for them together.
    return filer->filerStatus();
}

// Serves two sources: the record's own filer for version 7, and the extras' filer for a version 6
// record. On failure the staging record may hold some of the lines.
Ncad::ErrorStatus VySpTriMesh::readVersion7Fields(QnDbFiler* f, StreamRecord& in)
{
    uint32_t lines = 0;
    if (f->readUInt32(&lines) != Ncad::eOk || !f->checkCount(lines, 4, UINT32_MAX))
        return f->filerStatus() != Ncad::eOk ? f->filerStatus() : Ncad::eStreamTooLarge;
    for (uint32_t i = 0; i < lines; ++i) {
        in.constraints.emplace_back();
        if (!readPoints(f, true, in.constraints.back()))
            return f->filerStatus();
    }
    f->readDouble(&in.assemblyOffset);
    return f->filerStatus();
}

// Reads the fields in filed order into the staging record and leaves the entity's members alone.
// The version decides which blocks are present and how wide they are, so no block can be moved or
// skipped without misreading all that follows.
Ncad::ErrorStatus VySpTriMesh::readRecord(QnDbFiler* f, int16_t v, StreamRecord& in)
{
    const bool wide = v >= 3; // 32-bit counts and indexes from version 3 on
    if (v <= 4) {
        if (!readPoints(f, wide, in.points))
            return f->filerStatus();
        if (v >= 2 && !readPoints(f, wide, in.normals))
            return f->filerStatus();
        uint32_t n = 0;
        if (!readCount(f, wide, n))
            return f->filerStatus();
        // The product is formed in 64 bits because n may use all 32: for n = 1431655766, three
        // times n wraps to 2 in 32 bits and the loop would stop after two indexes.
        for (uint64_t i = 0; i < 3ull * n; ++i) {
            int64_t k = 0;
            if (!readIndex(f, wide, k))
                return f->filerStatus();
            in.triangles.push_back(k);
        }
    }
    if (f->readUInt16(&in.lineMode) != Ncad::eOk)
        return f->filerStatus();
    if (v <= 4) {
        // The number of pairs is 16 bits wide in every version that files them, even where the
        // indexes themselves are 32 bits.
        uint16_t n = 0;
        if (f->readUInt16(&n) != Ncad::eOk)
            return f->filerStatus();
        for (uint32_t i = 0; i < 2u * n; ++i) {
            int64_t k = 0;
            if (!readIndex(f, wide, k))
                return f->filerStatus();
            in.pairs.push_back(k);
        }
    }
    if (v <= 5) {
        uint16_t n = 0;
        if (f->readUInt16(&n) != Ncad::eOk)
            return f->filerStatus();
        for (uint32_t i = 0; i < 3u * n; ++i) {
            int64_t k = 0;
            if (!readIndex(f, wide || v == 5, k))
                return f->filerStatus();
            in.triples.push_back(k);
        }
        uint16_t lines = 0;
        if (f->readUInt16(&lines) != Ncad::eOk)
            return f->filerStatus();
        for (uint16_t i = 0; i < lines; ++i) {
            in.constraints.emplace_back();
            // Polylines inside these records keep 16-bit point counts, also in versions 3 to 5
            // where other counts or indexes are wide.
            if (!readPoints(f, false, in.constraints.back()))
                return f->filerStatus();
        }
    }
    // The path is read into a bounded buffer: a longer one is refused.
    wchar_t path[256];
    if (f->readString(path, 256) != Ncad::eOk)
        return f->filerStatus();
    in.imagePath = path;
    if (f->readDouble(&in.textureScale) != Ncad::eOk)
        return f->filerStatus();
    // Versions 4 and 5 file two more 16-bit values here. They are read only to move past them, and
    // a failure shows in the status check below.
    if (v == 4 || v == 5) {
        uint16_t ignored = 0;
        f->readUInt16(&ignored);
        f->readUInt16(&ignored);
    }
    if (v >= 7 && readVersion7Fields(f, in) != Ncad::eOk)
        return f->filerStatus();
    if (f->filerStatus() != Ncad::eOk)
        return f->filerStatus();

    // Every triangle must name points of this record.
    const int64_t count = static_cast<int64_t>(in.points.size());
    // Indexes start at 0, so with three points the triangle 0, 1, 3 is refused since 3 >= 3. From
    // version 5 on no triangles are read here and the loop does not run.
    for (size_t i = 0; i + 2 < in.triangles.size(); i += 3) {
        const int64_t a = in.triangles[i], b = in.triangles[i + 1], c = in.triangles[i + 2];
        if (a >= count || b >= count || c >= count) {
            WqLogger* logger = WqLogger::getSysLogger();
            if (logger && logger->isEnabledFor(WqLogger::kError))
                logger->log(WqLogger::kError, "plugins/formwell/shape/vysptrimesh", __LINE__,
                            "VySpTriMesh::fileInFields",
                            "出错啦!序列化三角网索引 索引值[%d,%d,%d]>顶点值[%d]]\n",
                            static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                            static_cast<int>(count));
            return Ncad::eInvalidInput;
        }
    }
    return Ncad::eOk;
}

// Runs only after the record has been read and checked. The entity owns the copies made here, each
// allocated singly, which is why the old contents go through deleteAll before new ones are
// appended.
void VySpTriMesh::takeRecord(int16_t v, StreamRecord& in)
{
    // A version 6 record without usable extras brings no lists, so those of the entity stay. With
    // extras, fileInFields passes version 7 and the lists are released before the appends below.
    if (v <= 5 || v >= 7)
        releaseLists();
    if (v <= 4) {
        deleteAll(*Get3dPtrArrayOriginal());
        for (const QnGePoint& p : in.points)
            Get3dPtrArrayOriginal()->append(new QnGePoint(p));
        deleteAll(*GetGeNormal3dPtrArray());
        for (const QnGePoint& p : in.normals)
            GetGeNormal3dPtrArray()->append(new QnGePoint(p));
        deleteAll(*GetGeFaceIndexArrayOriginal());
        for (size_t i = 0; i + 2 < in.triangles.size(); i += 3)
            GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{
                static_cast<int32_t>(in.triangles[i]), static_cast<int32_t>(in.triangles[i + 1]),
                static_cast<int32_t>(in.triangles[i + 2])});
        // Version 4 draws what it read; older records draw their triangles
        // when the entity part brought no drawn faces (as the entity part
        // itself reads a stream without them).
        if (v == 4 || GetGeFaceIndexArray()->isEmpty())
            copyFacesToDrawn();
        for (size_t i = 0; i + 1 < in.pairs.size(); i += 2)
            m_pointIndexArray.append(new tagGeIndex2{static_cast<int32_t>(in.pairs[i]),
                                                     static_cast<int32_t>(in.pairs[i + 1])});
    }
    for (size_t i = 0; i + 2 < in.triples.size(); i += 3)
        m_edgeIndexArray.append(new tagGeIndex3{static_cast<int32_t>(in.triples[i]),
                                                static_cast<int32_t>(in.triples[i + 1]),
                                                static_cast<int32_t>(in.triples[i + 2])});
    for (const std::vector<QnGePoint>& line : in.constraints) {
        auto* copy = new PointArray_t();
        for (const QnGePoint& p : line)
            copy->append(new QnGePoint(p));
        m_constraintEdges.append(copy);
    }
    m_lineMode = in.lineMode;
    ImagePath(vyplat::wideToAnsi(in.imagePath).c_str());
    m_textureScale = in.textureScale;
    // Older versions do not file an offset, so the member keeps its value.
    if (v >= 7)
        assemblyOffsetZ = in.assemblyOffset;
}

// Reads the shape head, then the record, then the extras if they apply, and changes the mesh
// fields last. An error in readRecord returns before takeRecord, leaving those fields as they
// were.
Ncad::ErrorStatus VySpTriMesh::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    int16_t version = 0;
    const Ncad::ErrorStatus head =
        formwell::readShapeHead(this, filer, kNewestReadVersion, version);
    if (head != Ncad::eOk)
        return head;
    formwell::RecordExtras extras(kClassName, kNewestReadVersion);
    const bool extended = extras.takeFrom(this);
    // A version of zero or less has no mesh fields to read; this is not an error in itself.
    if (version <= 0)
        return filer->filerStatus();
    StreamRecord in;
    const Ncad::ErrorStatus read = readRecord(filer, version, in);
    if (read != Ncad::eOk)
        return read;
    // A version 6 record with the version 7 fields beside it is taken as
    // version 7; extras that do not read whole are passed over.
    if (version == kStreamVersion && extended) {
        // A second staging record keeps a partial read of the extras away from the fields already
        // read.
        StreamRecord more;
        if (readVersion7Fields(extras.filer(), more) == Ncad::eOk) {
            in.constraints = std::move(more.constraints);
            in.assemblyOffset = more.assemblyOffset;
            // Raising the version makes takeRecord release the old lists and take the offset,
            // which it would not do for 6.
            version = kNewestReadVersion;
        }
    }
    takeRecord(version, in);
    return filer->filerStatus();
}
