#include "ProgramLoadHost.h"

#include "ViewParts.h"
#include "ShellContext.h"
#include "ModelView.h"
#include "MonitorImportDialog.h"
#include "ShellApp.h"
#include "ProgressDialog.h"
#include "Roaming.h"
#include "orvista/SiteDataHostUi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>
#include <thread>

namespace {
QString qs(const CString& text) { return QString::fromWCharArray(text.GetString()); }
} // namespace

ProgramLoadHost::ProgramLoadHost(ShellApp* app)
    : m_app(app),
      m_gate(std::make_unique<ProgressInputGate>([app]() -> ProgressDialog* {
          return app->shell() ? app->shell()->progress().progressDialog() : nullptr;
      }))
{
}

ProgramLoadHost::~ProgramLoadHost() = default;

void ProgramLoadHost::expectTriMeshes(std::size_t points, std::size_t triangles)
{
    ShapeModelSink::expectTriMeshes(points, triangles);
    // What this thread allocates for these meshes from now on, besides their
    // slots. Kept: the entities' lists (a point and a normal pointer for each
    // point; a triangle, its drawn copy and its normal triple for each
    // triangle), the view's scene (a float position, normal and texture pair
    // for each point, three corners for each triangle) and the driver's copy
    // of the scene's arrays as buffer objects. Made for a mesh at a time and
    // let go: the normals an entity is made with and the points the
    // hand-over draws, a double-precision point each, which the lists kept
    // in between do not leave whole room for again. The pages of that much
    // heap are backed on other threads while the entities are made, instead
    // of one page fault at a time here as the entities, the scene and the
    // first frame touch them.
    constexpr std::size_t kPointBytes = 16 + 2 * 32 + 2 * 24, kTriangleBytes = 24 + 2 * 12;
    // Less is not worth a thread.
    constexpr std::size_t kLeastBytes = std::size_t(16) << 20;
    if (points > SIZE_MAX / 4 / kPointBytes || triangles > SIZE_MAX / 4 / kTriangleBytes)
        return;
    const std::size_t bytes = points * kPointBytes + triangles * kTriangleBytes;
    if (bytes >= kLeastBytes)
        m_roomAhead.make(bytes, 3);
}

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

CString ProgramLoadHost::coordName() { return CString(m_app->coordName().toStdWString().c_str()); }

void ProgramLoadHost::setCoordName(const CString& name) { m_app->setCoordName(qs(name)); }

bool ProgramLoadHost::confirm(const CString& text, const CString& caption)
{
    return m_app->confirm(qs(text), qs(caption));
}

std::wstring ProgramLoadHost::imageFolder()
{
    return QDir(m_app->tempFolder()).filePath(QStringLiteral("PackageImages")).toStdWString();
}

std::wstring ProgramLoadHost::workFolder() { return m_app->tempFolder().toStdWString(); }

void ProgramLoadHost::log(const CString& line)
{
    std::fprintf(stderr, "%s\n", qs(line).toUtf8().constData());
}

int ProgramLoadHost::configInt(const CString& section, const CString& key, int value)
{
    return m_app->config().getInt(section.GetString(), key.GetString(), value);
}

CString ProgramLoadHost::configText(const CString& section, const CString& key,
                                    const CString& value)
{
    return CString(
        m_app->config().getString(section.GetString(), key.GetString(), value.GetString()));
}

std::wstring ProgramLoadHost::monitorDbPath() { return m_app->monitorDb().toStdWString(); }

std::wstring ProgramLoadHost::monitorTemplateFolder()
{
    return (m_app->appFolder() + QStringLiteral("Template")).toStdWString();
}

std::wstring ProgramLoadHost::importMonitorPoints(std::vector<orvista::MonitorPointRecord>& points)
{
    orvista::SiteDataHostUi ui(*this);
    orvista::MonitorImportDialog dialog(points, monitorDbPath(), &ui, m_app->shell()->mainWindow());
    return dialog.exec() == QDialog::Accepted ? dialog.treeXml() : std::wstring();
}

void ProgramLoadHost::setProjectName(const CString& name) { m_app->setProjectName(qs(name)); }

void ProgramLoadHost::importRouteLine(const CString& code, const std::vector<QnGePoint>& points)
{
    // A route line becomes a roam: its points go to a path file named
    // after the route, which the roam list imports and which is removed.
    ShellContext* frame = m_app->shell();
    if (!frame || !ViewParts::of(*frame).roaming())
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
    ViewParts::of(*frame).roaming()->importRouteFile(path);
    QFile::remove(path);
}

void ProgramLoadHost::showProgress(bool on)
{
    m_showsProgress = on;
    if (on)
        m_cancelled = false;
    m_gate->setOn(on);
    ShellContext* frame = m_app->shell();
    // A reader adds its entities one by one, and each progress step repaints
    // the window, view included: the growing model would be drawn again and
    // again. The view keeps its last picture until the reader is done.
    if (QWidget* view = frame ? ViewParts::of(*frame).view() : nullptr)
        view->setUpdatesEnabled(!on);
    if (ProgressDialog* dialog = frame ? frame->progress().progressDialog() : nullptr;
        dialog && !on) {
        // A stop asked after the reader's last question still counts.
        m_cancelled = m_cancelled || (dialog->isCancellable() && dialog->isCancelRequested());
        dialog->setCancellable(false);
    }
    m_clock.start();
}

namespace {
bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
} // namespace

bool ProgramLoadHost::cancelRequested()
{
    if (!onGuiThread())
        return m_cancelSeen.load();
    ShellContext* frame = m_app->shell();
    ProgressDialog* dialog = frame ? frame->progress().progressDialog() : nullptr;
    if (!m_showsProgress || !dialog)
        return m_cancelled;
    if (!dialog->isCancellable()) {
        // The reader can stop: the window offers it from now on, and is
        // painted at once so that the button can be pressed.
        dialog->setCancellable(true);
        QCoreApplication::processEvents();
        m_clock.restart();
    }
    m_cancelled = m_cancelled || dialog->isCancelRequested();
    return m_cancelled;
}

void ProgramLoadHost::progress(int step, int count, const CString& text)
{
    if (!onGuiThread()) {
        // Shown at the GUI thread's next turn; a run begun drops the steps
        // of the one before.
        std::lock_guard<std::mutex> lock(m_relayMutex);
        if (step == 0) {
            m_relayBegin = true;
            m_relayCount = count;
            m_relayStep = false;
        } else if (step > 0) {
            m_relayStep = true;
            m_relayStepNo = step;
            m_relayStepCount = count;
            m_relayText = text;
        }
        return;
    }
    ShellContext* frame = m_app->shell();
    // The reader's end of progress comes before the scene has the model
    // and draws it, which takes long on a large one: the caller ends it
    // once the model is drawn.
    if (!m_showsProgress || !frame || step == -1)
        return;
    // Steps are shown about ten times a second (and the last of each run): a
    // model of thousands of layers would otherwise repaint the window for
    // every one of them, and each repaint composes the whole window, view
    // included, through the GL stack and costs the load its time. User
    // input goes to the progress window alone.
    const bool due = step <= 0 || m_clock.elapsed() >= kProgressPaceMs;
    if (due || step >= count)
        frame->progress().onProgressStatus(step, count, qs(text));
    if (due) {
        QCoreApplication::processEvents();
        m_clock.restart();
    }
}

void ProgramLoadHost::showRelayedProgress(bool last)
{
    bool begin = false, step = false;
    int count = 0, stepNo = 0, stepCount = 0;
    CString text;
    {
        std::lock_guard<std::mutex> lock(m_relayMutex);
        // Steps reach the window at the pace of progress(): each repaint
        // composes the whole window.
        if (!last && !m_relayBegin && m_clock.elapsed() < kProgressPaceMs)
            return;
        std::swap(begin, m_relayBegin);
        std::swap(step, m_relayStep);
        count = m_relayCount;
        stepNo = m_relayStepNo;
        stepCount = m_relayStepCount;
        text = m_relayText;
    }
    ShellContext* frame = m_app->shell();
    if (!m_showsProgress || !frame)
        return;
    if (begin)
        frame->progress().onProgressStatus(0, count, QString());
    if (step)
        frame->progress().onProgressStatus(stepNo, stepCount, qs(text));
    if (begin || step)
        m_clock.restart();
}

void ProgramLoadHost::runBeside(const std::function<void()>& work,
                                const std::function<void()>& turn)
{
    // The window answers the user while the work runs: what the work asks
    // of its cancel button is what the window said at the last turn.
    m_cancelSeen = cancelRequested();
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    QEventLoop loop;
    QTimer tick;
    // A turn every few milliseconds: the window's events, then the work's
    // progress and the caller's share.
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        showRelayedProgress(false);
        m_cancelSeen = cancelRequested();
        if (done) {
            loop.quit();
            return;
        }
        if (turn)
            turn();
    });
    tick.start();
    loop.exec();
    worker.join();
    showRelayedProgress(true);
    m_clock.restart();
    if (failure)
        std::rethrow_exception(failure);
}

void ProgramLoadHost::breathe()
{
    if (!m_showsProgress || m_clock.elapsed() < kProgressPaceMs)
        return;
    QCoreApplication::processEvents();
    m_clock.restart();
}
