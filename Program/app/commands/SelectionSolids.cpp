// Solid booleans of the two selected bodies, and cutting the geology model
// by a plane or a grid: choosing the model, placing, moving and turning the
// cut plane, the cut itself and the cut category that comes with it.
#include "CommandHandlers.h"
#include "PaneParts.h"
#include "ViewParts.h"
#include "GeoCutSession.h"

#include "ClassTreePane.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "GeoCutDialogs.h"
#include "GeoCuts.h"
#include "GeoModelDb.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "ModelView.h"
#include "ModuleCheck.h"
#include "ShellApp.h"
#include "ProgramLoadHost.h"
#include "Ribbon.h"
#include "ViewDialogs.h"

#include "CGeoMeshTrangular3d.h"
#include "QnDbEntity.h"
#include "VyDbOpen.h"
#include "VySpTriMesh.h"

#include "vyplat/Text.h"

#include <QMessageBox>
#include <QTabBar>
#include <QUuid>

#include <pugixml.hpp>

namespace {

QString qt(const CString& s) { return QString::fromWCharArray(s.GetString()); }

// Two entities open for write; both are closed again when it goes.
class OpenPair {
public:
    OpenPair(const DbObjectId& a, const DbObjectId& b)
    {
        const DbObjectId ids[2] = {a, b};
        for (int i = 0; i < 2; ++i)
            if (vydbOpenQnDbEntity(m_entity[i], ids[i], WqDb::kForWrite) != Ncad::eOk)
                m_entity[i] = nullptr;
    }
    ~OpenPair()
    {
        for (QnDbEntity* e : m_entity)
            if (e)
                e->close();
    }
    OpenPair(const OpenPair&) = delete;
    OpenPair& operator=(const OpenPair&) = delete;
    // The triangle mesh of entity i; null when it did not open as one.
    VySpTriMesh* mesh(int i) const
    {
        return m_entity[i] ? VySpTriMesh::cast(m_entity[i]) : nullptr;
    }

private:
    QnDbEntity* m_entity[2] = {nullptr, nullptr};
};

// The kept cut results: one document "GeoCuts" holding each result's
// "root" in the order of the cuts, marked with the ID of the item it went
// below.
const wchar_t kResultsGroup[] = L"QnTavrel";
const wchar_t kResultsKey[] = L"GeoCut";

std::string utf8(const CString& s) { return vyplat::wideToUtf8(s.GetString()); }

CString serialised(const pugi::xml_node& node)
{
    struct Sink : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override
        {
            text.append(static_cast<const char*>(data), size);
        }
    } sink;
    node.print(sink, "", pugi::format_raw);
    return CString(vyplat::utf8ToWide(sink.text).c_str());
}

// The kept results; an empty document when there are none or the text does
// not read as kept results.
void readResults(pugi::xml_document& doc)
{
    const std::string text = utf8(GetNamedObjectText(kResultsGroup, kResultsKey));
    if (text.empty() || !doc.load_string(text.c_str()) || !doc.child("GeoCuts")) {
        doc.reset();
        doc.append_child("GeoCuts");
    }
}

void keepResult(const CString& resultXml, const CString& parentId)
{
    pugi::xml_document result;
    const std::string text = utf8(resultXml);
    if (!result.load_string(text.c_str()) || !result.child("root"))
        return;
    pugi::xml_document kept;
    readResults(kept);
    pugi::xml_node root = kept.child("GeoCuts").append_copy(result.child("root"));
    pugi::xml_attribute parent = root.attribute("ParentID");
    if (!parent)
        parent = root.append_attribute("ParentID");
    parent = utf8(parentId).c_str();
    SetNamedObjectText(serialised(kept), kResultsGroup, kResultsKey);
}

// The pieces of a cut as items of the integrated tree, to join its top
// item: a group named as the result's root, an item for each of the
// result's items (the sides of a plane cut, the sections of a grid) and
// below it an entity item for each piece on that item's layer. With ticks of
// their own the pieces are shown and hidden apart from the bodies they were
// cut from, a side apart from the other. Empty when the cut made no piece.
CString integratedTreeItems(const CString& resultXml)
{
    pugi::xml_document result;
    const std::string text = utf8(resultXml);
    if (!result.load_string(text.c_str()) || !result.child("root"))
        return CString();
    const auto newId = [] {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    };
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    const std::string rootId = newId();
    root.append_attribute("ID") = rootId.c_str();
    root.append_attribute("Type") = "Node";
    root.append_attribute("Name") = result.child("root").attribute("Name").value();
    root.append_attribute("IsHide") = "0";
    bool any = false;
    for (pugi::xml_node from : result.child("root").children("Item")) {
        const CString layerName(vyplat::utf8ToWide(from.attribute("LayerName").value()).c_str());
        std::vector<DbObjectId> pieces;
        const DbObjectId layer = FindLayerByName(layerName);
        if (layer.isNull() || CollectEntityIdsOnLayer(pieces, layer) == 0)
            continue;
        pugi::xml_node side = root.append_child("Item");
        const std::string sideId = newId();
        side.append_attribute("ID") = sideId.c_str();
        side.append_attribute("ParentID") = rootId.c_str();
        side.append_attribute("Layer") = from.attribute("LayerName").value();
        side.append_attribute("Type") = "Node";
        side.append_attribute("Name") = from.attribute("Name").value();
        side.append_attribute("IsHide") = "0";
        for (const DbObjectId& id : pieces) {
            CString guid, code, name, showName, typeCode;
            GetEntityBaseProperties(id, guid, code, name, showName, typeCode);
            if (guid.IsEmpty())
                continue;
            pugi::xml_node piece = side.append_child("Item");
            piece.append_attribute("ID") = utf8(guid).c_str();
            piece.append_attribute("ParentID") = sideId.c_str();
            piece.append_attribute("Layer") = from.attribute("LayerName").value();
            piece.append_attribute("Type") = "Entity";
            piece.append_attribute("Number") = utf8(code).c_str();
            piece.append_attribute("Name") = utf8(name).c_str();
            piece.append_attribute("IsHide") = "0";
            any = true;
        }
    }
    return any ? serialised(root) : CString();
}

const char* booleanName(int id)
{
    switch (id) {
    case cmd::kSolidDifference:
        return "实体差集";
    case cmd::kSolidIntersection:
        return "实体交集";
    default:
        return "实体并集";
    }
}

} // namespace

namespace handlers {

void solidBoolean(ShellContext& shell, const Command& c)
{
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (ids.size() != 2)
        return;
    QString failure, empty;
    {
        OpenPair pair(ids[0], ids[1]);
        VySpTriMesh* first = pair.mesh(0);
        VySpTriMesh* second = pair.mesh(1);
        if (!first || !second)
            return;
        // Both bodies where they are drawn: the result is made and checked
        // there, at the points the user has (a model at survey coordinates
        // is drawn at its stored points moved by its placement, and a sound
        // result moved there after its check could cross itself once
        // rounded). It then replaces the first body's points in that body's
        // own coordinates, and the first keeps its placement: a placement
        // that only moves the body takes the points back exactly.
        const QnGeMatrix placed = geocut::BodyPlacement(first);
        Vask::CGeoMeshTinSolid3d result, other;
        geocut::TriMeshToGeoMesh(first, result, placed);
        geocut::TriMeshToGeoMesh(second, other, geocut::BodyPlacement(second));
        const bool operands = result.isValid() && other.isValid();
        const bool done = c.id == cmd::kSolidDifference     ? result.differenceWith(other)
                          : c.id == cmd::kSolidIntersection ? result.intersectionWith(other)
                                                            : result.unionWith(other);
        // Only a result that the boolean answered as a success and that
        // passes the solid's own check again (closed, no face crossing
        // another, bounding its volume with outward faces) replaces the
        // first body; anything else leaves both as they were. The boolean's
        // answer alone is not enough: where bodies touch along contacts
        // sampled differently on each side it has answered open or
        // self-crossing meshes as a success. A boolean that leaves nothing
        // (bodies apart or touching, the first inside the second) is told as
        // such: no body can hold it.
        const bool answered = operands && done && result.getLastError() == Vask::eMeshSuccess &&
                              result.isValid() && result.numTriangles() > 0;
        const bool sound = answered && result.selfChecking();
        const bool unsound = answered && !sound;
        if (operands && done && result.numTriangles() == 0) {
            empty = QString::fromUtf8(booleanName(c.id)) +
                    QStringLiteral("的结果为空，两个实体均未改变。");
        } else if (sound) {
            geocut::GeoMeshToTriMesh(result, first, placed.inverse());
            // The stored normals were the old shape's and do not fit the
            // new points.
            first->NormalIndexArray(WqArray<QnGePoint>());
            first->assertWriteEnabled();
        } else {
            failure = QString::fromUtf8(booleanName(c.id)) +
                      QStringLiteral("运算失败，两个实体均未改变。");
            // Without the algorithm adapter the kernel can check no solid:
            // that is said, not that the bodies are no solids.
            if (!modulecheck::adapterAvailable())
                failure += QStringLiteral("\n") + modulecheck::adapterMissingText();
            else if (!operands)
                failure += QStringLiteral("\n参与运算的实体不是有效的封闭实体。");
            else if (unsound)
                failure += QStringLiteral("\n运算结果不是封闭、不自交的实体。") +
                           (result.getLastErrorMsg().IsEmpty()
                                ? QString()
                                : QStringLiteral("（") + qt(result.getLastErrorMsg()) +
                                      QStringLiteral("）"));
            else if (result.getLastError() != Vask::eMeshSuccess &&
                     !result.getLastErrorMsg().IsEmpty())
                failure += QStringLiteral("\n") + qt(result.getLastErrorMsg());
        }
    }
    // Told once both bodies are closed again.
    if (!failure.isEmpty())
        QMessageBox::critical(shell.mainWindow(), QStringLiteral("错误"), failure);
    else if (!empty.isEmpty())
        QMessageBox::information(shell.mainWindow(), QStringLiteral("提示"), empty);
}

void geologyCut(ShellContext& shell, const Command& c)
{
    GeoCutSession& cut = GeoCutSession::of(shell);
    switch (c.id) {
    case cmd::kCutHorizontal: {
        // The elevation starts at the middle of what is shown.
        std::vector<DbObjectId> shown;
        CollectVisibleEntityIds(shown);
        const QnDbExtents box = GetEntitiesExtents(shown);
        AltitudeDialog dialog(shell.mainWindow());
        dialog.altitude = (box.minPoint().z + box.maxPoint().z) / 2;
        dialog.lowest = box.minPoint().z;
        dialog.highest = box.maxPoint().z;
        if (dialog.exec() == QDialog::Accepted)
            cut.begin(geocut::kHorizontal, dialog.altitude, 0.0, 0.0);
        break;
    }
    case cmd::kCutVertical:
        cut.begin(geocut::kVertical, 0.0, 0.0, 0.0);
        break;
    case cmd::kCutInclined:
        cut.begin(geocut::kInclined, 0.0, 0.0, 0.0);
        break;
    case cmd::kCutGrid: {
        GridDialog dialog(shell.mainWindow());
        if (dialog.exec() == QDialog::Accepted)
            cut.begin(geocut::kGrid, 0.0, dialog.cellLength, dialog.cellWidth);
        break;
    }
    case cmd::kCutMovePlane:
        cut.drag(12);
        break;
    case cmd::kCutRotatePlane:
        cut.drag(9);
        break;
    case cmd::kCutStart:
        cut.start();
        break;
    case cmd::kCutExit:
        cut.exit();
        break;
    default:
        break;
    }
}

} // namespace handlers

GeoCutSession::GeoCutSession(ShellContext& shell) : QObject(shell.mainWindow()), m_shell(shell)
{
    setObjectName(QStringLiteral("GeoCutSession"));
}

GeoCutSession& GeoCutSession::of(ShellContext& shell)
{
    if (auto* session =
            shell.mainWindow()->findChild<GeoCutSession*>(QString(), Qt::FindDirectChildrenOnly))
        return *session;
    return *new GeoCutSession(shell);
}

void GeoCutSession::begin(int cutMode, double elevation, double cellLength, double cellWidth)
{
    ShellApp* app = m_shell.app();
    Document* doc = app->document();
    if (!doc)
        return;
    // The model is chosen in the geology tree, which the geology view
    // shows (and builds when it was not shown yet).
    m_shell.trees().setTreeKind(TreeController::Kind::Geology);
    CutModelDialog dialog(
        PaneParts::of(m_shell).geologyPane()->data().GetGeoTreeXml(),
        [doc](const CString& guid) { return doc->host().findEntity(guid); }, m_shell.mainWindow());
    // A node chosen in the dialog goes to the view and the panes as one of
    // another tree of the classification pane.
    connect(&dialog, &CutModelDialog::nodeSelected, this, [this, &dialog](const GeoTreeNodeData*) {
        TreeNodeNotice notice;
        notice.kind = TreeNodeNotice::kOtherTreeNode;
        notice.sender = &dialog;
        m_shell.trees().notifyTreeNode(std::move(notice));
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    modelId = dialog.ChosenId();
    if (modelId.IsEmpty())
        return;
    const QnDbExtents box = GetEntitiesExtents(m_shell.trees().geoItemEntityIds(modelId));
    app->command(QStringLiteral("Drag_EntityStop"));
    geocut::EraseCutPlane(cutPlane);
    mode = cutMode;
    showCutCategory(true);
    app->command(QStringLiteral("_UnHighlightAll"));
    cutPlane = mode == geocut::kGrid
                   ? geocut::CreateGridCutPlane(doc->host(), box, cellLength, cellWidth)
                   : geocut::CreateCutPlane(doc->host(), box, mode, elevation);
    app->command(QStringLiteral("redrawall"));
    drag(12);
}

void GeoCutSession::restoreResults(ClassTreePane& tree)
{
    pugi::xml_document kept;
    readResults(kept);
    for (pugi::xml_node root : kept.child("GeoCuts").children("root")) {
        const CString parentId(vyplat::utf8ToWide(root.attribute("ParentID").as_string()).c_str());
        if (!tree.data().FindItemById(parentId))
            continue;
        tree.insertTreeXml(serialised(root), parentId);
    }
}

void GeoCutSession::drag(int draggerType)
{
    ShellApp* app = m_shell.app();
    app->command(QStringLiteral("Drag_EntityStop"));
    ViewParts::of(m_shell).view()->setDraggerType(draggerType);
    app->command(QStringLiteral("Drag_EntityStart"));
}

namespace {

// What the classification says of the body of a GUID: the layer type of
// the first item above its own that names one (the geology tree first,
// then the integrated tree).
geocut::BodyKind kindInTrees(ShellContext& shell, const CString& guid)
{
    for (ClassTreePane* pane :
         {PaneParts::of(shell).geologyPane(), PaneParts::of(shell).classPane()}) {
        const ViewTreeItem* item = pane ? pane->data().FindItemById(guid) : nullptr;
        for (item = item ? item->parent : nullptr; item; item = item->parent) {
            const int shape = GeoLayerTypeShape(item->text);
            if (shape == 1)
                return geocut::BodyKind::kSolid;
            if (shape == 2)
                return geocut::BodyKind::kSurface;
        }
    }
    return geocut::BodyKind::kNotSaid;
}

QString joined(const std::vector<CString>& names)
{
    QStringList list;
    for (const CString& n : names)
        list << (n.IsEmpty() ? QStringLiteral("(未命名)") : qt(n));
    return list.join(QStringLiteral("、"));
}

void tell(QWidget* parent, const QString& caption, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setInformativeText(details);
    box.exec();
}

} // namespace

void GeoCutSession::start()
{
    ShellApp* app = m_shell.app();
    Document* doc = app->document();
    const std::vector<DbObjectId> ids = m_shell.trees().geoItemEntityIds(modelId);
    // The cut takes the model's soil and rock bodies; the open surfaces a
    // model holds beside them (faults, the terrain, water tables) are
    // passed over, and a body that is no valid solid refuses the cut.
    const geocut::CutBodies bodies = geocut::SortCutBodies(
        ids, [this](const CString& guid) { return kindInTrees(m_shell, guid); });
    if (!bodies.broken.empty()) {
        // Without the algorithm adapter the kernel can check no solid:
        // that is said, not that the model's data is wrong.
        if (!modulecheck::adapterAvailable()) {
            QMessageBox::critical(m_shell.mainWindow(), QStringLiteral("错误"),
                                  modulecheck::adapterMissingText());
            return;
        }
        tell(m_shell.mainWindow(), QStringLiteral("提示"),
             QStringLiteral("当前模型数据有错误，不能继续剖切。请检查数据源是否正确。"),
             QStringLiteral("不是有效实体的地质体：") + joined(bodies.brokenNames));
        return;
    }
    if (bodies.solids.empty()) {
        QMessageBox::information(
            m_shell.mainWindow(), QStringLiteral("提示"),
            QStringLiteral("当前模型中没有发现土层体和岩层体。无法后续剖切操作。"));
        return;
    }
    QStringList report;
    if (!bodies.surfaces.empty())
        report << QStringLiteral("未剖切的曲面：") + joined(bodies.surfaceNames);
    if (!cutPlane.isNull() && doc) {
        app->command(QStringLiteral("_UnHighlightAll"));
        app->command(QStringLiteral("Drag_EntityStop"));
        const geocut::CutResult result =
            mode == geocut::kGrid ? geocut::CutModelsByGrid(doc->host(), bodies.solids, cutPlane)
                                  : geocut::CutModelsByPlane(doc->host(), bodies.solids,
                                                             geocut::GetCutPlane(cutPlane));
        PaneParts::of(m_shell).geologyPane()->insertTreeXml(CString(result.xml.c_str()), modelId);
        keepResult(CString(result.xml.c_str()), modelId);
        // The pieces join the integrated tree as well, where ticks show and
        // hide.
        const CString items = integratedTreeItems(CString(result.xml.c_str()));
        if (!items.IsEmpty()) {
            const bool events = app->treeEventsEnabled();
            app->setTreeEventsEnabled(false);
            PaneParts::of(m_shell).classPane()->loadTreeXml(items);
            app->setTreeEventsEnabled(events);
        }
        if (!result.skipped.empty())
            report << QStringLiteral("未得到剖切结果的地质体：") + joined(result.skippedNames);
    }
    exit();
    tell(m_shell.mainWindow(), QStringLiteral("地质体剖切"), QStringLiteral("剖切完成。"),
         report.join(QLatin1Char('\n')));
}

void GeoCutSession::exit()
{
    ShellApp* app = m_shell.app();
    app->command(QStringLiteral("Drag_EntityStop"));
    showCutCategory(false);
    geocut::EraseCutPlane(cutPlane);
    app->command(QStringLiteral("ModeEngageRotate"));
}

void GeoCutSession::showCutCategory(bool show)
{
    Ribbon* ribbon = &m_shell.part<Ribbon>();
    int cutting = -1, geology = -1;
    for (int i = 0; i < ribbon->count(); ++i) {
        if (cutting < 0 && ribbon->tabText(i) == QStringLiteral("剖切"))
            cutting = i;
        if (geology < 0 && ribbon->tabText(i) == QStringLiteral("地质专题"))
            geology = i;
    }
    if (cutting < 0)
        return;
    if (show) {
        ribbon->setTabVisible(cutting, true);
        ribbon->setCurrentIndex(cutting);
    } else {
        ribbon->setTabVisible(cutting, false);
        if (geology >= 0)
            ribbon->setCurrentIndex(geology);
    }
    ribbon->updateGeometry();
    ribbon->update();
}
