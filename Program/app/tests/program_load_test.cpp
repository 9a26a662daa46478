// Long loads and saves in the program: the keys, input while a load runs,
// its cancel, the progress window and what saving a model file asks.
#include "ProgramHarness.h"
#include "ProgramUiHelpers.h"
#include "IndependentProjectReader.h"

#include <DbHostApplicationServices.h>
#include <VyDbDatabase.h>
#include <GeoModelLoader.h>
#include <VyDbEntity.h>
#include <VyRxClass.h>
#include <VySpModelFiles.h>
#include <osgDB/Registry>
#include "ProgramLoadHost.h"
#include <TravelFollowHandler.h>
#include "GraphicsModule.h"
#include "orvista/IniFile.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/MeshSetFile.h"
#include "orvista/ProjectContainer.h"
#include "TriReader.h"
#include "AssociationRecords.h"
#include "VydbRibbonColor.h"
#include <VySelectionSets.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>
#include "ViewTools.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QDialog>
#include <QFontMetrics>
#include <map>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QPushButton>
#include <QPointer>
#include <QProgressBar>
#include "ModelPositionDialog.h"
#include "ProgressDialog.h"
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <array>
#include <fstream>
#include <sstream>
#include <memory>
#include <algorithm>
#include <map>
#include <QTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QElapsedTimer>
#include <functional>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

using namespace harness;

TEST_F(ProgramUi, TheKeysSaveTheProjectStartANewDocumentAndAskForHelp)
{
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/键.vypx");
    ASSERT_TRUE(doc()->save(project));
    QFile(project).resize(0);
    // The keys reach the window the user works in.
    QApplication::setActiveWindow(frame);
    frame->view()->setFocus();
    // Ctrl+S saves the project where it came from; Ctrl+N leaves an empty,
    // untitled document.
    QTest::keyClick(frame->view(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_GT(QFileInfo(project).size(), 0);
    EXPECT_EQ(model().count(), 1u);
    QTest::keyClick(frame->view(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(model().count(), 0u);
    EXPECT_EQ(frame->classPane()->topLevelItemCount(), 0);
    EXPECT_TRUE(doc()->path().isEmpty());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("岫衡BIM汇景浏览器"));
    std::vector<DbObjectId> left;
    CollectAllEntityIds(left);
    EXPECT_TRUE(left.empty()) << left.size() << " entities left";

    // F1 asks for the help file from the main window and from a dialog of
    // the program; a help file that is not there is named in the status
    // bar (this test's program folder has none).
    ASSERT_FALSE(QFileInfo::exists(s_app->helpFile()));
    frame->runCommand("select.find");
    FindEntityDialog* find = frame->search().dialog();
    ASSERT_NE(find, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(frame->view()), static_cast<QWidget*>(find)}) {
        frame->progress().setStatusText(QStringLiteral("就绪"));
        QApplication::setActiveWindow(w->window());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_P);
        EXPECT_EQ(frame->progress().statusText(), QStringLiteral("就绪"));
        QTest::keyClick(w, Qt::Key_F1);
        EXPECT_EQ(frame->progress().statusText(),
                  QStringLiteral("帮助文件不存在：") + s_app->helpFile())
            << w->metaObject()->className();
    }
    find->close();
}

TEST_F(ProgramUi, WhileALoadRunsInputReachesTheProgressWindowAndModalQuestionsAlone)
{
    MainFrame* frame = s_app->mainFrame();
    frame->progress().showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false);
    ProgressDialog* progress = frame->progress().progressDialog();
    ASSERT_NE(progress, nullptr);
    progress->setCancellable(true);
    ProgressInputGate gate([frame] { return frame->progress().progressDialog(); });
    gate.setOn(true);

    // A button of the main window takes no click, and a key runs no
    // shortcut of the frame.
    auto* frameButton = new QPushButton(QStringLiteral("frame"), frame->centralWidget());
    frameButton->show();
    int frameClicks = 0;
    QObject::connect(frameButton, &QPushButton::clicked, [&] { ++frameClicks; });
    QTest::mouseClick(frameButton, Qt::LeftButton);
    EXPECT_EQ(frameClicks, 0);
    // No window manager here gives the frame the activation shortcuts need.
    QApplication::setActiveWindow(frame);
    QAction shortcut(frame);
    shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    shortcut.setShortcutContext(Qt::ApplicationShortcut);
    frame->addAction(&shortcut);
    int shortcuts = 0;
    QObject::connect(&shortcut, &QAction::triggered, [&] { ++shortcuts; });
    QTest::keyClick(frame, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 0);

    // A question the load asks (a modal box) is answered as usual, Esc
    // included, without stopping the load.
    QMessageBox question(QMessageBox::Warning, QStringLiteral("警告"), QStringLiteral("继续？"),
                         QMessageBox::Yes | QMessageBox::No, frame);
    // A box that takes no input is closed after a while, failing the test.
    QTimer guard;
    guard.setInterval(5000);
    QObject::connect(&guard, &QTimer::timeout, [&] { question.done(-1); });
    guard.start();
    QTimer::singleShot(0, &question, [&] {
        QTest::mouseClick(question.button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_EQ(question.exec(), QMessageBox::Yes);
    guard.start();
    QTimer::singleShot(0, &question, [&] { QTest::keyClick(&question, Qt::Key_Escape); });
    EXPECT_EQ(question.exec(), QMessageBox::No);
    EXPECT_FALSE(progress->isCancelRequested());

    // The progress window's cancel button is pressed.
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress->isCancelRequested());
    EXPECT_FALSE(progress->cancelButton()->isEnabled());

    // Once the load is over the frame takes input again.
    gate.setOn(false);
    QApplication::setActiveWindow(frame);
    QTest::mouseClick(frameButton, Qt::LeftButton);
    EXPECT_EQ(frameClicks, 1);
    QTest::keyClick(frame, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1);
    frame->removeAction(&shortcut);
    delete frameButton;
    frame->progress().closeProgressDialog();
}

// A geology model of many bodies is read beside the window's thread: the
// event loop keeps turning while its bodies are read (a heartbeat of the
// test counts the turns while the progress window shows a reader's step),
// and the progress window's cancel button, or Esc, stops the load midway
// and leaves the open model as it was. Left alone, the same load brings the
// model in.
TEST_F(ProgramUi, AGeologyModelLoadsWhileTheWindowTurnsAndItsCancelLeavesTheOpenModel)
{
    const std::string geology = scratchDir() + "/many-bodies.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, geology, "1.215", "24", "20000"}), 0);
    const QString sample = QString::fromStdString(sampleFile());
    ASSERT_TRUE(doc()->open(sample));
    MainFrame* frame = s_app->mainFrame();
    const std::vector<DbObjectId> before = doc()->entities();
    const QString title = frame->windowTitle();
    ASSERT_EQ(frame->classPane()->topLevelItemCount(), 1);
    const QString topItem = frame->classPane()->topLevelItem(0)->text(0);

    // Turns of the event loop while the progress window shows a reader's
    // step; `stop` stops the load once a few were seen.
    struct Heartbeat {
        int readingTurns = 0;
        bool stopped = false;
        std::function<void(ProgressDialog*)> stop;
    };
    auto openCounting = [&](Heartbeat& beat) {
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ProgressDialog* progress = frame->progress().progressDialog();
            if (!progress || !progress->isVisible() ||
                !progress->text().startsWith(QStringLiteral("读取")))
                return;
            ++beat.readingTurns;
            if (beat.stop && !beat.stopped && beat.readingTurns >= 3 && progress->isCancellable()) {
                beat.stopped = true;
                beat.stop(progress);
            }
        });
        tick.start();
        return doc()->open(QString::fromStdString(geology));
    };

    const std::vector<std::pair<const char*, std::function<void(ProgressDialog*)>>> stops = {
        {"cancel button",
         [](ProgressDialog* p) { QTest::mouseClick(p->cancelButton(), Qt::LeftButton); }},
        {"Esc on the main window",
         [frame](ProgressDialog*) { QTest::keyClick(frame, Qt::Key_Escape); }},
    };
    for (const auto& way : stops) {
        Heartbeat beat;
        beat.stop = way.second;
        EXPECT_FALSE(openCounting(beat)) << way.first;
        EXPECT_TRUE(beat.stopped) << way.first << ": the load was over before it could be stopped";
        EXPECT_TRUE(doc()->lastError().isEmpty()) << doc()->lastError().toStdString();
        EXPECT_EQ(doc()->entities(), before) << way.first;
        EXPECT_EQ(frame->windowTitle(), title) << way.first;
        ASSERT_EQ(frame->classPane()->topLevelItemCount(), 1) << way.first;
        EXPECT_EQ(frame->classPane()->topLevelItem(0)->text(0), topItem) << way.first;
        EXPECT_EQ(frame->progress().progressDialog(), nullptr) << way.first;
    }

    Heartbeat beat;
    ASSERT_TRUE(openCounting(beat)) << doc()->lastError().toStdString();
    EXPECT_GE(beat.readingTurns, 3);
    // The survey model's few bodies and the 24 large ones.
    EXPECT_GT(doc()->entities().size(), size_t(24));
    ASSERT_EQ(frame->classPane()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->classPane()->topLevelItem(0)->text(0), QStringLiteral("KC-2026-01"));
    expectModelAtCentre(grabView(), "geology model", false);
}

namespace {

// The file names the progress window showed whenever it came up.
struct ProgressFileNames : QObject {
    QStringList names;
    ProgressFileNames() { qApp->installEventFilter(this); }
    ~ProgressFileNames() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<ProgressDialog*>(watched))
                names << dialog->fileName();
        return false;
    }
};

} // namespace

TEST_F(ProgramUi, TheProgressWindowNamesTheFileItReads)
{
    const QString sample = QString::fromStdString(sampleFile());
    ASSERT_TRUE(doc()->open(sample));
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/名.vypx");
    ASSERT_TRUE(doc()->save(project));
    const QString geology = QString::fromStdString(geologyFile());
    const struct {
        const char* what;
        std::function<bool()> work;
        QString shown;
    } cases[] = {
        {"a project", [&] { return doc()->open(project); }, QStringLiteral("名.vypx")},
        {"a model added", [&] { return doc()->append(sample, 0); }, QFileInfo(sample).fileName()},
        {"a geology model", [&] { return doc()->open(geology); }, QFileInfo(geology).fileName()},
    };
    for (const auto& c : cases) {
        ProgressFileNames shown;
        EXPECT_TRUE(c.work()) << c.what;
        EXPECT_EQ(shown.names, QStringList{c.shown}) << c.what;
        // The window goes once the model is drawn.
        waitFrames(1);
        EXPECT_EQ(s_app->mainFrame()->progress().progressDialog(), nullptr) << c.what;
    }
}

TEST_F(ProgramUi, PipesNamedLikeModelsAreRefusedWithoutWaitingOnThem)
{
    // Opening a pipe waits for a writer that never comes: the program must
    // not, whatever the kind of model the name promises.
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const QString dir = QString::fromStdString(scratchDir());
    for (const char* name : {"管道.vypx", "管道.qnqmd", "管道.vyb", "管道.stl"}) {
        const QString pipe = dir + QStringLiteral("/") + QString::fromUtf8(name);
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << name;
        EXPECT_FALSE(doc()->open(pipe)) << name;
        EXPECT_TRUE(doc()->lastError().contains(pipe)) << doc()->lastError().toStdString();
        EXPECT_TRUE(doc()->lastError().contains(QStringLiteral("不是一个普通文件")))
            << doc()->lastError().toStdString();
        EXPECT_FALSE(doc()->append(pipe, 0)) << name;
        EXPECT_EQ(model().count(), 1u) << name;
        EXPECT_EQ(doc()->path(), QString::fromStdString(sampleFile())) << name;
    }
}

TEST_F(ProgramUi, SavingAModelFileAsksForAProjectNameAndLeavesTheModelFileAlone)
{
    MainFrame* frame = s_app->mainFrame();
    const QString dir = QString::fromStdString(scratchDir());
    const QString model = dir + QStringLiteral("/甲.stl"),
                  project = dir + QStringLiteral("/乙.vypx");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sampleFile()), model));
    ASSERT_TRUE(doc()->open(model));
    const QByteArray before = [&] {
        QFile f(model);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The document is no project yet: the save command asks for a name,
    // starting on the model's own name as a project; the user picks another.
    bool answered = false;
    QString lastSeen;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w);
                dialog && dialog->isVisible() && dialog->objectName() == "SaveDialog") {
                // A file the dialog started on leaves the list's selection,
                // which would stand before the typed name.
                for (QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>())
                    if (list->selectionModel())
                        list->selectionModel()->clearSelection();
                dialog->setDirectory(dir);
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QFileInfo(project).fileName());
                lastSeen = dialog->selectedFiles().join(QStringLiteral("|"));
                if (dialog->selectedFiles() == QStringList{project}) {
                    static_cast<QDialog*>(dialog)->accept();
                    answered = true;
                }
            }
    });
    timer.start();
    QTimer::singleShot(30000, &timer, [] { // never answered: fail instead of hanging
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    });
    frame->runCommand("file.save");
    timer.stop();
    ASSERT_TRUE(answered) << lastSeen.toStdString();
    ASSERT_TRUE(QFileInfo::exists(project));
    EXPECT_EQ(doc()->path(), project);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("乙 - 岫衡BIM汇景浏览器"));
    EXPECT_EQ(frame->recentFiles().files().value(0), project);
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the model file was written";
    // Saving again writes the project without asking.
    ASSERT_TRUE(QFile::remove(project));
    answered = false;
    timer.start();
    frame->runCommand("file.save");
    timer.stop();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(QFileInfo::exists(project));
    // The project opens with the model.
    frame->runCommand("file.close");
    ASSERT_TRUE(doc()->open(project));
    EXPECT_EQ(ModelQuery(doc()).count(), 1u);
}

namespace {

// The first item named `name` in the tree, depth first.
QTreeWidgetItem* firstNamed(QTreeWidget* tree, const QString& name)
{
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (item->text(0) == name)
            return item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return nullptr;
}

// What the properties pane shows for every item of the classification
// tree, one line per item: its path, then its groups with their rows.
std::vector<std::string> propertiesOfEveryItem(MainFrame* frame)
{
    ClassTreePane* tree = frame->classPane();
    QTreeWidget* grid = frame->propertiesPane()->grid();
    std::vector<std::string> lines;
    std::vector<std::pair<QTreeWidgetItem*, QString>> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(tree->topLevelItem(i), tree->topLevelItem(i)->text(0));
    while (!stack.empty()) {
        auto [item, path] = stack.back();
        stack.pop_back();
        tree->setCurrentItem(item);
        QString line = path + QStringLiteral(":");
        for (int g = 0; g < grid->topLevelItemCount(); ++g) {
            const QTreeWidgetItem* group = grid->topLevelItem(g);
            line += QStringLiteral(" [") + group->text(0) + QStringLiteral("]");
            for (int r = 0; r < group->childCount(); ++r)
                line += QStringLiteral(" ") + group->child(r)->text(0) + QStringLiteral("=") +
                        group->child(r)->text(1);
        }
        lines.push_back(line.toStdString());
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.emplace_back(item->child(i),
                               path + QStringLiteral("/") + item->child(i)->text(0));
    }
    return lines;
}

// The value of a row of the properties pane's first group.
QString generalRow(MainFrame* frame, const QString& row)
{
    QTreeWidget* grid = frame->propertiesPane()->grid();
    if (grid->topLevelItemCount() == 0)
        return QString();
    const QTreeWidgetItem* group = grid->topLevelItem(0);
    for (int r = 0; r < group->childCount(); ++r)
        if (group->child(r)->text(0) == row)
            return group->child(r)->text(1);
    return QString();
}

} // namespace

// File > 保存 of a geology model and File > 打开 of the project bring back
// what the model showed: every item's properties (the project's and the
// boreholes' groups, every body's number), and the geology kind that
// switches off every layer but the engineering-geology model's. No file is
// left beside the project, and a user's file named as the save's side files
// once were stays as it was. The saved project is read
// by a reader built from the file layouts alone: its members, every body
// and inflow point in records of the published versions, and the index
// with every attribute of its items.
TEST_F(ProgramUi, AGeologyProjectSavedAndOpenedThroughTheFileMenuShowsWhatTheModelShowed)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    const std::vector<std::string> before = propertiesOfEveryItem(frame);
    QTreeWidgetItem* body = firstNamed(frame->classPane(), QStringLiteral("F1断层面"));
    ASSERT_NE(body, nullptr);
    frame->classPane()->setCurrentItem(body);
    const QString number = generalRow(frame, QStringLiteral("编号"));
    EXPECT_FALSE(number.isEmpty());
    frame->runCommand("tree.geology");
    grabView();
    int geology = 0, other = 0;
    pickGrid(view, geology, other);
    ASSERT_GT(geology, 50);
    EXPECT_EQ(other, 0);
    frame->runCommand("tree.integrated");

    // A file of the user's named as the save's side files once were.
    const QString folder = QString::fromStdString(scratchDir()) + QStringLiteral("/工程");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString project = folder + QStringLiteral("/勘察成果.vypx");
    const QString users = folder + QStringLiteral("/~KC-2026-01.idx");
    {
        QFile mine(users);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    {
        FileDialogAnswer save(QStringLiteral("SaveDialog"), project);
        frame->runCommand("file.save");
        ASSERT_TRUE(save.answered);
    }
    ASSERT_TRUE(QFileInfo::exists(project)) << doc()->lastError().toStdString();
    // Beside the project only the project and the user's file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("~KC-2026-01.idx"), QStringLiteral("勘察成果.vypx")}));
    {
        QFile mine(users);
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    }

    // ---- the project as a reader built from the layouts sees it ----------
    std::string error;
    std::vector<independent::Member> members;
    ASSERT_TRUE(independent::readContainer(fileBytes(project), members, error)) << error;
    ASSERT_GE(members.size(), 2u);
    std::string backslashed = folder.toStdString();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const char* const names[] = {"~KC-2026-01.idx", "~KC-2026-01.vyb"};
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(members[i].kind, i == 0 ? 0 : 1);
        // A reader unpacks a member into the folder before its source
        // path's last backslash, under the name after it.
        const size_t cut = members[i].sourcePath.rfind('\\');
        ASSERT_NE(cut, std::string::npos);
        EXPECT_EQ(members[i].sourcePath.substr(0, cut), backslashed);
        EXPECT_EQ(members[i].sourcePath.substr(cut + 1), members[i].name);
        if (i < 2)
            EXPECT_EQ(members[i].name, names[i]);
        else
            EXPECT_TRUE(members[i].name == "~KC-2026-01.con" ||
                        members[i].name == "~KC-2026-01.mon");
    }

    // The index: the declaration, the coordinate system, the classification
    // tree's section with every attribute of its items.
    const std::string index = members[0].bytes;
    EXPECT_TRUE(independent::hasUtf8Declaration(index)) << index.substr(0, 60);
    pugi::xml_document indexDoc;
    ASSERT_TRUE(indexDoc.load_buffer(index.data(), index.size()));
    const pugi::xml_node top = indexDoc.child("root");
    ASSERT_TRUE(top);
    EXPECT_TRUE(top.attribute("CoordName"));
    const pugi::xml_node section = top.find_child_by_attribute("root", "Category", "CommonTree");
    ASSERT_TRUE(section);
    const std::vector<std::string> entityAttributes = {"ID",           "ParentID",    "Type",
                                                       "Number",       "Name",        "Color",
                                                       "Transparency", "Reflectance", "IsHide"};
    const std::vector<std::string> categoryAttributes = {
        "ID", "Type", "Layer", "Number", "Name", "IsHide", "TypeCode", "ExtAttribute"};
    std::map<std::string, std::string> numberOfGuid; // entity items
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node item : section.children("Item"))
        items.push_back(item);
    // The model's root is the section's own element when it is the tree's
    // first top item, one of its items otherwise.
    bool projectGroups = std::string(section.attribute("Name").value()) == "KC-2026-01" &&
                         std::string(section.attribute("ExtAttribute").value()).size() > 0;
    while (!items.empty()) {
        pugi::xml_node item = items.back();
        items.pop_back();
        const bool entity = std::string(item.attribute("Type").value()) == "Entity";
        EXPECT_EQ(independent::attributeNames(item), entity ? entityAttributes : categoryAttributes)
            << item.attribute("Name").value();
        if (entity)
            numberOfGuid[item.attribute("ID").value()] = item.attribute("Number").value();
        if (std::string(item.attribute("Name").value()) == "KC-2026-01")
            projectGroups =
                projectGroups || std::string(item.attribute("ExtAttribute").value()).size() > 0;
        for (pugi::xml_node child : item.children("Item"))
            items.push_back(child);
    }
    EXPECT_TRUE(projectGroups) << "the project item's groups";

    // The object database: every body and inflow point in a whole record of
    // its published version, with the numbers the index gives them.
    const auto vyb = std::find_if(members.begin(), members.end(), [](const auto& m) {
        return m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".vyb") == 0;
    });
    ASSERT_NE(vyb, members.end());
    std::vector<independent::Record> records;
    ASSERT_TRUE(independent::readObjectRecords(vyb->bytes, records, error)) << error;
    std::map<std::string, independent::Shape> shapes;
    int meshes = 0, inflowPoints = 0;
    for (const independent::Record& record : records) {
        if (record.className != "VySpTriMesh" && record.className != "VySpInflowPoint")
            continue;
        independent::Shape shape;
        EXPECT_TRUE(independent::readShape(record, shape))
            << record.className << " of version " << shape.ownVersion;
        ++(record.className == "VySpTriMesh" ? meshes : inflowPoints);
        shapes[shape.guid] = shape;
    }
    EXPECT_GE(meshes, 10);
    EXPECT_EQ(inflowPoints, 1);
    int bodiesInIndex = 0;
    for (const auto& [guid, itemNumber] : numberOfGuid) {
        const auto found = shapes.find(guid);
        if (found == shapes.end())
            continue;
        ++bodiesInIndex;
        EXPECT_EQ(found->second.number, itemNumber) << found->second.name;
    }
    EXPECT_EQ(bodiesInIndex, int(shapes.size())) << "every body and inflow point has its item";
    const auto inflow = std::find_if(shapes.begin(), shapes.end(), [](const auto& s) {
        return s.second.className == "VySpInflowPoint";
    });
    ASSERT_NE(inflow, shapes.end());
    EXPECT_EQ(inflow->second.showName, "YS1");

    // ---- closed, and opened again through File > 打开 ------------------
    frame->runCommand("file.close");
    {
        FileDialogAnswer open(QStringLiteral("OpenDialog"), project);
        frame->runCommand("file.open");
        ASSERT_TRUE(open.answered);
    }
    ASSERT_EQ(doc()->path(), project) << doc()->lastError().toStdString();
    const std::vector<std::string> after = propertiesOfEveryItem(frame);
    EXPECT_EQ(after, before);
    body = firstNamed(frame->classPane(), QStringLiteral("F1断层面"));
    ASSERT_NE(body, nullptr);
    frame->classPane()->setCurrentItem(body);
    EXPECT_EQ(generalRow(frame, QStringLiteral("编号")), number);
    // The geology kind switches off every layer but the engineering-geology
    // model's again.
    frame->runCommand("tree.geology");
    std::vector<DbObjectId> layers;
    ASSERT_GT(CollectLayerIds(layers), 2);
    const DbObjectId geologyLayer = FindLayerByName(L"工程地质模型");
    ASSERT_FALSE(geologyLayer.isNull());
    for (const DbObjectId& layer : layers)
        EXPECT_EQ(IsLayerOff(layer), layer == geologyLayer ? 0 : 1);
    // ...and the view hides what it hid before the save: only the
    // engineering-geology model is left to pick.
    grabView();
    int geologyAfter = 0, otherAfter = 0;
    pickGrid(frame->view(), geologyAfter, otherAfter);
    EXPECT_GT(geologyAfter, 50);
    EXPECT_EQ(otherAfter, 0);
    frame->runCommand("tree.integrated");
    grabView();
    pickGrid(frame->view(), geologyAfter, otherAfter);
    EXPECT_GT(otherAfter, 50);
}
