#include "Document.h"
#include "StartupTrace.h"

#include "ClassTreePane.h"

#include "EntityHelpers.h"
#include "GeologyModels.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include "orvista/EntityGuidIndex.h"
#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/LoadWorker.h"
#include "orvista/MeshSetFile.h"
#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <malloc.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <CGeDataTriMesh.h>
#include <DbHostApplicationServices.h>
#include <QnDbExtents.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <VySelectionSets.h>
#include <VySpTriMesh.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace orvista;

namespace {
QString qs(const std::wstring& w) { return QString::fromStdWString(w); }
std::wstring ws(const QString& q) { return q.toStdWString(); }
// The extended data that marks the database entities of the program's own
// model (the meshes of the files it read), so a project read back gives
// them to the model again whatever the tree wrote on them.
const wchar_t* const kModelMark = L"OrvistaModel";
} // namespace

Document::Document(OrvistaApp* app) : QObject(app), m_app(app), m_geology(new GeologyModels(app)) {}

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

LoadResult Document::runLoader(ModelStore& target, const QString& path, int mode)
{
    // The reader runs on a worker thread while this thread keeps the window
    // alive; the worker only touches target and sends progress. Command
    // words and placement requests are replayed here once it has finished.
    MainFrame* frame = m_app->mainFrame();
    LoadHooks hooks;
    hooks.progress = [frame](int64_t step, int64_t total, const std::wstring& text) {
        QString t = qs(text);
        QMetaObject::invokeMethod(
            frame, [frame, step, total, t] { frame->onProgressStatus(step, total, t); },
            Qt::QueuedConnection);
    };
    // Geology bodies and the other entities outside the store count as the
    // current model when the new one is placed.
    if (&target == &m_store) {
        const std::vector<DbObjectId>& others = m_geology->entities();
        hooks.otherEntities = others.size();
        const QnDbExtents box = GetEntitiesExtents(others);
        if (!others.empty() && box.isValidExtends()) {
            const QnGePoint lo = box.minPoint(), hi = box.maxPoint();
            const double a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
            hooks.otherExtents.add(a);
            hooks.otherExtents.add(b);
        }
    }
    QEventLoop loop;
    LoadWorker worker(target, ws(path), mode, hooks);
    worker.start([&loop] {
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // A small file is read before the window could show anything worth a
    // frame: the window is painted once, with the model. Longer loads keep
    // the window alive while they run.
    if (!worker.waitFor(std::chrono::milliseconds(200)))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    LoadResult result = worker.finish();
    startupTrace::mark("file read");
    QCoreApplication::sendPostedEvents(frame); // the last progress messages
    const LoadWorker::Placement& placement = worker.placement();
    if (placement.requested)
        frame->openModelPositionDialog(placement.current, placement.added, placement.ids,
                                       placement.singlePoint);
    // Both callers publish what was read and redraw the view after this:
    // a redraw the reader asks for would only draw the store as it was
    // before (the open model, while a file is opened into a fresh store).
    for (const auto& word : worker.commands())
        if (word != L"redrawall")
            m_app->command(qs(word));
    return result;
}

void Document::rebuildGuidIndex()
{
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    index.Clear();
    index.Rebuild([this](const std::function<void(uint64_t, std::wstring&)>& visit) {
        for (uint64_t id : m_store.allIds())
            visit(id, m_store.find(id)->guid);
    });
}

void Document::showNewModel(const std::wstring& treeXml)
{
    // The tree names entities by GUID; ids were given anew.
    MainFrame* frame = m_app->mainFrame();
    rebuildGuidIndex();
    m_app->setTreeEventsEnabled(false);
    if (!treeXml.empty()) {
        frame->onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
        frame->loadTreeXml(treeXml);
    }
    m_app->setTreeEventsEnabled(true);
    // The progress ends with the model's first frame (see open).
    m_app->command(QStringLiteral("redrawall"));
}

void Document::replaceModel(ModelStore&& fresh, const std::wstring& treeXml)
{
    MainFrame* frame = m_app->mainFrame();
    // Unload the current model, then take the new one.
    frame->clearTree();
    m_store.clear();
    m_geology->clear();
    for (MeshEntity& e : fresh.release())
        m_store.add(std::move(e));
    showNewModel(treeXml);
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
    MainFrame* frame = m_app->mainFrame();
    // Long reads show the file's name above their progress.
    const QString fileName = QFileInfo(path).fileName();
    m_app->setViewMessagesEnabled(false);
    ModelStore fresh;
    std::wstring treeXml;
    bool ok = false;
    if (format->openAs == OpenAs::Geology) {
        // The reader names the model's project; a refused model leaves the
        // open one's name.
        const QString before = m_app->projectName();
        m_app->setProjectName(QString());
        ok = openGeology(path);
        if (!ok)
            m_app->setProjectName(before);
    } else if (format->openAs == OpenAs::Project) {
        frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true, fileName);
        bool inDatabase = false;
        ok = openContainer(path, fresh, treeXml, inDatabase);
        if (ok && inDatabase)
            adoptDatabase(treeXml);
        else if (ok)
            replaceModel(std::move(fresh), treeXml);
    } else if (format->openAs == OpenAs::Database) {
        frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true, fileName);
        ok = openDatabaseFile(path, treeXml);
        if (ok)
            adoptDatabase(treeXml);
    } else {
        // Short loads finish before the progress window would be worth showing.
        const int token = ++m_loadToken;
        QTimer::singleShot(300, frame, [this, frame, token, fileName] {
            if (m_busy && m_loadToken == token)
                frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), false,
                                          fileName);
        });
        startupTrace::mark("opening");
        LoadResult r = runLoader(fresh, path, 0);
        ok = !r.ids.empty();
        if (!ok)
            fail(path, r.error.empty() ? QStringLiteral("文件中没有可显示的内容。") : qs(r.error));
        else
            replaceModel(std::move(fresh), r.xml);
    }
    m_app->setViewMessagesEnabled(true);
    if (!ok)
        frame->closeProgressDialog();
    if (ok) {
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
        frame->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
        frame->addRecentFile(QFileInfo(path).absoluteFilePath());
        frame->view()->placeCameraUndrawn([this, frame] {
            m_app->command(QStringLiteral("operView leftfront"));
            frame->view()->zoomAll();
        });
        // Drawing a large model's first frame takes a while: the progress
        // stays until it is on the screen.
        frame->endProgressWhenDrawn();
    }
    m_busy = false;
    emit opened(ok);
    return ok;
}

namespace {

bool readWholeFile(const std::wstring& path, std::string& bytes)
{
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    bytes.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

bool Document::openContainer(const QString& path, ModelStore& fresh, std::wstring& treeXml,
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
        m_app->mainFrame()->onProgressStatus(-1, 0);
    };
    if (!UnpackProjectContainer(ws(path), work, members, error)) {
        cleanup();
        fail(path, qs(error));
        return false;
    }
    if (members.size() < 2 || members[0].empty() || members[1].empty()) {
        cleanup();
        fail(path, QStringLiteral("工程文件中缺少索引或模型数据。"));
        return false;
    }
    // The index's classification tree goes to the tree as it was written,
    // with every attribute of its items (numbers, colours, type codes,
    // extended attributes): the tree replaces the whole tree.
    std::string bytes;
    if (!readWholeFile(members[0], bytes) || !ReadProjectIndexTree(bytes, treeXml)) {
        cleanup();
        fail(path, QStringLiteral("工程索引无法读取。"));
        return false;
    }
    m_app->mainFrame()->onProgressStatus(-2, 0, QStringLiteral("正在读取模型...请稍候。"));
    // The model member is the working database's own file; projects of the
    // older layout hold the program's mesh set instead. The database takes
    // the file only when it reads whole, so a failure leaves the model.
    VyDbDatabase* db = database();
    releaseSelection();
    if (db && db->readFile(members[1].c_str(), WqDb::kForRead) == Ncad::eOk) {
        inDatabase = true;
    } else if (!ReadMeshSet(members[1], fresh, error)) {
        cleanup();
        fail(path, QStringLiteral("工程中的模型数据无法读取。"));
        return false;
    }
    // The monitoring and construction data of the project become the
    // working copies; a project without them leaves none behind.
    const QString working[2] = {m_app->monitorDb(), m_app->constructionDb()};
    for (int k = 0; k < 2; ++k) {
        const std::wstring target = ws(working[k]);
        const std::wstring unpacked = members.size() > size_t(2 + k) ? members[2 + k] : L"";
        std::string data;
        // The unpacker names them by kind: look for the working name.
        const std::wstring name = work + (k == 0 ? L"/Monitor.db" : L"/Construction.db");
        if (!target.empty() && readWholeFile(name, data))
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
    for (const DbObjectId& id : m_app->mainFrame()->selection())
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
    m_app->mainFrame()->onProgressStatus(-2, 0, QStringLiteral("正在读取模型...请稍候。"));
    releaseSelection();
    if (db->readFile(ws(path).c_str(), WqDb::kForRead) != Ncad::eOk) {
        m_app->mainFrame()->onProgressStatus(-1, 0);
        fail(path, QStringLiteral("文件不是可读的模型数据库文件。"));
        return false;
    }
    // The file's classification: its geology tree (JSON in the code page)
    // and its construction tree, below a group named after the file.
    const CString geology = GetNamedObjectText(L"QnTavrel", L"QnGeo", db);
    const CString construct = GetNamedObjectText(L"QnTavrel", L"Construct", db);
    treeXml = BuildDatabaseFileTree(GetFileTitle(ws(path)), construct.GetString(),
                                    vyplat::wideToAnsi(geology.GetString()));
    m_app->mainFrame()->onProgressStatus(-1, 0);
    return true;
}

void Document::adoptDatabase(const std::wstring& treeXml)
{
    // The working database now holds the project's entities; the open
    // model's entities went with its old content, so they are only
    // forgotten. The program's own meshes come back into the model (they
    // are published without a display name); every other entity stays the
    // database's and leaves with the next model.
    MainFrame* frame = m_app->mainFrame();
    VyDbDatabase* db = database();
    frame->clearTree();
    m_published.clear();
    m_store.clear();
    std::vector<std::pair<CString, DbObjectId>> others;
    std::vector<DbObjectId> all;
    DbObjectIdArray highlighted;
    // What the user changed on a mesh of the model beyond what the model
    // keeps of it goes over to the mesh published in its place.
    struct Carried {
        uint64_t modelId = 0;
        uint16_t transparency = 0;
        CString showName, typeCode;
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        std::vector<CString> links;
    };
    std::vector<Carried> carried;
    std::vector<DbObjectId> readMeshes;
    CollectAllEntityIds(all);
    for (const DbObjectId& id : all) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        CString guid, code, name, showName, typeCode;
        if (const VyDbEntity* e = VyDbEntity::cast(entity)) {
            e->GetBaseProperties(guid, code, name, showName, typeCode);
            showName = e->GetEntShowName(); // as stored, without the name in its place
        }
        VySpTriMesh* mesh = VySpTriMesh::cast(entity);
        // Projects saved before the mark was written know their model's
        // meshes by an empty display name.
        const bool ours = entity->xData(kModelMark) != nullptr || showName.IsEmpty();
        if (mesh && ours) {
            MeshEntity m;
            m.guid = guid.GetString();
            m.code = code.GetString();
            m.name = name.GetString();
            m.layer = entity->layer() ? entity->layer() : L"";
            m.colour = static_cast<uint32_t>(mesh->GetEntColor());
            m.visible = entity->visibility() == WqDb::kVisible;
            // Straight from the shape's arrays: a copy through the data
            // record would make and free a heap block for every point and
            // triangle of the project.
            const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
            const VyDbIndexPtrArray& faces = *mesh->GetGeFaceIndexArrayOriginal();
            m.vertices.reserve(3 * size_t(points.length()));
            for (int i = 0; i < points.length(); ++i) {
                const QnGePoint* p = points[i];
                if (p)
                    m.vertices.insert(m.vertices.end(), {p->x, p->y, p->z});
                else
                    m.vertices.insert(m.vertices.end(), {0.0, 0.0, 0.0});
            }
            m.triangles.reserve(3 * size_t(faces.length()));
            for (int i = 0; i < faces.length(); ++i) {
                const tagGeIndex3* t = faces[i];
                // Triangles without area were never drawn and stay out.
                if (!t || t->a == t->b || t->b == t->c || t->a == t->c)
                    continue;
                m.triangles.insert(m.triangles.end(),
                                   {uint32_t(t->a), uint32_t(t->b), uint32_t(t->c)});
            }
            Carried c;
            c.modelId = m_store.add(std::move(m));
            c.transparency = entity->transparency();
            c.showName = showName;
            c.typeCode = typeCode;
            mesh->GetExtProperties(c.groups, c.keys, c.values);
            mesh->GetEntFileLink(c.links);
            carried.push_back(std::move(c));
            readMeshes.push_back(id);
        } else {
            others.emplace_back(guid, id);
        }
        // A highlight saved with the project is no selection of this one.
        if (entity->isHighlight())
            highlighted.append(id);
        entity->close();
    }
    if (!highlighted.isEmpty())
        vyedSSFree(highlighted);
    m_geology->adopt(db, others);
    // The meshes read go and the model's meshes are published in their
    // place, as after any open: the model owns what the database draws
    // of them.
    for (const DbObjectId& id : readMeshes) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) == Ncad::eOk && entity) {
            entity->erase();
            entity->close();
        }
    }
    m_publishedDb = db;
    m_publishedRevision = ~uint64_t(0);
    publishToDatabase();
    for (const Carried& c : carried) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, databaseEntity(c.modelId), WqDb::kForWrite) != Ncad::eOk ||
            !entity)
            continue;
        if (VyDbEntity* e = VyDbEntity::cast(entity)) {
            e->setTransparency(c.transparency, 1);
            e->SetEntShowName(c.showName);
            e->SetEntTypeCode(c.typeCode);
            e->SetExtProperties(c.groups, c.keys, c.values);
            e->SetEntFileLink(c.links);
        }
        entity->close();
    }
    showNewModel(treeXml);
}

bool Document::append(const QString& path, int placementMode)
{
    if (m_busy || refuseSpecialFile(path))
        return false;
    m_busy = true;
    MainFrame* frame = m_app->mainFrame();
    frame->showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false,
                              QFileInfo(path).fileName());
    LoadResult r = runLoader(m_store, path, placementMode);
    frame->closeProgressDialog();
    if (r.ids.empty())
        fail(path, r.error.empty() ? QStringLiteral("文件中没有可显示的内容。") : qs(r.error));
    else
        frame->loadTreeXml(r.xml);
    m_app->command(QStringLiteral("redrawall"));
    m_busy = false;
    return !r.ids.empty();
}

bool Document::save(const QString& pathIn)
{
    QString path = pathIn;
    const QString suffix = qs(FormatTable::Instance().projectSuffix());
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    MainFrame* frame = m_app->mainFrame();
    frame->onProgressStatus(-2, 0, QStringLiteral("正在保存模型...请稍候。"));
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
    // The database is saved as it is drawn: the model's meshes in step first.
    publishToDatabase();
    VyDbDatabase* db = database();
    if (ok) {
        const std::string index = WriteProjectIndex(
            ws(m_app->coordName()),
            std::wstring(frame->classPane()->data().GetCommonTreeXml().GetString()));
        FILE* f = std::fopen(vyplat::toFsPath(indexFile.path()).c_str(), "wb");
        ok = f && std::fwrite(index.data(), 1, index.size(), f) == index.size();
        if (f && std::fclose(f) != 0)
            ok = false;
        if (!ok)
            error = L"无法写入工程索引：" + vyplat::utf8ToWide(std::strerror(errno));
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
    frame->onProgressStatus(-1, 0);
    if (!ok) {
        m_lastError = QStringLiteral("无法保存文件“%1”：\n%2").arg(path, qs(error));
        m_app->reportError(m_lastError);
        return false;
    }
    m_path = path;
    m_title = QFileInfo(path).completeBaseName();
    frame->addRecentFile(QFileInfo(path).absoluteFilePath());
    frame->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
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
        QFileDialog dialog(m_app->mainFrame(), QStringLiteral("保存"), suggestion,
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
    m_app->mainFrame()->forgetModel();
    m_app->mainFrame()->clearTree();
    m_store.clear();
    m_geology->clear();
    EntityGuidIndex::Instance().Clear();
    m_path.clear();
    m_title.clear();
    // The project's name went with it: a model loaded into the empty
    // document is not titled after the closed one.
    m_app->setProjectName(QString());
    m_app->mainFrame()->setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    m_app->command(QStringLiteral("redrawall"));
    // The heap keeps freed blocks while models are read (see main); a closed
    // model's memory goes back to the system.
    malloc_trim(0);
}

uint64_t Document::findEntity(std::wstring guid) const
{
    uint64_t id = EntityGuidIndex::Instance().FindEntity(guid);
    return m_store.find(id) ? id : 0;
}

void Document::setEntityVisible(const std::wstring& guid, bool visible)
{
    const uint64_t id = findEntity(guid);
    if (!id)
        return;
    m_store.find(id)->visible = visible;
    // Only this entity changes in the database; the model itself did not
    // change, so nothing is published again.
    const auto published = m_published.find(id);
    if (published == m_published.end() || database() != m_publishedDb)
        return;
    published->second.visible = visible;
    SetEntitiesVisibility({published->second.id}, visible);
}

void Document::eraseEntities(const std::vector<DbObjectId>& ids)
{
    // The database stays in step with the model: what leaves both needs no
    // publishing again.
    const bool inStep = m_store.revision() == m_publishedRevision;
    for (const DbObjectId& id : ids) {
        if (id.isNull())
            continue;
        for (auto it = m_published.begin(); it != m_published.end(); ++it) {
            if (it->second.id == id) {
                m_store.erase(it->first);
                m_published.erase(it);
                break;
            }
        }
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) == Ncad::eOk && entity) {
            entity->erase();
            entity->close();
        }
    }
    if (inStep)
        m_publishedRevision = m_store.revision();
}

VyDbDatabase* Document::database() const
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

DbObjectId Document::databaseEntity(uint64_t id) const
{
    const auto at = m_published.find(id);
    return at == m_published.end() ? DbObjectId() : at->second.id;
}

void Document::forgetDatabase()
{
    m_geology->forgetDatabase();
    m_published.clear();
    m_publishedDb = nullptr;
    m_publishedRevision = ~uint64_t(0);
}

namespace {

// One triangle-mesh shape of an entity of the model; null when the entity
// has no whole triangle.
VySpTriMesh* makeShape(const MeshEntity& entity)
{
    const size_t points = entity.vertices.size() / 3;
    if (points > 0x7fffffffu || entity.triangles.size() / 3 > 0x7fffffffu)
        return nullptr;
    // The record's point and index records live in two flat blocks that
    // the shape copies from; the record lets go of them before it is
    // destroyed, so no record is allocated or freed one by one.
    std::vector<CGeDataIndex3> triples;
    triples.reserve(entity.triangles.size() / 3);
    for (size_t i = 0; i + 2 < entity.triangles.size(); i += 3) {
        const uint32_t a = entity.triangles[i], b = entity.triangles[i + 1],
                       c = entity.triangles[i + 2];
        if (a >= points || b >= points || c >= points)
            continue;
        triples.push_back(
            {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    }
    if (triples.empty())
        return nullptr;
    std::vector<CGeDataPoint3D> corners(points);
    for (size_t i = 0; i < points; ++i) {
        corners[i].x = entity.vertices[3 * i];
        corners[i].y = entity.vertices[3 * i + 1];
        corners[i].z = entity.vertices[3 * i + 2];
    }
    CGeDataTriMesh data;
    struct LetGo {
        CGeDataTriMesh& data;
        ~LetGo()
        {
            data.indexes.setLogicalLength(0);
            data.points.setLogicalLength(0);
        }
    } letGo{data};
    data.indexes.setPhysicalLength(static_cast<int>(triples.size()));
    for (CGeDataIndex3& t : triples)
        data.indexes.append(&t);
    data.points.setPhysicalLength(static_cast<int>(points));
    for (CGeDataPoint3D& p : corners)
        data.points.append(&p);
    auto* shape = new VySpTriMesh(data, false);
    shape->setLayer(entity.layer.c_str());
    shape->SetEntColor(static_cast<unsigned long>(entity.colour));
    shape->SetBaseProperties(CString(entity.guid), CString(entity.code), CString(entity.name),
                             CString(L""), CString(L""));
    return shape;
}

} // namespace

Document::Published Document::Published::of(const MeshEntity& entity, const DbObjectId& id)
{
    Published p;
    p.id = id;
    p.guid = entity.guid;
    p.code = entity.code;
    p.name = entity.name;
    p.layer = entity.layer;
    p.colour = entity.colour;
    p.visible = entity.visible;
    p.moves = entity.moves;
    return p;
}

bool Document::Published::sameAs(const MeshEntity& entity) const
{
    return guid == entity.guid && code == entity.code && name == entity.name &&
           layer == entity.layer && colour == entity.colour && visible == entity.visible &&
           moves == entity.moves;
}

void Document::publishToDatabase()
{
    VyDbDatabase* db = database();
    if (!db) {
        forgetDatabase();
        return;
    }
    if (db == m_publishedDb && m_store.revision() == m_publishedRevision)
        return;
    if (db != m_publishedDb)
        m_published.clear();
    // Database entities of entities that left the model or changed since
    // they were made go; those of unchanged entities stay as they are, so
    // what was edited on them (in the properties pane, by the transparency
    // slider) is kept when a model is added or moved.
    for (auto it = m_published.begin(); it != m_published.end();) {
        const MeshEntity* entity = m_store.find(it->first);
        QnDbEntity* shown = nullptr;
        const bool keep = entity && it->second.sameAs(*entity);
        if (vydbOpenQnDbEntity(shown, it->second.id, keep ? WqDb::kForRead : WqDb::kForWrite) ==
                Ncad::eOk &&
            shown) {
            if (!keep)
                shown->erase();
            shown->close();
        } else {
            // Erased by someone else: made anew below.
            it = m_published.erase(it);
            continue;
        }
        it = keep ? std::next(it) : m_published.erase(it);
    }
    for (const MeshEntity& entity : m_store.entities()) {
        if (m_published.count(entity.id))
            continue;
        VySpTriMesh* shape = makeShape(entity);
        if (!shape)
            continue;
        // Hidden entities are in the database too, so that showing one
        // again changes only it.
        if (!entity.visible)
            shape->setVisibility(WqDb::kInvisible);
        // The entity's layer, made when the database has none of the name.
        if (!entity.layer.empty()) {
            const DbObjectId layer = GetOrCreateLayer(CString(entity.layer));
            if (!layer.isNull())
                shape->setLayer(layer);
        }
        DbObjectId id;
        if (db->addWqDbEntity(id, shape) != Ncad::eOk || id.isNull()) {
            delete shape;
            continue;
        }
        AppendEntityXDataText(id, CString(kModelMark), CString(L"1"));
        m_published.emplace(entity.id, Published::of(entity, id));
    }
    m_publishedDb = db;
    m_publishedRevision = m_store.revision();
}

bool Document::openGeology(const QString& path)
{
    // The model goes into the framework's database; the one it replaces
    // leaves only once it is in.
    CString xml;
    std::vector<DbObjectId> ids;
    if (!m_geology->load(path, true, xml, ids)) {
        m_lastError = m_geology->lastError();
        return false;
    }
    MainFrame* frame = m_app->mainFrame();
    frame->clearTree();
    m_store.clear();
    rebuildGuidIndex();
    m_app->setTreeEventsEnabled(false);
    frame->onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
    frame->loadTreeXml(std::wstring(xml.GetString()));
    m_app->setTreeEventsEnabled(true);
    // The progress ends with the model's first frame (see open).
    m_app->command(QStringLiteral("redrawall"));
    return true;
}
