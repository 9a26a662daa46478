// Publishing the loaded model as a light package: the classification tree
// and the saved viewpoints go to the package writer, which reads the
// model's triangle-mesh entities through the source below. Progress shows
// in the progress window; a failure is said in a message box.
#include "Document.h"
#include "EntityHelpers.h"
#include "GraphicsModule.h"
#include "MainFrame.h"
#include "OrvistaApp.h"

#include "PackagePublish.h"
#include "ViewPointRecord.h"
#include "ViewpointView.h"
#include "orvista/ItemTreeXml.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VyMulSpTriMesh.h>
#include <VySpTriMesh.h>
#include <vyplat/Text.h>

namespace {

std::string ansi(const CString& text) { return vyplat::wideToAnsi(text.GetString()); }

void readMesh(VySpTriMesh& mesh, const VyDbCmColor& colour, PackageTriMesh& out)
{
    const VySpTriMesh::PointArray_t& points = mesh.PointArray();
    for (int i = 0; i < points.length(); ++i) {
        const QnGePoint* p = points[i];
        out.vertices.push_back(p ? p->x : 0.0);
        out.vertices.push_back(p ? p->y : 0.0);
        out.vertices.push_back(p ? p->z : 0.0);
    }
    const VySpTriMesh::Index3Array_t& faces = mesh.FaceIndexArray();
    for (int i = 0; i < faces.length(); ++i) {
        const tagGeIndex3* t = faces[i];
        if (!t)
            continue;
        out.faces.insert(out.faces.end(), {uint32_t(t->a), uint32_t(t->b), uint32_t(t->c)});
    }
    out.red = colour.red();
    out.green = colour.green();
    out.blue = colour.blue();
}

// The working database's mesh entities, found by GUID.
class DocumentPublishSource : public PublishSource {
public:
    explicit DocumentPublishSource(const Document& document) : m_document(document) {}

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
                    out.geometry.meshes.emplace_back();
                    readMesh(*part, part->color(), out.geometry.meshes.back());
                }
        } else {
            out.geometry.meshes.emplace_back();
            readMesh(*single, entity->color(), out.geometry.meshes.back());
        }
        entity->close();
        const QnDbExtents box = GetEntityExtents(id);
        if (box.isValidExtends()) {
            out.hasBounds = true;
            out.bounds = {box.minPoint().x, box.minPoint().y, box.minPoint().z,
                          box.maxPoint().x, box.maxPoint().y, box.maxPoint().z};
        }
        return true;
    }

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
    const Document& m_document;
};

// The layers the per-layer publish writes, with the name each package takes.
const struct {
    const wchar_t* layer;
    const char* suffix;
} kPublishLayers[] = {
    {L"勘察-钻孔", "钻孔模型"},
    {L"工程地质模型", "工程地质模型"},
    {L"水文地质模型", "水文地质模型"},
    {L"构筑物模型", "构筑物模型"},
};

} // namespace

QStringList Document::perLayerPackagePaths(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString title = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("vnp") : info.suffix();
    QStringList paths;
    for (const auto& l : kPublishLayers)
        paths << QDir(folder).filePath(
            QStringLiteral("%1-%2.%3").arg(title, QString::fromUtf8(l.suffix), suffix));
    return paths;
}

bool Document::publish(const QString& path, bool perLayer, QString& message)
{
    MainFrame* frame = m_app->mainFrame();
    const std::wstring itemTree = orvista::WriteItemTree(frame->treeItems(), L"");
    const std::wstring viewPoints = GetNamedObjectText(L"QnTavrel", L"ViewPoint").GetString();
    DocumentPublishSource source(*this);
    frame->showProgressDialog(QStringLiteral("正在发布..."), perLayer, QFileInfo(path).fileName());
    PublishProgress progress = [frame](int step, int total, const std::wstring& text) {
        frame->onProgressStatus(step, step == 0 ? total : 0, QString::fromStdWString(text));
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
            if (r == PublishResult::ePublished)
                done << QStringLiteral("%1：%2").arg(layer, QDir::toNativeSeparators(paths[i]));
            else if (r != PublishResult::eNothingToPublish)
                failed << QStringLiteral("%1：%2").arg(layer, QString::fromStdWString(why));
        }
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
    frame->onProgressStatus(-1, 0);
    frame->closeProgressDialog();
    frame->setStatusText(
        ok ? (perLayer ? QStringLiteral("VNP For CIM发布成功。") : QStringLiteral("发布成功。"))
           : QStringLiteral("发布失败"));
    return ok;
}

void Document::publishCommand(bool perLayer)
{
    MainFrame* frame = m_app->mainFrame();
    QFileDialog dialog(frame,
                       perLayer ? QStringLiteral("模型发布为轻量化文件(CIM)")
                                : QStringLiteral("模型发布为轻量化文件"),
                       (m_title.isEmpty() ? QStringLiteral("工程") : m_title) +
                           QStringLiteral(".vnp"),
                       QStringLiteral("轻量化文件(*.vnp)"));
    dialog.setObjectName(QStringLiteral("PublishDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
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
