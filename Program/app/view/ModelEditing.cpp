/*
 * Edits the model's entities for the main window: dragging, type codes, exploded view, colours,
 * surfaces, normals and outlines. Most methods take the framework's selection, though explode and
 * display mode work on what is visible, category colouring on two named layers and the outline
 * switch on all entities. Changes made here go through forEachForWrite, which opens one entity at
 * a time, and usually end with a redraw command. The explode state (m_exploded, m_explodeDb,
 * m_offsets) is shared: toggleExplode writes it, cancelEdits and explodeOffset read it, and
 * forgetModel drops it. m_outlinesShown is likewise shared by toggleOutlines and
 * recomputeOutlines.
 */
#include "ModelEditing.h"

#include "PaneParts.h"
#include "ViewParts.h"
#include "ColourValue.h"
#include "EntityHelpers.h"
#include "OpenedObject.h"
#include "GraphicsModule.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "ModelView.h"
#include "ShellApp.h"
#include "ClassTreePane.h"
#include "PropertiesPane.h"
#include "TypeCodeDialog.h"

#include "orvista/DialogValues.h"

#include <CGeoMeshTrangular3d.h>
#include <CGeoTriangle3d.h>
#include <DbHostApplicationServices.h>
#include <QnDbEntity.h>
#include <LumevarViewControl.h>
#include <QnDbExtents.h>
#include <QnEntityGraphInfo.h>
#include <QnGeMatrix.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VyMulSpTriMesh.h>
#include <VySelectionSets.h>
#include <VySpTriMesh.h>
#include <VydbRibbonColor.h>
#include <tagGeIndex3.h>

#include <algorithm>
#include <cmath>

namespace {

// Null when there are no host services, so callers only compare the result and never dereference
// it.
VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// Opens each entity for write and hands it to `act`; entities that do not
// open are skipped.
template <class Act> void forEachForWrite(const std::vector<DbObjectId>& ids, Act act)
{
    // The handle lives only for its own pass of the loop, so `act` must not keep the entity
    // pointer. A `return` inside an `act` lambda skips just that entity; the rest of the list
    // still runs.
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            act(id, entity.get());
}

// Moves the edit matrix's translation by the offset (the move comes after
// whatever the matrix does): the offset can be taken off again whatever
// edits came in between.
void shiftHeft(VyDbEntity* e, const std::array<double, 3>& offset, double sign)
{
    // Only the translation changes, by sign times the offset: with x at 5 and an offset of 10,
    // sign 1 gives 15 and a later sign -1 gives 5 again. Rotation and scale stay as they are.
    QnGeMatrix heft = e->GetVyDbHeftEntityMartix();
    const QnGeVector t = heft.translation();
    heft.setTranslation(
        QnGeVector(t.x + sign * offset[0], t.y + sign * offset[1], t.z + sign * offset[2]));
    e->SetVyDbHeftEntityMartix(heft);
}

std::array<double, 3> centreOf(const QnDbExtents& box)
{
    const QnGePoint lo = box.minPoint(), hi = box.maxPoint();
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

// Codes and names are compared after this, so "A01  " and "A01" count as the same. Leading blanks
// are kept, and a text of blanks alone becomes empty.
QString trimmedRight(const CString& text)
{
    QString s = QString::fromWCharArray(text.GetString());
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

void ModelEditing::dragSelection(int draggerType, const QString& emptyMessage)
{
    ShellApp* app = m_shell->app();
    if (FrameworkSelection().empty()) {
        app->reportMessage(emptyMessage, QStringLiteral("提示"));
        return;
    }
    // The dragger type is set between the stop and the start, so that the drag being started finds
    // the new type and a running one does not have it changed under it.
    app->command(QStringLiteral("Drag_EntityStop"));
    ViewParts::of(*m_shell).view()->setDraggerType(draggerType);
    app->command(QStringLiteral("Drag_EntityStart"));
}

void ModelEditing::cancelEdits()
{
    // A copy of the selection, so clearing the selection further down does not disturb the list.
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (ids.empty())
        return;
    VyDbDatabase* db = workingDatabase();
    forEachForWrite(ids, [&](const DbObjectId& id, QnDbEntity* entity) {
        VyDbEntity* e = VyDbEntity::cast(entity);
        if (!e)
            return;
        // Back to no edit; an exploded mesh keeps its place in the explode.
        QnGeMatrix heft = QnGeMatrix::kIdentity;
        e->SetVyDbHeftEntityMartix(heft);
        e->SetVyDbPlaceHolderEntityMartix(QnGeMatrix::kIdentity);
        // The offset is put back on top of the identity, so the matrix holds exactly what
        // toggleExplode will later subtract. With an offset of (10, 0, 0) the translation ends at
        // 10 here and returns to 0 when the explode is undone. Leaving this out would push the
        // mesh to -10 at that point. The offsets are used only while the database they were made
        // in is the working one.
        if (m_exploded && db == m_explodeDb) {
            auto at = m_offsets.find(id);
            if (at != m_offsets.end())
                shiftHeft(e, at->second, 1.0);
        }
        entity->assertWriteEnabled();
    });
    ShellApp* app = m_shell->app();
    app->command(QStringLiteral("Drag_EntityStop"));
    m_shell->trees().setSelection({});
    app->command(QStringLiteral("redrawall"));
    app->command(QStringLiteral("redrawall"));
}

// An empty code or an empty selection changes nothing. Entities that are not a VyDbEntity are
// passed over.
void ModelEditing::applyTypeCode(const QString& code)
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (code.isEmpty() || ids.empty())
        return;
    // Written, so entities opened for it must be open for write.
    const CString text(code.toStdWString());
    forEachForWrite(ids, [&](const DbObjectId&, QnDbEntity* entity) {
        if (VyDbEntity* e = VyDbEntity::cast(entity))
            e->SetEntTypeCode(text);
    });
    // The properties are shown again after the writing loop, when its handles are gone, and for
    // the class pane's own selection rather than the framework's.
    PaneParts::of(*m_shell).propertiesPane()->showEntities(
        PaneParts::of(*m_shell).classPane()->selectedEntities());
}

void ModelEditing::chooseTypeCode()
{
    // Checked before the dialog opens, so the user is not asked for a code that nothing would
    // receive.
    if (FrameworkSelection().empty())
        return;
    TypeCodeDialog dialog(m_shell->app()->appFolder(), m_shell->mainWindow());
    if (dialog.exec() == QDialog::Accepted)
        applyTypeCode(dialog.resultId());
}

// Uses find rather than operator[], so asking about an entity that was not moved gives zeros and
// adds no entry to m_offsets, whose keys are the list of meshes to move back.
std::array<double, 3> ModelEditing::explodeOffset(const DbObjectId& id) const
{
    auto at = m_offsets.find(id);
    return at == m_offsets.end() ? std::array<double, 3>{0, 0, 0} : at->second;
}

// Switches between the exploded and the assembled state. `ask` is called only on the way to
// exploding, and a false answer leaves entities and state untouched.
void ModelEditing::toggleExplode(const std::function<bool()>& ask)
{
    ShellApp* app = m_shell->app();
    std::vector<DbObjectId> visible;
    CollectVisibleEntityIds(visible);
    if (visible.empty()) {
        app->reportMessage(QStringLiteral("请先选择模型。"), QStringLiteral("提示"));
        return;
    }
    VyDbDatabase* db = workingDatabase();
    if (m_exploded) {
        // Every mesh moved goes back by its own offset, shown or not.
        std::vector<DbObjectId> moved;
        // The keys are copied to a list because forEachForWrite takes ids. Each id therefore has
        // an entry, and the m_offsets[id] lookup below never inserts one.
        for (const auto& o : m_offsets)
            moved.push_back(o.first);
        if (db == m_explodeDb)
            forEachForWrite(moved, [&](const DbObjectId& id, QnDbEntity* entity) {
                if (VyDbEntity* e = VyDbEntity::cast(entity)) {
                    shiftHeft(e, m_offsets[id], -1.0);
                    entity->assertWriteEnabled();
                }
            });
        m_offsets.clear();
        m_exploded = false;
    } else {
        if (!ask())
            return;
        // The settings are loaded anew for each explode, so a changed configuration takes effect
        // the next time without a restart.
        orvista::IniFile config;
        config.load(app->configFile().toStdWString());
        const orvista::ExplodeSettings s = orvista::ReadExplodeSettings(config);
        // The common box is measured before any mesh is shifted, so the base point does not depend
        // on the order in which the meshes are moved. It covers all visible entities, including
        // those that are not a VySpTriMesh and will stay in place.
        const QnDbExtents all = GetEntitiesExtents(visible);
        const QnGePoint lo = all.minPoint(), hi = all.maxPoint();
        const std::array<double, 3> base =
            orvista::ExplodeBasePoint(s.basePoint, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
        m_offsets.clear();
        forEachForWrite(visible, [&](const DbObjectId& id, QnDbEntity* entity) {
            VySpTriMesh* mesh = VySpTriMesh::cast(entity);
            if (!mesh)
                return;
            QnDbExtents box;
            // A mesh without bounds has no centre to work from, so it is neither moved nor
            // recorded.
            if (!entity->bounds(box))
                return;
            const std::array<double, 3> offset =
                orvista::ExplodeOffset(centreOf(box), base, s.ratio, s.mode);
            shiftHeft(mesh, offset, 1.0);
            entity->assertWriteEnabled();
            // Recorded only for meshes really shifted. The offset cannot be worked out again
            // later, since the settings or the set of visible entities may have changed by then.
            m_offsets[id] = offset;
        });
        // Remembered so that these ids are not applied while another database is the working one.
        m_explodeDb = db;
        m_exploded = true;
    }
    app->command(QStringLiteral("redrawall"));
    app->command(QStringLiteral("OPER_ZOOM"));
}

// False means only that no entity with a code was found. When `choose` declines, the result is
// still true and no colour has been changed.
bool ModelEditing::colourByCategory(const CategoryChooser& choose)
{
    std::vector<DbObjectId> collected;
    for (const wchar_t* layerName : {L"工程地质模型", L"勘察-钻孔"}) {
        const DbObjectId layer = FindLayerByName(CString(layerName));
        // A model may lack either layer; the other one is then used alone.
        if (layer.isNull())
            continue;
        std::vector<DbObjectId> on;
        CollectEntityIdsOnLayer(on, layer);
        collected.insert(collected.end(), on.begin(), on.end());
    }
    // The first entity of every distinct code is its category's sample.
    std::vector<DbObjectId> samples;
    std::vector<QString> codes(collected.size()), names(collected.size());
    for (size_t i = 0; i < collected.size(); ++i) {
        codes[i] = trimmedRight(GetEntityCode(collected[i]));
        names[i] = trimmedRight(GetEntityName(collected[i]));
        // Searches only the codes before position i, which are already filled in. For the codes A,
        // B, A the samples are entities 0 and 1. Entities with an empty code give no sample but
        // stay in `collected`.
        if (codes[i].isEmpty() ||
            std::find(codes.begin(), codes.begin() + long(i), codes[i]) != codes.begin() + long(i))
            continue;
        samples.push_back(collected[i]);
    }
    ShellApp* app = m_shell->app();
    if (samples.empty()) {
        app->reportMessage(QStringLiteral("当前模型中没有发现工程地质要素实体。无法进行设置。"),
                           QStringLiteral("提示"));
        return false;
    }
    std::vector<CategoryRow> rows;
    if (!choose(samples, rows))
        return true;
    // Cleared only after the user has chosen, so that declining leaves the ramp as it was.
    if (VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData())
        ramp->ClearColor();
    // Every entity takes the colour of the first row of its code and name.
    for (size_t i = 0; i < collected.size(); ++i)
        for (const CategoryRow& r : rows) {
            // Both code and name must match, while the samples are told apart by code alone. An
            // entity with no matching row keeps its colour; the `break` below makes the first
            // match win over later duplicates.
            if (r.code != codes[i] || r.name != names[i])
                continue;
            forEachForWrite({collected[i]}, [&](const DbObjectId&, QnDbEntity* entity) {
                SetEntityColor(entity, r.colour);
            });
            break;
        }
    app->command(QStringLiteral("redrawall"));
    return true;
}

namespace {

// A mesh's faces as kernel triangles, in its own coordinates.
bool meshTriangles(VySpTriMesh* mesh, std::vector<Vask::CGeoTriangle3d>& tris, double& meanEdge)
{
    // The triangles come from the mesh's original arrays, so the edit matrix, and with it any
    // explode offset, plays no part.
    const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *mesh->GetGeFaceIndexArrayOriginal();
    double edges = 0.0;
    size_t counted = 0;
    for (int i = 0; i < faces.length(); ++i) {
        const tagGeIndex3* f = faces[i];
        // An empty face slot is merely left out, whereas a corner index outside the points, or one
        // with no point, rejects the whole mesh: rebuilding from the remaining faces would lose
        // part of the surface.
        if (!f)
            continue;
        const int corner[3] = {f->a, f->b, f->c};
        Vask::CGeoPoint3d p[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            if (corner[k] < 0 || corner[k] >= points.length() || !points[corner[k]]) {
                ok = false;
                break;
            }
            const QnGePoint* q = points[corner[k]];
            p[k] = Vask::CGeoPoint3d(q->x, q->y, q->z);
        }
        if (!ok)
            return false;
        // Each face adds its three sides, (k + 1) % 3 closing the loop from the last corner to the
        // first, so a side shared by two faces counts twice. A single triangle with sides 3, 4 and
        // 5 gives a mean of 4.
        for (int k = 0; k < 3; ++k) {
            const Vask::CGeoPoint3d& a = p[k];
            const Vask::CGeoPoint3d& b = p[(k + 1) % 3];
            edges += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                               (a.z - b.z) * (a.z - b.z));
            ++counted;
        }
        tris.emplace_back(p[0], p[1], p[2]);
    }
    meanEdge = counted ? edges / counted : 0.0;
    return !tris.empty();
}

} // namespace

// Returns how many entities got a new surface. `kept`, if given, receives the number that did not,
// whether they could not be opened, were no VySpTriMesh or failed to remesh; the two add up to the
// selection's size.
int ModelEditing::rebuildSurfaces(int* kept)
{
    ShellApp* app = m_shell->app();
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (kept)
        *kept = 0;
    if (ids.empty()) {
        app->reportMessage(QStringLiteral("请选中一个或多个实体进行表面重建。"),
                           QStringLiteral("提示"));
        return 0;
    }
    const int count = static_cast<int>(ids.size());
    m_shell->progress().onProgressStatus(0, count);
    int rebuilt = 0, step = 0;
    for (const DbObjectId& id : ids) {
        ++step;
        m_shell->progress().onProgressStatus(
            step, 0, QStringLiteral("正在进行表面重建(%1/%2)").arg(step).arg(count));
        bool done = false;
        // A list of one id, so progress can be shown between entities. `done` stays false on each
        // early return, and the mesh is not written to before both new lists are complete.
        forEachForWrite({id}, [&](const DbObjectId&, QnDbEntity* entity) {
            VySpTriMesh* mesh = VySpTriMesh::cast(entity);
            std::vector<Vask::CGeoTriangle3d> tris;
            double meanEdge = 0.0;
            // Written as !(meanEdge > 0.0) so that a NaN from bad coordinates is turned away along
            // with zero; the mean is the target length for the remeshing.
            if (!mesh || !meshTriangles(mesh, tris, meanEdge) || !(meanEdge > 0.0))
                return;
            Vask::CGeoMeshTinSolid3d solid(tris, true);
            if (!solid.isValid())
                return;
            // Even triangles about the mesh's mean edge length, in a few
            // passes with one relaxation step each, handed back as lists
            // only when the remeshed solid passes the self-check.
            std::vector<double> coords;
            std::vector<uint64_t> corners;
            if (!solid.isotropicRemeshing(meanEdge, {}, {}, {}, 3.0, 1.0, std::sqrt(2.0), false,
                                          coords, corners))
                return;
            // Every triangle with corners of its own.
            WqArray<QnGePoint> points;
            WqArray<int> faces;
            points.setPhysicalLength(static_cast<int>(corners.size()));
            faces.setPhysicalLength(static_cast<int>(corners.size()));
            // coords is a flat x, y, z list, so corner 2 reads elements 6, 7 and 8. The index is
            // taken before its point is appended, which makes it that point's own position; the
            // faces thus run 0, 1, 2, then 3, 4, 5.
            for (uint64_t c : corners) {
                faces.append(points.length());
                points.append(QnGePoint(coords[3 * c], coords[3 * c + 1], coords[3 * c + 2]));
            }
            mesh->PointArray(points);
            mesh->FaceIndexArray(faces);
            done = true;
        });
        if (done)
            ++rebuilt;
        else if (kept)
            ++*kept;
    }
    app->command(QStringLiteral("redrawall"));
    m_shell->progress().onProgressStatus(-1, 0);
    if (rebuilt < count)
        app->reportMessage(QStringLiteral("%1 个实体保留了原有的表面。").arg(count - rebuilt),
                           QStringLiteral("提示"));
    return rebuilt;
}

// False only when nothing is visible. The colour ramp is cleared before the mode is applied, so
// that what the new mode puts there is not wiped.
bool ModelEditing::applyDisplayMode(int mode, int variant)
{
    std::vector<DbObjectId> visible;
    CollectVisibleEntityIds(visible);
    ShellApp* app = m_shell->app();
    if (visible.empty()) {
        app->reportMessage(QStringLiteral("当前模型中没有发现土层体和岩层体。无法进行设置。"),
                           QStringLiteral("提示"));
        return false;
    }
    if (VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData())
        ramp->ClearColor();
    ApplyRenderModeToEntities(visible, mode, variant);
    app->command(QStringLiteral("redrawall"));
    return true;
}

void ModelEditing::refineSelection()
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    ShellApp* app = m_shell->app();
    if (ids.empty()) {
        app->reportMessage(QStringLiteral("请选中一个或多个实体进行实体细腻化。"),
                           QStringLiteral("提示"));
        return;
    }
    const int count = static_cast<int>(ids.size());
    m_shell->progress().onProgressStatus(0, count);
    for (int i = 0; i < count; ++i) {
        // The bar and the text count differently: the bar shows the entity being worked on, the
        // percentage what was finished before it. With four entities the text reads 0, 25, 50 and
        // 75.
        m_shell->progress().onProgressStatus(
            i + 1, 0, QStringLiteral("正在细腻化处理（%1%）").arg(i * 100 / count));
        RecalcEntityNormals(ids[size_t(i)]);
    }
    app->command(QStringLiteral("redrawall"));
    m_shell->progress().onProgressStatus(-1, 0);
}

namespace {

// An entity of another class, or one without graph information, counts as having no outlines.
bool hasOutlines(const QnDbEntity* entity)
{
    const VyDbEntity* e = VyDbEntity::cast(entity);
    const QnEntityGraphInfo* info = e ? e->GetEntityGeoInfo() : nullptr;
    return info && info->GetSubOutLineNumGeo() > 0;
}

} // namespace

// The flag is flipped first and then given to all entities, selected or not, so they end up alike
// even if they differed before. Only a VyMulSpTriMesh takes it.
void ModelEditing::toggleOutlines()
{
    m_outlinesShown = !m_outlinesShown;
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    forEachForWrite(all, [this](const DbObjectId&, QnDbEntity* entity) {
        if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity))
            multi->IsShowOutLine(m_outlinesShown);
    });
    m_shell->app()->command(QStringLiteral("redrawall"));
}

// Returns how many of the selected entities have outlines afterwards, not how many were processed.
// It is also 0 when nothing is selected or the user declines.
int ModelEditing::recomputeOutlines()
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    ShellApp* app = m_shell->app();
    if (ids.empty())
        return 0;
    // A read-only pass before anything is changed, so one question covers the whole selection and
    // is put only if there are outlines to lose.
    bool any = false;
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead))
            any = any || hasOutlines(entity.get());
    if (any &&
        !app->confirm(QStringLiteral("是否覆盖原有框线？(不可恢复)"), QStringLiteral("警告")))
        return 0;
    const int count = static_cast<int>(ids.size());
    m_shell->progress().onProgressStatus(0, count);
    // May be null; the geometry is then still updated, but no outline is read from the graphics
    // node.
    lumevar::ViewControl* control = graphicsControl();
    int step = 0, outlined = 0;
    for (const DbObjectId& id : ids) {
        ++step;
        m_shell->progress().onProgressStatus(
            step, 0, QStringLiteral("正在绘制框线(%1/%2)：").arg(step).arg(count));
        forEachForWrite({id}, [&](const DbObjectId&, QnDbEntity* entity) {
            VyDbEntity* e = VyDbEntity::cast(entity);
            if (!e)
                return;
            // The geometry data is brought up to date first, and the outline is read from the node
            // after that.
            e->UpdateGeomData();
            if (control)
                control->readOutline(entity->gsNode());
            // Brings the entity in line with the current toggleOutlines switch, so fresh outlines
            // do not appear while outlines are turned off.
            if (VyMulSpTriMesh::cast(entity))
                e->IsShowOutLine(m_outlinesShown);
            outlined += hasOutlines(entity);
        });
    }
    app->command(QStringLiteral("redrawall"));
    m_shell->progress().onProgressStatus(-1, 0);
    return outlined;
}

// Returns how many entities had outlines to delete. With nothing selected there is no question,
// only a redraw and 0.
int ModelEditing::deleteOutlines()
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    ShellApp* app = m_shell->app();
    int deleted = 0;
    if (!ids.empty()) {
        if (!app->confirm(QStringLiteral("是否删除框线？(不可恢复)"), QStringLiteral("警告")))
            return 0;
        forEachForWrite(ids, [&](const DbObjectId&, QnDbEntity* entity) {
            VyDbEntity* e = VyDbEntity::cast(entity);
            QnEntityGraphInfo* info = e ? e->GetEntityGeoInfo() : nullptr;
            if (!info)
                return;
            // Counted before ClearOutLine, while the number of outlines still tells whether there
            // were any.
            deleted += info->GetSubOutLineNumGeo() > 0;
            e->UpdateGeomData();
            info->ClearOutLine();
        });
    }
    app->command(QStringLiteral("redrawall"));
    return deleted;
}

// Drops the explode state without moving any entity back, for when the model itself goes away and
// its ids must not be used again. The next toggleExplode then starts a new explode. The outline
// switch is kept.
void ModelEditing::forgetModel()
{
    m_exploded = false;
    m_explodeDb = nullptr;
    m_offsets.clear();
}
