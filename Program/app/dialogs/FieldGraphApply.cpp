/*
 * Measures mesh bodies and colours them for a field graph. FieldGraphElevationRange gives the
 * height range from which a caller can set up an elevation band. ApplyFieldGraph loads the band
 * into the shared colour ramp, then gives the mesh bodies one value per vertex. Both pass over
 * bodies that do not open or are no triangle mesh.
 */
#include "FieldGraphApply.h"
#include "OpenedObject.h"

#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <QnGeMatrix.h>
#include <VyDbCmColor.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VySpTriMesh.h>
#include <VyRxClient.h>
#include <VydbRibbonColor.h>
#include <vyplat/CString.h>

#include <mutex>

// maximum and minimum are read as well as written: a box can only widen the range passed in, so
// the caller has to set both before the call.
bool FieldGraphElevationRange(const std::vector<DbObjectId>& bodies, double& maximum,
                              double& minimum)
{
    bool any = false;
    for (const DbObjectId& id : bodies) {
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
        if (!entity)
            continue;
        QnDbExtents box;
        if (const VySpTriMesh* mesh = VySpTriMesh::cast(entity.get());
            mesh && entity->bounds(box)) {
            maximum = std::max(
                maximum, orvista::CorrectedElevation(box.maxPoint().z, mesh->assemblyOffsetZ));
            minimum = std::min(
                minimum, orvista::CorrectedElevation(box.minPoint().z, mesh->assemblyOffsetZ));
            any = true;
        }
    }
    return any;
}

int ApplyFieldGraph(const FieldGraphApplyState& state)
{
    // Tested before the ramp is touched, so an answer of -1 leaves the ramp and the bodies as they
    // were.
    if (state.mode != orvista::FieldMode::Elevation && state.samples.empty())
        return -1;
    if (VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData()) {
        // The view's legend reads the ramp while it draws, under the
        // document's lock.
        std::unique_lock<std::recursive_mutex> lock;
        // Without a current mutex the ramp is filled unlocked. Otherwise the lock lasts to the end
        // of this block and is gone before the bodies are opened.
        if (std::recursive_mutex* m = acedGetCurrentMutex())
            lock = std::unique_lock<std::recursive_mutex>(*m);
        ramp->ClearColor();
        const std::vector<double> values =
            orvista::BandValues(state.maximum, state.minimum, state.interval, state.colors.size());
        for (size_t i = 0; i < state.colors.size(); ++i) {
            // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
            const uint32_t c = state.colors[i];
            ramp->AddToColorMap(values[i],
                                VyDbCmColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
        ramp->SetSpaceBtn(state.interval);
        ramp->SetGradient(state.gradient);
        ramp->SetDrawGradientLine(state.isolines);
        ramp->SetTitle(CString(state.indexName));
    }
    int coloured = 0;
    for (const DbObjectId& id : state.bodies) {
        QnDbEntity* entity = nullptr;
        if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        // From here on the entity is open for write, so each way out of this pass has to close it.
        VySpTriMesh* mesh = VySpTriMesh::cast(entity);
        if (!mesh) {
            entity->close();
            continue;
        }
        std::vector<double> vertices;
        const VySpTriMesh::PointArray_t& points = mesh->PointArray();
        vertices.reserve(3 * static_cast<size_t>(points.length()));
        for (int i = 0; i < points.length(); ++i) {
            const QnGePoint* p = points[i];
            // A null point still adds three zeros; skipping it would shift the values of the
            // vertices after it.
            vertices.insert(vertices.end(), {p ? p->x : 0.0, p ? p->y : 0.0, p ? p->z : 0.0});
        }
        const QnGeMatrix matrix = mesh->GetVyDbShapeEntityMartix();
        double rows[16];
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                rows[4 * r + c] = matrix(r, c);
        std::vector<double> values;
        if (orvista::BodyFieldValues(state.mode, vertices, mesh->assemblyOffsetZ, state.samples,
                                     rows, values)) {
            WqArray<double> list;
            for (double v : values)
                list.append(v);
            mesh->SwitchMode(static_cast<RenderEntityMode>(5), list, DbObjectId(), 0xFFFFFF);
            ++coloured;
        }
        entity->close();
    }
    return coloured;
}
