#include "ShapeEntities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CDbGeoSlope.h"
#include "CGeDataTriMesh.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyMulSpTriMesh.h"
#include "VySpChamber.h"
#include "VySpModelFiles.h"
#include "VySpSitePoints.h"
#include "VySpTriMesh.h"
#include "vyplat/Text.h"

namespace {

// One normal per point of `count`: the sum of the normals of the triangles
// around it, each as long as twice its triangle's area, then made unit
// length. corners(f, t) puts triangle f's point indices into t and answers
// false for no triangle; at(i) is point i (x, y, z), null when there is none.
template <class Corners, class At>
void vertexNormals(int count, int faceCount, const Corners& corners, const At& at,
                   WqArray<QnGePoint>& normals)
{
    // The sums are gathered in the normals themselves, sized once: growing
    // the array point by point, or a second array, costs more than the sums.
    normals.setLogicalLength(0);
    normals.setPhysicalLength(count);
    normals.setLogicalLength(count);
    for (int i = 0; i < count; ++i)
        normals[i] = QnGePoint(0.0, 0.0, 0.0);
    for (int f = 0; f < faceCount; ++f) {
        int t[3];
        if (!corners(f, t))
            continue;
        const auto* a = at(t[0]);
        const auto* b = at(t[1]);
        const auto* c = at(t[2]);
        if (!a || !b || !c)
            continue;
        const double ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
        const double vx = c->x - a->x, vy = c->y - a->y, vz = c->z - a->z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        for (int k : t) {
            normals[k].x += nx;
            normals[k].y += ny;
            normals[k].z += nz;
        }
    }
    for (int i = 0; i < count; ++i) {
        QnGePoint& s = normals[i];
        const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        s = len > 0.0 ? QnGePoint(s.x / len, s.y / len, s.z / len) : QnGePoint(0.0, 0.0, 1.0);
    }
}

// The normals of the entity's points where they are now.
void vertexNormals(VySpTriMesh& mesh, WqArray<QnGePoint>& normals)
{
    const auto& faces = mesh.FaceIndexArray();
    vertexNormals(
        mesh.GetPoint3dCount(), faces.length(),
        [&](int f, int* t) {
            const tagGeIndex3* face = faces[f];
            if (!face)
                return false;
            t[0] = face->a;
            t[1] = face->b;
            t[2] = face->c;
            return true;
        },
        [&](int i) -> const QnGePoint* { return mesh.PointByIndex(i); }, normals);
}

} // namespace

namespace {

// The mesh as the shape library's record, borrowing the mesh's points and
// triangles (given as records) for as long as it lives.
class BorrowedDataTriMesh {
public:
    BorrowedDataTriMesh(const std::vector<CGeDataPoint3D>& points,
                        std::vector<CGeDataIndex3>& faces)
    {
        // Written in place at their length (appended one by one only when
        // the room could not be made).
        borrow(data.points, points.size(),
               [&points](size_t i) { return const_cast<CGeDataPoint3D*>(&points[i]); });
        borrow(data.indexes, faces.size(), [&faces](size_t i) { return &faces[i]; });
    }
    // The arrays let go of the borrowed records before the mesh would
    // delete them.
    ~BorrowedDataTriMesh()
    {
        data.points.setLogicalLength(0);
        data.indexes.setLogicalLength(0);
    }
    BorrowedDataTriMesh(const BorrowedDataTriMesh&) = delete;
    BorrowedDataTriMesh& operator=(const BorrowedDataTriMesh&) = delete;

    CGeDataTriMesh data;

private:
    template <class Array, class At> static void borrow(Array& array, size_t count, const At& at)
    {
        const int n = static_cast<int>(count);
        array.setPhysicalLength(n);
        if (array.physicalLength() < n) {
            for (size_t i = 0; i < count; ++i)
                array.append(at(i));
            return;
        }
        array.setLogicalLength(n);
        auto* out = array.asArrayPtr();
        for (size_t i = 0; i < count; ++i)
            out[i] = at(i);
    }
};

} // namespace

VyDbEntity* MakeTriMeshEntity(const LoadMeshData& mesh)
{
    const int n = static_cast<int>(mesh.points.size());
    // The entity copies the records into its own storage: the record arrays
    // point into the read mesh and a flat triangle list instead of holding
    // a heap block for each point and triangle.
    std::vector<CGeDataIndex3> faces;
    faces.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        faces.push_back({t[0], t[1], t[2]});
    }
    if (faces.empty())
        return nullptr;
    const BorrowedDataTriMesh borrowed(mesh.points, faces);
    auto* entity = new VySpTriMesh(borrowed.data, false);
    WqArray<QnGePoint> normals;
    if (mesh.normals.size() == mesh.points.size()) {
        normals.setPhysicalLength(n);
        for (const auto& v : mesh.normals)
            normals.append(QnGePoint(v[0], v[1], v[2]));
    } else {
        // From the read points and triangles, which the entity holds as they
        // are (it leaves out degenerate triangles, whose normals are zero):
        // side by side in memory instead of an object each.
        vertexNormals(
            n, static_cast<int>(faces.size()),
            [&](int f, int* t) {
                t[0] = faces[f].a;
                t[1] = faces[f].b;
                t[2] = faces[f].c;
                return true;
            },
            [&](int i) { return &mesh.points[i]; }, normals);
    }
    entity->NormalIndexArray(normals);
    return entity;
}

namespace {

// ---- one maker per entity kind ----------------------------------------------------------

VyDbEntity* makeSurfaceMesh(const SurfaceMeshRecord& record)
{
    VyDbEntity* entity = MakeTriMeshEntity(record.mesh);
    VySpTriMesh* triMesh = entity ? VySpTriMesh::cast(entity) : nullptr;
    if (!triMesh)
        return entity;
    if (!record.surface.imagePath.IsEmpty()) {
        CString image = record.surface.imagePath;
        triMesh->ResetImagePath(image, record.surface.imageScale);
        WqArray<QnGePoint2d> coords;
        if (record.surface.coords.size() == record.mesh.points.size())
            for (const QnGePoint2d& c : record.surface.coords)
                coords.append(c);
        triMesh->SetCoords(coords);
    }
    return entity;
}

VyDbEntity* makeMultiMesh(const MultiMeshRecord& record)
{
    auto* multi = new VyMulSpTriMesh();
    std::vector<VyDbEntity*> others;
    for (VyDbEntity* part : record.parts) {
        if (VySpTriMesh* mesh = part ? VySpTriMesh::cast(part) : nullptr)
            multi->AddTriMesh(mesh);
        else if (part)
            others.push_back(part);
    }
    record.parts.swap(others);
    return multi;
}

VyDbEntity* makeInflowPoint(const InflowPointRecord& record)
{
    auto* point = new VySpInflowPoint();
    point->Center(record.centre);
    point->Radius(record.radius);
    // The label field holds GBK text.
    point->text(vyplat::wideToAnsi(record.label.GetString()).c_str());
    return point;
}

VyDbEntity* makeMonitoringPoint(const MonitoringPointRecord& record)
{
    auto* point = new VySpMonitoringPoint();
    point->Center(record.centre);
    point->Radius(record.radius);
    point->IsInc(record.inclinometer);
    point->Depth(record.depth);
    // The label field holds GBK text.
    point->text(vyplat::wideToAnsi(record.label.GetString()).c_str());
    return point;
}

VyDbEntity* makeChamber(const ChamberShapeRecord& record)
{
    WqArray<QnGePoint> outline, path;
    for (const QnGePoint& p : record.section)
        outline.append(p);
    for (const QnGePoint& p : record.axis)
        path.append(p);
    auto* chamber = new VySpChamber();
    if (chamber->SetSectPloyGonAndPline(outline, path) == 0) {
        // No path, or more points than the shape keeps: no chamber (the
        // caller says so).
        delete chamber;
        return nullptr;
    }
    return chamber;
}

VyDbEntity* makeSlope(const LoadSlopeData& slope)
{
    std::vector<CGeDataIndex3> faces;
    faces.reserve(slope.surface.triangles.size());
    for (const auto& t : slope.surface.triangles)
        faces.push_back({t[0], t[1], t[2]});
    const BorrowedDataTriMesh borrowed(slope.surface.points, faces);
    auto* entity = new CDbGeoSlope();
    entity->SetParameter(borrowed.data);
    std::vector<Vask::CGeoPoint3d> strips;
    strips.reserve(slope.strips.size());
    for (const auto& s : slope.strips)
        strips.emplace_back(s[0], s[1], s[2]);
    entity->SetSoilStrips(strips, static_cast<size_t>(std::max<int64_t>(slope.countA, 0)),
                          static_cast<size_t>(std::max<int64_t>(slope.countB, 0)));
    std::vector<int> codes(slope.codes.begin(), slope.codes.end());
    entity->SetIndexAttributes(slope.names, codes, slope.values);
    if (!slope.names.empty())
        entity->SetCurIndex(slope.names.front());
    entity->SetColors(slope.colours);
    return entity;
}

VyDbEntity* makeModelFile(const ModelFileRecord& record)
{
    // The readers refuse paths the filed path cannot hold (ModelFileImport).
    if (record.path.empty())
        return nullptr;
    if (record.kind == ModelFileKind::Fbx) {
        auto* entity = new VySpFbx();
        entity->SetModelInfo(record.path.c_str());
        return entity;
    }
    auto* entity = new VySpDxf();
    entity->SetModelInfo(record.path.c_str());
    return entity;
}

} // namespace

const EntityFactory& ShapeEntityFactory()
{
    // The entity kinds of the shape library, one line per record a reader
    // may hand over.
    static const EntityFactory factory = [] {
        EntityFactory f;
        f.define<LoadMeshData>(&MakeTriMeshEntity);
        f.define<SurfaceMeshRecord>(&makeSurfaceMesh);
        f.define<MultiMeshRecord>(&makeMultiMesh);
        f.define<InflowPointRecord>(&makeInflowPoint);
        f.define<MonitoringPointRecord>(&makeMonitoringPoint);
        f.define<ChamberShapeRecord>(&makeChamber);
        f.define<LoadSlopeData>(&makeSlope);
        f.define<ModelFileRecord>(&makeModelFile);
        return f;
    }();
    return factory;
}

// ---- the sink of shape entities ----------------------------------------------------------

const EntityFactory& ShapeModelSink::entities() const { return ShapeEntityFactory(); }

void ShapeModelSink::refineEntity(const DbObjectId& id)
{
    // The model transform is the entity's placement: its points stay where
    // they were read, and so do the normals it was made with (one per
    // point, from its own points and triangles). Only a mesh without them
    // gets them here; each is marked to be drawn again, its geometry kept.
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite, false) != Ncad::eOk || !entity)
        return;
    if (VySpTriMesh* mesh = VySpTriMesh::cast(entity)) {
        if (mesh->NormalArray().length() != mesh->GetPoint3dCount()) {
            WqArray<QnGePoint> normals;
            vertexNormals(*mesh, normals);
            mesh->NormalIndexArray(normals);
        }
        mesh->SetRegenButNoAllCreateGeometry(true);
    }
    entity->close();
}

bool ShapeModelSink::entityBox(const DbObjectId& id, QnDbExtents& box)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead, false) != Ncad::eOk ||
        !entity)
        return false;
    bool found = false;
    VySpTriMesh* mesh = VySpTriMesh::cast(entity);
    if (mesh && entity->visibility() == WqDb::kVisible) {
        // The points as the entity's placement moved them.
        const QnGeMatrix placed = mesh->GetVyDbShapeEntityMartix();
        const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
        for (int i = 0; i < points.length(); ++i) {
            if (!points[i])
                continue;
            QnGePoint p = *points[i];
            p.transformBy(placed);
            if (!found)
                box.set(p, p);
            else
                box.addPoint(p);
            found = true;
        }
    }
    entity->close();
    return found || WorkingModelSink::entityBox(id, box);
}

void ShapeModelSink::expectTriMeshes(std::size_t points, std::size_t triangles)
{
    if (points > SIZE_MAX / 2 || triangles > SIZE_MAX / 3)
        return;
    QnGePoint::reserveSlots(2 * points);
    tagGeIndex3::reserveSlots(3 * triangles);
}
