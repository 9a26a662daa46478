// Publishing the loaded model as a light package: the classification tree
// and the saved viewpoints go to the package writer, which reads the
// model's triangle-mesh entities through the source below. Progress shows
// in the progress window; a failure is said in a message box.
#include "Document.h"
#include "EntityHelpers.h"
#include "GraphicsModule.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "ShellApp.h"

#include "PackagePublish.h"
#include "ViewPointRecord.h"
#include "ViewpointView.h"
#include "orvista/ItemTreeXml.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <QnDbEntity.h>
#include <QnDbTextureUnit.h>
#include <QnEntityGraphInfo.h>
#include <QnGeContext.h>
#include <QnImage.h>
#include <VyDbTextureTable.h>
#include <QnDbExtents.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VyMulSpTriMesh.h>
#include <VySpTriMesh.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

namespace {

std::string ansi(const CString& text) { return vyplat::wideToAnsi(text.GetString()); }

// A framework matrix (its form given by the geometry context) as the
// package's row-major matrix acting on column vectors.
PackageMatrix packageMatrix(const QnGeMatrix& m)
{
    // The two forms are transposes of each other, so one branch swaps the indices. With form 0 a
    // shift along X sits in m(0, 3) and lands in out[3]; with the other form it sits in m(3, 0),
    // and the swap brings it to the same out[3].
    const bool rows = QnGeContext::gMatrixForm != 0;
    PackageMatrix out{};
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out[r * 4 + c] = rows ? m(c, r) : m(r, c);
    return out;
}

// The file of the picture the mesh's texture unit shows ("" when none).
std::wstring textureImagePath(VySpTriMesh& mesh)
{
    std::wstring path;
    // Follows ids in two hops: the material record's first texture unit names the texture record,
    // and that record's image holds the path. A null id, a failed open or a missing unit ends the
    // search with the empty path.
    const DbObjectId recordId = mesh.MaterialTextureTableRecordId();
    QnDbObject* object = nullptr;
    if (recordId.isNull() || vydbOpenQnDbObject(object, recordId, WqDb::kForRead) != Ncad::eOk ||
        !object)
        return path;
    DbObjectId imageId;
    if (auto* record = VyDbMaterialTextureTableRecord::cast(object))
        if (QnDbTextureUnit* unit = record->getTextureUnit(0))
            imageId = unit->GetTextureTdId();
    // The image id has been copied out by now, so nothing of the record is needed after it closes.
    object->close();
    QnDbObject* texture = nullptr;
    if (imageId.isNull() || vydbOpenQnDbObject(texture, imageId, WqDb::kForRead) != Ncad::eOk ||
        !texture)
        return path;
    if (auto* record = VyDbTextureTableRecord::cast(texture))
        if (const QnImage* image = record->getImage())
            path = image->GetImagePath();
    texture->close();
    return path;
}

// Appends one mesh to `out`, which the caller passes freshly made. Colour and transparency come in
// as arguments because a multi-mesh takes them from each part and a single mesh from the entity.
void readMesh(VySpTriMesh& mesh, const VyDbCmColor& colour, uint16_t transparency,
              PackageTriMesh& out)
{
    const VySpTriMesh::PointArray_t& points = mesh.PointArray();
    for (int i = 0; i < points.length(); ++i) {
        // A null point is written as 0, 0, 0 instead of being skipped: faces address vertices by
        // position, so a dropped point would shift the indices after it. Point 4 has to stay at
        // vertices[12] to [14].
        const QnGePoint* p = points[i];
        out.vertices.push_back(p ? p->x : 0.0);
        out.vertices.push_back(p ? p->y : 0.0);
        out.vertices.push_back(p ? p->z : 0.0);
    }
    const VySpTriMesh::Index3Array_t& faces = mesh.FaceIndexArray();
    const VySpTriMesh::Index3Array_t& normalFaces = mesh.NormalIndexArray();
    // Normal triples belong to faces by position, so arrays of different length cannot be paired
    // and the normals are left out.
    const bool withNormals = normalFaces.length() == faces.length();
    for (int i = 0; i < faces.length(); ++i) {
        const tagGeIndex3* t = faces[i];
        const tagGeIndex3* n = withNormals ? normalFaces[i] : nullptr;
        // A null face is dropped together with its normal triple, which keeps the two lists in
        // step.
        if (!t)
            continue;
        out.faces.insert(out.faces.end(), {uint32_t(t->a), uint32_t(t->b), uint32_t(t->c)});
        if (n)
            out.normalFaces.insert(out.normalFaces.end(),
                                   {uint32_t(n->a), uint32_t(n->b), uint32_t(n->c)});
    }
    // Normals only when every kept triangle has its triple.
    if (out.normalFaces.size() == out.faces.size()) {
        const VySpTriMesh::PointArray_t& normals = mesh.NormalArray();
        for (int i = 0; i < normals.length(); ++i) {
            const QnGePoint* n = normals[i];
            // A null normal keeps its slot as well, for the same reason as a null point, and gets
            // the unit Z direction so that it has a length.
            out.normals.insert(out.normals.end(), {n ? n->x : 0.0, n ? n->y : 0.0, n ? n->z : 1.0});
        }
    } else {
        // With three faces and one missing triple there are 6 normal indices against 9 face
        // indices. The partial list could no longer be matched to the faces, so all of it goes.
        out.normalFaces.clear();
    }
    out.red = colour.red();
    out.green = colour.green();
    out.blue = colour.blue();
    out.transparency = transparency;

    // The texture: its coordinates and the picture's bytes.
    WqArray<QnGePoint2d> coords;
    mesh.GetCoords(coords);
    if (coords.length() > 0) {
        // Depends on the coordinates alone: when the picture has no path or cannot be opened, the
        // coordinates still go out, without a name or bytes.
        out.hasTextureUnit = true;
        for (int i = 0; i < coords.length(); ++i)
            out.texCoords.insert(out.texCoords.end(), {coords[i].x, coords[i].y});
        const std::wstring image = textureImagePath(mesh);
        QFile file(QString::fromStdWString(image));
        if (!image.empty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // The folder is cut off because the picture travels inside the package as bytes; its
            // place on this machine means nothing there.
            out.textureName = vyplat::wideToAnsi(vyplat::fileNamePart(image));
            out.textureBytes.assign(bytes.constData(), size_t(bytes.size()));
        }
    }
}

// The entity's outlines: point pairs with their matrices.
void readOutlines(VyDbEntity& entity, std::vector<PackageOutline>& out)
{
    QnEntityGraphInfo* info = entity.GetEntityGeoInfo();
    if (!info)
        return;
    // Outlines are numbered from 1, so the count itself is the last index asked for.
    for (int n = 1; n <= info->GetSubOutLineNumGeo(); ++n) {
        WqArray<QnGePoint> points;
        QnGeMatrix matrix;
        info->GetGeoOutLineData(n, points, matrix);
        PackageOutline outline;
        for (int i = 0; i < points.length(); ++i)
            outline.points.insert(outline.points.end(), {points[i].x, points[i].y, points[i].z});
        outline.matrix = packageMatrix(matrix);
        // Coordinates are stored flat, three to a point, so 6 numbers are two points, the least
        // that can form a line. A shorter outline is left out.
        if (outline.points.size() >= 6)
            out.push_back(std::move(outline));
    }
}

// The working database's mesh entities, found by GUID.
class DocumentPublishSource : public PublishSource {
public:
    explicit DocumentPublishSource(const Document& document) : m_document(document) {}

    // Answers false when the GUID is unknown, the entity cannot be opened or it is neither kind of
    // mesh; `out` is then untouched. Otherwise everything is copied out, so the result does not
    // depend on the entity staying open.
    bool entity(const std::wstring& guid, PublishedEntity& out) override
    {
        const DbObjectId id = m_document.findEntity(guid);
        if (id.isNull())
            return false;
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            return false;
        VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity);
        VySpTriMesh* single = multi ? nullptr : VySpTriMesh::cast(entity);
        if (!multi && !single) {
            entity->close();
            return false;
        }
        out.visible = entity->visibility() != 1;
        out.multiMesh = multi != nullptr;
        out.geometry.guid = vyplat::wideToAnsi(guid);
        if (const VyDbEntity* e = VyDbEntity::cast(entity)) {
            out.name = ansi(e->GetEntName());
            CString g, code, name, showName, typeCode;
            e->GetBaseProperties(g, code, name, showName, typeCode);
            out.geometry.typeCode = ansi(typeCode);
            std::vector<CString> groups;
            std::vector<std::vector<CString>> keys, values;
            e->GetExtProperties(groups, keys, values);
            // Bounded by the shortest of the three lists, and the inner loop by the shorter of
            // keys and values. A group with 3 keys and 2 values yields two pairs.
            for (size_t i = 0; i < groups.size() && i < keys.size() && i < values.size(); ++i) {
                out.properties.emplace_back(ansi(groups[i]),
                                            std::vector<std::pair<std::string, std::string>>());
                for (size_t k = 0; k < keys[i].size() && k < values[i].size(); ++k)
                    out.properties.back().second.emplace_back(ansi(keys[i][k]), ansi(values[i][k]));
            }
        }
        if (multi) {
            for (int i = 0; i < multi->GetSubNum(); ++i)
                if (VySpTriMesh* part = multi->GetSubMesh(i)) {
                    // The slot is added first and filled in place. A null part gets none, so a
                    // position in `meshes` can differ from the sub-mesh number.
                    out.geometry.meshes.emplace_back();
                    readMesh(*part, part->color(), part->transparency(),
                             out.geometry.meshes.back());
                    out.geometry.meshes.back().placement =
                        packageMatrix(part->GetVyDbShapeMartix());
                }
        } else {
            out.geometry.meshes.emplace_back();
            // A single mesh is given no placement of its own; the entity matrix set below applies
            // to it.
            readMesh(*single, entity->color(), entity->transparency(), out.geometry.meshes.back());
        }
        if (VyDbEntity* placed = VyDbEntity::cast(entity)) {
            out.geometry.entityMatrix = packageMatrix(placed->GetVyDbShapeEntityMartix());
            readOutlines(*placed, out.geometry.outlines);
        }
        // Closed before GetEntityExtents, which opens the same entity by id. The pointer must not
        // be used from here on.
        entity->close();
        const QnDbExtents box = GetEntityExtents(id);
        if (box.isValidExtends()) {
            out.hasBounds = true;
            out.bounds = {box.minPoint().x, box.minPoint().y, box.minPoint().z,
                          box.maxPoint().x, box.maxPoint().y, box.maxPoint().z};
        }
        return true;
    }

    // Records the current graphics view. Without a control, or with a control that has no view,
    // the record stays as it was.
    bool captureView(ViewPointRecord& record) override
    {
        lumevar::ViewControl* control = graphicsControl();
        if (!control)
            return false;
        GraphicsViewpointView view(control);
        if (!view.hasView())
            return false;
        ViewPointRecord::CaptureFromView(record, view);
        return true;
    }

    // Hidden entities are not among the ids, so they do not widen the box. With nothing visible
    // the answer is false and `bounds` is left alone.
    bool modelBounds(std::array<double, 6>& bounds) override
    {
        std::vector<DbObjectId> ids;
        CollectVisibleEntityIds(ids);
        if (ids.empty())
            return false;
        const QnDbExtents box = GetEntitiesExtents(ids);
        bounds = {box.minPoint().x, box.minPoint().y, box.minPoint().z,
                  box.maxPoint().x, box.maxPoint().y, box.maxPoint().z};
        return true;
    }

private:
    // A reference, so the document has to outlive the source; publish creates the source for a
    // single call.
    const Document& m_document;
};

// The layers the per-layer publish writes, with the name each package takes.
const struct {
    // Row order matters: perLayerPackagePaths makes one path for each row, and publish pairs path
    // i with row i.
    const wchar_t* layer;
    const char* suffix;
} kPublishLayers[] = {
    {L"勘察-钻孔", "钻孔模型"},
    {L"工程地质模型", "工程地质模型"},
    {L"水文地质模型", "水文地质模型"},
    {L"构筑物模型", "构筑物模型"},
};

} // namespace

// Derives the package paths from the chosen one. "D:/out/a.b.vnp" gives "D:/out/a.b-钻孔模型.vnp" and
// so on: only the last extension is split off, and a target without one gets vnp.
QStringList Document::perLayerPackagePaths(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString title = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("vnp") : info.suffix();
    QStringList paths;
    // The three values go into one arg call, so a title that itself contains "%2" is not
    // substituted again.
    for (const auto& l : kPublishLayers)
        paths << QDir(folder).filePath(
            QStringLiteral("%1-%2.%3").arg(title, QString::fromUtf8(l.suffix), suffix));
    return paths;
}

namespace {
const char* const kBusy = "正在读取模型，读取结束后才能发布。";
} // namespace

// Sets `message` on success and on failure and leaves showing it to the caller. The tree and the
// viewpoints are turned into text up front, while entities are read later, when the writer asks
// the source for a GUID.
bool Document::publish(const QString& path, bool perLayer, QString& message)
{
    // The model is not whole while a load adds to it.
    if (m_busy) {
        message = QString::fromUtf8(kBusy);
        return false;
    }
    ShellContext* frame = m_app->shell();
    const std::wstring itemTree = orvista::WriteItemTree(frame->trees().treeItems(), L"");
    // Used by the whole-model publish only; the per-layer writer is given no viewpoints.
    const std::wstring viewPoints = GetNamedObjectText(L"QnTavrel", L"ViewPoint").GetString();
    DocumentPublishSource source(*this);
    frame->progress().showProgressDialog(QStringLiteral("正在发布..."), perLayer,
                                         QFileInfo(path).fileName());
    // Passes the total on at step 0 and sends 0 afterwards: step 0 of 40 arrives as 0 and 40, step
    // 7 of 40 as 7 and 0.
    PublishProgress progress = [frame](int step, int total, const std::wstring& text) {
        frame->progress().onProgressStatus(step, step == 0 ? total : 0,
                                           QString::fromStdWString(text));
    };
    bool ok = true;
    QStringList done, failed;
    if (!perLayer) {
        std::wstring why;
        const PublishResult r =
            PublishVnpFile(itemTree, viewPoints, path.toStdWString(), source, progress, why);
        ok = r == PublishResult::ePublished;
        if (!ok)
            message = why.empty() ? QStringLiteral("当前模型中没有可发布的对象。")
                                  : QString::fromStdWString(why);
        else
            message = QStringLiteral("发布成功：%1").arg(QDir::toNativeSeparators(path));
    } else {
        const QStringList paths = perLayerPackagePaths(path);
        for (int i = 0; i < paths.size(); ++i) {
            std::wstring why;
            const QString layer = QString::fromWCharArray(kPublishLayers[i].layer);
            const PublishResult r = PublishVnpForCim(
                itemTree, kPublishLayers[i].layer, paths[i].toStdWString(), source, progress, why);
            // A layer with nothing to publish is neither done nor failed, so it does not turn the
            // result into a failure and is not listed.
            if (r == PublishResult::ePublished)
                done << QStringLiteral("%1：%2").arg(layer, QDir::toNativeSeparators(paths[i]));
            else if (r != PublishResult::eNothingToPublish)
                failed << QStringLiteral("%1：%2").arg(layer, QString::fromStdWString(why));
        }
        // Needs at least one package and no failure. Two written and two empty layers succeed;
        // three written and one failed do not, nor do four empty ones.
        ok = failed.isEmpty() && !done.isEmpty();
        QStringList lines;
        if (!done.isEmpty())
            lines << QStringLiteral("已发布：") << done;
        if (!failed.isEmpty())
            lines << QStringLiteral("发布失败：") << failed;
        if (done.isEmpty() && failed.isEmpty())
            lines << QStringLiteral("当前模型中没有可发布的对象。");
        message = lines.join(QLatin1Char('\n'));
    }
    // Both branches come through here, so the window opened above is closed after a failure too.
    frame->progress().onProgressStatus(-1, 0);
    frame->progress().closeProgressDialog();
    frame->progress().setStatusText(
        ok ? (perLayer ? QStringLiteral("VNP For CIM发布成功。") : QStringLiteral("发布成功。"))
           : QStringLiteral("发布失败"));
    return ok;
}

void Document::publishCommand(bool perLayer)
{
    // Checked before the dialog so that no path is chosen in vain. publish checks again, because
    // the dialog runs its own event loop and the state can change meanwhile.
    if (m_busy) {
        m_lastError = QString::fromUtf8(kBusy);
        m_app->reportError(m_lastError);
        return;
    }
    ShellContext* frame = m_app->shell();
    QFileDialog dialog(frame->mainWindow(),
                       perLayer ? QStringLiteral("模型发布为轻量化文件(CIM)")
                                : QStringLiteral("模型发布为轻量化文件"),
                       (m_title.isEmpty() ? QStringLiteral("工程") : m_title) +
                           QStringLiteral(".vnp"),
                       QStringLiteral("轻量化文件(*.vnp)"));
    dialog.setObjectName(QStringLiteral("PublishDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without an extension, so the path handed to publish has one.
    dialog.setDefaultSuffix(QStringLiteral("vnp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString message;
    const bool ok = publish(dialog.selectedFiles().first(), perLayer, message);
    if (ok) {
        m_app->reportMessage(message, QStringLiteral("发布"));
    } else {
        m_lastError = message;
        m_app->reportError(m_lastError);
    }
}
