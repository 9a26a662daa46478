// The cut-plane entities: one rectangle or a grid of upright rectangles on
// the layer "GeoCut-plane".
#include "GeoCuts.h"
#include "GeoCutsImpl.h"

#include <cmath>

#include "CGeoPoint3d.h"
#include "DbHostApplicationServices.h"
#include "ModelSink.h"
#include "QnGeMatrix.h"
#include "QnGeVector.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyMulSpTriMesh.h"
#include "VySpTriMesh.h"

namespace geocut {

namespace {

// A plane rectangle P0..P3 as two triangles, in the cut planes' colour and
// transparency, on the layer.
VySpTriMesh* planeRectangle(const QnGePoint (&corners)[4], const DbObjectId& layer)
{
    WqArray<QnGePoint> points;
    for (const QnGePoint& p : corners)
        points.append(p);
    WqArray<int> faces;
    // Both triangles share the diagonal P0 to P2, so the corners must be passed in order round the
    // rectangle. GetCutPlane later reads the first triple, P0, P1, P2, to recover the plane.
    for (int i : {0, 1, 2, 0, 2, 3})
        faces.append(i);
    // The mesh is not in the database yet. It is freed by addToModel on refusal, or goes into a
    // grid.
    auto* mesh = new VySpTriMesh();
    mesh->PointArray(points);
    mesh->FaceIndexArray(faces);
    mesh->SetEntColor(kPlaneColour);
    mesh->setTransparency(kPlaneTransparency, 1);
    mesh->setLayer(layer, 1, false);
    return mesh;
}

// The box's centre and its full sizes, not half sizes. The planes are built as centre plus or
// minus the full size, so they stick out beyond the box: for x from 0 to 10, cx is 5 and dx is 10,
// and a plane runs from -5 to 15.
struct BoxFrame {
    double cx, cy, cz, dx, dy, dz;
    explicit BoxFrame(const QnDbExtents& box)
    {
        const QnGePoint& lo = box.minPoint();
        const QnGePoint& hi = box.maxPoint();
        const QnGePoint& c = box.mcenter();
        cx = c.x;
        cy = c.y;
        cz = c.z;
        dx = hi.x - lo.x;
        dy = hi.y - lo.y;
        dz = hi.z - lo.z;
    }
};

// Adds the new entity to model space; on refusal deletes it and answers
// null. On success the entity stays open for the caller to finish.
DbObjectId addToModel(VyDbEntity* entity)
{
    // After a null answer the caller's pointer is dangling, so the id must be tested before the
    // entity is touched again.
    DbObjectId id;
    VyDbDatabase* db = WorkingDatabase();
    if (!db || db->addWqDbEntity(id, entity) != Ncad::eOk) {
        delete entity;
        return DbObjectId();
    }
    return id;
}

// Call this only after addToModel has succeeded, and as the last use of the pointer, since it
// closes the entity.
void finishPlane(VyDbEntity* entity, const CString& guid, const wchar_t* name)
{
    entity->SetEntGUID(guid);
    entity->SetEntName(CString(name));
    entity->SetEntColor(kPlaneColour);
    entity->SetEntShowType(1);
    entity->highlight(1);
    entity->close();
}

// Column or row count and first offset along one axis: the planes lie
// symmetrically about the centre, one cell apart (at least one plane).
void gridSpacing(double extent, double cell, int& count, double& first)
{
    // An exact division drops one plane, since the outermost ones would fall on the box's faces.
    // Extent 10 with cell 2.5 gives q = 4, so count 3 and offsets -2.5, 0, 2.5. Cell 4 gives q =
    // 2.5, so count 2, and first is -(1 - 0.5) * 4 = -2, for offsets -2 and 2.
    const double q = extent / cell;
    count = static_cast<int>(std::floor(q));
    if (q == std::floor(q))
        --count;
    const int half = count / 2;
    first = count % 2 != 0 ? -cell * half : -(half - 0.5) * cell;
}

QnGeMatrix translation(double x, double y)
{
    QnGeMatrix m;
    m.setToTranslation(QnGeVector(x, y, 0.0));
    return m;
}

} // namespace

// The elevation counts for kHorizontal only. A mode that is none of the three named ones gives a
// level plane at the box's centre height. The answer is null when there is no working database or
// it refuses the plane.
DbObjectId CreateCutPlane(ModelSink& host, QnDbExtents box, int mode, double elevation)
{
    const BoxFrame b(box);
    QnGePoint c[4];
    switch (mode) {
    case kVertical:
        // All four corners share x = cx, so the plane stands upright and faces along x.
        c[0].set(b.cx, b.cy - b.dy, b.cz - b.dz);
        c[1].set(b.cx, b.cy - b.dy, b.cz + b.dz);
        c[2].set(b.cx, b.cy + b.dy, b.cz + b.dz);
        c[3].set(b.cx, b.cy + b.dy, b.cz - b.dz);
        break;
    case kInclined:
        // Height rises with x, from cz - dz on the low side to cz + dz on the high side, while the
        // edges along y stay level.
        c[0].set(b.cx - b.dx, b.cy - b.dy, b.cz - b.dz);
        c[1].set(b.cx + b.dx, b.cy - b.dy, b.cz + b.dz);
        c[2].set(b.cx + b.dx, b.cy + b.dy, b.cz + b.dz);
        c[3].set(b.cx - b.dx, b.cy + b.dy, b.cz - b.dz);
        break;
    default: {
        const double e = mode == kHorizontal ? elevation : b.cz;
        c[0].set(b.cx - b.dx, b.cy - b.dy, e);
        c[1].set(b.cx + b.dx, b.cy - b.dy, e);
        c[2].set(b.cx + b.dx, b.cy + b.dy, e);
        c[3].set(b.cx - b.dx, b.cy + b.dy, e);
        break;
    }
    }
    // Checked before the mesh is made, so this return leaves nothing to free.
    VyDbDatabase* db = WorkingDatabase();
    if (!db)
        return DbObjectId();
    VySpTriMesh* plane = planeRectangle(c, GetOrCreateLayer(db, CString(kPlaneLayer)));
    const DbObjectId id = addToModel(plane);
    if (!id.isNull())
        finishPlane(plane, host.newGuid(), L"剖面");
    return id;
}

DbObjectId CreateGridCutPlane(ModelSink& host, QnDbExtents box, double cellLength, double cellWidth)
{
    // A cell that is not a positive number would divide by zero or never
    // end the rows.
    if (!(cellLength > 0.0) || !(cellWidth > 0.0) || !std::isfinite(cellLength) ||
        !std::isfinite(cellWidth))
        return DbObjectId();
    VyDbDatabase* db = WorkingDatabase();
    if (!db)
        return DbObjectId();
    const BoxFrame b(box);
    const DbObjectId layer = GetOrCreateLayer(db, CString(kPlaneLayer));
    auto* grid = new VyMulSpTriMesh();
    grid->setLayer(layer, 1, false);

    // The row prototype lies at y = cy and spans x and z; the column prototype below lies at x =
    // cx and spans y and z. Each is therefore moved along the one axis it does not span.
    const QnGePoint row[4] = {{b.cx - b.dx, b.cy, b.cz - b.dz},
                              {b.cx + b.dx, b.cy, b.cz - b.dz},
                              {b.cx + b.dx, b.cy, b.cz + b.dz},
                              {b.cx - b.dx, b.cy, b.cz + b.dz}};
    const QnGePoint column[4] = {{b.cx, b.cy - b.dy, b.cz - b.dz},
                                 {b.cx, b.cy + b.dy, b.cz - b.dz},
                                 {b.cx, b.cy + b.dy, b.cz + b.dz},
                                 {b.cx, b.cy - b.dy, b.cz + b.dz}};
    // Columns first (moved along x by the cell length), then rows (along y
    // by the cell width); each plane keeps the prototype's points and stands
    // at its place by its matrix.
    for (int family = 0; family < 2; ++family) {
        const bool columns = family == 0;
        int count = 0;
        double first = 0.0;
        const double cell = columns ? cellLength : cellWidth;
        // The spacing comes from the box's own size, though each rectangle is twice as wide. A box
        // of 10 by 8 with cells of 4 and 3 gets columns at -2 and 2 and rows at -1.5 and 1.5 from
        // the centre.
        gridSpacing(columns ? b.dx : b.dy, cell, count, first);
        for (int i = 0; i < std::max(count, 1); ++i) {
            const double shift = first + i * cell;
            VySpTriMesh* plane = planeRectangle(columns ? column : row, layer);
            plane->SetVyDbEntityMartix(columns ? translation(shift, 0) : translation(0, shift));
            grid->AddTriMesh(plane);
        }
    }
    const DbObjectId id = addToModel(grid);
    if (id.isNull())
        return id;
    // One GUID is both written on the entity and registered with the host, so the two agree. The
    // entity is already closed when it is registered.
    CString guid = host.newGuid();
    finishPlane(grid, guid, L"栅格剖面");
    host.registerGuid(id, guid);
    return id;
}

// Answers a default-constructed plane when the entity cannot be opened, is no VySpTriMesh, or does
// not yield three corners.
Vask::CGeoPlane GetCutPlane(DbObjectId id)
{
    Vask::CGeoPlane plane;
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return plane;
    VySpTriMesh* mesh = VySpTriMesh::cast(entity);
    std::vector<Vask::CGeoPoint3d> corners;
    if (mesh && mesh->GetFaceIndexCount() > 0) {
        const auto& faces = mesh->FaceIndexArray();
        // The corners are taken through the placement, so a plane that was moved in the view is
        // returned where it now stands, not where it was created.
        const QnGeMatrix placed = placement(mesh);
        const tagGeIndex3* t = faces.length() > 0 ? faces[0] : nullptr;
        const int corner[3] = {t ? t->a : -1, t ? t->b : -1, t ? t->c : -1};
        for (int k = 0; k < 3; ++k) {
            const QnGePoint* p = mesh->PointByIndex(corner[k]);
            if (!p)
                break;
            QnGePoint q = *p;
            q.transformBy(placed);
            corners.emplace_back(q.x, q.y, q.z);
        }
    }
    // The corners are held by value, so the entity can be closed before the plane is built from
    // them.
    entity->close();
    if (corners.size() == 3)
        plane.set(corners[0], corners[1], corners[2]);
    return plane;
}

// Clears more than the one plane: everything else on the plane layer that can be opened for write
// is erased too, even when the id is null. The caller's id is nulled only if its entity was opened
// and erased.
void EraseCutPlane(DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (!id.isNull() && vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) == Ncad::eOk && entity) {
        entity->erase(true);
        entity->close();
        id.setNull();
    }
    const DbObjectId layer = FindLayerByName(CString(kPlaneLayer));
    if (!layer.isNull()) {
        std::vector<DbObjectId> onLayer;
        // The ids are gathered first and the entities erased afterwards, so the list is complete
        // before anything on the layer changes.
        CollectEntityIdsOnLayer(onLayer, layer);
        for (const DbObjectId& other : onLayer) {
            QnDbEntity* e = nullptr;
            if (other.isNull() || vydbOpenQnDbEntity(e, other, WqDb::kForWrite) != Ncad::eOk || !e)
                continue;
            e->erase(true);
            e->close();
        }
        // Has to follow the loop, because until then the planes still use the layer.
        EraseLayerIfUnused(layer);
    }
    // The view is redrawn in every case, also when nothing was erased.
    vyedCommand(L"redrawall");
}

} // namespace geocut
