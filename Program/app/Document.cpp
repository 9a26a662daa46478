#include "Document.h"

#include "EntityHelpers.h"
#include "GeologyModels.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include "orvista/EntityGuidIndex.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/MeshSetFile.h"
#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <CGeDataTriMesh.h>
#include <DbHostApplicationServices.h>
#include <VyDbDatabase.h>
#include <VyDbOpen.h>
#include <VySpTriMesh.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

using namespace orvista;

namespace {
QString qs(const std::wstring& w) { return QString::fromStdWString(w); }
std::wstring ws(const QString& q) { return q.toStdWString(); }
} // namespace

Document::Document(OrvistaApp* app) : QObject(app), m_app(app), m_geology(new GeologyModels(app)) {}

void Document::fail(const QString& path, const QString& reason)
{
    m_lastError = QStringLiteral("无法打开文件“%1”：\n%2").arg(path, reason);
    m_app->reportError(m_lastError);
}

LoadResult Document::runLoader(ModelStore& target, const QString& path, int mode)
{
    // The reader runs on a worker thread while this thread keeps the window
    // alive; the worker only touches target and sends progress. Command
    // words and placement requests are replayed here once it has finished.
    MainFrame* frame = m_app->mainFrame();
    struct Deferred {
        std::mutex lock;
        std::vector<std::wstring> commands;
        bool manual = false;
        Box3 current, added;
        std::vector<uint64_t> ids;
        bool singlePoint = false;
    };
    auto deferred = std::make_shared<Deferred>();
    LoadHooks hooks;
    hooks.command = [deferred](const std::wstring& word) {
        std::lock_guard<std::mutex> g(deferred->lock);
        deferred->commands.push_back(word);
    };
    hooks.progress = [frame](int64_t step, int64_t total, const std::wstring& text) {
        QString t = qs(text);
        QMetaObject::invokeMethod(
            frame, [frame, step, total, t] { frame->onProgressStatus(step, total, t); },
            Qt::QueuedConnection);
    };
    hooks.manualPlacement = [deferred](const Box3& current, const Box3& added,
                                       const std::vector<uint64_t>& ids, bool single) {
        std::lock_guard<std::mutex> g(deferred->lock);
        deferred->manual = true;
        deferred->current = current;
        deferred->added = added;
        deferred->ids = ids;
        deferred->singlePoint = single;
    };
    LoadResult result;
    QEventLoop loop;
    BimLoadFile loader;
    loader.m_nPlacementMode = mode;
    const std::wstring file = ws(path);
    std::thread worker([&] {
        result = loader.LoadFile(target, file, hooks);
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QCoreApplication::sendPostedEvents(frame); // the last progress messages
    if (deferred->manual)
        frame->openModelPositionDialog(deferred->current, deferred->added, deferred->ids,
                                       deferred->singlePoint);
    for (const auto& word : deferred->commands)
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

void Document::replaceModel(ModelStore&& fresh, const std::wstring& treeXml)
{
    MainFrame* frame = m_app->mainFrame();
    // Unload the current model, then take the new one.
    frame->clearTree();
    m_store.clear();
    m_geology->clear();
    for (MeshEntity& e : fresh.release())
        m_store.add(std::move(e));
    // The tree names entities by GUID; ids were given anew.
    rebuildGuidIndex();
    m_app->setTreeEventsEnabled(false);
    if (!treeXml.empty()) {
        frame->onProgressStatus(1, 0, QStringLiteral("正在生成分类..."));
        frame->loadTreeXml(treeXml);
        frame->onProgressStatus(-1, 0);
    }
    m_app->setTreeEventsEnabled(true);
    m_app->command(QStringLiteral("redrawall"));
}

bool Document::open(const QString& path)
{
    if (m_busy)
        return false;
    m_lastError.clear();
    const std::wstring ext = ToLower(GetFileExtension(ws(path)));
    static const wchar_t* const accepted[] = {L"vypx", L"vnp", L"qnqmd", L"slp", L"3ds", L"stl"};
    if (std::find(std::begin(accepted), std::end(accepted), ext) == std::end(accepted)) {
        m_lastError = QStringLiteral("不支持的文件格式。");
        m_app->reportError(m_lastError + QStringLiteral("\n") + path);
        emit opened(false);
        return false;
    }
    m_busy = true;
    MainFrame* frame = m_app->mainFrame();
    m_app->setViewMessagesEnabled(false);
    ModelStore fresh;
    std::wstring treeXml;
    bool ok = false;
    if (ext == L"qnqmd") {
        ok = openGeology(path);
    } else if (ext == L"vypx") {
        frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true);
        ok = openContainer(path, fresh, treeXml);
        if (ok)
            replaceModel(std::move(fresh), treeXml);
    } else {
        // Short loads finish before the progress window would be worth showing.
        const int token = ++m_loadToken;
        QTimer::singleShot(300, frame, [this, frame, token] {
            if (m_busy && m_loadToken == token)
                frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), false);
        });
        LoadResult r = runLoader(fresh, path, 0);
        ok = !r.ids.empty();
        if (!ok)
            fail(path, r.error.empty() ? QStringLiteral("文件中没有可显示的内容。") : qs(r.error));
        else
            replaceModel(std::move(fresh), r.xml);
    }
    frame->closeProgressDialog();
    m_app->setViewMessagesEnabled(true);
    if (ok) {
        m_path = path;
        m_title = QFileInfo(path).completeBaseName();
        m_app->setProjectName(m_title);
        frame->setWindowTitle(m_title + QStringLiteral(" - 岫衡BIM汇景浏览器"));
        frame->addRecentFile(QFileInfo(path).absoluteFilePath());
        m_app->command(QStringLiteral("operView leftfront"));
        frame->view()->zoomAll();
    }
    m_busy = false;
    emit opened(ok);
    return ok;
}

bool Document::openContainer(const QString& path, ModelStore& fresh, std::wstring& treeXml)
{
    // Unpack into a new work folder; the open model stays until every
    // member has been read.
    const std::wstring work = ws(m_app->tempFolder()) + L"BimWrokPath/~" + GetFileTitle(ws(path));
    DeleteFolderTree(work);
    std::vector<std::wstring> members;
    std::wstring error;
    auto cleanup = [&] { DeleteFolderTree(work); };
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
    m_app->mainFrame()->onProgressStatus(-2, 0, QStringLiteral("正在读取模型...请稍候。"));
    if (!ReadMeshSet(members[1], fresh, error)) {
        cleanup();
        fail(path, qs(error));
        return false;
    }
    FILE* f = std::fopen(vyplat::toFsPath(members[0]).c_str(), "rb");
    std::string bytes;
    if (f) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    treeXml = vyplat::utf8ToWide(bytes);
    std::vector<TreeItem> items;
    if (!ParseItemTree(treeXml, items)) {
        cleanup();
        fail(path, QStringLiteral("工程索引无法读取。"));
        return false;
    }
    // The tree of the project replaces the whole tree: its root carries a
    // category; the items go in as they are.
    treeXml = WriteItemTree(items, L"");
    cleanup();
    m_app->mainFrame()->onProgressStatus(-1, 0);
    return true;
}

bool Document::append(const QString& path, int placementMode)
{
    if (m_busy)
        return false;
    m_busy = true;
    MainFrame* frame = m_app->mainFrame();
    frame->showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false);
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
    if (!path.endsWith(QStringLiteral(".vypx"), Qt::CaseInsensitive))
        path += QStringLiteral(".vypx");
    MainFrame* frame = m_app->mainFrame();
    frame->onProgressStatus(-2, 0, QStringLiteral("正在保存模型...请稍候。"));
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/");
    const QString title = m_title.isEmpty() ? QFileInfo(path).completeBaseName() : m_title;
    const std::wstring indexFile =
        ws(folder + QStringLiteral("~") + title + QStringLiteral(".idx"));
    const std::wstring meshFile = ws(folder + QStringLiteral("~") + title + QStringLiteral(".vym"));
    std::wstring error;
    bool ok = vyplat::writeFileAtomically(
        indexFile, vyplat::wideToUtf8(WriteItemTree(frame->treeItems(), L"CommonTree")));
    if (!ok)
        error = L"无法写入工程索引。";
    ok = ok && WriteMeshSet(meshFile, m_store, error);
    ok = ok && WriteProjectContainer(ws(path), {indexFile, meshFile}, error);
    std::remove(vyplat::toFsPath(indexFile).c_str());
    std::remove(vyplat::toFsPath(meshFile).c_str());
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
    if (!target.endsWith(QStringLiteral(".vypx"), Qt::CaseInsensitive)) {
        QString suggestion =
            m_path.isEmpty() ? QStringLiteral("工程.vypx")
                             : QFileInfo(m_path).absolutePath() + QStringLiteral("/") +
                                   QFileInfo(m_path).completeBaseName() + QStringLiteral(".vypx");
        target = QFileDialog::getSaveFileName(m_app->mainFrame(), QStringLiteral("保存"),
                                              suggestion, QStringLiteral("BIM模型工程文件(*.vypx)"),
                                              nullptr, QFileDialog::DontUseNativeDialog);
        if (target.isEmpty())
            return false;
    }
    return save(target);
}

void Document::closeModel()
{
    if (m_busy)
        return;
    m_app->mainFrame()->clearTree();
    m_store.clear();
    m_geology->clear();
    EntityGuidIndex::Instance().Clear();
    m_path.clear();
    m_title.clear();
    m_app->mainFrame()->setWindowTitle(QStringLiteral("岫衡BIM汇景浏览器"));
    m_app->command(QStringLiteral("redrawall"));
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
    const DbObjectId entity = databaseEntity(id);
    if (entity.isNull() || database() != m_publishedDb)
        return;
    SetEntitiesVisibility({entity}, visible);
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
            if (it->second == id) {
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
    return at == m_published.end() ? DbObjectId() : at->second;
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
    CGeDataTriMesh data;
    // Room for every point and triangle at once: appending one by one
    // would copy the arrays over and over on a big model.
    data.indexes.setPhysicalLength(static_cast<int>(entity.triangles.size() / 3));
    for (size_t i = 0; i + 2 < entity.triangles.size(); i += 3) {
        const uint32_t a = entity.triangles[i], b = entity.triangles[i + 1],
                       c = entity.triangles[i + 2];
        if (a >= points || b >= points || c >= points)
            continue;
        auto* index = new CGeDataIndex3;
        index->a = static_cast<int32_t>(a);
        index->b = static_cast<int32_t>(b);
        index->c = static_cast<int32_t>(c);
        data.indexes.append(index);
    }
    if (data.indexes.isEmpty())
        return nullptr;
    data.points.setPhysicalLength(static_cast<int>(points));
    for (size_t i = 0; i < points; ++i) {
        auto* point = new CGeDataPoint3D;
        point->x = entity.vertices[3 * i];
        point->y = entity.vertices[3 * i + 1];
        point->z = entity.vertices[3 * i + 2];
        data.points.append(point);
    }
    auto* shape = new VySpTriMesh(data, false);
    shape->setLayer(entity.layer.c_str());
    shape->SetEntColor(static_cast<unsigned long>(entity.colour));
    shape->SetBaseProperties(CString(entity.guid), CString(entity.code), CString(entity.name),
                             CString(L""), CString(L""));
    return shape;
}

} // namespace

void Document::publishToDatabase()
{
    VyDbDatabase* db = database();
    if (!db) {
        forgetDatabase();
        return;
    }
    if (db == m_publishedDb && m_store.revision() == m_publishedRevision)
        return;
    if (db == m_publishedDb) {
        for (const auto& entry : m_published) {
            QnDbEntity* entity = nullptr;
            if (vydbOpenQnDbEntity(entity, entry.second, WqDb::kForWrite) == Ncad::eOk && entity) {
                entity->erase();
                entity->close();
            }
        }
    }
    m_published.clear();
    for (const MeshEntity& entity : m_store.entities()) {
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
        m_published.emplace(entity.id, id);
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
    frame->onProgressStatus(-1, 0);
    m_app->setTreeEventsEnabled(true);
    m_app->command(QStringLiteral("redrawall"));
    return true;
}
