#pragma once
// What the program tests share: running the program, the sample model,
// clicks and the framework's selection, pixel checks, and the fixture that
// drives one main window inside the test process.
#include "ClassTreePane.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "PropertiesPane.h"
#include "Ribbon.h"
#include "Roaming.h"
#include "SmallDialogs.h"
#include "ProgramLoadHost.h"
#include "orvista/LoadFile.h"
#include "orvista/MeshSetFile.h"
#include <QnGeMatrix.h>
#include <CameraPathHandler.h>
#include <CustomManipulator.h>
#include <QnGpOsgViewKernelGs.h>
#include <QnDbExtents.h>
#include <QnGsOsgNode.h>
#include <QnGsOsgView.h>
#include <QnGsManager.h>
#include <LumevarViewControl.h>
#include <LumevarViewServices.h>
#include <VyDbOpen.h>
#include <VyDbLayerTable.h>
#include <VySelectionSets.h>
#include <VySpTriMesh.h>
#include <QDockWidget>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QThread>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace harness {

// The id of a command of the table, for the parts of the window that are
// keyed by it (the ribbon's split buttons, sliders and colour buttons, an
// action's data); a name the table does not know fails the test.
inline int commandNamed(const std::string& name)
{
    const Command* c = findCommand(name);
    if (!c) {
        ADD_FAILURE() << "no command is named \"" << name << "\"";
        return -1;
    }
    return c->id;
}

// The name of a command id (what a split button remembers); "" for none.
inline std::string commandName(int id)
{
    const Command* c = findCommand(id);
    return c ? c->name : "";
}

// Runs a command of the table by name; a name the table does not know fails
// the test.
inline bool runNamed(MainFrame* frame, const std::string& name)
{
    const int id = commandNamed(name);
    return id > 0 && frame->runCommand(id);
}

// A command's action in the window is checked, enabled; a name the table
// does not know fails the test (and answers false).
inline bool isChecked(MainFrame* frame, const std::string& name)
{
    QAction* a = commandNamed(name) > 0 ? frame->action(name) : nullptr;
    return a && a->isChecked();
}
inline bool isEnabled(MainFrame* frame, const std::string& name)
{
    QAction* a = commandNamed(name) > 0 ? frame->action(name) : nullptr;
    return a && a->isEnabled();
}

// Folders of one test process; they go when the process ends.
inline std::vector<std::string>& scratchDirs()
{
    static std::vector<std::string> dirs;
    return dirs;
}

inline void removeScratchDirs()
{
    for (const std::string& dir : scratchDirs())
        QDir(QString::fromStdString(dir)).removeRecursively();
}

inline std::string scratchDir()
{
    char tmpl[] = "/tmp/orv-prog-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    if (scratchDirs().empty())
        std::atexit(removeScratchDirs);
    scratchDirs().push_back(dir);
    return dir;
}

// Points the user's configuration, data and state (log) folders into a
// scratch folder, so that no test writes into the real user's home; programs
// the test starts inherit it.
inline void isolateUserFolders()
{
    const std::string dir = scratchDir();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
}

// Runs a program with arguments; answers its exit code, stderr in err.
inline int run(const std::vector<std::string>& args, std::string* err = nullptr,
               pid_t* pidOut = nullptr)
{
    std::string errFile = scratchDir() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pidOut)
        *pidOut = pid;
    int status = 0;
    waitpid(pid, &status, 0);
    if (err) {
        FILE* f = std::fopen(errFile.c_str(), "r");
        char b[4096];
        size_t n;
        err->clear();
        while (f && (n = std::fread(b, 1, sizeof b, f)) > 0)
            err->append(b, n);
        if (f)
            std::fclose(f);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The sample's clay orange under any light, its highlights included: red at
// least green, green clearly above blue (the grey background has neither).
inline bool isModelColour(QRgb c)
{
    return qRed(c) > 60 && qRed(c) >= qGreen(c) && qGreen(c) > qBlue(c) + 15;
}

// How many pixels of a 3-pixel grid differ between two pictures of one size.
inline int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The view's centre (a 9 x 9 block) shows the model: no background pixel,
// and the model's colour on all but a few (a specular highlight may bleach
// some to white). Unless other bodies lie behind it, the background shows
// at the corners.
inline void expectModelAtCentre(const QImage& image, const char* what,
                                bool backgroundAtCorners = true)
{
    ASSERT_FALSE(image.isNull()) << what;
    const int cx = image.width() / 2, cy = image.height() / 2;
    int model = 0, background = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const QRgb c = image.pixel(cx + dx, cy + dy);
            model += isModelColour(c);
            background += (c & 0xFFFFFF) == 0x333333u;
        }
    EXPECT_GE(model, 72) << what << ": centre pixel " << std::hex << image.pixel(cx, cy);
    EXPECT_EQ(background, 0) << what;
    // The background stays visible at the corners.
    if (backgroundAtCorners) {
        EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x333333u) << what;
    }
}

inline std::string sampleFile()
{
    static std::string path;
    if (path.empty()) {
        path = scratchDir() + "/样例.stl";
        EXPECT_EQ(run({SAMPLE_EXE, path, "48"}), 0);
    }
    return path;
}

#ifdef GEO_FIXTURE_EXE
// The synthetic geology model, at survey coordinates (its bodies about
// (500100, 3500100)).
inline std::string geologyFile()
{
    static std::string path;
    if (path.empty()) {
        path = scratchDir() + "/勘察工程.qnqmd";
        EXPECT_EQ(run({GEO_FIXTURE_EXE, path}), 0);
    }
    return path;
}
#endif

// A left click without a drag at a window point of the widget. A view takes
// its clicks in its next frame, which is drawn before this returns.
inline void click(QWidget* widget, const QPointF& at,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }
    if (auto* view = dynamic_cast<lumevarqt::HostGLWidget*>(widget))
        view->grabFramebuffer();
}

// The framework's selection set.
inline std::vector<DbObjectId> frameworkSelection()
{
    DbObjectIdArray ids;
    vyedSSGet(ids);
    std::vector<DbObjectId> out;
    for (int i = 0; i < ids.length(); ++i)
        out.push_back(ids[i]);
    return out;
}

// The graphics module's view of the framework's document, for tests that
// look inside it (the shell itself reaches it only through its view control).
inline QnGsOsgView* osgViewOf(ModelView*) { return dynamic_cast<QnGsOsgView*>(vygsGetGsView(0)); }

// The camera's eye, centre and up as the view reports them.
inline bool cameraPoseOf(ModelView* view, osg::Vec3d& eye, osg::Vec3d& centre, osg::Vec3d& up)
{
    lumevar::Point3 e, c, u;
    if (!view->cameraPose(e, c, u))
        return false;
    eye.set(e.x, e.y, e.z);
    centre.set(c.x, c.y, c.z);
    up.set(u.x, u.y, u.z);
    return true;
}

// The scene group the graphics module drew an entity into; null when none.
inline osg::Node* sceneNodeOf(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return nullptr;
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    osg::Node* scene = node ? node->osgNode() : nullptr;
    entity->close();
    return scene;
}

inline bool entityBounds(const DbObjectId& id, QnDbExtents& box)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return false;
    const bool ok = entity->bounds(box);
    entity->close();
    return ok;
}

inline std::vector<std::string> instanceFolders(pid_t pid)
{
    std::vector<std::string> found;
    std::string exe = ORVISTA_EXE;
    std::string base = exe.substr(0, exe.rfind('/')) + "/temporary";
    DIR* d = opendir(base.c_str());
    if (!d)
        return found;
    std::string prefix = "orvista-" + std::to_string(pid) + "-";
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0)
            found.push_back(e->d_name);
    closedir(d);
    return found;
}

// Answers the modal message boxes that come up while `work` runs: each
// one's text (and caption, when asked for) is kept and it is answered with
// `button`, or closed when it has no such button.
inline std::vector<QString> answeringBoxes(QMessageBox::StandardButton button,
                                           const std::function<void()>& work,
                                           std::vector<QString>* captions = nullptr)
{
    std::vector<QString> texts;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                texts.push_back(box->text());
                if (captions)
                    captions->push_back(box->windowTitle());
                // A box without that button (a warning) is closed.
                if (QAbstractButton* b = box->button(button))
                    b->click();
                else
                    box->reject();
            }
    });
    timer.start();
    work();
    return texts;
}

// Runs `work` while a timer hands every visible top-level widget that
// `wanted` picks to `answer` (once each). A modal window left unanswered for
// 20 seconds is rejected, so that a test fails instead of hanging.
inline void answering(const std::function<bool(QWidget*)>& wanted,
                      const std::function<void(QWidget*)>& answer,
                      const std::function<void()>& work)
{
    QTimer timer;
    timer.setInterval(30);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && wanted(w)) {
                answer(w);
                return;
            }
        if (++ticks > 650)
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
    });
    timer.start();
    work();
}

inline void answering(const QString& name, const std::function<void(QWidget*)>& answer,
                      const std::function<void()>& work)
{
    answering([&name](QWidget* w) { return w->objectName() == name; }, answer, work);
}

// Runs the document attach command, filling the document dialog as a user
// would.
inline void attachDocument(MainFrame* frame, const QString& code, const QString& name, int type,
                           const QString& link)
{
    answering(
        [](QWidget* w) {
            return qobject_cast<DocumentLinkDialog*>(w) && !w->property("answered").toBool();
        },
        [&](QWidget* w) {
            auto* dialog = static_cast<DocumentLinkDialog*>(w);
            dialog->setProperty("answered", true);
            dialog->codeEdit()->insert(code);
            dialog->nameEdit()->insert(name);
            dialog->typeBox()->setCurrentIndex(type);
            dialog->linkEdit()->insert(link);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        },
        [&] { frame->runCommand("document.attach"); });
}

// Keeps a file as it was: what a test writes to it is undone when the
// keeper goes (a folder made for it goes too when nothing else is in it).
struct KeepFile {
    QString path;
    bool had = false;
    QByteArray bytes;
    explicit KeepFile(const QString& p) : path(p)
    {
        QFile f(path);
        had = f.open(QIODevice::ReadOnly);
        bytes = had ? f.readAll() : QByteArray();
    }
    ~KeepFile()
    {
        QFile::remove(path);
        QFile f(path);
        if (had && f.open(QIODevice::WriteOnly))
            f.write(bytes);
        else if (!had)
            QDir().rmdir(QFileInfo(path).absolutePath());
    }
};

// The open model as the tests look at it: the entities of the document's
// database, each read back as a mesh (points where the entity's placement
// put them).
class ModelQuery {
public:
    explicit ModelQuery(Document* document) : m_doc(document) {}
    size_t count() const { return m_doc->entities().size(); }
    std::vector<DbObjectId> allIds() const { return m_doc->entities(); }
    // The box (0,0,0)-(1,1,1) when no entity has one.
    orvista::Box3 extents() const { return extents(allIds()); }
    orvista::Box3 extents(const std::vector<DbObjectId>& ids) const
    {
        orvista::Box3 box = orvista::EntitiesBox(m_doc->host(), ids);
        if (!box.valid) {
            box.min = {{0, 0, 0}};
            box.max = {{1, 1, 1}};
        }
        return box;
    }
    // The first entity of that name; null when none has it.
    DbObjectId named(const wchar_t* name) const
    {
        for (const DbObjectId& id : allIds())
            if (auto m = find(id); m && m->name == name)
                return id;
        return DbObjectId();
    }
    // Null for an id that opens as no entity.
    std::unique_ptr<const orvista::MeshEntity> find(const DbObjectId& id) const
    {
        auto mesh = std::make_unique<orvista::MeshEntity>();
        return read(id, *mesh) ? std::move(mesh) : nullptr;
    }
    std::vector<orvista::MeshEntity> entities() const
    {
        std::vector<orvista::MeshEntity> out;
        for (const DbObjectId& id : allIds()) {
            out.emplace_back();
            read(id, out.back());
        }
        return out;
    }
    // Moves entities by a row-major 4x4 matrix (translation in the last
    // column).
    void transform(const std::vector<DbObjectId>& ids, const std::array<double, 16>& m) const
    {
        TransformEntities(ids, MatrixFromRows(m));
    }
    void translate(const std::vector<DbObjectId>& ids, const std::array<double, 3>& t) const
    {
        orvista::MoveEntities(ids, t);
    }
    // What the properties pane shows of an entity.
    void setNames(const DbObjectId& id, const wchar_t* name, const wchar_t* code) const
    {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            return;
        if (VyDbEntity* e = VyDbEntity::cast(entity)) {
            e->SetEntName(name);
            e->SetEntNumber(code);
        }
        entity->close();
    }
    // Puts an entity on the named layer (made when missing).
    void setLayer(const DbObjectId& id, const wchar_t* layer) const
    {
        const DbObjectId record = GetOrCreateLayer(CString(layer));
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            return;
        entity->setLayer(record);
        entity->close();
    }
    // A mesh added to the model as a reader adds one; null when refused.
    DbObjectId add(const orvista::MeshEntity& m) const
    {
        LoadMeshData mesh;
        for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
            mesh.points.push_back({m.vertices[i], m.vertices[i + 1], m.vertices[i + 2]});
        for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
            mesh.triangles.push_back({int32_t(m.triangles[i]), int32_t(m.triangles[i + 1]),
                                      int32_t(m.triangles[i + 2])});
        orvista::LoadResult result;
        return orvista::AddMeshEntity(m_doc->host(), mesh,
                                      {m.name, m.code, m.layer, m.colour, m.guid}, result);
    }

private:
    static bool read(const DbObjectId& id, orvista::MeshEntity& out)
    {
        QnDbEntity* entity = nullptr;
        if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            return false;
        out.layer = entity->layer() ? entity->layer() : L"";
        out.visible = entity->visibility() == WqDb::kVisible;
        if (VyDbEntity* e = VyDbEntity::cast(entity)) {
            CString guid, code, name, showName, typeCode;
            e->GetBaseProperties(guid, code, name, showName, typeCode);
            out.guid = guid.GetString();
            out.code = code.GetString();
            out.name = name.GetString();
            out.colour = static_cast<uint32_t>(e->GetEntColor());
        }
        if (VySpTriMesh* mesh = VySpTriMesh::cast(entity)) {
            const QnGeMatrix placed = mesh->GetVyDbShapeEntityMartix();
            const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
            for (int i = 0; i < points.length(); ++i) {
                QnGePoint p = points[i] ? *points[i] : QnGePoint();
                p.transformBy(placed);
                out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
            }
            const VyDbIndexPtrArray& faces = *mesh->GetGeFaceIndexArrayOriginal();
            for (int i = 0; i < faces.length(); ++i)
                if (const tagGeIndex3* t = faces[i])
                    out.triangles.insert(out.triangles.end(),
                                         {uint32_t(t->a), uint32_t(t->b), uint32_t(t->c)});
        }
        entity->close();
        return true;
    }
    Document* m_doc;
};

// In one process: the main window driven as a user would.
class ProgramUi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        isolateUserFolders();
        OrvistaApp::setDefaultSurfaceFormat();
        static int argc = 1;
        static char name[] = "OrvistaProgramTests";
        static char* argv[] = {name, nullptr};
        s_qt = new QApplication(argc, argv);
        s_app = new OrvistaApp;
        // The toolkit has set the locale from the environment; a run that
        // asks for a decimal-comma one must get it.
        if (const char* all = std::getenv("LC_ALL"); all && std::strncmp(all, "de_DE", 5) == 0) {
            EXPECT_EQ(*std::localeconv()->decimal_point, ',') << all << " is not installed";
        }
        ASSERT_TRUE(s_app->initInstance({QStringLiteral("Orvista"), QStringLiteral("--size"),
                                         QStringLiteral("1000x700"),
                                         QStringLiteral("--no-message-boxes")}));
        // Commands write a copy of the configuration beside the program, one
        // per test process: processes run side by side and must neither see
        // each other's writes nor the file half restored.
        const QString copy = QString::fromStdString(scratchDir() + "/Config.ini");
        QFile::copy(s_app->configFile(), copy);
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        s_app->useConfigFile(copy);
        waitFrames(2);
    }
    static void TearDownTestSuite()
    {
        s_app->exitInstance(0);
        delete s_app;
        delete s_qt;
    }
    static void waitFrames(int frames)
    {
        ModelView* view = s_app->mainFrame()->view();
        const int target = view->framesDrawn() + frames;
        QElapsedTimer clock;
        clock.start();
        while (view->framesDrawn() < target && clock.elapsed() < 20000) {
            view->update();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    static QImage grabView()
    {
        waitFrames(2);
        return s_app->mainFrame()->view()->grabFramebuffer();
    }
    static Document* doc() { return s_app->document(); }
#ifdef GEO_FIXTURE_EXE
    // The synthetic geology model, seen from a standard view ("top",
    // "leftfront") and framed whole.
    static void openGeologyFrom(const char* view)
    {
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
            << doc()->lastError().toStdString();
        s_app->command(QStringLiteral("operView ") + QLatin1String(view));
        s_app->mainFrame()->view()->zoomAll();
        grabView();
    }
    static void openGeologyFromAbove() { openGeologyFrom("top"); }
#endif
    static ModelQuery model() { return ModelQuery(doc()); }
    // Two copies of the sample side by side, seen from above: the first
    // about the origin, the second moved 100 m along x (the sample is 80 m
    // wide).
    static void openTwoCopies(DbObjectId& a, DbObjectId& b)
    {
        ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
        ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
        ASSERT_EQ(model().count(), 2u);
        a = model().allIds()[0];
        b = model().allIds()[1];
        model().transform({b}, {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        s_app->command(QStringLiteral("redrawall"));
        s_app->command(QStringLiteral("operView top"));
        s_app->mainFrame()->view()->zoomAll();
    }

    static inline QApplication* s_qt = nullptr;
    static inline OrvistaApp* s_app = nullptr;
};

// Answers the program's file dialog of that name with the file, as a user
// who types its path; rejects it after a while so that a test fails
// instead of hanging.
class FileDialogAnswer {
public:
    FileDialogAnswer(const QString& dialogName, const QString& file)
    {
        m_timer.setInterval(50);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this, dialogName, file] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->reject();
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible() || dialog->objectName() != dialogName)
                    continue;
                if (m_clock.elapsed() > 30000) {
                    dialog->reject();
                    continue;
                }
                for (QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>())
                    if (list->selectionModel())
                        list->selectionModel()->clearSelection();
                dialog->setDirectory(QFileInfo(file).absolutePath());
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QFileInfo(file).fileName());
                if (dialog->selectedFiles() == QStringList{file}) {
                    static_cast<QDialog*>(dialog)->accept();
                    answered = true;
                }
            }
        });
        m_timer.start();
    }
    bool answered = false;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The ribbon button of a command: its category becomes the active one and
// the button is clicked as a user clicks it. A command on no category, or
// on a hidden one, fails the test.
inline void clickRibbon(MainFrame* frame, const char* name)
{
    QAction* action = frame->action(name);
    ASSERT_NE(action, nullptr) << name;
    Ribbon* ribbon = frame->ribbon();
    for (int i = 0; i < ribbon->count(); ++i) {
        auto* page = qobject_cast<QScrollArea*>(ribbon->widget(i));
        if (!page)
            continue;
        for (QToolButton* b : page->widget()->findChildren<QToolButton*>()) {
            if (b->defaultAction() != action)
                continue;
            ASSERT_TRUE(ribbon->isTabVisible(i)) << name << " on a hidden category";
            ribbon->setCurrentIndex(i);
            page->ensureWidgetVisible(b);
            QApplication::processEvents();
            ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
            click(b, QPointF(b->width() / 2.0, b->height() / 2.0));
            return;
        }
    }
    FAIL() << name << " is on no ribbon category";
}

} // namespace harness
