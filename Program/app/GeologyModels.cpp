#include "GeologyModels.h"

#include "MainFrame.h"
#include "OrvistaApp.h"
#include "Roaming.h"

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyDbOpen.h"
#include "orvista/Utilities.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <vyplat/System.h>

namespace {
QString qs(const CString& text) { return QString::fromWCharArray(text.GetString()); }
} // namespace

void ProgramLoadHost::message(const CString& text, const CString& caption)
{
    // A refusal is the load's error; warnings (meshes left out) and notes
    // (the construction database) keep their own boxes.
    if (caption != L"错误") {
        m_app->reportMessage(qs(text), qs(caption));
        return;
    }
    m_lastError = qs(text);
    m_app->reportError(m_lastError);
}

void ProgramLoadHost::log(const CString& line)
{
    std::fprintf(stderr, "%s\n", qs(line).toUtf8().constData());
}

int ProgramLoadHost::configInt(const CString& section, const CString& key, int value)
{
    return m_app->config().getInt(section.GetString(), key.GetString(), value);
}

void ProgramLoadHost::setProjectName(const CString& name) { m_app->setProjectName(qs(name)); }

void ProgramLoadHost::importRouteLine(const CString& code, const std::vector<QnGePoint>& points)
{
    // A route line becomes a roam: its points go to a path file named
    // after the route, which the roam list imports and which is removed.
    MainFrame* frame = m_app->mainFrame();
    if (!frame || !frame->roaming())
        return;
    QString title = qs(code);
    title.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString path = m_app->tempFolder() + title + QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    for (const QnGePoint& p : points)
        file.write((QString::number(p.x, 'f', 6) + QLatin1Char(',') + QString::number(p.y, 'f', 6) +
                    QLatin1Char(',') + QString::number(p.z, 'f', 6) + QLatin1Char('\n'))
                       .toLatin1());
    file.close();
    frame->roaming()->importRouteFile(path);
    QFile::remove(path);
}

void ProgramLoadHost::showProgress(bool on)
{
    m_showsProgress = on;
    m_clock.start();
}

void ProgramLoadHost::progress(int step, int count, const CString& text)
{
    MainFrame* frame = m_app->mainFrame();
    // The reader's end of progress comes before the scene has the model
    // and draws it, which takes long on a large one: the caller ends it
    // once the model is drawn.
    if (!m_showsProgress || !frame || step == -1)
        return;
    // Steps are shown at the display's pace (and the last of each run): a
    // model of thousands of layers would otherwise repaint the window for
    // every one of them.
    const bool due = step <= 0 || m_clock.elapsed() > 40;
    if (due || step >= count)
        frame->onProgressStatus(step, count, qs(text));
    if (due) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_clock.restart();
    }
}

GeologyModels::GeologyModels(OrvistaApp* app) : QObject(app), m_app(app), m_host(app) {}

GeologyModels::~GeologyModels() = default;

bool GeologyModels::load(const QString& path, bool replace, CString& treeXml,
                         std::vector<DbObjectId>& ids)
{
    m_lastError.clear();
    m_report = GeoLoadReport();
    MainFrame* frame = m_app->mainFrame();
    VyDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (!database) {
        m_lastError =
            QStringLiteral("无法打开文件“%1”：\n框架没有工作数据库，地质模型无法加载。").arg(path);
        m_app->reportError(m_lastError);
        return false;
    }
    // The load runs on this thread; the progress display is kept alive
    // between its steps without letting the user act on the window.
    m_host.showProgress(true);
    m_host.clearError();
    m_host.constructionPath = CString(m_app->constructionDb().toStdWString());
    frame->showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), false,
                              QFileInfo(path).fileName());
    if (database != m_database)
        forgetDatabase();
    // A replacing model starts a fresh index (its GUIDs may repeat those
    // of the model it replaces); a refused one leaves the old index.
    const std::map<CString, DbObjectId> earlier = m_host.guids;
    if (replace)
        m_host.clearIndex();
    GeoModelLoader loader(m_host);
    const size_t before = ids.size();
    treeXml = loader.LoadGeologyModel(CString(path.toStdWString()), ids);
    m_report = loader.Report();
    m_host.showProgress(false);
    if (!m_host.lastError().isEmpty())
        m_lastError = m_host.lastError();
    if (!m_report.ok) {
        frame->closeProgressDialog();
        frame->onProgressStatus(-1, 0);
        m_host.guids = earlier;
        return false;
    }
    m_database = database;
    if (replace) {
        std::vector<DbObjectId> old;
        for (const auto& entry : earlier)
            old.push_back(entry.second);
        erase(old);
        m_entities.clear();
    }
    m_entities.insert(m_entities.end(), ids.begin() + std::ptrdiff_t(before), ids.end());
    for (const auto& missing : m_report.missingClasses)
        std::fprintf(stderr, "%s: %d entities of class %s were not made\n",
                     QFileInfo(path).fileName().toUtf8().constData(), missing.second,
                     qs(missing.first).toUtf8().constData());
    return true;
}

void GeologyModels::erase(const std::vector<DbObjectId>& ids)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForWrite, false) == Ncad::eOk && e) {
            e->erase();
            e->close();
        }
    }
}

void GeologyModels::clear()
{
    // Every entity the loads indexed, chambers included.
    std::vector<DbObjectId> all;
    for (const auto& entry : m_host.guids)
        all.push_back(entry.second);
    if (m_database && dbHostApplicationServices()->workingDatabase() == m_database)
        erase(all);
    forgetDatabase();
}

void GeologyModels::adopt(VyDbDatabase* database,
                          const std::vector<std::pair<CString, DbObjectId>>& entities)
{
    forgetDatabase();
    m_database = database;
    for (const auto& entry : entities) {
        m_entities.push_back(entry.second);
        // An entity without a GUID is still erased with the model.
        const CString key =
            entry.first.IsEmpty() ? CString(vyplat::newGuidText().c_str()) : entry.first;
        m_host.guids[key] = entry.second;
    }
}

void GeologyModels::forgetDatabase()
{
    m_host.clearIndex();
    m_entities.clear();
    m_database = nullptr;
}
