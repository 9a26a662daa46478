// The triangle-mesh entity: construction, copies, data setters and getters,
// render modes and drawing.
#include "VySpTriMesh.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "QnEntityGraphInfo.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "VyDbCmColor.h"
#include "vyplat/IndexIterator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Keeps a triangle mesh as arrays of owned pointers and turns it into flat buffers when it is
// drawn. The setters free a list and refill it with copies; those for faces also refresh a second,
// drawn face list. Faces have to be set before normals, because the normal triples are copied from
// the drawn faces at that moment. subWorldDraw first carries out a pending assembly shift on the
// stored points, then chooses a drawing route by render mode and by which lists are filled. The
// flat index getters rebuild integer caches held by the entity.
VYRX_DEFINE_FULL_MEMBERS(VySpTriMesh, VyShapeSymbol, 1u);

namespace {

// Serves the lists that have no overload of their own below, such as index pairs. Deleting a null
// entry does nothing, and the length goes to 0 because the pointers left behind are dead.
template <class A> void deleteAll(A& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

// Points and triangles come from shared pools of slots: a whole array is
// given back, and a mesh's copies taken, under one lock per batch.
void deleteAll(VyDbPointPtrArray& points)
{
    // Entries come both from allocateMany slots and from plain new expressions in this class, so
    // deleteMany has to accept both.
    QnGePoint::deleteMany(points.asArrayPtr(), static_cast<size_t>(points.length()));
    points.setLogicalLength(0);
}

void deleteAll(VyDbIndexPtrArray& triples)
{
    tagGeIndex3::deleteMany(triples.asArrayPtr(), static_cast<size_t>(triples.length()));
    triples.setLogicalLength(0);
}

// Bounds the stack array of slots in appendMade: 4096 pointers take 32 KB where a pointer has 8
// bytes.
constexpr int kBatch = 4096;

// Appends to the array an object made by make(i, slot) in a slot of T's
// pool for every i in [0, count) that has(i) accepts, null for those
// keep(i) accepts that has(i) does not; the slots are taken a batch at a
// time.
template <class T, class Array, class Keep, class Has, class Make>
void appendMade(Array& array, int count, const Keep& keep, const Has& has, const Make& make)
{
    if (array.physicalLength() < array.length() + count)
        array.setPhysicalLength(array.length() + count);
    void* slots[kBatch];
    // A count of 10000 runs as batches of 4096, 4096 and 1808.
    for (int first = 0; first < count; first += kBatch) {
        const int end = std::min(count, first + kBatch);
        // The first pass only counts, so that the pool is asked for exactly as many slots as the
        // second pass uses. keep and has must therefore give the same answer both times; a
        // differing answer would leave slots unused or read past those handed out.
        size_t needed = 0;
        int kept = 0;
        for (int i = first; i < end; ++i)
            if (keep(i)) {
                ++kept;
                needed += has(i) ? 1 : 0;
            }
        T::allocateMany(needed, slots);
        size_t k = 0;
        const int at = array.length();
        if (array.physicalLength() - at >= kept) {
            // The room is there: the entries are written in place.
            array.setLogicalLength(at + kept);
            auto* out = array.asArrayPtr() + at;
            for (int i = first; i < end; ++i)
                if (keep(i))
                    *out++ = has(i) ? make(i, slots[k++]) : nullptr;
        } else {
            for (int i = first; i < end; ++i)
                if (keep(i))
                    array.append(has(i) ? make(i, slots[k++]) : nullptr);
        }
    }
}

// Null stays null, so a copied list keeps its length and indices into it stay correct.
template <class T> T* copyOf(const T* p) { return p ? new T(*p) : nullptr; }

} // namespace

VySpTriMesh::VySpTriMesh() { InitData(); }

VySpTriMesh::VySpTriMesh(const CGeDataTriMesh& mesh, bool flag) { ResetData(mesh, flag); }

VySpTriMesh::VySpTriMesh(const VySpTriMesh& other) : VyShapeSymbol() { *this = other; }

VySpTriMesh& VySpTriMesh::operator=(const VySpTriMesh& other)
{
    // Needed for more than speed: copyOwnFields frees this mesh's lists before it reads the
    // other's, so self-assignment would wipe the data.
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    copyOwnFields(other);
    return *this;
}

VySpTriMesh::~VySpTriMesh() { releaseLists(); }

// The list entries are duplicated, because each mesh deletes its own entries in releaseLists. The
// integer caches are left empty since their getters refill them on demand.
void VySpTriMesh::copyOwnFields(const VySpTriMesh& other)
{
    releaseLists();
    assemblyOffsetZ = other.assemblyOffsetZ;
    m_assemblyPoint = other.m_assemblyPoint;
    m_assemblyPending = other.m_assemblyPending;
    m_assemblyRaised = other.m_assemblyRaised;
    m_lineMode = other.m_lineMode;
    for (int i = 0; i < other.m_constraintEdges.length(); ++i) {
        auto* line = new PointArray_t();
        const PointArray_t& from = *other.m_constraintEdges[i];
        for (int k = 0; k < from.length(); ++k)
            line->append(copyOf(from[k]));
        m_constraintEdges.append(line);
    }
    std::memcpy(m_imagePath, other.m_imagePath, sizeof m_imagePath);
    for (int i = 0; i < other.m_pointIndexArray.length(); ++i)
        m_pointIndexArray.append(copyOf(other.m_pointIndexArray[i]));
    for (int i = 0; i < other.m_edgeIndexArray.length(); ++i)
        m_edgeIndexArray.append(copyOf(other.m_edgeIndexArray[i]));
    m_textureScale = other.m_textureScale;
    m_fieldGraphData = other.m_fieldGraphData;
}

void VySpTriMesh::releaseLists()
{
    deleteAll(m_pointIndexArray);
    deleteAll(m_edgeIndexArray);
    for (int i = 0; i < m_constraintEdges.length(); ++i) {
        if (m_constraintEdges[i])
            deleteAll(*m_constraintEdges[i]);
        delete m_constraintEdges[i];
    }
    m_constraintEdges.setLogicalLength(0);
    m_faceIndexCache.setLogicalLength(0);
    m_pointIndexCache.setLogicalLength(0);
    m_edgeIndexCache.setLogicalLength(0);
}

void VySpTriMesh::InitData()
{
    assertWriteEnabled();
    deleteAll(*Get3dPtrArrayOriginal());
    deleteAll(*GetGeNormal3dPtrArray());
    deleteAll(*GetGeFaceIndexArrayOriginal());
    releaseLists();
    m_lineMode = 0;
    m_imagePath[0] = '\0';
    m_textureScale = 0.0;
    // The offset records a shift already built into the stored points; with those points gone, a
    // leftover value would be subtracted from the next ones.
    assemblyOffsetZ = 0.0;
    m_assemblyPending = 0;
    m_assemblyRaised = 0;
}

// The drawn list gets its own objects, never shared pointers, so either list can be freed alone.
// Null entries stay null, which keeps both lists aligned. Call it after each change to the stored
// faces.
void VySpTriMesh::copyFacesToDrawn()
{
    VyDbIndexPtrArray& drawn = *GetGeFaceIndexArray();
    deleteAll(drawn);
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArrayOriginal();
    appendMade<tagGeIndex3>(
        drawn, faces.length(), [](int) { return true; }, [&](int i) { return faces[i] != nullptr; },
        [&](int i, void* slot) { return ::new (slot) tagGeIndex3(*faces[i]); });
}

void VySpTriMesh::ResetData(const CGeDataTriMesh& mesh, bool)
{
    assertWriteEnabled();
    InitData();
    // Room for all points and faces at once, not one growth step per append.
    appendMade<QnGePoint>(
        *Get3dPtrArrayOriginal(), mesh.points.length(), [](int) { return true; },
        [&](int i) { return mesh.points[i] != nullptr; },
        [&](int i, void* slot) {
            const CGeDataPoint3D* p = mesh.points[i];
            return ::new (slot) QnGePoint(p->x, p->y, p->z);
        });
    // Null and degenerate triangles are left out.
    appendMade<tagGeIndex3>(
        *GetGeFaceIndexArrayOriginal(), mesh.indexes.length(),
        [&](int i) {
            const CGeDataIndex3* t = mesh.indexes[i];
            // A triangle needs three different corners: (4, 5, 7) is kept and (4, 4, 7) is
            // dropped. As this test has already ruled out null, the next one can accept
            // everything.
            return t && t->a != t->b && t->b != t->c && t->a != t->c;
        },
        [](int) { return true; },
        [&](int i, void* slot) {
            const CGeDataIndex3* t = mesh.indexes[i];
            return ::new (slot) tagGeIndex3{t->a, t->b, t->c};
        });
    copyFacesToDrawn();
}

void VySpTriMesh::PointArray(const WqArray<QnGePoint>& points)
{
    assertWriteEnabled();
    deleteAll(*Get3dPtrArrayOriginal());
    appendMade<QnGePoint>(
        *Get3dPtrArrayOriginal(), points.length(), [](int) { return true; },
        [](int) { return true; },
        [&](int i, void* slot) { return ::new (slot) QnGePoint(points[i]); });
}

// Null pointers are kept as null entries, since dropping one would shift every later point away
// from its face indices. The source is read after the stored points are freed, so it must not be
// the mesh's own array.
void VySpTriMesh::PointArray(const WqArray<QnGePoint*>& points)
{
    assertWriteEnabled();
    deleteAll(*Get3dPtrArrayOriginal());
    for (int i = 0; i < points.length(); ++i)
        Get3dPtrArrayOriginal()->append(copyOf(points[i]));
}

// The division drops an incomplete triple at the end: 7 numbers give 2 triangles. Unlike
// ResetData, this setter keeps triangles with repeated corners, and GetGeDataTriMesh filters them
// out on the way out.
void VySpTriMesh::FaceIndexArray(const WqArray<int>& indices)
{
    assertWriteEnabled();
    deleteAll(*GetGeFaceIndexArrayOriginal());
    appendMade<tagGeIndex3>(
        *GetGeFaceIndexArrayOriginal(), indices.length() / 3, [](int) { return true; },
        [](int) { return true; },
        [&](int i, void* slot) {
            return ::new (slot) tagGeIndex3{indices[3 * i], indices[3 * i + 1], indices[3 * i + 2]};
        });
    // A reference obtained earlier from GetFaceIndexArray refers to this cache and reads as empty
    // from here on.
    m_faceIndexCache.setLogicalLength(0);
    copyFacesToDrawn();
}

void VySpTriMesh::FaceIndexArray(const WqArray<tagGeIndex3*>& triangles)
{
    assertWriteEnabled();
    deleteAll(*GetGeFaceIndexArrayOriginal());
    for (int i = 0; i < triangles.length(); ++i)
        if (triangles[i])
            GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3(*triangles[i]));
    m_faceIndexCache.setLogicalLength(0);
    copyFacesToDrawn();
}

void VySpTriMesh::NormalIndexArray(const WqArray<QnGePoint>& normals)
{
    setNormals(normals.length(), [&](int i) { return &normals[i]; });
}

void VySpTriMesh::NormalIndexArray(const WqArray<QnGePoint*>& normals)
{
    setNormals(normals.length(), [&](int i) { return normals[i]; });
}

template <class At> void VySpTriMesh::setNormals(int count, const At& at)
{
    assertWriteEnabled();
    VyDbPointPtrArray& kept = *GetGeNormal3dPtrArray();
    deleteAll(kept);
    // Without normals no triple may point into them.
    VyDbIndexPtrArray& triples = *GetGeNormaIndexArray();
    deleteAll(triples);
    if (count == 0)
        return;
    // A mesh holds its normals and their triples by the million: their slots
    // are taken a batch at a time, as the points' and faces' are.
    appendMade<QnGePoint>(
        kept, count, [](int) { return true; }, [&](int i) { return at(i) != nullptr; },
        [&](int i, void* slot) { return ::new (slot) QnGePoint(*at(i)); });
    // One normal per point: a triangle's normals are its corners'.
    const VyDbIndexPtrArray& drawn = *GetGeFaceIndexArray();
    // A null face gives a null triple, so triple i belongs to drawn face i.
    appendMade<tagGeIndex3>(
        triples, drawn.length(), [](int) { return true; },
        [&](int i) { return drawn[i] != nullptr; },
        [&](int i, void* slot) { return ::new (slot) tagGeIndex3(*drawn[i]); });
}

void VySpTriMesh::EdgeIndexArray(const WqArray<int>& triples)
{
    deleteAll(m_edgeIndexArray);
    m_edgeIndexCache.setLogicalLength(0);
    // The test on i + 2 leaves out an incomplete last triple: with 7 numbers, i takes 0 and 3.
    for (int i = 0; i + 2 < triples.length(); i += 3)
        m_edgeIndexArray.append(new tagGeIndex3{triples[i], triples[i + 1], triples[i + 2]});
}

void VySpTriMesh::EdgeIndexArray(const WqArray<tagGeIndex3*>& triples)
{
    deleteAll(m_edgeIndexArray);
    m_edgeIndexCache.setLogicalLength(0);
    for (int i = 0; i < triples.length(); ++i)
        if (triples[i])
            m_edgeIndexArray.append(new tagGeIndex3(*triples[i]));
}

void VySpTriMesh::PointIndexArray(const WqArray<int>& pairs)
{
    deleteAll(m_pointIndexArray);
    m_pointIndexCache.setLogicalLength(0);
    for (int i = 0; i + 1 < pairs.length(); i += 2)
        m_pointIndexArray.append(new tagGeIndex2{pairs[i], pairs[i + 1]});
}

void VySpTriMesh::PointIndexArray(const WqArray<tagGeIndex2*>& pairs)
{
    deleteAll(m_pointIndexArray);
    m_pointIndexCache.setLogicalLength(0);
    for (int i = 0; i < pairs.length(); ++i)
        if (pairs[i])
            m_pointIndexArray.append(new tagGeIndex2(*pairs[i]));
}

// Each call adds one more polyline and leaves the earlier ones in place. An empty input adds
// nothing, and null points are dropped, so the kept line can be shorter than the one passed in.
void VySpTriMesh::ConstraintEdge(const WqArray<QnGePoint*>& polyline)
{
    if (polyline.isEmpty())
        return;
    auto* line = new PointArray_t();
    for (int i = 0; i < polyline.length(); ++i)
        if (polyline[i])
            line->append(new QnGePoint(polyline[i]->x, polyline[i]->y, polyline[i]->z));
    m_constraintEdges.append(line);
}

void VySpTriMesh::SetFieldGraphData(const WqArray<double>& values) { m_fieldGraphData = values; }

// Only the argument that belongs to the mode is used: values for 5, materialId for 4, color for 3.
// Any other mode is set without touching data, material or colour here.
void VySpTriMesh::SwitchMode(RenderEntityMode mode, const WqArray<double>& values,
                             DbObjectId materialId, unsigned long color)
{
    assertWriteEnabled();
    SetRenderEntityMode(mode);
    switch (static_cast<int>(mode)) {
    case 5:
        SetFieldGraphData(values);
        break;
    case 4: {
        const unsigned long white = 0xFFFFFF;
        setColor(white, 1);
        MaterialTextureTableRecordId(materialId);
        break;
    }
    case 3:
        MaterialTextureTableRecordId(DbObjectId());
        setColor(color, 1);
        break;
    default:
        break;
    }
}

// Appends to out without clearing it. Null points become default points rather than gaps, since
// the face indices written below count positions from this mesh's first point; out should
// therefore start empty.
bool VySpTriMesh::GetGeDataTriMesh(CGeDataTriMesh& out)
{
    const VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    for (int i = 0; i < points.length(); ++i) {
        auto* p = new CGeDataPoint3D();
        if (points[i]) {
            p->x = points[i]->x;
            p->y = points[i]->y;
            p->z = points[i]->z;
        }
        out.points.append(p);
    }
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArrayOriginal();
    for (int i = 0; i < faces.length(); ++i) {
        const tagGeIndex3* t = faces[i];
        if (!t || t->a == t->b || t->b == t->c || t->a == t->c)
            continue;
        out.indexes.append(new CGeDataIndex3{t->a, t->b, t->c});
    }
    return true;
}

// Rebuilt from the stored faces on each call. The reference points to a member, so the next call
// overwrites what an earlier caller still holds.
WqArray<int32_t>& VySpTriMesh::GetFaceIndexArray()
{
    m_faceIndexCache.setLogicalLength(0);
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArrayOriginal();
    for (int i = 0; i < faces.length(); ++i) {
        if (!faces[i])
            continue;
        m_faceIndexCache.append(faces[i]->a);
        m_faceIndexCache.append(faces[i]->b);
        m_faceIndexCache.append(faces[i]->c);
    }
    return m_faceIndexCache;
}

WqArray<int32_t>& VySpTriMesh::GetPointIndexArray()
{
    m_pointIndexCache.setLogicalLength(0);
    for (int i = 0; i < m_pointIndexArray.length(); ++i) {
        m_pointIndexCache.append(m_pointIndexArray[i]->a);
        m_pointIndexCache.append(m_pointIndexArray[i]->b);
    }
    return m_pointIndexCache;
}

WqArray<int32_t>& VySpTriMesh::GetEdgeIndexArray()
{
    m_edgeIndexCache.setLogicalLength(0);
    for (int i = 0; i < m_edgeIndexArray.length(); ++i) {
        m_edgeIndexCache.append(m_edgeIndexArray[i]->a);
        m_edgeIndexCache.append(m_edgeIndexArray[i]->b);
        m_edgeIndexCache.append(m_edgeIndexArray[i]->c);
    }
    return m_edgeIndexCache;
}

int VySpTriMesh::GetFaceIndexCount() { return GetGeFaceIndexArrayOriginal()->length(); }

int VySpTriMesh::GetPoint3dCount() { return Get3dPtrArrayOriginal()->length(); }

// The pointer belongs to the mesh and dies when the points are replaced. Null means an index out
// of range or a null entry.
QnGePoint* VySpTriMesh::PointByIndex(int i)
{
    VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    return i >= 0 && i < points.length() ? points[i] : nullptr;
}

const VySpTriMesh::PointArray_t& VySpTriMesh::PointArray() { return *Get3dPtrArrayOriginal(); }
const VySpTriMesh::PointArray_t& VySpTriMesh::NormalArray() { return *GetGeNormal3dPtrArray(); }
// Returns the drawn copy, whereas GetFaceIndexArray and GetFaceIndexCount read the stored faces.
const VySpTriMesh::Index3Array_t& VySpTriMesh::FaceIndexArray() { return *GetGeFaceIndexArray(); }
const VySpTriMesh::Index3Array_t& VySpTriMesh::NormalIndexArray()
{
    return *GetGeNormaIndexArray();
}

void VySpTriMesh::ImagePath(const char* path)
{
    formwell::copyGbkBounded(m_imagePath, sizeof m_imagePath, path);
}

// Only records the request; applyAssembly moves the points at the next draw that has geometry. A
// second call before that draw replaces the first.
void VySpTriMesh::SetAssemblyeMode(int pending, int raise, QnGePoint point)
{
    assertWriteEnabled();
    m_assemblyPending = pending != 0 ? 1 : 0;
    m_assemblyRaised = raise != 0 ? 1 : 0;
    m_assemblyPoint = point;
}

Ncad::ErrorStatus VySpTriMesh::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled();
    return VyShapeSymbol::transformBy(matrix);
}

void VySpTriMesh::applyAssembly()
{
    VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    if (m_assemblyRaised) {
        double lo = 0.0, hi = 0.0;
        bool any = false;
        for (int i = 0; i < points.length(); ++i) {
            if (!points[i])
                continue;
            lo = any ? std::min(lo, points[i]->z) : points[i]->z;
            hi = any ? std::max(hi, points[i]->z) : points[i]->z;
            any = true;
        }
        if (any) {
            // Moves the mesh by 1.5 times the distance in Z from the assembly point to the middle
            // of its height range. With z from 10 to 20 and the point at 5, the middle is 15 and
            // dz is 15, so the points end at 25 to 35.
            const double dz = ((lo + hi) / 2.0 - m_assemblyPoint.z) * 1.5;
            for (int i = 0; i < points.length(); ++i)
                if (points[i])
                    points[i]->z += dz;
            // Summed rather than assigned, because raising twice moves the points twice and
            // lowering takes the whole sum back in one step.
            assemblyOffsetZ += dz;
        }
    } else if (std::fabs(assemblyOffsetZ) > 1e-6) {
        for (int i = 0; i < points.length(); ++i)
            if (points[i])
                points[i]->z -= assemblyOffsetZ;
        assemblyOffsetZ = 0.0;
    }
    // Cleared even when nothing moved, so one request is carried out once and redraws do not shift
    // the mesh again.
    m_assemblyPending = 0;
}

int VySpTriMesh::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* geometry = draw ? draw->worldGeometry() : nullptr;
    if (!geometry)
        return 0;
    if (m_assemblyPending)
        applyAssembly();

    // Each point and corner is written once: the point list is made at its
    // length from the stored points, the corners go into room that is not
    // filled first. The meshes are large and every point is taken.
    const VyDbPointPtrArray& stored = *Get3dPtrArrayOriginal();
    QnGePoint* const* from = stored.asArrayPtr();
    // A null point becomes a default point, because leaving it out would shift the indices of the
    // points after it.
    const auto pointOrOrigin = [from](size_t i) { return from[i] ? *from[i] : QnGePoint(); };
    std::vector<QnGePoint> points(
        vyplat::IndexIterator(pointOrOrigin, 0),
        vyplat::IndexIterator(pointOrOrigin, size_t(std::max(stored.length(), 0))));
    const VyDbIndexPtrArray& drawn = *GetGeFaceIndexArray();
    tagGeIndex3* const* faces = drawn.asArrayPtr();
    const size_t drawnCount = size_t(std::max(drawn.length(), 0));
    // The extra element keeps the allocation non-empty for a mesh without faces. The room is not
    // initialised, so only the first taken entries may be read.
    const std::unique_ptr<int32_t[]> indexRoom(new int32_t[3 * drawnCount + 1]);
    int32_t* const indices = indexRoom.get();
    size_t taken = 0;
    for (size_t i = 0; i < drawnCount; ++i) {
        const tagGeIndex3* face = faces[i];
        if (!face)
            continue;
        indices[taken] = face->a;
        indices[taken + 1] = face->b;
        indices[taken + 2] = face->c;
        taken += 3;
    }
    const VyDbCmColor colour = color();
    const int32_t pointCount = static_cast<int32_t>(points.size());
    const int32_t indexCount = static_cast<int32_t>(taken);

    if (static_cast<int>(GetRenderEntityMode()) == 5) {
        geometry->TriMesh(points.data(), pointCount, indices, indexCount, 5,
                          m_fieldGraphData.asArrayPtr(), m_fieldGraphData.length());
        SetIsCalcRegenedTri(true);
    } else if (!m_constraintEdges.isEmpty()) {
        // The free points first, then each constraint polyline's points; the
        // loop sizes tell the polylines apart.
        std::vector<int32_t> loops;
        // With 4 free points and polylines of 3 and 5 points, the buffer ends with 12 points and
        // loops holds 3 and 5.
        for (int i = 0; i < m_constraintEdges.length(); ++i) {
            const PointArray_t& line = *m_constraintEdges[i];
            for (int k = 0; k < line.length(); ++k)
                points.push_back(line[k] ? *line[k] : QnGePoint());
            loops.push_back(line.length());
        }
        // Takes the size afresh, since pointCount was read before the polylines were added.
        return geometry->delaunayMesh(points.data(), static_cast<int32_t>(points.size()),
                                      loops.data(), static_cast<int32_t>(loops.size()), colour,
                                      m_lineMode);
    } else if (points.empty()) {
        return 0;
    } else if (taken > 0) {
        geometry->texturedTriMesh(points.data(), pointCount, nullptr, indices, indexCount,
                                  m_textureScale, colour);
    } else if (m_pointIndexArray.isEmpty()) {
        // Reached when there are points but neither faces nor point pairs, so the surface is
        // computed from the points alone.
        geometry->delaunayTriangulate(points.data(), pointCount, colour, m_lineMode);
    }

    formwell::drawEntityLabel(geometry, *this);
    return 1;
}

// One more sub-geometry in the record, as the graphics module adds its
// drawables: the drawn faces (indices local to this mesh's points), the
// points and the entity's matrix, with the counts that tell them apart.
void VySpTriMesh::DealThisDataToEntInfo(QnEntityGraphInfo* info)
{
    if (!info)
        return;
    const VyDbPointPtrArray& points = *Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *GetGeFaceIndexArray();
    for (int i = 0; i < faces.length(); ++i) {
        if (!faces[i])
            continue;
        info->indices.append(faces[i]->a);
        info->indices.append(faces[i]->b);
        info->indices.append(faces[i]->c);
    }
    // The record can already hold other meshes, so the count is the new total less the total
    // stored before. If 30 indices were there and this mesh adds 4 faces, the total is 42 and the
    // count 12.
    info->indexCounts.append(info->indices.length() - info->GetTempIndexNum());
    info->SetTempIndexNum(info->indices.length());
    for (int i = 0; i < points.length(); ++i)
        info->vertices.append(points[i] ? *points[i] : QnGePoint());
    info->vertexCounts.append(info->vertices.length() - info->GetTempArrayNum());
    info->SetTempArrayNum(info->vertices.length());
    // Each call with a record adds one index count, one vertex count and one matrix, even for an
    // empty mesh, so the three lists advance in step.
    info->matrices.append(GetVyDbShapeMartix());
    ++info->subNumGeo;
}
