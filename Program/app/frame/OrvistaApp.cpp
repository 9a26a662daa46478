#include "OrvistaApp.h"

#include "CommandWords.h"
#include "FrameworkWords.h"
#include "Document.h"
#include "FrameworkHost.h"
#include "GraphicsModule.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "ModuleCheck.h"
#include "Reactors.h"
#include "StartupTrace.h"

#include "orvista/FormatTable.h"
#include "orvista/PackageImport.h"
#include "orvista/Utilities.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTimer>
#include <QTranslator>

#include <GeoMeshEngine.h>
#include <VyEdCommand.h>
#include <VyFramework.h>
#include <VyGloPathManger.h>
#include <WqLogger.h>
#include <lumevarqt/HostGLWidget.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>

#include <cstdio>
#include <cstdlib>

namespace {
OrvistaApp* g_app = nullptr;
QElapsedTimer g_clock;
} // namespace

OrvistaApp::OrvistaApp()
{
    g_app = this;
    g_clock.start();
}

OrvistaApp::~OrvistaApp() { g_app = nullptr; }

OrvistaApp* OrvistaApp::instance() { return g_app; }

ShellContext* OrvistaApp::shell() const { return m_frame; }

void OrvistaApp::setDefaultSurfaceFormat() { lumevarqt::applyDefaultSurfaceFormat(); }

void OrvistaApp::reportError(const QString& text)
{
    std::fprintf(stderr, "Orvista: %s\n", text.toLocal8Bit().constData());
    if (m_quitAfterFirstFrame || m_noMessageBoxes || !m_frame)
        return;
    releaseWindowPaints(); // a box shows over the painted window
    QMessageBox::critical(m_frame, QStringLiteral("错误"), text);
}

void OrvistaApp::reportMessage(const QString& text, const QString& caption)
{
    std::fprintf(stderr, "Orvista: %s\n", text.toLocal8Bit().constData());
    if (m_quitAfterFirstFrame || m_noMessageBoxes || !m_frame)
        return;
    releaseWindowPaints();
    if (caption == QStringLiteral("警告"))
        QMessageBox::warning(m_frame, caption, text);
    else
        QMessageBox::information(m_frame, caption, text);
}

bool OrvistaApp::confirm(const QString& text, const QString& caption)
{
    std::fprintf(stderr, "Orvista: %s\n", text.toLocal8Bit().constData());
    if (m_quitAfterFirstFrame || m_noMessageBoxes || !m_frame)
        return false;
    releaseWindowPaints();
    return QMessageBox::warning(m_frame, caption, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

ShellApp::SaveAnswer OrvistaApp::askToSave(const QString& text)
{
    std::fprintf(stderr, "Orvista: %s\n", text.toLocal8Bit().constData());
    if (m_quitAfterFirstFrame || m_noMessageBoxes || !m_frame)
        return SaveAnswer::Discard;
    releaseWindowPaints();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("岫衡BIM汇景浏览器"), text,
                    QMessageBox::NoButton, m_frame);
    box.setObjectName(QStringLiteral("SaveChanges"));
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == discard)
        return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

bool OrvistaApp::initInstance(const QStringList& arguments)
{
    // Settings live under the organisation and application key of the program.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrel/QnTavrel"));
    QCoreApplication::setApplicationName(QStringLiteral("QnOrvista"));
    // The window speaks Chinese; so do the buttons and dialogs Qt makes.
    if (!m_qtTranslator) {
        m_qtTranslator = new QTranslator(this);
        if (m_qtTranslator->load(QStringLiteral("qtbase_zh_CN"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(m_qtTranslator);
    }

    QSize size;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--grab-view") && i + 1 < arguments.size())
            m_grabView = arguments[++i];
        else if (a == QLatin1String("--grab-window") && i + 1 < arguments.size())
            m_grabWindow = arguments[++i];
        else if (a == QLatin1String("--quit-after-first-frame"))
            m_quitAfterFirstFrame = true;
        else if (a == QLatin1String("--no-message-boxes"))
            m_noMessageBoxes = true;
        else if (a == QLatin1String("--size") && i + 1 < arguments.size()) {
            const QStringList wh = arguments[++i].split(QLatin1Char('x'));
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!a.startsWith(QLatin1String("--")) && m_startFile.isEmpty())
            m_startFile = a;
    }

    m_appFolder = QString::fromStdWString(vyplat::executableFolder());
    m_configFile = m_appFolder + QStringLiteral("Config/Config.ini");
    m_config.load(m_configFile.toStdWString());
    // The temporary folder belongs to this instance alone; only folders of
    // instances that are gone are removed at start-up.
    std::wstring base = m_appFolder.toStdWString() + L"temporary";
    if (!m_instance.create(base)) {
        std::wstring fallback = vyplat::tempFolder() + L"orvista";
        m_instance.create(fallback);
    }
    m_tempFolder = QString::fromStdWString(m_instance.path());
    // Roams are the user's work and outlive the instance: they go to the
    // user's data folder, to the instance's folder only when there is none.
    const std::wstring data = vyplat::userDataFolder();
    m_roamFolder = data.empty() ? m_tempFolder + QStringLiteral("Roam")
                                : QString::fromStdWString(data) + QStringLiteral("Orvista/Roam");
    vyplat::makeFolderPath(m_roamFolder.toStdWString());
    m_defaultGeoImage = m_appFolder + QStringLiteral("Materials/地质图片/地质.残积土.残积土.jpg");
    m_helpFile = m_appFolder + QStringLiteral("Help/岫衡BIM汇景浏览器用户手册.pdf");
    m_monitorDb = m_tempFolder + QStringLiteral("Monitor.db");
    m_constructionDb = m_tempFolder + QStringLiteral("Construction.db");
    startupTrace::mark("configuration and folders");
    // A package named on the command line is unpacked and decoded while the
    // framework and the window come up; its open takes what was read.
    if (!m_startFile.isEmpty()) {
        const QFileInfo start(m_startFile);
        const orvista::FileFormat* format =
            orvista::FormatTable::Instance().find(start.fileName().toStdWString());
        if (format && format->reader == &orvista::ImportPackage)
            orvista::ReadPackageAhead(start.absoluteFilePath().toStdWString(),
                                      m_tempFolder.toStdWString());
    }

    // The framework comes up before the main frame: registry, graphics
    // module, the modules of the program's list, working database.
    m_host = std::make_unique<OrvistaHostApp>(this);
    vyInitialize(m_host.get());
    startupTrace::mark("framework and modules");
    // Every module loaded by name later on is looked for now: the kernel's
    // algorithm adapter and the plug-ins of both module lists.
    {
        std::vector<std::wstring> lists;
        if (const wchar_t* frameworkList = vyGetPluginsIniPath())
            if (*frameworkList)
                lists.emplace_back(frameworkList);
        lists.push_back(m_host->ModuleFileName() + L".dlcfg");
        m_missingModules = modulecheck::missingModulesText(modulecheck::missingModules(lists));
        if (!m_missingModules.isEmpty())
            if (WqLogger* logger = WqLogger::getSysLogger())
                if (logger->isEnabledFor(WqLogger::kWarn))
                    logger->log(WqLogger::kWarn, __FILE__, __LINE__, __func__, L"%ls",
                                m_missingModules.toStdWString().c_str());
    }
    startupTrace::mark("run-time modules checked");
    // Geometries hand their arrays to the driver as buffer objects: a big
    // mesh is copied once instead of being compiled into a display list,
    // and draws the same.
    if (lumevar::ViewControl* control = graphicsControl())
        control->preferBufferObjects();
    // The kernel's meshes re-triangulate, swap edges and find borders
    // through the in-house engine.
    Vask::installInHouseMeshEngine();
    m_frameworkUp = true;
    // The shell's words run on the framework's command line.
    registerCommandWords([this](const QString& word, const QString& args) { runWord(word, args); });
    registerReactorClasses();

    m_document = new Document(this);
    m_frame = new MainFrame(this);
    startupTrace::mark("main frame built");
    // The reactors attach themselves to the framework's editor.
    m_eventReactor = std::make_unique<CBimEventReactor>();
    m_commandReactor = std::make_unique<CommandReactor>();
    m_host->document().view().setWindow(m_frame->view());
    connect(m_frame->view(), &ModelView::frameRendered, this, &OrvistaApp::onFrame);
    connect(&m_frame->progress(), &ProgressController::progressDialogShowing, this,
            &OrvistaApp::releaseWindowPaints);

    // The framework's document with its graphics device and view on the
    // main frame's view exists before any file is opened.
    if (!command(QStringLiteral("_new")) || !m_frame->view()->hasGraphicsView())
        reportError(QStringLiteral("三维视图无法创建：图形模块未加载。"));
    m_frame->view()->setBackgroundColor(0x33, 0x33, 0x33);
    startupTrace::mark("framework document _new on the view");
    command(QStringLiteral("ModeEngageRotate"));
    // The model's changes are followed from here on; the empty model of a
    // start has none.
    m_document->watchChanges();
    m_document->setUnmodified();
    // Showing the window paints the view at once, inside show(); with a
    // start-up file to open, that picture would be replaced before the
    // event loop could put it on the screen, so it is not drawn.
    m_frame->view()->setPaintsSkipped(!m_startFile.isEmpty());
    // With a start-up file the window's first picture is the model. Until
    // the file is in the view's scene the window paints nothing: its first
    // showing (an empty view) and the reader's progress steps would each
    // put the whole window, view included, on the screen once more, only to
    // be replaced. A read that takes longer shows the window with its
    // progress after a moment; a progress window or a message on the way
    // shows it first.
    if (!m_startFile.isEmpty())
        holdWindowPaints();
    if (size.isValid()) {
        m_frame->resize(size);
        m_frame->show();
    } else {
        // Without a window manager nothing maximises the window: it takes
        // the screen's free area itself, and a manager maximises it as well.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_frame->setGeometry(screen->availableGeometry());
        m_frame->showMaximized();
    }
    // Showing lays the window out once; some widgets then change their size
    // hints (a ribbon narrower than its panels shows its scroll bar and
    // grows by its height), and the layout they ask for would move the view
    // in the event loop's first pass: a new frame buffer and a frame drawn
    // at the old size. Laid out again now, the view has its final size
    // before the event loop puts anything on the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_frame->view()->setPaintsSkipped(false);
    startupTrace::mark("main frame shown");
    m_treeEventsEnabled = false;

    QTimer::singleShot(0, this, [this] {
        startupTrace::mark("event loop running");
        // The model shows in the window's next paint; the frames that the
        // loading and the camera's placement ask for on the way draw nothing.
        if (!m_startFile.isEmpty() && !refuseStartFileForLoad()) {
            // The hold lasts a moment of the read itself, however long the
            // window took to come up before it.
            if (m_paintsHeld)
                QTimer::singleShot(kLongestHoldMs, this, &OrvistaApp::releaseWindowPaints);
            m_frame->view()->placeCameraUndrawn(
                [this] { m_document->open(QFileInfo(m_startFile).absoluteFilePath()); });
        }
        // A package read ahead that the open did not take goes now.
        orvista::DropPackageReadAhead();
        startupTrace::mark("start-up file opened");
        m_treeEventsEnabled = true;
        m_startDone = true;
        releaseWindowPaints();
        m_frame->view()->update();
        reportMissingModules();
    });
    return true;
}

void OrvistaApp::reportMissingModules()
{
    if (m_missingModules.isEmpty())
        return;
    std::fprintf(stderr, "Orvista: %s\n", m_missingModules.toLocal8Bit().constData());
    if (m_quitAfterFirstFrame || m_noMessageBoxes || !m_frame)
        return;
    // Said once, over the window, which stays usable for what still works.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("警告"), m_missingModules,
                                QMessageBox::Ok, m_frame);
    box->setObjectName(QStringLiteral("MissingModules"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool OrvistaApp::refuseStartFileForLoad()
{
    // A file that 打开 refuses but 模型 > 加载 takes is named with the
    // command that reads it.
    const orvista::FileFormat* format =
        orvista::FormatTable::Instance().find(QFileInfo(m_startFile).fileName().toStdWString());
    if (!format || (format->offers & orvista::kOpenable) ||
        !(format->offers & orvista::kInLoadFilter))
        return false;
    reportError(QStringLiteral("不支持的文件格式。\n%1\n%2 文件不能用“打开”打开，"
                               "请在程序中用 模型 > 加载 把它加载到当前模型中。")
                    .arg(m_startFile, QString::fromStdWString(format->name)));
    m_startFileRefused = true;
    return true;
}

void OrvistaApp::holdWindowPaints()
{
    m_paintsHeld = true;
    m_frame->setUpdatesEnabled(false);
}

void OrvistaApp::releaseWindowPaints()
{
    if (!m_paintsHeld || !m_frame)
        return;
    m_paintsHeld = false;
    // The whole window is painted in the next pass of the event loop (the
    // view too once its own updates are back).
    m_frame->setUpdatesEnabled(true);
}

void OrvistaApp::onFrame(bool hasGeometry)
{
    static bool firstReported = false;
    // Told once the painted frame's scene held the model, not as soon as
    // the database holds entities.
    if (hasGeometry && !firstReported && m_frame->view()->modelInScene()) {
        firstReported = true;
        startupTrace::mark("first frame with the model");
        std::fprintf(stderr, "Orvista: first frame with the model after %lld ms\n",
                     static_cast<long long>(g_clock.elapsed()));
    }
    if (!m_quitAfterFirstFrame || m_finished || !m_startDone)
        return;
    // Quit once the start-up file is shown (or could not be opened).
    if (hasGeometry || m_startFile.isEmpty() || m_startFileRefused ||
        !m_document->lastError().isEmpty()) {
        m_finished = true;
        QTimer::singleShot(0, this, &OrvistaApp::finishUnattended);
    }
}

void OrvistaApp::finishUnattended()
{
    startupTrace::mark("unattended run ends");
    if (!m_grabView.isEmpty()) {
        QImage image = m_frame->view()->grabFramebuffer();
        if (!image.save(m_grabView))
            std::fprintf(stderr, "Orvista: cannot write %s\n",
                         m_grabView.toLocal8Bit().constData());
    }
    if (!m_grabWindow.isEmpty()) {
        QPixmap shot = lumevarqt::grabWithViews(m_frame);
        if (!shot.save(m_grabWindow))
            std::fprintf(stderr, "Orvista: cannot write %s\n",
                         m_grabWindow.toLocal8Bit().constData());
    }
    m_frame->close();
    QCoreApplication::quit();
}

int OrvistaApp::exitInstance(int code)
{
    startupTrace::mark("event loop left");
    // A start-up package whose open never came goes with its work folder.
    orvista::DropPackageReadAhead();
    QFile::remove(m_monitorDb);
    QFile::remove(m_constructionDb);
    if (m_frame) {
        // The graphics view frees its GL objects while the window's context
        // lives, before the framework deletes it.
        ModelView* view = m_frame->view();
        if (vyplat::HostWindowClient* client = view->client()) {
            view->makeCurrent();
            view->setClient(nullptr);
            client->hostClosing();
            view->doneCurrent();
        }
    }
    startupTrace::mark("view let go of the graphics module");
    m_eventReactor.reset();
    m_commandReactor.reset();
    if (m_frameworkUp) {
        unregisterCommandWords();
        unregisterReactorClasses();
        m_document->forgetDatabase();
        vyUninitialize();
        m_frameworkUp = false;
        startupTrace::mark("framework stopped");
    }
    if (m_processEndsOnExit && teardownCanBeLeftToSystem()) {
        // Settings were written when the main frame closed and the framework
        // has stopped: what is left is memory, windows and GL objects, which
        // the system takes back with the process. Taking them apart one by
        // one (widgets, Qt's contexts, the driver, library destructors)
        // would only keep the user waiting.
        m_instance.remove();
        startupTrace::mark("temporary folder gone, process ends");
        std::fflush(nullptr);
        std::_Exit(code);
    }
    delete m_frame;
    m_frame = nullptr;
    m_host.reset();
    m_instance.remove();
    startupTrace::mark("main frame and temporary folder gone");
    return code;
}

bool OrvistaApp::teardownCanBeLeftToSystem()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's leak check runs after a full teardown.
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
    return false;
#endif
#endif
    // Qt hands the clipboard's contents to the clipboard manager while the
    // application object goes away: text copied in the program stays
    // pasteable after it.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return !(clipboard && clipboard->ownsClipboard());
}

bool OrvistaApp::command(const QString& text)
{
    if (!m_frame)
        return false;
    ModelView* view = m_frame->view();
    const QString word = text.trimmed();
    if (word == QLatin1String("redrawall")) {
        vyedCommand(L"redrawall");
        startupTrace::mark("scene rebuilt (redrawall)");
        view->update();
        return true;
    }
    if (word.startsWith(QLatin1String("operView ")))
        return view->standardView(word.mid(9).trimmed());
    return vyedCommand(text.toStdWString().c_str()) == kVyCmdRan;
}

void OrvistaApp::runWord(const QString& word, const QString& args)
{
    const words::Word* w = words::findWord(word);
    if (!m_frame || !w || w->answerer != words::Answerer::Shell)
        return;
    ModelView* view = m_frame->view();
    using R = words::ShellRequest;
    switch (w->request) {
    case R::EngageRotate:
        view->setMode(ModelView::Mode::EngageRotate);
        break;
    case R::DynamicRotate:
        view->setMode(ModelView::Mode::DynamicRotate);
        break;
    case R::Pan:
        view->setMode(ModelView::Mode::Pan);
        break;
    case R::FrameScale:
        view->setMode(ModelView::Mode::FrameScale);
        break;
    case R::Zoom:
        view->setMode(ModelView::Mode::Zoom);
        break;
    case R::Pick:
        view->setMode(ModelView::Mode::Pick);
        break;
    case R::FrameSelect:
        view->setMode(ModelView::Mode::FrameSelect);
        break;
    case R::Measure:
        view->setMode(ModelView::Mode::Measure);
        break;
    case R::Shaded:
    case R::Wireframe:
        view->setWireframe(w->request == R::Wireframe);
        break;
    // Walking and camera paths.
    case R::Walk:
        view->setMode(ModelView::Mode::Walk);
        break;
    case R::PathRecordStart:
        view->startPathRecording();
        break;
    case R::PathRecordEnd:
        view->stopPathRecording();
        break;
    case R::PathRestart:
        view->restartPath();
        break;
    case R::PathPause:
        view->pausePath();
        break;
    case R::PathContinue:
        view->continuePath();
        break;
    case R::SectionStart:
        m_frame->sections().start(args.trimmed());
        break;
    case R::SectionStop:
        m_frame->sections().stop();
        break;
    // The selection follows a dragger until the drag is stopped.
    case R::EntityDragStart:
        view->setMode(ModelView::Mode::DragEntities);
        break;
    case R::EntityDragStop:
        view->stopEntityDrag();
        break;
    // A standard view turns the camera from afar; the model then fills the view.
    case R::ZoomAll:
        view->zoomAll();
        break;
    case R::None:
        break;
    }
}
