#include "Document.h"
#include "DocumentParts.h"
#include "PaneParts.h"
#include "ViewParts.h"
#include "StartupTrace.h"

#include "AssociationPane.h"
#include "ClassTreePane.h"

#include "EntityHelpers.h"
#include "OpenedObject.h"
#include "ProgramLoadHost.h"
#include "ModelPlacement.h"
#include "RecentFiles.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "MonitorDb.h"
#include "ModelView.h"
#include "ShellApp.h"
#include "Roaming.h"

#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/MeshSetFile.h"
#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <DbHostApplicationServices.h>
#include <QnDbExtents.h>
#include <VyDbDatabase.h>
#include <VyDbDatabaseReactor.h>
#include <QnGsModel.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VydbRibbonColor.h>
#include <VySelectionSets.h>
#include <VySpTriMesh.h>
#include <vyplat/Folders.h>
#include <vyplat/System.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace orvista;

namespace {
QString qs(const std::wstring& w) { return QString::fromStdWString(w); }
std::wstring ws(const QString& q) { return q.toStdWString(); }
} // namespace

// Every object the working database takes in, or that is closed after it
// was opened for write (an erase among them), is a change of the model; an
// entity that only shows or stops showing as selected (or winking) says so
// too, and is not.
class Document::ChangeWatch : public VyDbDatabaseReactor {
public:
    explicit ChangeWatch(Document* doc) : m_doc(doc) {}
    void objectAppended(const VyDbDatabase*, const QnDbObject*) override { changed(); }
    void objectModified(const VyDbDatabase*, const QnDbObject* object) override
    {
        if (const QnDbEntity* entity = QnDbEntity::cast(object)) {
            const int shown = (entity->isHighlight() ? 1 : 0) | (entity->isWink() ? 2 : 0);
            // Entities come unhighlighted.
            int& last = m_shown[entity->objectId()];
            if (shown != last) {
                last = shown;
                return;
            }
        }
        changed();
    }
    void objectErased(const VyDbDatabase*, const QnDbObject*, int) override { changed(); }
    void goodbye(const VyDbDatabase* db) override
    {
        if (m_doc && m_doc->m_watched == db) {
            m_doc->m_watch = nullptr;
            m_doc->m_watched = nullptr;
        }
        m_doc = nullptr;
    }
    // A model read anew: its entities' ids may be the old ones'.
    void forgetShown() { m_shown.clear(); }

private:
    void changed()
    {
        // What the graphics model writes while it takes the pending
        // changes in (the entities' scene nodes) is its own bookkeeping.
        if (currentHandOverSerial() != 0)
            return;
        if (m_doc)
            m_doc->m_modified = true;
    }
    Document* m_doc;
    std::map<DbObjectId, int> m_shown;
};

// What a command that fails leaves: the model as it was, and so its state
// of changes (whatever the command wrote and took back on its way).
class Document::KeepModified {
public:
    explicit KeepModified(Document& doc) : m_doc(doc), m_was(doc.m_modified) {}
    ~KeepModified()
    {
        if (!m_done)
            m_doc.m_modified = m_was;
    }
    // The command went through: its changes stand.
    void done() { m_done = true; }

private:
    Document& m_doc;
    bool m_was;
    bool m_done = false;
};

Document::Document(ShellApp* app)
    : QObject(app),
      m_app(app),
      m_host(std::make_unique<ProgramLoadHost>(app))
{
}

Document::~Document()
{
    if (m_watched && m_watch)
        m_watched->removeReactor(m_watch);
    delete m_watch;
}

void Document::watchChanges()
{
    VyDbDatabase* db = database();
    if (!db || db == m_watched)
        return;
    if (m_watched && m_watch)
        m_watched->removeReactor(m_watch);
    delete m_watch;
    m_watch = new ChangeWatch(this);
    db->addReactor(m_watch);
    m_watched = db;
}

void Document::setUnmodified()
{
    m_modified = false;
    if (m_watch)
        m_watch->forgetShown();
}

bool Document::mayClose()
{
    if (!m_modified || m_busy)
        return !m_busy;
    const QString name = m_title.isEmpty() ? QStringLiteral("当前模型") : m_title;
    switch (m_app->askToSave(
        QStringLiteral("“%1”已修改，是否保存修改？\n不保存，自打开或上次保存以来的修改将丢失。")
            .arg(name))) {
    case ShellApp::SaveAnswer::Save:
        return saveInteractive();
    case ShellApp::SaveAnswer::Discard:
        return true;
    case ShellApp::SaveAnswer::Cancel:
        break;
    }
    return false;
}

ProgramLoadHost& Document::host() const { return *m_host; }

void Document::fail(const QString& path, const QString& reason)
{
    m_lastError = QStringLiteral("无法打开文件“%1”：\n%2").arg(path, reason);
    m_app->reportError(m_lastError);
}

bool Document::refuseSpecialFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile() || info.isDir())
        return false;
    fail(path, QStringLiteral("这不是一个普通文件，无法读取。"));
    return true;
}

bool Document::load(const QString& path, bool replace, int placementMode, LoadResult& result)
{
    ShellContext* frame = m_app->shell();
    if (!database()) {
        fail(path, QStringLiteral("没有可用的模型数据库。"));
        return false;
    }
    ProgramLoadHost& host = *m_host;
    // A replacing model starts a fresh index (its GUIDs may repeat those of
    // the model it replaces); a refused one leaves the old index.
    const std::vector<DbObjectId> earlier = replace ? entities() : std::vector<DbObjectId>();
    const std::map<CString, DbObjectId> earlierIndex = host.guids;
    if (replace)
        host.clearIndex();
    // The reader runs on this thread; its progress keeps the window alive
    // between steps without letting the user act on it.
    host.clearError();
    host.constructionPath = CString(m_app->constructionDb().toStdWString());
    host.showProgress(true);
    BimLoadFile loader;
    loader.m_nPlacementMode = placementMode;
    result = loader.LoadFile(host, path.toStdWString());
    host.showProgress(false);
    startupTrace::mark("file read");
    if (host.cancelled()) {
        // The user stopped the load: the model stays as it was, even when
        // the reader finished before it saw the request.
        erase(result.ids);
        result.ids.clear();
        host.guids = earlierIndex;
        frame->progress().onProgressStatus(-1, 0);
        return false;
    }
    if (result.ids.empty()) {
        host.guids = earlierIndex;
        frame->progress().onProgressStatus(-1, 0);
        // A reader that told the user already leaves its text as the error.
        if (!host.lastError().isEmpty())
            m_lastError = host.lastError();
        else
            fail(path, result.error.empty() ? QStringLiteral("文件中没有可显示的内容。")
                                            : qs(result.error));
        return false;
    }
    if (replace) {
        releaseSelection();
        erase(earlier);
    }
    if (result.placeByHand)
        DocumentParts::of(*frame).placement().open(result.current, result.added, result.singlePoint,
                                                   result.ids);
    return true;
}

void Document::showNewModel(const std::wstring& treeXml)
{
    ShellContext* frame = m_app->shell();
    // Between its long steps the windows repaint (the progress window shows
    // the step under way); the user's input waits until the model is shown.
    auto letWindowsPaint = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_app->setTreeEventsEnabled(false);
    if (!treeXml.empty()) {
        frame->progress().onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
        letWindowsPaint();
        frame->trees().loadTreeXml(treeXml);
    }
    m_app->setTreeEventsEnabled(true);
    letWindowsPaint();
    // The progress ends with the model's first frame (see open).
    m_app->command(QStringLiteral("redrawall"));
    letWindowsPaint();
}

bool Document::open(const QString& path)
{
    if (m_busy)
        return false;
    m_lastError.clear();
    const FileFormat* format = FormatTable::Instance().find(ws(path));
    if (!format || !(format->offers & kOpenable)) {
        m_lastError = QStringLiteral("不支持的文件格式。");
        m_app->reportError(m_lastError + QStringLiteral("\n") + path);
        emit opened(false);
        return false;
    }
    if (refuseSpecialFile(path)) {
        emit opened(false);
        return false;
    }
    m_busy = true;
    watchChanges();
    KeepModified keep(*this);
    ShellContext* frame = m_app->shell();
    // Long reads show the file's name above their progress.
    const QString fileName = QFileInfo(path).fileName();
    m_app->setViewMessagesEnabled(false);
    std::vector<MeshEntity> meshes;
    std::wstring treeXml;
    bool ok = false;
    if (format->openAs == OpenAs::Project) {
        frame->progress().showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true,
                                             fileName);
        bool inDatabase = false;
        ProjectIndexContent index;
        ProjectIndexSections found;
        ok = openContainer(path, meshes, index, found, inDatabase);
        if (ok && inDatabase)
            adoptDatabase(index.commonTreeXml);
        else if (ok)
            takeMeshSet(meshes, index.commonTreeXml);
        if (ok)
            takeIndex(index, found);
    } else if (format->openAs == OpenAs::Database) {
        frame->progress().showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true,
                                             fileName);
        ok = openDatabaseFile(path, treeXml);
        if (ok)
            adoptDatabase(treeXml);
    } else {
        // A geology model is announced at once; short loads of other models
        // finish before the progress window would be worth showing.
        const int token = ++m_loadToken;
        if (format->openAs == OpenAs::Geology)
            frame->progress().showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), false,
                                                 fileName);
        else
            QTimer::singleShot(300, frame->mainWindow(), [this, frame, token, fileName] {
                if (m_busy && m_loadToken == token)
                    frame->progress().showProgressDialog(QStringLiteral("正在打开模型...请稍候。"),
                                                         false, fileName);
            });
        startupTrace::mark("opening");
        // The reader may name the model's project; a refused model leaves
        // the open one's name.
        const QString before = m_app->projectName();
        m_app->setProjectName(QString());
        LoadResult r;
        ok = load(path, true, 0, r);
        if (ok) {
            frame->trees().clearTree();
            // The tree's progress repaints the window before the hand-over
            // at its end puts the model into the view's scene: the view
            // keeps its last picture until then instead of drawing a frame
            // without the model.
            ModelView* view = ViewParts::of(*frame).view();
            const bool skipped = view->paintsSkipped();
            view->setPaintsSkipped(true);
            showNewModel(r.xml);
            view->setPaintsSkipped(skipped);
        } else {
            m_app->setProjectName(before);
        }
    }
    m_app->setViewMessagesEnabled(true);
    if (!ok)
        frame->progress().closeProgressDialog();
    if (ok) {
        // The model just opened has no changes yet.
        watchChanges();
        setUnmodified();
        keep.done();
        frame->forgetModel();
        m_path = path;
        // A geology model takes the name of the project it holds as its
        // title; any other file its own name.
        if (format->openAs == OpenAs::Geology && !m_app->projectName().isEmpty()) {
            m_title = m_app->projectName();
        } else {
            m_title = QFileInfo(path).completeBaseName();
            m_app->setProjectName(m_title);
        }
        frame->mainWindow()->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
        DocumentParts::of(*frame).recentFiles().add(QFileInfo(path).absoluteFilePath());
        ViewParts::of(*frame).view()->placeCameraUndrawn([this] {
            // The standard view places the camera and zooms to the new
            // model, which it measures once for both.
            const VyModelExtentsOnce once;
            m_app->command(QStringLiteral("operView leftfront"));
        });
        // Drawing a large model's first frame takes a while: the progress
        // stays until it is on the screen.
        frame->progress().endProgressWhenDrawn();
    }
    m_busy = false;
    emit opened(ok);
    return ok;
}

namespace {

} // namespace

bool Document::openContainer(const QString& path, std::vector<MeshEntity>& meshes,
                             ProjectIndexContent& index, ProjectIndexSections& found,
                             bool& inDatabase)
{
    // Unpack into a new work folder; the open model stays until every
    // member has been read.
    inDatabase = false;
    const std::wstring work = ws(m_app->tempFolder()) + L"BimWrokPath/~" + GetFileTitle(ws(path));
    vyplat::removeFolderTree(work);
    std::vector<std::wstring> members;
    std::wstring error;
    // A refused project leaves no work folder, and the status bar no text
    // of the reading.
    auto cleanup = [&] {
        vyplat::removeFolderTree(work);
        m_app->shell()->progress().onProgressStatus(-1, 0);
    };
    if (!UnpackProjectContainer(ws(path), work, members, error)) {
        cleanup();
        fail(path, qs(error));
        return false;
    }
    // Members are found by their stored names: the unpacker gives them the
    // working names.
    const std::wstring indexFile = work + L"/Index.idx", modelFile = work + L"/Geometry.vyb";
    if (std::find(members.begin(), members.end(), indexFile) == members.end() ||
        std::find(members.begin(), members.end(), modelFile) == members.end()) {
        cleanup();
        fail(path, QStringLiteral("工程文件中缺少索引或模型数据。"));
        return false;
    }
    // The index's classification tree goes to the tree as it was written,
    // with every attribute of its items (numbers, colours, type codes,
    // extended attributes): the tree replaces the whole tree. Its other
    // sections are taken once the model is in.
    if (!ReadProjectIndexFile(indexFile, index, found, error)) {
        cleanup();
        fail(path, qs(error));
        return false;
    }
    m_app->shell()->progress().onProgressStatus(-2, 0, QStringLiteral("正在读取模型...请稍候。"));
    // The model member is the working database's own file; projects of the
    // older layout hold the program's mesh set instead. The database takes
    // the file only when it reads whole, so a failure leaves the model.
    VyDbDatabase* db = database();
    releaseSelection();
    if (db && db->readFile(modelFile.c_str(), WqDb::kForRead) == Ncad::eOk) {
        inDatabase = true;
    } else if (!ReadMeshSet(modelFile, meshes, error)) {
        cleanup();
        fail(path, QStringLiteral("工程中的模型数据无法读取。"));
        return false;
    }
    // The monitoring and construction data of the project become the
    // working copies; a project without them leaves none behind.
    const QString working[2] = {m_app->monitorDb(), m_app->constructionDb()};
    for (int k = 0; k < 2; ++k) {
        const std::wstring target = ws(working[k]);
        std::string data;
        // The unpacker names them by kind: look for the working name.
        const std::wstring name = work + (k == 0 ? L"/Monitor.db" : L"/Construction.db");
        if (!target.empty() && vyplat::readFileBytes(name, data))
            vyplat::writeFileAtomically(target, data);
        else if (!target.empty())
            std::remove(vyplat::toFsPath(target).c_str());
    }
    cleanup();
    return true;
}

void Document::releaseSelection()
{
    // The entities of the open model die with the database's old content:
    // none may stay highlighted, or the view would keep drawing it.
    DbObjectIdArray selected;
    for (const DbObjectId& id : m_app->shell()->trees().selection())
        selected.append(id);
    if (database() && !selected.isEmpty())
        vyedSSFree(selected);
}

bool Document::openDatabaseFile(const QString& path, std::wstring& treeXml)
{
    // The working database takes the file only when it reads whole, so a
    // failure leaves the open model.
    VyDbDatabase* db = database();
    if (!db) {
        fail(path, QStringLiteral("没有可用的模型数据库。"));
        return false;
    }
    m_app->shell()->progress().onProgressStatus(-2, 0, QStringLiteral("正在读取模型...请稍候。"));
    releaseSelection();
    if (db->readFile(ws(path).c_str(), WqDb::kForRead) != Ncad::eOk) {
        m_app->shell()->progress().onProgressStatus(-1, 0);
        fail(path, QStringLiteral("文件不是可读的模型数据库文件。"));
        return false;
    }
    // The file's classification: its geology tree (JSON in the code page)
    // and its construction tree, below a group named after the file.
    const CString geology = GetNamedObjectText(L"QnTavrel", L"QnGeo", db);
    const CString construct = GetNamedObjectText(L"QnTavrel", L"Construct", db);
    treeXml = BuildDatabaseFileTree(GetFileTitle(ws(path)), construct.GetString(),
                                    vyplat::wideToAnsi(geology.GetString()));
    m_app->shell()->progress().onProgressStatus(-1, 0);
    return true;
}

void Document::adoptDatabase(const std::wstring& treeXml)
{
    // The working database now holds the project's entities, which are the
    // model as they stand: the earlier model's entities went with its old
    // content, so their GUIDs are only forgotten. Projects whose meshes
    // carry the "OrvistaModel" mark of earlier versions open alike.
    ShellContext* frame = m_app->shell();
    frame->trees().clearTree();
    ProgramLoadHost& host = *m_host;
    host.clearIndex();
    DbObjectIdArray highlighted;
    for (const DbObjectId& id : entities()) {
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
        if (!entity)
            continue;
        CString guid, code, name, showName, typeCode;
        if (const VyDbEntity* e = VyDbEntity::cast(entity.get()))
            e->GetBaseProperties(guid, code, name, showName, typeCode);
        // An entity without a GUID is still erased with the model.
        host.guids[guid.IsEmpty() ? CString(vyplat::newGuidText().c_str()) : guid] = id;
        // A highlight saved with the project is no selection of this one.
        if (entity->isHighlight())
            highlighted.append(id);
    }
    if (!highlighted.isEmpty())
        vyedSSFree(highlighted);
    showNewModel(treeXml);
}

void Document::takeMeshSet(const std::vector<MeshEntity>& meshes, const std::wstring& treeXml)
{
    // A project of the older layout: its meshes replace the model, each
    // with the GUID its tree names it by.
    ShellContext* frame = m_app->shell();
    frame->trees().clearTree();
    releaseSelection();
    erase(entities());
    m_host->clearIndex();
    for (const MeshEntity& m : meshes) {
        LoadMeshData mesh;
        const size_t points = m.vertices.size() / 3;
        mesh.points.resize(points);
        for (size_t i = 0; i < points; ++i)
            mesh.points[i] = {m.vertices[3 * i], m.vertices[3 * i + 1], m.vertices[3 * i + 2]};
        for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
            mesh.triangles.push_back({static_cast<int32_t>(m.triangles[i]),
                                      static_cast<int32_t>(m.triangles[i + 1]),
                                      static_cast<int32_t>(m.triangles[i + 2])});
        LoadResult added;
        const DbObjectId id =
            AddMeshEntity(*m_host, mesh, {m.name, m.code, m.layer, m.colour, m.guid}, added);
        if (!id.isNull() && !m.visible)
            SetEntitiesVisibility({id}, false);
    }
    showNewModel(treeXml);
}

ProjectIndexContent Document::indexContent() const
{
    ShellContext* frame = m_app->shell();
    ProjectIndexContent index;
    index.coordName = ws(m_app->coordName());
    if (AssociationPane* pane = PaneParts::of(*frame).associationPane()) {
        index.viewPointsXml = ws(pane->viewPointsXml());
        index.documentsXml = ws(pane->documentsXml());
    }
    if (RoamControl* roaming = ViewParts::of(*frame).roaming())
        index.roamsXml = roaming->roamsXml();
    index.commonTreeXml = PaneParts::of(*frame).classPane()->data().GetCommonTreeXml().GetString();
    index.geoTreeXml = PaneParts::of(*frame).geologyPane()->data().GetGeoTreeXml().GetString();
    return index;
}

void Document::takeIndex(ProjectIndexContent& index, const ProjectIndexSections& found)
{
    ShellContext* frame = m_app->shell();
    if (found.viewpoints && PaneParts::of(*frame).associationPane())
        PaneParts::of(*frame).associationPane()->loadViewPointsXml(qs(index.viewPointsXml));
    if (found.roams && ViewParts::of(*frame).roaming())
        ViewParts::of(*frame).roaming()->loadRoamsXml(index.roamsXml);
    m_app->setCoordName(qs(index.coordName));
    // The monitoring tree comes back from the project's monitoring data
    // (none: an empty tree).
    std::wstring monitoring;
    const QFileInfo monitorDb(m_app->monitorDb());
    if (monitorDb.exists() && monitorDb.size() > 0)
        monitoring = orvista::BuildMonitorModelTree(ws(m_app->monitorDb()), L"监测模型");
    frame->trees().loadMonitoringTreeXml(monitoring);
}

bool Document::append(const QString& path, int placementMode)
{
    if (m_busy || refuseSpecialFile(path))
        return false;
    m_busy = true;
    watchChanges();
    KeepModified keep(*this);
    ShellContext* frame = m_app->shell();
    frame->progress().showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false,
                                         QFileInfo(path).fileName());
    LoadResult r;
    const bool ok = load(path, false, placementMode, r);
    if (ok) {
        // What the file brought is a change, also when its entities
        // reached the database some other way than the ones watched.
        keep.done();
        m_modified = true;
    }
    if (!ok) {
        frame->progress().closeProgressDialog();
        m_busy = false;
        return false;
    }
    m_app->setTreeEventsEnabled(false);
    if (!r.xml.empty()) {
        frame->progress().onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
        frame->trees().loadTreeXml(r.xml);
    }
    m_app->setTreeEventsEnabled(true);
    m_app->command(QStringLiteral("redrawall"));
    frame->progress().endProgressWhenDrawn();
    if (r.firstModel)
        m_app->command(QStringLiteral("operView leftfront"));
    m_busy = false;
    return true;
}

bool Document::save(const QString& pathIn)
{
    QString path = pathIn;
    const QString suffix = qs(FormatTable::Instance().projectSuffix());
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    ShellContext* frame = m_app->shell();
    KeepModified keep(*this);
    frame->progress().onProgressStatus(-2, 0, QStringLiteral("正在保存模型...请稍候。"));
    const std::wstring target = ws(QFileInfo(path).absoluteFilePath());
    // The index and the database are gathered in new files of the system's
    // naming beside the project (never a file already there, whatever the
    // project is called); the container records them, and the working
    // copies of the monitoring and construction data, under the names the
    // project's readers expect: "~<title>" with ".idx", ".vyb", ".mon" and
    // ".con" in the project's folder.
    QString title = m_title.isEmpty() ? QFileInfo(path).completeBaseName() : m_title;
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    title.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const std::wstring recorded = ws(QFileInfo(path).absolutePath() + QStringLiteral("/~") + title);
    const vyplat::SideFile indexFile(target), dbFile(target);
    std::wstring error;
    bool ok = !indexFile.path().empty() && !dbFile.path().empty();
    if (!ok)
        error = L"无法在工程文件夹中写入临时文件：" + vyplat::utf8ToWide(std::strerror(errno));
    VyDbDatabase* db = database();
    if (ok) {
        ok = WriteProjectIndexFile(indexFile.path(), indexContent(), error);
    }
    if (ok && (!db || db->saveAs(dbFile.path().c_str()) != Ncad::eOk)) {
        ok = false;
        error = L"无法写入模型数据。";
    }
    // Monitoring and construction data go in when they exist (the writer
    // leaves out a missing or empty file).
    ok = ok && WriteProjectContainer(target,
                                     {{indexFile.path(), recorded + L".idx"},
                                      {dbFile.path(), recorded + L".vyb"},
                                      {ws(m_app->monitorDb()), recorded + L".mon"},
                                      {ws(m_app->constructionDb()), recorded + L".con"}},
                                     error);
    frame->progress().onProgressStatus(-1, 0);
    if (!ok) {
        m_lastError = QStringLiteral("无法保存文件“%1”：\n%2").arg(path, qs(error));
        m_app->reportError(m_lastError);
        return false;
    }
    keep.done();
    m_modified = false;
    m_path = path;
    m_title = QFileInfo(path).completeBaseName();
    DocumentParts::of(*frame).recentFiles().add(QFileInfo(path).absoluteFilePath());
    frame->mainWindow()->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
    return true;
}

bool Document::saveInteractive()
{
    // A model file is never overwritten by a container: ask for a name
    // unless the document already is a container.
    QString target = m_path;
    const QString suffix = qs(FormatTable::Instance().projectSuffix());
    if (!target.endsWith(suffix, Qt::CaseInsensitive)) {
        const QString suggestion = m_path.isEmpty()
                                       ? QStringLiteral("工程") + suffix
                                       : QFileInfo(m_path).absolutePath() + QStringLiteral("/") +
                                             QFileInfo(m_path).completeBaseName() + suffix;
        const FileFormat* project = FormatTable::Instance().firstOf(OpenAs::Project);
        QFileDialog dialog(m_app->shell()->mainWindow(), QStringLiteral("保存"), suggestion,
                           qs(DialogFilterToNameFilter(project ? project->filter : L"")));
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix.mid(1));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        target = dialog.selectedFiles().first();
    }
    return save(target);
}

void Document::closeModel()
{
    if (m_busy)
        return;
    m_app->shell()->forgetModel();
    m_app->shell()->trees().clearTree();
    releaseSelection();
    erase(entities());
    // The colour legend of a slope or a field graph goes with its model.
    if (VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData())
        ramp->ClearColor();
    m_host->clearIndex();
    m_path.clear();
    m_title.clear();
    // The project's name went with it: a model loaded into the empty
    // document is not titled after the closed one.
    m_app->setProjectName(QString());
    m_app->shell()->mainWindow()->setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    m_app->command(QStringLiteral("redrawall"));
    // The empty document has nothing to save.
    setUnmodified();
    // The heap keeps freed blocks while models are read (see main); a closed
    // model's memory goes back to the system.
    vyplat::releaseFreeHeap();
}

DbObjectId Document::findEntity(const std::wstring& guid) const
{
    return m_host->findEntity(CString(guid));
}

void Document::setEntityVisible(const std::wstring& guid, bool visible)
{
    const DbObjectId id = findEntity(guid);
    if (!id.isNull())
        SetEntitiesVisibility({id}, visible);
}

void Document::erase(const std::vector<DbObjectId>& ids)
{
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            entity->erase();
}

void Document::eraseEntities(const std::vector<DbObjectId>& ids) { erase(ids); }

CString Document::geologyTreeText() const { return m_host->namedText(L"QnTavrel", L"QnGeo"); }

VyDbDatabase* Document::database() const
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

std::vector<DbObjectId> Document::entities() const
{
    return database() ? ModelSpaceEntities() : std::vector<DbObjectId>();
}

void Document::forgetDatabase()
{
    m_host->clearIndex();
    if (m_watched && m_watch)
        m_watched->removeReactor(m_watch);
    delete m_watch;
    m_watch = nullptr;
    m_watched = nullptr;
}
