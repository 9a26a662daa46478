// The program as its user meets it: started on a model file, opened through
// File > Open, saved, closed and reopened; checked from what the view shows.
#include "ProgramHarness.h"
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

TEST(ProgramRun, OpensTheFileFromTheCommandLineShowsItAndExitsCleanly)
{
    isolateUserFolders();
    const std::string out = scratchDir();
    std::string err;
    pid_t pid = 0;
    int code = run({ORVISTA_EXE, sampleFile(), "--quit-after-first-frame", "--size", "1000x700",
                    "--grab-view", out + "/view.png", "--grab-window", out + "/window.png"},
                   &err, &pid);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find("first frame with the model"), std::string::npos) << err;
    expectModelAtCentre(QImage(QString::fromStdString(out + "/view.png")), "command line");
    QImage window(QString::fromStdString(out + "/window.png"));
    EXPECT_GE(window.width(), 900);
    EXPECT_TRUE(instanceFolders(pid).empty()) << "temporary files left behind";
}

// How often the main window's widgets were put on the screen (Qt's painting
// log names every flush; the view's frames go to its own window apart from
// them) before and after the program reported the model's first frame.
struct WindowFlushes {
    int before = 0;
    int after = 0;
};

WindowFlushes windowFlushes(const std::string& said)
{
    WindowFlushes flushes;
    bool modelShown = false;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("first frame with the model") != std::string::npos)
            modelShown = true;
        else if (line.find("Flushing") != std::string::npos &&
                 line.find("of MainFrame(") != std::string::npos)
            ++(modelShown ? flushes.after : flushes.before);
    }
    return flushes;
}

// Started on a model file, the window is first put on the screen with the
// model drawn: neither the empty view nor the reader's progress steps are
// shown on the way. A geology model, whose load puts its progress window up
// at once, shows the main window behind that window before the model. The
// recent-file list, written after that frame, names the file for the next
// start.
TEST(ProgramRun, TheFirstPictureOfTheWindowOnAStartFileShowsTheModel)
{
    isolateUserFolders();
    const std::string geology = scratchDir() + "/start.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, geology, "1.215", "2", "2000"}), 0);
    setenv("QT_LOGGING_RULES", "qt.widgets.painting=true", 1);
    std::string err, geologyErr;
    const int code =
        run({ORVISTA_EXE, sampleFile(), "--quit-after-first-frame", "--size", "1000x700"}, &err);
    const int geologyCode =
        run({ORVISTA_EXE, geology, "--quit-after-first-frame", "--size", "1000x700"}, &geologyErr);
    unsetenv("QT_LOGGING_RULES");

    ASSERT_EQ(code, 0) << err;
    ASSERT_NE(err.find("first frame with the model"), std::string::npos) << err;
    const WindowFlushes stl = windowFlushes(err);
    EXPECT_EQ(stl.before, 0) << err;
    EXPECT_GE(stl.after, 1) << err;

    ASSERT_EQ(geologyCode, 0) << geologyErr;
    ASSERT_NE(geologyErr.find("first frame with the model"), std::string::npos) << geologyErr;
    // The model's frame goes to the screen in the view's own window: the
    // main window, already shown, need not be put there again after it.
    const WindowFlushes geo = windowFlushes(geologyErr);
    EXPECT_GE(geo.before, 1) << geologyErr;

    QSettings saved(QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) +
                        QStringLiteral("/Ostrel/QnTavrel/QnOrvista.conf"),
                    QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("Recent File List/File1")).toString(),
              QFileInfo(QString::fromStdString(geology)).absoluteFilePath());
    EXPECT_EQ(saved.value(QStringLiteral("Recent File List/File2")).toString(),
              QFileInfo(QString::fromStdString(sampleFile())).absoluteFilePath());
}

// The program draws through the graphics module that the framework loads
// from the program's folder: its executable names neither the module nor the
// scene-graph libraries among the objects it needs (the test above shows
// the model drawn).
TEST(ProgramRun, TheGraphicsModuleIsLoadedFromTheProgramsFolderNotLinked)
{
    std::ifstream in(ORVISTA_EXE, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0u);
    for (const char* name : {"libLumevar.so", "libosg.so", "libosgViewer.so", "libosgUtil.so"})
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
    const QDir folder = QFileInfo(QString::fromStdString(ORVISTA_EXE)).dir();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("libLumevar.so"))));
}

TEST(ProgramRun, AFileThatCannotBeReadIsNamedWithItsReason)
{
    isolateUserFolders();
    const std::string dir = scratchDir();
    const std::string broken = dir + "/broken.stl";
    FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("short", f);
    std::fclose(f);
    std::string err;
    pid_t pid = 0;
    int code = run({ORVISTA_EXE, broken, "--quit-after-first-frame", "--size", "800x600",
                    "--grab-view", dir + "/view.png"},
                   &err, &pid);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find(broken), std::string::npos) << err;
    EXPECT_NE(err.find("STL"), std::string::npos) << err;
    QImage view(QString::fromStdString(dir + "/view.png"));
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.pixel(view.width() / 2, view.height() / 2) & 0xFFFFFF, 0x333333u);
    EXPECT_TRUE(instanceFolders(pid).empty());
}

TEST_F(ProgramUi, FileOpenThroughTheDialogShowsTheModel)
{
    const QString file = QString::fromStdString(sampleFile());
    bool answered = false;
    // The dialog is modal: answer it from the event loop it runs.
    QTimer timer;
    timer.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A message box (for instance "file not found") would block the
            // test: dismiss it; the checks below then fail.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->reject();
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible() ||
                dialog->objectName() != QLatin1String("OpenDialog"))
                continue;
            // Type the file's path into the name field, as a user would.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit)
                continue;
            edit->setText(file);
            if (clock.elapsed() > 30000) {
                dialog->reject(); // never accepted: fail instead of hanging
                continue;
            }
            if (dialog->selectedFiles().value(0) == file) {
                static_cast<QDialog*>(dialog)->accept();
                answered = true;
            }
        }
    });
    timer.start();
    // A view whose database holds nothing draws no model, whatever the
    // overlays it shows.
    if (model().count() == 0) {
        EXPECT_FALSE(s_app->mainFrame()->view()->modelInScene());
    }
    s_app->mainFrame()->action("file.open")->trigger();
    EXPECT_TRUE(answered);
    ASSERT_EQ(model().count(), 1u) << doc()->lastError().toStdString();
    EXPECT_TRUE(s_app->mainFrame()->view()->modelInScene());
    EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItem(0)->childCount(), 1);
    // The view draws the document's database: the model is one triangle-mesh
    // shape there, with the colour the file carries.
    const DbObjectId shown = model().allIds().at(0);
    ASSERT_FALSE(shown.isNull());
    QnDbEntity* entity = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(entity, shown, WqDb::kForRead), Ncad::eOk);
    auto* shape = VySpTriMesh::cast(entity);
    EXPECT_NE(shape, nullptr);
    if (shape) {
        EXPECT_EQ(shape->GetFaceIndexCount(), int(model().entities().at(0).triangles.size() / 3));
    }
    entity->close();
    expectModelAtCentre(grabView(), "File > Open");
    EXPECT_EQ(s_app->mainFrame()->progress().statusText(), QStringLiteral("就绪"));
    EXPECT_FALSE(s_app->mainFrame()->progress().barShown());
    EXPECT_EQ(s_app->mainFrame()->recentFiles().files().value(0),
              QFileInfo(file).absoluteFilePath());
}

TEST_F(ProgramUi, TheRecentListOpensItsFilesAndDropsOneThatCannotBeOpened)
{
    MainFrame* frame = s_app->mainFrame();
    QMenu* menu = nullptr;
    for (QMenu* m : frame->findChildren<QMenu*>())
        if (m->title() == QStringLiteral("最近使用的文档"))
            menu = m;
    ASSERT_NE(menu, nullptr);
    const QString dir = QString::fromStdString(scratchDir());
    const QString kept = dir + QStringLiteral("/留.stl"), gone = dir + QStringLiteral("/去.stl");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sampleFile()), kept));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sampleFile()), gone));
    ASSERT_TRUE(doc()->open(gone));
    ASSERT_TRUE(doc()->open(kept));
    // The entries are made anew whenever the list changes.
    auto entry = [&](int i) { return menu->actions().value(i); };
    ASSERT_NE(entry(1), nullptr);
    EXPECT_EQ(entry(0)->text(), QStringLiteral("&1 ") + kept);
    EXPECT_EQ(entry(1)->text(), QStringLiteral("&2 ") + gone);
    // An entry opens its file, which then leads the list.
    entry(1)->trigger();
    EXPECT_EQ(doc()->path(), gone);
    EXPECT_EQ(frame->recentFiles().files().mid(0, 2), (QStringList{gone, kept}));
    entry(1)->trigger();
    EXPECT_EQ(doc()->path(), kept);
    // A file that went is named in the message; the open model stays and
    // its entry leaves the list.
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_EQ(entry(1)->text(), QStringLiteral("&2 ") + gone);
    entry(1)->trigger();
    EXPECT_TRUE(doc()->lastError().contains(gone)) << doc()->lastError().toStdString();
    EXPECT_EQ(doc()->path(), kept);
    EXPECT_EQ(model().count(), 1u);
    EXPECT_FALSE(frame->recentFiles().files().contains(gone));
    EXPECT_EQ(frame->recentFiles().files().value(0), kept);
    for (QAction* a : menu->actions())
        EXPECT_FALSE(a->text().endsWith(gone)) << a->text().toStdString();
}

// A picture of a window step, kept where ORVISTA_SHOT_DIR names a folder.
static void saveShot(const QImage& image, const char* name)
{
    const QByteArray dir = qgetenv("ORVISTA_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) +
                   QStringLiteral(".png"));
}

// The panels of a ribbon category and whether each is collapsed.
static std::vector<std::pair<QWidget*, bool>> ribbonPanels(QScrollArea* page)
{
    std::vector<std::pair<QWidget*, bool>> panels;
    for (QFrame* f : page->widget()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (f->objectName().startsWith(QStringLiteral("panel-")))
            if (auto* b = f->findChild<QToolButton*>(QStringLiteral("collapsed-") +
                                                     f->objectName().mid(6)))
                panels.emplace_back(f, !b->isHidden());
    return panels;
}

TEST_F(ProgramUi, TheRibbonCollapsesItsLastPanelsInANarrowWindowInsteadOfCuttingThemOff)
{
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const QSize original = frame->size();
    auto* page = qobject_cast<QScrollArea*>(frame->ribbon()->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_GE(ribbonPanels(page).size(), 5u);
    // Events are handled for 300 ms, so that a new width reaches the layout,
    // and then until the layout shows what is expected, for at most 3 s
    // more: a loaded machine may take a while to settle.
    auto settle = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (!done() && clock.elapsed() < 3300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // Wide, at the common screen widths and narrow: the row never scrolls
    // at 1280 pixels or more, every panel ends inside the window, whole
    // panels keep the width their buttons' texts need, and the narrower the
    // window, the more panels collapse.
    std::map<int, int> collapsedAt;
    for (int width : {2000, 1600, 1280, 1000, 2000}) {
        frame->resize(width, original.height());
        settle([&] { return page->viewport()->height() == page->widget()->height(); });
        if (width >= 1280) {
            EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << width;
        }
        const auto panels = ribbonPanels(page);
        int collapsed = 0;
        for (size_t i = 0; i < panels.size(); ++i) {
            QWidget* panel = panels[i].first;
            if (panels[i].second) {
                ++collapsed;
            } else {
                for (QToolButton* b : panel->findChildren<QToolButton*>()) {
                    if (b->isVisible()) {
                        EXPECT_GE(b->width(), b->sizeHint().width())
                            << width << " " << b->text().toStdString();
                    }
                }
            }
            if (!page->horizontalScrollBar()->isVisible()) {
                EXPECT_LE(panel->mapTo(page, QPoint(panel->width(), 0)).x(),
                          page->viewport()->width())
                    << width << " " << panel->objectName().toStdString();
            }
        }
        collapsedAt[width] = collapsed;
        EXPECT_EQ(page->viewport()->height(), page->widget()->height()) << width;
        const std::string what = "ribbon at " + std::to_string(width);
        expectModelAtCentre(grabView(), what.c_str());
    }
    EXPECT_EQ(collapsedAt[2000], 0);
    EXPECT_GT(collapsedAt[1280], 0);
    EXPECT_GT(collapsedAt[1000], 0);

    // At 1000 pixels the widest panel, 查看, is collapsed: its button drops
    // its row down; 图例 clicked there runs, and the row goes back into its
    // panel.
    frame->resize(1000, original.height());
    QAction* action = frame->action("view.legend");
    ASSERT_NE(action, nullptr);
    QToolButton* target = nullptr;
    for (QToolButton* b : page->widget()->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            target = b;
    ASSERT_NE(target, nullptr);
    QWidget* panel = target;
    while (panel && !panel->objectName().startsWith(QStringLiteral("panel-")))
        panel = panel->parentWidget();
    ASSERT_NE(panel, nullptr);
    auto* drop =
        panel->findChild<QToolButton*>(QStringLiteral("collapsed-") + panel->objectName().mid(6));
    ASSERT_NE(drop, nullptr);
    settle([&] { return drop->isVisible(); });
    ASSERT_TRUE(drop->isVisible()) << panel->objectName().toStdString();
    EXPECT_FALSE(target->isVisible());
    const bool shownBefore = action->isChecked();
    click(drop, QPointF(drop->width() / 2.0, drop->height() / 2.0));
    settle([&] { return target->isVisible(); });
    ASSERT_TRUE(target->isVisible());
    EXPECT_NE(target->window(), frame) << "the row is shown in the drop-down";
    EXPECT_GE(target->mapToGlobal(QPoint(0, 0)).y(),
              drop->mapToGlobal(QPoint(0, drop->height())).y());
    if (const QByteArray dir = qgetenv("ORVISTA_SHOT_DIR"); !dir.isEmpty())
        frame->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) +
                                            QStringLiteral("/ribbon-dropdown.png"));
    click(target, QPointF(target->width() / 2.0, target->height() / 2.0));
    settle([&] { return target->window() == frame && action->isChecked() != shownBefore; });
    EXPECT_NE(action->isChecked(), shownBefore) << "图例 ran from the drop-down";
    EXPECT_EQ(target->window(), frame) << "the row is back in its panel";
    EXPECT_FALSE(target->isVisible());
    frame->runCommand("view.legend"); // back as it was
    QApplication::processEvents();

    // Wide again: a longer text on a split button collapses the last panel
    // of a row that just fitted, a shorter one opens it again; the row keeps
    // its height and never scrolls.
    frame->resize(2000, original.height());
    frame->runCommand("light.sun"); // "日光"
    settle([&] { return !ribbonPanels(page).back().second; });
    const int rowHeight = page->viewport()->height();
    // The row's width once its layout has taken in the shorter text: on a
    // loaded machine that can take longer than the first settling, and a
    // width measured before it leaves room for the longer text.
    auto rowEnd = [&] {
        int end = 0;
        for (const auto& p : ribbonPanels(page))
            end = std::max(end, p.first->mapTo(page, QPoint(p.first->width(), 0)).x());
        return end;
    };
    int rowWidth = rowEnd();
    {
        QElapsedTimer clock;
        clock.start();
        for (int steady = 0; steady < 3 && clock.elapsed() < 5000;) {
            QElapsedTimer poll;
            poll.start();
            while (poll.elapsed() < 100)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            const int end = rowEnd();
            steady = end == rowWidth ? steady + 1 : 0;
            rowWidth = end;
        }
    }
    frame->resize(rowWidth + frame->width() - page->width() + 4, original.height());
    settle([&] { return !ribbonPanels(page).back().second; });
    const struct {
        const char* command;
        bool collapsed;
    } labels[] = {{"light.sun", false}, {"light.scene", true}, {"light.sun", false}};
    for (const auto& label : labels) {
        ASSERT_TRUE(runNamed(frame, label.command));
        settle([&] {
            return ribbonPanels(page).back().second == label.collapsed &&
                   page->viewport()->height() == rowHeight;
        });
        EXPECT_EQ(ribbonPanels(page).back().second, label.collapsed) << label.command;
        EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << label.command;
        EXPECT_EQ(page->viewport()->height(), rowHeight) << label.command;
    }
    frame->runCommand("light.scene");
    frame->resize(original);
    QApplication::processEvents();
}

// The libraries' browsers are reached from the ribbon's 工具 menu: the
// material browser and the colour-scheme editor come up as modal windows
// over the main window and close again.
TEST_F(ProgramUi, TheMaterialBrowserAndTheSchemeEditorOpenFromTheToolsMenu)
{
    MainFrame* frame = s_app->mainFrame();
    QToolButton* tools = nullptr;
    for (QToolButton* b : frame->ribbon()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("工具") && b->menu())
            tools = b;
    ASSERT_NE(tools, nullptr);
    const struct {
        const char* command;
        const char* title;
    } cases[] = {{"tools.materials", "材质浏览器"}, {"tools.colourSchemes", "配色方案编辑"}};
    for (const auto& c : cases) {
        QAction* action = frame->action(c.command);
        ASSERT_NE(action, nullptr) << c.command;
        EXPECT_TRUE(tools->menu()->actions().contains(action)) << c.command;
        QString seen;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = dialog->windowTitle();
                if (const QByteArray dir = qgetenv("ORVISTA_SHOT_DIR"); !dir.isEmpty())
                    dialog->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                                        QLatin1String(c.command) + QStringLiteral(".png"));
                dialog->reject();
            }
        });
        timer.start();
        action->trigger();
        timer.stop();
        EXPECT_EQ(seen, QString::fromUtf8(c.title)) << c.command;
    }
}

// Long property names and values are shown whole: the columns follow their
// texts and the grid scrolls sideways; each cell's tooltip holds its text.
TEST_F(ProgramUi, ThePropertiesPaneShowsLongNamesAndValuesWhole)
{
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const DbObjectId id = model().allIds().front();
    PropertiesPane* props = frame->propertiesPane();
    props->showEntities({id});
    const QString group = QStringLiteral("很长的属性组");
    const QString name =
        QStringLiteral("一个很长很长的属性名称，比属性窗格宽得多") + QString(40, QLatin1Char('N'));
    const QString value = QStringLiteral("一个很长很长的属性值") + QString(80, QLatin1Char('V'));
    ASSERT_TRUE(props->addGroup(group));
    ASSERT_TRUE(props->addItem(name, value));
    props->showEntities({id});
    frame->propertiesDock()->show();
    QApplication::processEvents();
    QTreeWidget* grid = props->grid();
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(grid); *it; ++it)
        if ((*it)->text(0) == name)
            row = *it;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), value);
    EXPECT_EQ(row->toolTip(0), name);
    EXPECT_EQ(row->toolTip(1), value);
    // The name column stops at two thirds of the grid, so that the values
    // start in sight; the value column is as wide as its longest value, and
    // the grid scrolls sideways to it.
    const QFontMetrics metrics(grid->font());
    EXPECT_LE(grid->columnWidth(0), grid->viewport()->width() * 2 / 3);
    EXPECT_GE(grid->columnWidth(0), grid->viewport()->width() * 2 / 3 - 2);
    EXPECT_GE(grid->columnWidth(1), metrics.horizontalAdvance(value));
    QElapsedTimer clock;
    clock.start();
    while (!grid->horizontalScrollBar()->isVisible() && clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    saveShot(frame->grab().toImage(), "properties-long-texts");
}

TEST_F(ProgramUi, TheProgressBarComesAndGoesWithoutResizingTheViewOrHidingTheTitlePane)
{
    // A change of the view's size makes its frame buffer anew and draws a
    // frame: the status bar's progress bar must not cause one.
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    waitFrames(1);
    const QSize size = view->size();
    struct Step {
        qint64 step, total;
        bool shown;
    };
    auto titlePanes = [frame] {
        int shown = 0;
        for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
            shown += label->isVisible() && label->text() == QStringLiteral("BIM汇景浏览器");
        return shown;
    };
    EXPECT_EQ(titlePanes(), 1);
    // A counted task, its steps and its end; a task of unknown length.
    const Step steps[] = {
        {0, 100, true}, {40, 0, true}, {-1, 0, false}, {0, -1, true}, {-1, 0, false}};
    for (const Step& s : steps) {
        frame->progress().onProgressStatus(s.step, s.total, QStringLiteral("正在读取模型..."));
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        EXPECT_EQ(frame->progress().barShown(), s.shown) << s.step;
        EXPECT_EQ(view->size(), size) << "step " << s.step << " total " << s.total;
        // The title pane and the command box stay at the right whether a
        // bar is there or not.
        EXPECT_EQ(titlePanes(), 1) << "step " << s.step << " total " << s.total;
        EXPECT_TRUE(frame->commandBox()->isVisible()) << "step " << s.step << " total " << s.total;
    }
}

// Paint events of one widget, for as long as it lives.
struct PaintCount : QObject {
    explicit PaintCount(QWidget* w) : watched(w) { w->installEventFilter(this); }
    ~PaintCount() override
    {
        if (watched)
            watched->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        paints += o == watched && e->type() == QEvent::Paint;
        return false;
    }
    QPointer<QWidget> watched;
    int paints = 0;
};

TEST_F(ProgramUi, ALoadsStepsRepaintTheWindowAboutTenTimesASecondAndEndOnTheLastStep)
{
    // Each repaint composes the whole window, view included: a reader that
    // sends a step every millisecond repaints the status bar's progress at
    // the load's pace, and its last step is what stays shown; alike when
    // the reader runs on this thread and beside it.
    MainFrame* frame = s_app->mainFrame();
    ProgramLoadHost& host = doc()->host();
    for (const bool beside : {false, true}) {
        host.showProgress(true);
        const int total = 600;
        host.progress(0, total, CString());
        QApplication::processEvents();
        auto* bar = frame->statusBar()->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        PaintCount painted(bar);
        QElapsedTimer clock;
        clock.start();
        auto steps = [&] {
            for (int k = 1; k <= total; ++k) {
                // The reader's work between two steps, without looking at
                // events.
                QElapsedTimer work;
                work.start();
                while (work.nsecsElapsed() < 1000000) {
                }
                CString text;
                text.Format(L"读取轻量化文件（%d%%）", k * 100 / total);
                host.progress(k, total, text);
            }
        };
        if (beside)
            host.runBeside(steps, [] {});
        else
            steps();
        const qint64 spent = clock.elapsed();
        const int paintsWhileReading = painted.paints;
        // The window shows the last step once the reader lets it.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(bar->value(), bar->maximum()) << beside;
        EXPECT_EQ(frame->progress().statusText(), QStringLiteral("读取轻量化文件（100%）"))
            << beside;
        host.showProgress(false);
        frame->progress().onProgressStatus(-1, 0);
        QApplication::processEvents();
        // At most one repaint per pace interval, and one to spare for the
        // first.
        EXPECT_LE(paintsWhileReading, spent / ProgramLoadHost::kProgressPaceMs + 1)
            << "over " << spent << " ms, beside " << beside;
        EXPECT_GE(paintsWhileReading, 1) << "over " << spent << " ms, beside " << beside;
    }
}

TEST_F(ProgramUi, TheProgressWindowIsReusedUntilClosedAndCannotBeClosedByTheUser)
{
    MainFrame* frame = s_app->mainFrame();
    // Closing when none is up does nothing.
    frame->progress().closeProgressDialog();
    EXPECT_EQ(frame->progress().progressDialog(), nullptr);
    frame->progress().showProgressDialog(QStringLiteral("正在打开模型...请稍候。"), true);
    QPointer<ProgressDialog> first = frame->progress().progressDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isMarquee());
    // It is on the screen, painted, before the caller goes on with work
    // that holds the program's thread (a project is read on it): the
    // screen where it stands shows its face, not the view below.
    {
        const QRect at = first->frameGeometry();
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                                  .toImage();
        const QRgb face = first->palette().color(QPalette::Window).rgb();
        int faces = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                faces += screen.pixel(x, y) == face;
        EXPECT_GT(faces, screen.width() * screen.height() / 2);
    }
    // Its OK button is there but hidden, and so is its cancel button while
    // the work cannot stop; Esc leaves the window up.
    const QList<QPushButton*> buttons = first->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton* button : buttons)
        EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_TRUE(first->isVisible());
    // A second call keeps the window and changes its text and bar.
    frame->progress().showProgressDialog(QStringLiteral("正在加载模型...请稍候。"), false);
    EXPECT_EQ(frame->progress().progressDialog(), first.data());
    EXPECT_EQ(first->text(), QStringLiteral("正在加载模型...请稍候。"));
    EXPECT_FALSE(first->isMarquee());
    // Steps reach it; the end of a run leaves it up until it is closed.
    frame->progress().onProgressStatus(0, 10, QString());
    frame->progress().onProgressStatus(4, 10, QStringLiteral("正在读取模型内容(40%）"));
    EXPECT_EQ(first->text(), QStringLiteral("正在读取模型内容(40%）"));
    frame->progress().onProgressStatus(-1, 0);
    EXPECT_TRUE(first->isVisible());
    frame->progress().closeProgressDialog();
    EXPECT_EQ(frame->progress().progressDialog(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    frame->progress().closeProgressDialog();
}

TEST_F(ProgramUi, ASaveThatCannotBeWrittenNamesTheFileAndTheSystemsReason)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const QString dir = QString::fromStdString(scratchDir());
    const QString target = dir + QStringLiteral("/没有的文件夹/工程.vypx");
    EXPECT_FALSE(doc()->save(target));
    const QString message = doc()->lastError();
    EXPECT_TRUE(message.contains(target)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("无法在工程文件夹中写入临时文件：") +
                                 QString::fromUtf8(std::strerror(ENOENT))))
        << message.toStdString();
    // Nothing is left behind, and the model stays.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(model().count(), 1u);
}

TEST_F(ProgramUi, SaveCloseAndReopenGiveTheSameEntities)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const orvista::MeshEntity before = model().entities().at(0);
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/工程.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    s_app->mainFrame()->action("file.close")->trigger(); // close
    EXPECT_EQ(model().count(), 0u);
    EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItemCount(), 0);

    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    const orvista::MeshEntity after = model().entities().at(0);
    EXPECT_EQ(after.guid, before.guid);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.vertices, before.vertices);
    // The file's group is the top item and holds the entity's item, both
    // named after the file.
    QTreeWidgetItem* group = s_app->mainFrame()->classPane()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0).toStdWString(), before.name);
    ASSERT_EQ(group->childCount(), 1);
    QTreeWidgetItem* item = group->child(0);
    EXPECT_EQ(item->text(0).toStdWString(), before.name);
    // The tree item still finds its entity through the GUID.
    item->setSelected(true);
    ASSERT_EQ(s_app->mainFrame()->trees().selectedEntityIds().size(), 1u);
    // Choosing it highlights its entity; leaving it shows its own colour.
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{model().allIds()[0]});
    item->setSelected(false);
    EXPECT_TRUE(frameworkSelection().empty());
    expectModelAtCentre(grabView(), "reopened project");

    // A damaged container is refused with a message; the model stays.
    QFile in(project);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    in.close();
    const QString damaged = QFileInfo(project).absolutePath() + QStringLiteral("/damaged.vypx");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() - 100));
    out.close();
    // Damage inside the model data is found while it is read: refused the
    // same way, and the status bar does not go on telling of the reading.
    QByteArray scrambled = bytes;
    for (int k = 0; k < 64; ++k)
        scrambled[scrambled.size() / 2 + k] = char(scrambled[scrambled.size() / 2 + k] ^ 0x5a);
    const QString scrambledPath =
        QFileInfo(project).absolutePath() + QStringLiteral("/scrambled.vypx");
    QFile scrambledFile(scrambledPath);
    ASSERT_TRUE(scrambledFile.open(QIODevice::WriteOnly));
    scrambledFile.write(scrambled);
    scrambledFile.close();
    for (const QString& refused : {damaged, scrambledPath}) {
        EXPECT_FALSE(doc()->open(refused));
        EXPECT_TRUE(doc()->lastError().contains(refused));
        EXPECT_EQ(model().count(), 1u);
        EXPECT_EQ(doc()->path(), project);
        EXPECT_EQ(s_app->mainFrame()->progress().statusText(), QStringLiteral("就绪"))
            << refused.toStdString();
    }
    expectModelAtCentre(grabView(), "after refused projects");
}

TEST_F(ProgramUi, AFormatAddedToTheTableOpensAppendsAndSavesLikeStl)
{
    // One row and the reader of its folder: the program knows the format.
    static const bool registered = [] {
        orvista::FormatTable::Instance().add(standin::TriFormat());
        return true;
    }();
    (void)registered;
    const QString dir = QString::fromStdString(scratchDir());
    auto write = [&](const QString& name, double x0) {
        const QString path = dir + QStringLiteral("/") + name;
        std::ofstream out(path.toStdString());
        out << x0 << " 0 0\n" << x0 + 4 << " 0 0\n" << x0 << " 4 2\n";
        return path;
    };
    const QString first = write(QStringLiteral("三角.tri"), 0),
                  second = write(QStringLiteral("b.TRI"), 50);
    ASSERT_TRUE(doc()->open(first)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(doc()->title(), QStringLiteral("三角"));
    EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItemCount(), 1);
    EXPECT_FALSE(model().allIds()[0].isNull());
    // Appended with centring placement beside the first.
    ASSERT_TRUE(doc()->append(second, 2)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 2u);
    EXPECT_NEAR(model().extents({model().allIds()[1]}).centre()[0],
                model().extents({model().allIds()[0]}).centre()[0], 1e-9);
    // Saved and reopened as a project: both entities come back.
    const std::wstring guid = model().entities()[1].guid;
    const QString project = dir + QStringLiteral("/三角.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    doc()->closeModel();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 2u);
    EXPECT_EQ(model().entities()[1].guid, guid);
}

TEST_F(ProgramUi, FilesDroppedOnTheViewAreOpened)
{
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close");
    const QString sample = QString::fromStdString(sampleFile());
    const QString text = QString::fromStdString(scratchDir()) + QStringLiteral("/说明.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text");
    f.close();
    const struct {
        const char* what;
        QList<QUrl> urls;
        bool taken;
        QString openPath; // the document's path afterwards
    } cases[] = {
        {"a web address", {QUrl(QStringLiteral("https://example.org/a.stl"))}, false, QString()},
        {"a model file", {QUrl::fromLocalFile(sample)}, true, sample},
        {"a file of no model kind", {QUrl::fromLocalFile(text)}, true, sample},
    };
    for (const auto& c : cases) {
        QWidget* target = frame->view();
        QMimeData data;
        data.setUrls(c.urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.what;
        if (enter.isAccepted()) {
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            EXPECT_TRUE(drop.isAccepted()) << c.what;
        }
        EXPECT_EQ(doc()->path(), c.openPath) << c.what;
    }
    // The file that is no model was named; the model before it stays.
    EXPECT_TRUE(doc()->lastError().contains(QStringLiteral("不支持的文件格式。")));
    EXPECT_EQ(model().count(), 1u);
    expectModelAtCentre(grabView(), "dropped file");
}

TEST_F(ProgramUi, EditsInThePropertiesPaneOutliveAModelLoadedBesideIt)
{
    MainFrame* frame = s_app->mainFrame();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const DbObjectId first = model().allIds().at(0);
    const DbObjectId shown = first;
    frame->propertiesPane()->showEntities({shown});
    ASSERT_TRUE(frame->propertiesPane()->editRow(QStringLiteral("常规"), QStringLiteral("颜色"),
                                                 QStringLiteral("255")));
    ASSERT_TRUE(frame->propertiesPane()->editRow(QStringLiteral("常规"), QStringLiteral("透明度"),
                                                 QStringLiteral("40")));
    auto expectEdited = [](const DbObjectId& id, const char* when) {
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk) << when;
        const VyDbEntity* v = VyDbEntity::cast(e);
        ASSERT_NE(v, nullptr) << when;
        EXPECT_EQ(v->GetEntColor(), 255ul) << when;
        EXPECT_EQ(e->transparency(), 40u) << when;
        e->close();
    };
    expectEdited(shown, "edited");
    // Another model loaded beside it, then moved: the edited entity stays
    // as the user left it.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    ASSERT_EQ(model().count(), 2u);
    const DbObjectId second = model().allIds().at(1);
    model().transform({second}, {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    s_app->command(QStringLiteral("redrawall"));
    EXPECT_EQ(first, shown);
    expectEdited(first, "after another model came and moved");
    // The moved one is drawn where it went.
    QnDbExtents moved;
    ASSERT_TRUE(entityBounds(second, moved));
    EXPECT_NEAR(moved.minPoint().x, model().extents({second}).min[0], 1e-6);
    // A move that leaves some of its vertices where they were (a shear
    // fixing the plane through the first, the middle and the last vertex)
    // still draws the entity anew.
    {
        const std::vector<double> v = model().find(second)->vertices;
        const size_t points = v.size() / 3;
        const double* p[3] = {&v[0], &v[3 * (points / 2)], &v[3 * (points - 1)]};
        const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        ASSERT_GT(len, 0.0);
        for (double& c : n)
            c /= len;
        const double d = n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2];
        // x' = x + n (n . x - d): the plane stays, every other point moves.
        std::array<double, 16> shear{};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                shear[size_t(4 * r + c)] = (r == c ? 1.0 : 0.0) + n[r] * n[c];
            shear[size_t(4 * r + 3)] = -n[r] * d;
        }
        shear[15] = 1;
        const orvista::Box3 before = model().extents({second});
        model().transform({second}, shear);
        const orvista::Box3 after = model().extents({second});
        ASSERT_GT(std::fabs(after.max[2] - before.max[2]) +
                      std::fabs(after.max[0] - before.max[0]) +
                      std::fabs(after.max[1] - before.max[1]),
                  1e-3);
        s_app->command(QStringLiteral("redrawall"));
        // The database entity holds single-precision vertices.
        QnDbExtents sheared;
        ASSERT_TRUE(entityBounds(second, sheared));
        EXPECT_NEAR(sheared.maxPoint().x, after.max[0], 1e-4);
        EXPECT_NEAR(sheared.maxPoint().y, after.max[1], 1e-4);
        EXPECT_NEAR(sheared.maxPoint().z, after.max[2], 1e-4);
    }
    // And the project keeps the edit.
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/改.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    frame->runCommand("file.close");
    ASSERT_TRUE(doc()->open(project));
    ASSERT_EQ(model().count(), 2u);
    EXPECT_EQ(model().entities()[0].colour, 255u);
    expectEdited(model().allIds()[0], "in the reopened project");
}

TEST_F(ProgramUi, StlKindsOpenAsOneEntityWithOneTreeItem)
{
    std::vector<std::string> files{sampleFile()};
    const std::string ascii = scratchDir() + "/ascii.stl";
    FILE* f = std::fopen(ascii.c_str(), "w");
    std::fputs("solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
               "endloop\nendfacet\nendsolid t\n",
               f);
    std::fclose(f);
    files.push_back(ascii);
    int thirdParty = 0;
    for (const char* p : {"/usr/share/assimp/models/STL/Spider_ascii.stl",
                          "/usr/share/assimp/models/STL/Spider_binary.stl",
                          "/usr/share/assimp/models/STL/Wuson.stl"}) {
        if (access(p, R_OK) == 0) {
            files.push_back(p);
            ++thirdParty;
        }
    }
    for (const auto& file : files) {
        ASSERT_TRUE(doc()->open(QString::fromStdString(file))) << file;
        EXPECT_EQ(model().count(), 1u) << file;
        EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItem(0)->childCount(), 1) << file;
        EXPECT_EQ(model().entities()[0].layer, L"其他模型");
    }
    if (thirdParty == 0)
        std::fprintf(stderr,
                     "assimp's STL test models are not installed: third-party files skipped\n");
}

// Pixels of the view that are not the grey background.
int modelPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0x333333u;
    return n;
}

TEST_F(ProgramUi, DxfAndFbxFilesDrawTheModelTheyName)
{
    int drawn = 0;
    for (const char* p :
         {"/usr/share/assimp/models/DXF/wuson.dxf", "/usr/share/assimp/models/FBX/box.fbx"}) {
        if (access(p, R_OK) != 0) {
            std::fprintf(stderr, "%s is not installed (assimp-testmodels): skipped\n", p);
            continue;
        }
        s_app->mainFrame()->runCommand("file.close");
        const int empty = modelPixels(grabView());
        ASSERT_TRUE(doc()->append(QString::fromUtf8(p), 0)) << p;
        ASSERT_EQ(model().count(), 1u) << p;
        EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItem(0)->childCount(), 1) << p;
        s_app->command(QStringLiteral("redrawall"));
        s_app->mainFrame()->view()->zoomAll();
        const QImage image = grabView();
        // The model fills a good part of the view once framed.
        EXPECT_GT(modelPixels(image) - empty, image.width() * image.height() / 50) << p;
        ++drawn;
    }
    if (drawn == 0)
        GTEST_SKIP() << "assimp's DXF and FBX test models are not installed";
}

TEST_F(ProgramUi, ThreeDsAndSlopeFilesOpenAsTheirEntities)
{
    // A slope of two strips with one sliding triangle: the slope entity and
    // the sliding surface, in one group on the slope layer.
    const std::string slope = scratchDir() + "/坡.slp";
    FILE* f = std::fopen(slope.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("0,0,0\n4\n0,0,0\n40,0,0\n40,40,5\n0,40,5\n2,0,0\n1,1\n1,0\n0,1,2\n2,2\n1\n"
               "0,2,3\n1\nFS\n1\n1.2\n0.9\n",
               f);
    std::fclose(f);
    ASSERT_TRUE(doc()->open(QString::fromStdString(slope)));
    EXPECT_EQ(model().count(), 2u);
    EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItem(0)->childCount(), 2);
    for (const auto& e : model().entities())
        EXPECT_EQ(e.layer, L"边皮-滑坡");
    // The slope shows its strips' colours as the view's legend, which goes
    // with the model.
    grabView();
    VydbRibbonColor* legend = vygsGetOrCreateRibbonColorData();
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isEnabledColor());
    s_app->mainFrame()->runCommand("file.close");
    EXPECT_FALSE(legend->isEnabledColor());

    const char* file = "/usr/share/assimp/models/3DS/test1.3ds";
    if (access(file, R_OK) != 0)
        GTEST_SKIP() << file << " is not installed (assimp-testmodels)";
    ASSERT_TRUE(doc()->open(QString::fromUtf8(file)));
    ASSERT_GT(model().count(), 0u);
    for (const auto& e : model().entities())
        EXPECT_EQ(e.layer, L"其他模型");
    s_app->mainFrame()->view()->zoomAll();
    const QImage image = grabView();
    EXPECT_GT(modelPixels(image), image.width() * image.height() / 50);
}

TEST_F(ProgramUi, StandardViewsAndPlacementThroughTheShell)
{
    // A standard view on the empty program turns a camera that has nothing
    // to frame; the model opened next still shows.
    s_app->mainFrame()->runCommand("file.close");
    s_app->mainFrame()->runCommand("view.top");
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    expectModelAtCentre(grabView(), "opened after a standard view of nothing");
    // Each standard view frames the model: it lies wholly inside the view
    // and spans a good part of it (turned from afar, it would be a speck).
    for (const char* id :
         {"view.top", "view.bottom", "view.left", "view.right", "view.front", "view.back",
          "view.southWest", "view.southEast", "view.northEast", "view.northWest"}) {
        ASSERT_TRUE(runNamed(s_app->mainFrame(), id));
        const QImage image = grabView();
        expectModelAtCentre(image, "standard view");
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isModelColour(image.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        EXPECT_TRUE(box.width() > image.width() / 3 || box.height() > image.height() / 3)
            << id << ": the model spans " << box.width() << " x " << box.height();
        EXPECT_TRUE(QRect(1, 1, image.width() - 2, image.height() - 2).contains(box))
            << id << ": the model is cut by the view's edge";
    }
    EXPECT_EQ(
        commandName(s_app->mainFrame()->ribbon()->getSplitCommand(commandNamed("view.standard"))),
        "view.northWest");
    // Appending in mode 2 centres the new model on the current one.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    ASSERT_EQ(model().count(), 2u);
    auto a = model().extents({model().allIds()[0]}).centre();
    auto b = model().extents({model().allIds()[1]}).centre();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-6);
    // Mode 4 opens the model position dialog; a second load only shows it again.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 4));
    ModelPositionDialog* dialog = s_app->mainFrame()->placement().dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 3));
    EXPECT_EQ(s_app->mainFrame()->placement().dialog(), dialog);
    dialog->close();
}

// Opening a file places the camera in a standard view and zooms to the
// model: the model's extents are measured once for both, and once for a
// standard view chosen later; the model still fills the view.
TEST_F(ProgramUi, AnOpenAndAStandardViewMeasureTheModelOnce)
{
    unsigned long before = vyModelExtentsMeasured();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    EXPECT_EQ(vyModelExtentsMeasured() - before, 1u);
    QImage image = grabView();
    saveShot(image, "open_measured_once");
    expectModelAtCentre(image, "opened");
    before = vyModelExtentsMeasured();
    s_app->mainFrame()->runCommand("view.top");
    EXPECT_EQ(vyModelExtentsMeasured() - before, 1u);
    image = grabView();
    saveShot(image, "top_view_measured_once");
    expectModelAtCentre(image, "top view");
}

TEST_F(ProgramUi, NavigationModesAndWindowZoom)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ModelView* view = s_app->mainFrame()->view();
    // What the left button does in the view follows the mode commands.
    const struct {
        const char* command;
        int code;
    } modes[] = {
        {"view.orbit", 11}, {"view.pan", 1}, {"view.zoom", 5}, {"view.orbitConstrained", 14}};
    for (const auto& m : modes) {
        ASSERT_TRUE(runNamed(s_app->mainFrame(), m.command));
        EXPECT_EQ(view->viewStatus().operationMode, m.code) << m.command;
    }

    // Window zoom: a rectangle dragged round the centre, a tenth of the
    // view's size, brings the camera ten times closer to the surface under
    // it (the orbit centre lies inside the model, farther away) and the
    // model fills the view.
    ASSERT_NE(osgViewOf(view), nullptr);
    CustomManipulator* manipulator = osgViewOf(view)->kernel()->mainManipulator();
    ASSERT_NE(manipulator, nullptr);
    grabView();
    const double before = manipulator->orbitDistance();
    s_app->mainFrame()->runCommand("view.zoomWindow");
    ASSERT_EQ(view->mode(), ModelView::Mode::FrameScale);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const QPointF half(view->width() / 20.0, view->height() / 20.0);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, centre - half, Qt::LeftButton);
    send(QEvent::MouseMove, centre, Qt::LeftButton);
    send(QEvent::MouseMove, centre + half, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre + half, Qt::NoButton);
    const QImage image = grabView();
    EXPECT_LT(manipulator->orbitDistance(), before / 10.0);
    EXPECT_GT(manipulator->orbitDistance(), 0.0);
    for (QPoint p : {QPoint(image.width() / 4, image.height() / 4),
                     QPoint(3 * image.width() / 4, 3 * image.height() / 4)})
        EXPECT_TRUE(isModelColour(image.pixel(p))) << p.x() << "," << p.y();
    // A click without a drag zooms nothing.
    const double zoomed = manipulator->orbitDistance();
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre, Qt::NoButton);
    grabView();
    EXPECT_NEAR(manipulator->orbitDistance(), zoomed, zoomed * 1e-9);
    s_app->command(QStringLiteral("ModeEngageRotate"));
}

TEST_F(ProgramUi, TheCursorShowsTheModelsCoordinatesAndAClickPicksAPoint)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ModelView* view = s_app->mainFrame()->view();
    grabView();
    const orvista::Box3 box = model().extents();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(centre, x, y, z));
    // A point of the model's surface: inside its box (a float's rounding
    // of slack).
    const double p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(p[k], box.min[k] - 1e-3) << k;
        EXPECT_LE(p[k], box.max[k] + 1e-3) << k;
    }
    EXPECT_FALSE(view->pickWorld(QPointF(2, 2), x, y, z)); // the background

    // Resting the cursor on the model shows its coordinates in the status bar.
    QThread::msleep(120);
    QMouseEvent move(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_TRUE(s_app->mainFrame()->progress().statusText().startsWith(QStringLiteral("x: ")))
        << s_app->mainFrame()->progress().statusText().toStdString();

    // A click without a drag hands the point to whoever asked for one.
    int picked = 0;
    auto connection =
        QObject::connect(view, &ModelView::pointPicked, [&](double, double, double) { ++picked; });
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, view->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &click);
    }
    QObject::disconnect(connection);
    EXPECT_EQ(picked, 1);
}

// The view draws into a native window inside the main window: the screen
// shows there the frames the view drew, under the view's toolbar, and the
// input that window gets reaches the view and whoever watches the view.
TEST_F(ProgramUi, TheViewsNativeWindowShowsItsFramesUnderItsToolBarAndPassesItsInputOn)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    QToolBar* bar = frame->viewTools()->toolBar();
    ASSERT_TRUE(bar->isVisible());
    // Other programs' windows on the same display stay out of the way.
    frame->raise();
    frame->activateWindow();
    QApplication::processEvents();
    const QImage drawn = grabView(); // also put on the screen
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    auto onScreen = [&](QWidget* w) {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The share of the pixels of `a` inside `area` that `b` has alike.
    auto alike = [](const QImage& a, const QImage& b, const QRect& area, const QRect& skip) {
        int same = 0, all = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (skip.contains(x, y))
                    continue;
                ++all;
                same += a.pixel(x, y) == b.pixel(x, y);
            }
        return all ? double(same) / all : 0.0;
    };
    const QImage ownBar = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The display is shared with the other tests of the run: a window one
    // of them shows for a moment may cover this one, so the screen is read
    // again, the window raised once more, a few times before it counts.
    QImage shownBar, shownView;
    double barAlike = 0, viewAlike = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            frame->raise();
            QTest::qWait(200);
        }
        shownBar = onScreen(bar);
        shownView = onScreen(view);
        ASSERT_EQ(shownBar.size(), ownBar.size());
        ASSERT_EQ(shownView.size(), drawn.size());
        barAlike = alike(shownBar, ownBar, shownBar.rect(), QRect());
        viewAlike = alike(shownView, drawn, drawn.rect(), bar->geometry());
        if (barAlike > 0.95 && viewAlike > 0.95)
            break;
    }
    EXPECT_GT(barAlike, 0.95);
    EXPECT_GT(viewAlike, 0.95);
    harness::expectModelAtCentre(shownView, "the screen");

    // Input of the native window: a right click shows the view's menu (its
    // tools watch the view's events), the wheel zooms.
    QWindow* surface = view->surfaceWindow();
    ASSERT_NE(surface, nullptr);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, centre, view->mapToGlobal(centre), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &e);
    }
    QMenu* menu = frame->viewTools()->menu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    lumevar::Point3 eye, centreBefore, up, eyeAfter;
    ASSERT_TRUE(view->cameraPose(eye, centreBefore, up));
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface, &wheel);
    grabView();
    ASSERT_TRUE(view->cameraPose(eyeAfter, centreBefore, up));
    EXPECT_TRUE(eye.x != eyeAfter.x || eye.y != eyeAfter.y || eye.z != eyeAfter.z);
}

TEST_F(ProgramUi, CoordinateSystemNameStartsUnknown)
{
    EXPECT_EQ(s_app->coordName(), QStringLiteral("未知"));
    EXPECT_TRUE(s_app->sameCoordSystem(QString()));
    s_app->setCoordName(QString());
    EXPECT_EQ(s_app->coordName(), QStringLiteral("未知"));
    EXPECT_FALSE(s_app->sameCoordSystem(QStringLiteral("CGCS2000")));
}

namespace {

QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// Pixels of the engineering-geology bodies' warm colours.
int bodyPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isModelColour(image.pixel(x, y));
    return n;
}

} // namespace

TEST_F(ProgramUi, GeologyModelShowsItsTreeBodiesAndPropertiesAndHidesWhatIsUnchecked)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    // The tree: the project with its survey model (terrain unchecked) and
    // its engineering-geology model.
    ClassTreePane* tree = s_app->mainFrame()->classPane();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* project = tree->topLevelItem(0);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->text(0), QStringLiteral("KC-2026-01"));
    // The window is titled with the project the model holds.
    EXPECT_EQ(s_app->mainFrame()->windowTitle(), QStringLiteral("KC-2026-01 - 岫衡BIM汇景浏览器"));
    QTreeWidgetItem* survey = childNamed(project, QStringLiteral("勘察模型"));
    QTreeWidgetItem* geology = childNamed(project, QStringLiteral("工程地质模型"));
    ASSERT_NE(survey, nullptr);
    ASSERT_NE(geology, nullptr);
    EXPECT_EQ(survey->child(survey->childCount() - 1)->checkState(0), Qt::Unchecked);

    // The view shows the coloured bodies; unchecking their model hides them.
    const int shown = bodyPixels(grabView());
    EXPECT_GT(shown, 5000);
    geology->setCheckState(0, Qt::Unchecked);
    const int hidden = bodyPixels(grabView());
    EXPECT_LT(hidden, shown / 4) << shown << " coloured pixels before, " << hidden << " after";
    geology->setCheckState(0, Qt::Checked);
    EXPECT_EQ(bodyPixels(grabView()), shown);

    // Choosing a body shows its groups in the properties pane.
    QTreeWidgetItem* body = geology;
    while (body->childCount() > 0)
        body = body->child(0);
    tree->setCurrentItem(body);
    QTreeWidget* grid = s_app->mainFrame()->propertiesPane()->grid();
    ASSERT_GE(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("常规"));
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(1), body->text(0));
    const QImage window = lumevarqt::grabWithViews(s_app->mainFrame()).toImage();
    const QByteArray shot = qgetenv("ORVISTA_GEOLOGY_SCREENSHOT");
    window.save(shot.isEmpty() ? QString::fromStdString(scratchDir() + "/geology.png")
                               : QString::fromLocal8Bit(shot));
}

TEST_F(ProgramUi, ClicksPickTheEntityUnderTheCursorAndHidingOneLeavesTheOthersDrawn)
{
    DbObjectId a, b;
    ASSERT_NO_FATAL_FAILURE(openTwoCopies(a, b));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    grabView();
    const DbObjectId dbA = a, dbB = b;
    ASSERT_FALSE(dbA.isNull());
    ASSERT_FALSE(dbB.isNull());

    // Along the middle row, every pixel on a model picks the copy that the
    // scene point under it belongs to (x below 50 m: the first).
    auto pickRow = [&](int& onA, int& onB, QPointF& pointA, QPointF& pointB) {
        onA = onB = 0;
        for (int x = 0; x < view->width(); x += 4) {
            const QPointF at(x, view->height() / 2.0);
            double wx = 0, wy = 0, wz = 0;
            const std::vector<DbObjectId> picked = view->pickEntities(at);
            if (!view->pickWorld(at, wx, wy, wz)) {
                EXPECT_TRUE(picked.empty()) << x;
                continue;
            }
            ASSERT_FALSE(picked.empty()) << x;
            EXPECT_EQ(picked.front(), wx < 50.0 ? dbA : dbB) << x << " at x = " << wx;
            if (picked.front() == dbA && ++onA == 10)
                pointA = at;
            if (picked.front() == dbB && ++onB == 10)
                pointB = at;
        }
    };
    int onA = 0, onB = 0;
    QPointF pointA, pointB;
    pickRow(onA, onB, pointA, pointB);
    ASSERT_GT(onA, 20);
    ASSERT_GT(onB, 20);

    // A click selects the second copy alone: highlighted in the framework,
    // its tree item selected, its name in the properties pane.
    click(view, pointB);
    EXPECT_EQ(frame->trees().selection(), std::vector<DbObjectId>{dbB});
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{dbB});
    ASSERT_EQ(frame->classPane()->selectedItems().size(), 1);
    EXPECT_EQ(frame->classPane()->selectedItems().front()->data(0, Qt::UserRole).toString(),
              QString::fromStdWString(model().find(b)->guid));
    EXPECT_EQ(frame->trees().selectedEntityIds(), std::vector<DbObjectId>{b});
    // Control adds the first, and takes the second out again.
    click(view, pointA, Qt::ControlModifier);
    EXPECT_EQ(frame->trees().selection(), (std::vector<DbObjectId>{dbB, dbA}));
    EXPECT_EQ(frame->classPane()->selectedItems().size(), 2);
    click(view, pointB, Qt::ControlModifier);
    EXPECT_EQ(frame->trees().selection(), std::vector<DbObjectId>{dbA});
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{dbA});
    // Zoom to the selection frames the first copy: the second leaves the view.
    frame->runCommand("view.zoomSelection");
    grabView();
    EXPECT_EQ(view->pickEntities(QPointF(view->width() / 2.0, view->height() / 2.0)),
              std::vector<DbObjectId>{dbA});
    view->zoomAll();
    grabView();
    // The background clears the selection.
    click(view, QPointF(2, 2));
    EXPECT_TRUE(frame->trees().selection().empty());
    EXPECT_TRUE(frameworkSelection().empty());
    EXPECT_TRUE(frame->classPane()->selectedItems().isEmpty());

    // Unchecking the first copy hides it alone: no entity is made anew and
    // the second keeps its drawn scene group; nothing picks the hidden one.
    osg::Node* sceneB = sceneNodeOf(dbB);
    ASSERT_NE(sceneB, nullptr);
    // The first copy's group is the top item: its item first, then the
    // second copy's group with that copy's item.
    QTreeWidgetItem* root = frame->classPane()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    ASSERT_EQ(root->child(1)->childCount(), 1);
    QTreeWidgetItem* itemA = root->child(0);
    ASSERT_EQ(itemA->data(0, Qt::UserRole).toString(),
              QString::fromStdWString(model().find(a)->guid));
    itemA->setCheckState(0, Qt::Unchecked);
    grabView();
    EXPECT_FALSE(model().find(a)->visible);
    EXPECT_EQ(a, dbA);
    EXPECT_EQ(b, dbB);
    EXPECT_EQ(sceneNodeOf(dbB), sceneB);
    EXPECT_TRUE(view->pickEntities(pointA).empty());
    EXPECT_EQ(view->pickEntities(pointB), std::vector<DbObjectId>{dbB});
    itemA->setCheckState(0, Qt::Checked);
    grabView();
    EXPECT_TRUE(model().find(a)->visible);
    EXPECT_EQ(a, dbA);
    EXPECT_EQ(sceneNodeOf(dbB), sceneB);
    EXPECT_EQ(view->pickEntities(pointA), std::vector<DbObjectId>{dbA});
}

TEST_F(ProgramUi, ClickingAGeologyBodySelectsItsItemHighlightsItAndShowsItsGroups)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    const QImage before = grabView();
    // A body pixel nearest the centre, inside a patch of body colour.
    const double ratio = view->devicePixelRatioF();
    QPoint at(-1, -1);
    double best = 1e18;
    for (int y = 3; y < before.height() - 3; y += 2)
        for (int x = 3; x < before.width() - 3; x += 2) {
            bool patch = true;
            for (int dy = -3; dy <= 3 && patch; ++dy)
                for (int dx = -3; dx <= 3 && patch; ++dx)
                    patch = isModelColour(before.pixel(x + dx, y + dy));
            const double d = std::hypot(x - before.width() / 2.0, y - before.height() / 2.0);
            if (patch && d < best) {
                best = d;
                at = QPoint(x, y);
            }
        }
    ASSERT_GE(at.x(), 0) << "no body in the view";
    const QPointF point(at.x() / ratio, at.y() / ratio);
    click(view, point);
    ASSERT_EQ(frame->trees().selection().size(), 1u);
    const DbObjectId body = frame->trees().selection().front();
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{body});
    // The surface point under the click lies within the body's bounds.
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(point, x, y, z));
    QnDbExtents box;
    ASSERT_TRUE(entityBounds(body, box));
    const double p[3] = {x, y, z};
    const double low[3] = {box.minPoint().x, box.minPoint().y, box.minPoint().z};
    const double high[3] = {box.maxPoint().x, box.maxPoint().y, box.maxPoint().z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(p[k], low[k] - 0.01) << k;
        EXPECT_LE(p[k], high[k] + 0.01) << k;
    }
    // Highlighted in the view.
    EXPECT_NE(grabView().pixel(at), before.pixel(at));
    // Its item is selected in the tree (its model expanded to show it) and
    // the properties pane shows its groups under its name.
    ClassTreePane* tree = frame->classPane();
    ASSERT_EQ(tree->selectedItems().size(), 1);
    QTreeWidgetItem* item = tree->selectedItems().front();
    EXPECT_EQ(tree->selectedEntities(), std::vector<DbObjectId>{body});
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        EXPECT_TRUE(up->isExpanded()) << up->text(0).toStdString();
    QTreeWidget* grid = frame->propertiesPane()->grid();
    ASSERT_GE(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("常规"));
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(1), item->text(0));
    EXPECT_EQ(frame->propertiesPane()->currentEntity(), body);
    const QImage window = frame->grab().toImage();
    const QByteArray shot = qgetenv("ORVISTA_PICK_SCREENSHOT");
    if (!shot.isEmpty())
        window.save(QString::fromLocal8Bit(shot));

    // Unchecking its item hides it: the same click no longer finds it.
    item->setCheckState(0, Qt::Unchecked);
    grabView();
    const std::vector<DbObjectId> under = view->pickEntities(point);
    EXPECT_TRUE(std::find(under.begin(), under.end(), body) == under.end());
    item->setCheckState(0, Qt::Checked);
    grabView();
    EXPECT_EQ(view->pickEntities(point).front(), body);
    // The background clears the highlight; the pixel shows the body's colour again.
    click(view, QPointF(2, 2));
    EXPECT_TRUE(frameworkSelection().empty());
    EXPECT_EQ(grabView().pixel(at), before.pixel(at));
}

namespace {

// The name of the layer an entity is on ("" when it cannot be read).
std::wstring layerNameOf(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return L"";
    const DbObjectId layer = entity->layerId();
    entity->close();
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForRead) != Ncad::eOk || !object)
        return L"";
    const auto* record = VyDbLayerTableRecord::cast(object);
    std::wstring name = record && record->name() ? record->name() : L"";
    object->close();
    return name;
}

// Entities picked over a grid of the view, counted by whether their layer
// is the engineering-geology model's.
void pickGrid(ModelView* view, int& geology, int& other)
{
    geology = other = 0;
    for (int y = 10; y < view->height(); y += 12)
        for (int x = 10; x < view->width(); x += 12)
            for (const DbObjectId& id : view->pickEntities(QPointF(x, y)))
                ++(layerNameOf(id) == L"工程地质模型" ? geology : other);
}

} // namespace

TEST_F(ProgramUi, TheGeologyKindLeavesOnlyTheEngineeringGeologyModelInTheView)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    ASSERT_EQ(frame->trees().treeKind(), TreeController::Kind::Integrated);
    grabView();
    int geology = 0, other = 0;
    pickGrid(view, geology, other);
    ASSERT_GT(geology, 50);
    ASSERT_GT(other, 50); // the hydro-geology and survey models lie over it

    frame->runCommand("tree.geology");
    EXPECT_EQ(frame->trees().treeKind(), TreeController::Kind::Geology);
    EXPECT_TRUE(frame->geologyPane()->isVisible());
    EXPECT_FALSE(frame->classPane()->isVisible());
    std::vector<DbObjectId> layers;
    ASSERT_GT(CollectLayerIds(layers), 2);
    const DbObjectId geologyLayer = FindLayerByName(L"工程地质模型");
    ASSERT_FALSE(geologyLayer.isNull());
    for (const DbObjectId& layer : layers)
        EXPECT_EQ(IsLayerOff(layer), layer == geologyLayer ? 0 : 1);
    grabView();
    int geologyNow = 0, otherNow = 0;
    pickGrid(view, geologyNow, otherNow);
    EXPECT_GT(geologyNow, 50);
    EXPECT_EQ(otherNow, 0);

    // The geology tree's top item repeats the integrated tree's; its layer
    // list leads to the engineering-geology entities.
    ClassTreePane* geo = frame->geologyPane();
    ASSERT_EQ(geo->topLevelItemCount(), 1);
    EXPECT_EQ(geo->topLevelItem(0)->text(0), frame->classPane()->topLevelItem(0)->text(0));
    ViewTreeItem* top = geo->itemData(geo->topLevelItem(0));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->geo, nullptr);
    std::vector<DbObjectId> onLayer;
    ASSERT_GT(CollectEntityIdsOnLayer(onLayer, geologyLayer), 0);
    EXPECT_EQ(frame->trees().geoItemEntityIds(top->geo->m_strID), onLayer);
    EXPECT_TRUE(frame->trees().geoItemEntityIds(L"no such item").empty());

    // An entity on a switched-off layer keeps its state when it is hidden.
    std::vector<DbObjectId> all, visible;
    CollectAllEntityIds(all);
    CollectVisibleEntityIds(visible);
    DbObjectId elsewhere;
    for (const DbObjectId& id : visible)
        if (layerNameOf(id) != L"工程地质模型" && layerNameOf(id) != L"")
            elsewhere = id;
    ASSERT_FALSE(elsewhere.isNull());
    SetEntitiesVisibility({elsewhere}, false);
    std::vector<DbObjectId> stillVisible;
    CollectVisibleEntityIds(stillVisible);
    EXPECT_EQ(stillVisible, visible);

    // Back to the integrated tree: every layer is on again.
    frame->runCommand("tree.integrated");
    EXPECT_EQ(frame->trees().treeKind(), TreeController::Kind::Integrated);
    EXPECT_TRUE(frame->classPane()->isVisible());
    for (const DbObjectId& layer : layers)
        EXPECT_EQ(IsLayerOff(layer), 0);
    grabView();
    pickGrid(view, geologyNow, otherNow);
    EXPECT_EQ(geologyNow, geology);
    EXPECT_EQ(otherNow, other);
    EXPECT_LE(visible.size(), all.size());

    // The monitoring kind, also straight from the geology kind: its own
    // tree, and every layer on.
    frame->runCommand("tree.geology");
    frame->runCommand("tree.monitoring");
    EXPECT_EQ(frame->trees().treeKind(), TreeController::Kind::Monitoring);
    EXPECT_TRUE(frame->monitoringTree()->isVisible());
    EXPECT_FALSE(frame->classPane()->isVisible());
    EXPECT_FALSE(frame->geologyPane()->isVisible());
    for (const DbObjectId& layer : layers)
        EXPECT_EQ(IsLayerOff(layer), 0);
    frame->runCommand("tree.integrated");
    EXPECT_TRUE(frame->classPane()->isVisible());
}

namespace {

QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace

// Two copies of the sample; the classification tree gets a
// new category holding the second copy, moves it about, and deleting the
// category erases the copy from the view and from the saved project.
TEST_F(ProgramUi, TreeCommandsMakeMoveAndDeleteItemsAndTheViewAndProjectFollow)
{
    DbObjectId a, b;
    ASSERT_NO_FATAL_FAILURE(openTwoCopies(a, b));
    const QString guidA = QString::fromStdWString(model().find(a)->guid);
    const QString guidB = QString::fromStdWString(model().find(b)->guid);
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    grabView();
    // A point of the middle row on the second copy.
    QPointF onB(-1, -1);
    for (int x = view->width() - 1; x >= 0 && onB.x() < 0; x -= 4) {
        const QPointF at(x, view->height() / 2.0);
        const std::vector<DbObjectId> picked = view->pickEntities(at);
        if (!picked.empty() && picked.front() == b)
            onB = QPointF(x - 8, at.y()); // a little inside its edge
    }
    ASSERT_GE(onB.x(), 0);
    ASSERT_TRUE(isModelColour(grabView().pixel(onB.toPoint())));

    ClassTreePane* tree = frame->classPane();
    // Edits build the tree's widget items anew: they are looked up again.
    auto top = [tree] { return tree->topLevelItem(0); };
    ASSERT_EQ(top()->childCount(), 2);

    // New: a checked category at the end of the chosen item, chosen itself.
    tree->setCurrentItem(top());
    frame->runCommand("tree.new");
    ASSERT_EQ(top()->childCount(), 3);
    QTreeWidgetItem* added = top()->child(2);
    EXPECT_EQ(added->text(0), QStringLiteral("新建类别"));
    EXPECT_EQ(added->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->currentItem(), added);
    const QString addedId = added->data(0, Qt::UserRole).toString();
    EXPECT_EQ(addedId.size(), 36);

    // Renamed in place; an emptied label keeps the name.
    frame->runCommand("tree.rename");
    QApplication::processEvents();
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("第二份"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    EXPECT_EQ(added->text(0), QStringLiteral("第二份"));
    EXPECT_EQ(tree->itemData(added)->common->m_strName, CString(L"第二份"));
    added->setText(0, QString());
    EXPECT_EQ(added->text(0), QStringLiteral("第二份"));

    // The second copy's group dragged onto the category: it belongs to it now.
    ASSERT_EQ(tree->dropItem(top()->child(1), added), CViewTreeData::DropResult::kMoved);
    added = top()->child(1);
    ASSERT_EQ(childTexts(added).size(), 1);
    ASSERT_EQ(added->child(0)->childCount(), 1);
    EXPECT_EQ(added->child(0)->child(0)->data(0, Qt::UserRole).toString(), guidB);
    EXPECT_EQ(added->child(0)->data(0, Qt::UserRole + 3).toString(), addedId);
    EXPECT_TRUE(added->isExpanded());
    // A folder cannot go into its own branch; the left margin takes no drop.
    {
        const std::vector<QString> texts = answeringBoxes(QMessageBox::Ok, [&] {
            EXPECT_EQ(tree->dropItem(added, added->child(0)),
                      CViewTreeData::DropResult::kIntoDescendant);
            // The refusal is told once the drop has ended.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        });
        EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("父目录不能拖拽到子目录下。")});
    }
    const QRect row = tree->visualItemRect(added);
    EXPECT_EQ(tree->dropTarget(QPoint(5, row.center().y())), nullptr);
    EXPECT_EQ(tree->dropTarget(QPoint(row.center().x(), row.center().y())), added);

    // Moves among siblings, from the commands and from the keyboard.
    const QString first = top()->child(0)->text(0);
    tree->setCurrentItem(added);
    const struct {
        const char* command;
        int index; // of the category afterwards
    } moves[] = {{"tree.moveTop", 0},
                 {"tree.moveDown", 1},
                 {"tree.moveUp", 0},
                 {"tree.moveBottom", 1},
                 {"tree.moveDown", 1}};
    for (const auto& m : moves) {
        ASSERT_TRUE(runNamed(frame, m.command));
        ASSERT_EQ(top()->childCount(), 2);
        EXPECT_EQ(top()->child(m.index)->text(0), QStringLiteral("第二份")) << m.command;
        EXPECT_EQ(top()->child(1 - m.index)->text(0), first) << m.command;
        EXPECT_EQ(tree->currentItem(), top()->child(m.index)) << m.command;
        EXPECT_EQ(top()->child(m.index)->child(0)->child(0)->data(0, Qt::UserRole).toString(),
                  guidB);
    }
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::sendEvent(tree, &home);
    EXPECT_EQ(childTexts(top()), (QStringList{QStringLiteral("第二份"), first}));

    // New and delete belong to the integrated tree; a delete needs a
    // chosen item and a yes.
    {
        std::vector<QString> captions;
        const std::vector<QString> texts = answeringBoxes(
            QMessageBox::No,
            [&] {
                frame->runCommand("tree.geology");
                frame->runCommand("tree.new");
                frame->runCommand("tree.delete");
                frame->runCommand("tree.integrated");
                tree->clearSelection();
                frame->runCommand("tree.delete");
                tree->setCurrentItem(top()->child(0));
                frame->runCommand("tree.delete");
            },
            &captions);
        const QString onlyHere = QStringLiteral("您只能在'集成展示'模型目录下进行此操作。");
        EXPECT_EQ(texts,
                  (std::vector<QString>{
                      onlyHere, onlyHere, QStringLiteral("请选择要删除的目录。"),
                      QStringLiteral("您确定要删除目录吗？（不可恢复）。确定请点击'是'。")}));
        EXPECT_EQ(captions, std::vector<QString>(4, QStringLiteral("警告")));
    }
    EXPECT_EQ(childTexts(top()), (QStringList{QStringLiteral("第二份"), first}));
    EXPECT_EQ(model().count(), 2u);

    // The edited tree is saved with the project and comes back with it.
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/分类.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    frame->action("file.close")->trigger();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    s_app->command(QStringLiteral("operView top"));
    view->zoomAll();
    ASSERT_EQ(childTexts(top()), (QStringList{QStringLiteral("第二份"), first}));
    ASSERT_EQ(top()->child(0)->childCount(), 1);
    EXPECT_EQ(top()->child(0)->child(0)->child(0)->data(0, Qt::UserRole).toString(), guidB);
    EXPECT_EQ(top()->child(1)->data(0, Qt::UserRole).toString(), guidA);
    const QImage before = grabView();
    ASSERT_TRUE(isModelColour(before.pixel(onB.toPoint())));

    // Deleting the category erases the copy it holds: gone from the tree,
    // the model and the view.
    tree->setCurrentItem(top()->child(0));
    EXPECT_EQ(answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("tree.delete"); }).size(),
              1u);
    EXPECT_EQ(childTexts(top()), QStringList{first});
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(QString::fromStdWString(model().entities()[0].guid), guidA);
    const QImage after = grabView();
    EXPECT_EQ(after.pixel(onB.toPoint()) & 0xFFFFFF, 0x333333u);
    EXPECT_TRUE(view->pickEntities(onB).empty());
    // The first copy stays drawn.
    const QPointF onA(view->width() - 1 - onB.x(), onB.y());
    EXPECT_TRUE(isModelColour(after.pixel(onA.toPoint())));
    EXPECT_EQ(view->pickEntities(onA), std::vector<DbObjectId>{model().allIds()[0]});

    // Hide and show the chosen item; the command says what it will do.
    tree->setCurrentItem(top()->child(0));
    const QRgb chosen = grabView().pixel(onA.toPoint()); // highlighted
    ASSERT_NE(chosen & 0xFFFFFF, 0x333333u);
    EXPECT_EQ(frame->action("tree.hide")->text(), QStringLiteral("隐藏"));
    frame->runCommand("tree.hide");
    EXPECT_EQ(top()->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(frame->action("tree.hide")->text(), QStringLiteral("显示"));
    EXPECT_EQ(grabView().pixel(onA.toPoint()) & 0xFFFFFF, 0x333333u);
    frame->runCommand("tree.hide");
    EXPECT_EQ(frame->action("tree.hide")->text(), QStringLiteral("隐藏"));
    EXPECT_EQ(grabView().pixel(onA.toPoint()), chosen);
}

namespace {

void pressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

double headingOf(const osg::Vec3d& eye, const osg::Vec3d& centre)
{
    return std::atan2(centre.y() - eye.y(), centre.x() - eye.x()) * 180.0 / 3.14159265358979323846;
}

} // namespace

namespace {

// A clock the test steps by hand, which the roam control hands to the view
// for as long as the test runs: roams are recorded and played on its time.
class SteppedRoamClock {
public:
    explicit SteppedRoamClock(MainFrame* frame) : m_frame(frame)
    {
        m_frame->roaming()->setTimeSource([this] { return now; });
    }
    ~SteppedRoamClock()
    {
        m_frame->roaming()->setTimeSource({});
        if (ModelView* view = m_frame->view())
            view->setPathTimeSource({});
    }
    SteppedRoamClock(const SteppedRoamClock&) = delete;
    SteppedRoamClock& operator=(const SteppedRoamClock&) = delete;

    double now = 1000.0;

private:
    MainFrame* m_frame;
};

} // namespace

// A walk turned with mouse drags while it is recorded: played back, the
// camera ends where the walk ended and looks where it looked, with the model
// in sight as it was.
TEST_F(ProgramUi, AWalkTurnedWithMouseDragsPlaysBackLookingWhereItLooked)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    grabView();
    frame->runCommand("roam.category");
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    waitFrames(2);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    // A short turn to the right and down, a tenth of a second a step, with
    // the mouse held still before it is let go.
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
        clock.now += 0.1;
        send(QEvent::MouseMove, centre + QPointF(6.0 * i, 2.0 * i), Qt::LeftButton);
        waitFrames(1);
    }
    clock.now += 0.1;
    waitFrames(1);
    send(QEvent::MouseButtonRelease, centre + QPointF(36, 12), Qt::NoButton);
    clock.now += 0.1;
    waitFrames(2);
    osg::Vec3d eye0, centre0, up0;
    ASSERT_TRUE(cameraPoseOf(view, eye0, centre0, up0));
    const QImage walked = grabView();
    const auto asked =
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("roam.stopRecording"); });
    ASSERT_EQ(asked.size(), 1u);
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->roamPathFile().toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    ASSERT_GE(path->getTimeControlPointMap().size(), 3u);
    for (const auto& entry : path->getTimeControlPointMap()) {
        const osg::Vec3d p = entry.second.getPosition();
        const osg::Quat q = entry.second.getRotation();
        ASSERT_TRUE(p.valid() && q.asVec4().valid()) << entry.first;
    }

    s_app->command(QStringLiteral("operView top"));
    grabView();
    roam->roamList()->setCurrentItem(
        roam->roamList()->topLevelItem(roam->roamList()->topLevelItemCount() - 1));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    clock.now += path->getPeriod() + 0.5;
    waitFrames(2);
    osg::Vec3d eye, look, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, look, up));
    const double radius = graphicsControl()->sceneRadius();
    EXPECT_NEAR((eye - eye0).length(), 0.0, 1e-6 * radius);
    osg::Vec3d d0 = centre0 - eye0, d = look - eye;
    d0.normalize();
    d.normalize();
    EXPECT_NEAR((d - d0).length(), 0.0, 1e-6);
    const QImage played = grabView();
    // The model shows as it did at the end of the walk.
    int differing = 0, drawn = 0;
    const QRgb background = played.pixel(2, 2);
    for (int y = 0; y < played.height(); y += 4)
        for (int x = 0; x < played.width(); x += 4) {
            drawn += played.pixel(x, y) != background;
            differing += played.pixel(x, y) != walked.pixel(x, y);
        }
    EXPECT_GT(drawn, 50);
    EXPECT_LT(differing, (played.width() / 4) * (played.height() / 4) / 50);
    frame->runCommand("roam.stop");
    frame->runCommand("roam.category");
}

TEST_F(ProgramUi, AWalkRecordedAsARoamPlaysBackPausesGoesOnAndStops)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    grabView();

    // The roam category and its list come and go with the roam button.
    frame->runCommand("roam.category");
    ASSERT_TRUE(roam->categoryShown());
    EXPECT_TRUE(roam->roamDock()->isVisible());
    const int roamsBefore = roam->roamList()->topLevelItemCount();

    // Recording walks on the view's walk manipulator: ten steps forward
    // with w, a step to the left with a, then a wheel step up.
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    EXPECT_EQ(view->mode(), ModelView::Mode::Walk);
    EXPECT_EQ(view->viewStatus().navigation, lumevar::kNavigationWalk);
    EXPECT_FALSE(isEnabled(frame, "roam.play"));
    waitFrames(2); // the pose the walk starts from is sampled
    osg::Vec3d eye0, centre0, up0, eye1, centre1, up1;
    ASSERT_TRUE(cameraPoseOf(view, eye0, centre0, up0));
    // A key press steps a fixed quarter of a world unit, whatever the
    // model's size.
    const double step = 0.25;
    // Each step a tenth of a second after the one before: one pose each.
    for (int i = 0; i < 10; ++i) {
        clock.now += 0.1;
        pressKey(view, Qt::Key_W);
        waitFrames(1);
    }
    ASSERT_TRUE(cameraPoseOf(view, eye1, centre1, up1));
    // The eye moved ten steps along the camera's own forward axis; the view
    // kept its direction.
    osg::Vec3d forward = centre0 - eye0;
    forward.normalize();
    osg::Vec3d forward1 = centre1 - eye1;
    forward1.normalize();
    EXPECT_NEAR((eye1 - (eye0 + forward * (10 * step))).length(), 0.0, 1e-6);
    EXPECT_NEAR((forward1 - forward).length(), 0.0, 1e-9);
    clock.now += 0.06;
    pressKey(view, Qt::Key_A);
    waitFrames(1);
    osg::Vec3d eye2, centre2, up2;
    ASSERT_TRUE(cameraPoseOf(view, eye2, centre2, up2));
    // Sideways along the camera's right axis, heading unchanged.
    osg::Vec3d right = forward1 ^ up1;
    right.normalize();
    EXPECT_NEAR((eye2 - (eye1 - right * step)).length(), 0.0, 1e-6);
    EXPECT_NEAR(headingOf(eye2, centre2), headingOf(eye1, centre1), 1e-6);
    // A wheel step up goes forward by 5 % of the model's radius.
    {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    waitFrames(1);
    osg::Vec3d eye3, centre3, up3;
    ASSERT_TRUE(cameraPoseOf(view, eye3, centre3, up3));
    const double radius = graphicsControl()->sceneRadius();
    ASSERT_GT(radius, 0.0);
    EXPECT_NEAR((eye3 - (eye2 + forward1 * (0.05 * radius))).length(), 0.0, 1e-6 * radius);
    eye2 = eye3;
    clock.now += 0.06;
    waitFrames(2);

    // Stopping asks whether to keep the walk; kept, it is a new roam named
    // "漫游" anew among the roams, whose path runs from where the walk began
    // to where it ended.
    std::vector<std::wstring> names;
    for (int i = 0; i < roam->roamCount(); ++i)
        names.push_back(roam->roamAt(i)->name);
    const auto asked =
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("roam.stopRecording"); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("您是否需要保存本次漫游数据？"));
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(view->mode(), ModelView::Mode::EngageRotate);
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    EXPECT_EQ(roam->roamList()->topLevelItem(roamsBefore)->text(1),
              QString::fromStdWString(association::MakeUniqueName(L"漫游", names)));
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->roamPathFile().toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    ASSERT_GE(path->getTimeControlPointMap().size(), 3u);
    const osg::Vec3d first = path->getTimeControlPointMap().begin()->second.getPosition();
    const osg::Vec3d last = path->getTimeControlPointMap().rbegin()->second.getPosition();
    EXPECT_NEAR((first - eye0).length(), 0.0, 1e-3 * step);
    EXPECT_NEAR((last - eye2).length(), 0.0, 1e-3 * step);
    // Timed on the clock: a pose for the start, each step and the turn.
    EXPECT_EQ(path->getTimeControlPointMap().size(), 13u);
    const double period = path->getPeriod();
    EXPECT_NEAR(period, 1.12, 1e-9);

    // Playing it from elsewhere brings the camera to the walk's end.
    s_app->command(QStringLiteral("operView top"));
    grabView();
    auto playFor = [&](double seconds) {
        clock.now += seconds;
        waitFrames(1);
    };
    auto playUntilEnd = [&] { playFor(period + 0.5); };
    roam->roamList()->setCurrentItem(roam->roamList()->topLevelItem(roamsBefore));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    EXPECT_TRUE(view->isPlayingPath());
    EXPECT_FALSE(isEnabled(frame, "roam.record"));
    // The view's route player plays it, in the route navigation mode.
    EXPECT_EQ(view->viewStatus().navigation, lumevar::kNavigationRoute);
    ASSERT_NE(osgViewOf(view), nullptr);
    EXPECT_NE(dynamic_cast<CustomAnimationPathManipulator*>(
                  osgViewOf(view)->kernel()->getCameraManipulator()),
              nullptr);
    playUntilEnd();
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Again from the start, paused half-way: the camera holds still, and
    // goes on from there to the end.
    frame->runCommand("roam.restart");
    playFor(period / 2);
    frame->runCommand("roam.pause");
    EXPECT_TRUE(roam->paused());
    EXPECT_EQ(view->viewStatus().playback, lumevar::kPlaybackPause);
    EXPECT_EQ(frame->action("roam.pause")->text(), QStringLiteral("继续"));
    osg::Vec3d held, heldCentre, heldUp;
    ASSERT_TRUE(cameraPoseOf(view, held, heldCentre, heldUp));
    EXPECT_GT((held - eye0).length(), 2 * step);
    EXPECT_GT((held - eye2).length(), 2 * step);
    clock.now += 0.3;
    waitFrames(3);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - held).length(), 0.0, 1e-9 * step);
    frame->runCommand("roam.pause");
    EXPECT_FALSE(roam->paused());
    EXPECT_EQ(frame->action("roam.pause")->text(), QStringLiteral("暂停"));
    waitFrames(1);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - held).length(), 0.0, 1e-6 * step);
    playFor(0.1);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_GT((eye - held).length(), 0.5 * step);
    playUntilEnd();
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Stopping hands the camera back to the navigation where it is.
    frame->runCommand("roam.stop");
    EXPECT_FALSE(roam->playing());
    EXPECT_FALSE(view->isPlayingPath());
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Nothing chosen: nothing plays.
    roam->roamList()->setCurrentItem(nullptr);
    frame->runCommand("roam.play");
    EXPECT_FALSE(roam->playing());

    // A recording whose file went away is not filed, and recording starts again.
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    QFile::remove(roam->roamPathFile());
    frame->runCommand("roam.stopRecording");
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    frame->runCommand("roam.record");
    EXPECT_TRUE(roam->recording());
    // Hiding the category ends the recording; a walk the user does not keep
    // leaves no roam and no file.
    answeringBoxes(QMessageBox::No, [&] { frame->runCommand("roam.category"); });
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    EXPECT_FALSE(QFileInfo::exists(roam->roamPathFile()));
    EXPECT_FALSE(roam->categoryShown());
    EXPECT_EQ(view->mode(), ModelView::Mode::EngageRotate);
}

TEST_F(ProgramUi, ARouteOfTheGeologyModelBecomesARoamWhoseCameraGoesAlongIt)
{
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    const int before = roam->roamList()->topLevelItemCount();
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    // The route of four points is a roam named after its code; the one of
    // two points is not; the path file it came through is gone.
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), before + 1);
    const int row = before;
    EXPECT_EQ(roam->roamList()->topLevelItem(row)->text(1), QStringLiteral("XL1"));
    EXPECT_FALSE(QFileInfo::exists(s_app->tempFolder() + QStringLiteral("XL1.txt")));

    // The route runs along x at y = 100, z = 64 from x = 10 to 190 (model
    // coordinates, base point 500000, 3500000): 180 m at the route follower's
    // 50 m/s.
    const double bx = 500000.0, by = 3500000.0;
    const osg::Vec3d start(bx + 10, by + 100, 64), end(bx + 190, by + 100, 64);
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->writeDataFile(row).toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    const auto& poses = path->getTimeControlPointMap();
    ASSERT_EQ(poses.size(), 4u);
    EXPECT_NEAR((poses.begin()->second.getPosition() - start).length(), 0.0, 1e-6);
    EXPECT_NEAR((poses.rbegin()->second.getPosition() - end).length(), 0.0, 1e-6);
    EXPECT_NEAR(path->getPeriod(), 3.6, 1e-9);
    EXPECT_NEAR(std::next(poses.begin())->first, 1.0, 1e-9); // the point at x = 60

    // Played, the eye stays on the route, moves on along it and looks ahead.
    frame->runCommand("roam.category");
    roam->roamList()->setCurrentItem(roam->roamList()->topLevelItem(row));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    // Every 0.7 s the eye is 35 m further along at 50 m/s.
    for (int sample = 0; sample < 4; ++sample) {
        clock.now += 0.7;
        waitFrames(1);
        osg::Vec3d eye, centre, up;
        ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
        SCOPED_TRACE(sample);
        EXPECT_NEAR(eye.x(), start.x() + 35.0 * (sample + 1), 1e-3);
        EXPECT_NEAR(eye.y(), start.y(), 1e-3);
        EXPECT_NEAR(eye.z(), start.z(), 1e-3);
        EXPECT_NEAR(headingOf(eye, centre), 0.0, 1e-3);
        EXPECT_NEAR(up.z(), 1.0, 1e-6);
    }
    frame->runCommand("roam.stop");
    EXPECT_FALSE(roam->playing());
    frame->runCommand("roam.category");
}

TEST_F(ProgramUi, TheGeologyTreeTextOfTheWorkingDatabaseShowsInTheGeologyTree)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    MainFrame* frame = s_app->mainFrame();
    VyDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    // The load kept its sampling text there.
    EXPECT_NE(GetNamedObjectText(database, L"QnTavrel", L"Sampling").Find(L"含水率"), -1);
    ASSERT_TRUE(SetNamedObjectText(database,
                                   L"<root ID=\"G1\" Type=\"Node\" Name=\"地质分区\"><Item "
                                   L"ID=\"G2\" ParentID=\"G1\" Type=\"Node\" Name=\"A区\"/></root>",
                                   L"QnTavrel", L"QnGeo"));
    frame->runCommand("tree.geology");
    ClassTreePane* geo = frame->geologyPane();
    ASSERT_EQ(geo->topLevelItemCount(), 1);
    QTreeWidgetItem* zones = childNamed(geo->topLevelItem(0), QStringLiteral("地质分区"));
    ASSERT_NE(zones, nullptr);
    EXPECT_NE(childNamed(zones, QStringLiteral("A区")), nullptr);
    frame->runCommand("tree.integrated");
    SetNamedObjectText(database, L"", L"QnTavrel", L"QnGeo");
}

TEST_F(ProgramUi, AnObjectDatabaseFileOpensWithTheGeologyTreeItKeeps)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())))
        << doc()->lastError().toStdString();
    const std::wstring guid = model().entities().at(0).guid;
    VyDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    // The file keeps its geology tree as JSON: a zone group holding the body.
    const std::wstring json =
        L"{\"Id\":\"Z1\",\"Txt\":\"地质分区\",\"IsE\":false,\"Cid\":[{\"Id\":\"" + guid +
        L"\",\"Txt\":\"岩体\",\"IsE\":true}]}";
    ASSERT_TRUE(SetNamedObjectText(database, json.c_str(), L"QnTavrel", L"QnGeo"));
    const QString file = QString::fromStdString(scratchDir()) + QStringLiteral("/场地.vyb");
    ASSERT_EQ(database->saveAs(file.toStdWString().c_str()), Ncad::eOk);
    s_app->mainFrame()->action("file.close")->trigger(); // close
    ASSERT_EQ(s_app->mainFrame()->classPane()->topLevelItemCount(), 0);

    ASSERT_TRUE(doc()->open(file)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    // The pane: the file's group (the top item), the zone, the body.
    QTreeWidgetItem* group = s_app->mainFrame()->classPane()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), QStringLiteral("场地"));
    QTreeWidgetItem* zone = childNamed(group, QStringLiteral("地质分区"));
    ASSERT_NE(zone, nullptr);
    QTreeWidgetItem* body = childNamed(zone, QStringLiteral("岩体"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->checkState(0), Qt::Checked);
    // The body's item finds its entity: choosing it highlights the mesh.
    body->setSelected(true);
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{model().allIds()[0]});
    body->setSelected(false);
    expectModelAtCentre(grabView(), "object database file");

    // A damaged file is refused with its name; the model stays.
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    const QString damaged = QString::fromStdString(scratchDir()) + QStringLiteral("/damaged.vyb");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    EXPECT_FALSE(doc()->open(damaged));
    EXPECT_TRUE(doc()->lastError().contains(damaged));
    EXPECT_EQ(model().count(), 1u);
    EXPECT_EQ(doc()->path(), file);
    EXPECT_EQ(s_app->mainFrame()->classPane()->topLevelItem(0)->text(0), QStringLiteral("场地"));
    SetNamedObjectText(dbHostApplicationServices()->workingDatabase(), L"", L"QnTavrel", L"QnGeo");
    s_app->mainFrame()->action("file.close")->trigger();
}

namespace {

// Whether the scene graph has loaded the plug-in of the extension (asking
// loads nothing).
bool scenePluginLoaded(const std::string& extension)
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    return registry->getLibrary(registry->createLibraryNameForExtension(extension)) != nullptr;
}

} // namespace

TEST_F(ProgramUi, AnObjectDatabaseFileSavedAsAProjectReopensWithItsModelAndTree)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())))
        << doc()->lastError().toStdString();
    const std::wstring guid = model().entities().at(0).guid;
    VyDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    // The file's geology tree: a zone group holding the body.
    const std::wstring json =
        L"{\"Id\":\"Z1\",\"Txt\":\"地质分区\",\"IsE\":false,\"Cid\":[{\"Id\":\"" + guid +
        L"\",\"Txt\":\"岩体\",\"IsE\":true}]}";
    ASSERT_TRUE(SetNamedObjectText(database, json.c_str(), L"QnTavrel", L"QnGeo"));
    const QString dir = QString::fromStdString(scratchDir());
    const QString file = dir + QStringLiteral("/库.vyb");
    ASSERT_EQ(database->saveAs(file.toStdWString().c_str()), Ncad::eOk);
    doc()->closeModel();
    ASSERT_TRUE(doc()->open(file)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(model().entities()[0].guid, guid);
    // Saved as a project (the object-database file stays as it was) and
    // reopened: the same entity under the same tree.
    const QByteArray vybBefore = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString project = dir + QStringLiteral("/库工程.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    QFile vyb(file);
    ASSERT_TRUE(vyb.open(QIODevice::ReadOnly));
    EXPECT_EQ(vyb.readAll(), vybBefore);
    doc()->closeModel();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(model().entities()[0].guid, guid);
    QTreeWidgetItem* group = s_app->mainFrame()->classPane()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), QStringLiteral("库"));
    QTreeWidgetItem* zone = childNamed(group, QStringLiteral("地质分区"));
    ASSERT_NE(zone, nullptr);
    QTreeWidgetItem* body = childNamed(zone, QStringLiteral("岩体"));
    ASSERT_NE(body, nullptr);
    // The body's item still finds its entity.
    body->setSelected(true);
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{model().allIds()[0]});
    body->setSelected(false);
    expectModelAtCentre(grabView(), "project of an object database file");
    SetNamedObjectText(dbHostApplicationServices()->workingDatabase(), L"", L"QnTavrel", L"QnGeo");
    doc()->closeModel();
}

TEST_F(ProgramUi, AnObjectDatabaseFileWhoseModelsNameScriptsOrServersOpensAndRunsNothing)
{
    // A script that leaves a mark when anything runs it, and a server
    // address (nothing listens there).
    const std::string folder = scratchDir() + "/outside";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string marker = folder + "/ran.txt";
    {
        std::ofstream script(folder + "/evil.lua");
        script << "local f = io.open(\"" << marker << "\", \"w\")\nf:write(\"ran\")\nf:close()\n";
    }
    const std::wstring script = vyplat::utf8ToWide(folder + "/evil.lua");
    const std::wstring remote = L"http://127.0.0.1:9/model.osgt";

    // The file a colleague might send: every model-file entity naming the
    // script or the server.
    // It is written apart from the program's document, so that nothing of
    // it is drawn before it is opened.
    std::unique_ptr<VyDbDatabase> database(new VyDbDatabase(true, true));
    int added = 0;
    for (const std::wstring& path : {script, remote}) {
        auto* dxf = new VySpDxf;
        dxf->SetModelInfo(path.c_str());
        auto* ive = new VySpIve;
        ive->SetModelInfo(path.c_str());
        auto* fbx = new VySpFbx;
        fbx->SetModelInfo(path.c_str());
        auto* model = new VySp3ds;
        model->SetModelInfo(path.c_str());
        for (QnDbEntity* e : std::initializer_list<QnDbEntity*>{dxf, ive, fbx, model}) {
            DbObjectId id;
            if (database->addWqDbEntity(id, e) == Ncad::eOk && !id.isNull()) {
                e->close();
                ++added;
            } else {
                delete e;
            }
        }
    }
    ASSERT_EQ(added, 8);
    const QString file = QString::fromStdString(folder + "/received.vyb");
    ASSERT_EQ(database->saveAs(file.toStdWString().c_str()), Ncad::eOk);
    database.reset();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));

    // Opening and drawing it runs nothing and asks no server.
    ASSERT_TRUE(doc()->open(file)) << doc()->lastError().toStdString();
    grabView();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
    // Neither the script reader nor the network reader was ever loaded.
    EXPECT_FALSE(scenePluginLoaded("lua"));
    EXPECT_FALSE(scenePluginLoaded("curl"));
    s_app->mainFrame()->action("file.close")->trigger();
}

namespace {

// Whether the cube shows its picture: the picture's faces are orange,
// green, blue, red, magenta and cyan; drawn without it the cube is one
// brownish colour. A green and a magenta face each take a good part of the
// view (the axes' thin green line does not).
bool showsThePicture(const QImage& image)
{
    int green = 0, magenta = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            green += g > r + 25 && g > b + 10;
            magenta += r > g + 40 && b > g + 25;
        }
    const int part = image.width() * image.height() / 40;
    return green > part && magenta > part;
}

} // namespace

// A 3DS model in an object database file, named by its path, and the same
// model kept in a project with its picture: the program draws both, started on
// the file as a user starts it and opened in its window. (The scene graph's
// 3DS reader carries its own lib3ds, under the names of the lib3ds the
// program links for its own 3DS import: the reader must call its own.)
TEST_F(ProgramUi, ATextured3dsModelInAnObjectDatabaseFileOrAProjectIsDrawn)
{
    const char* sample = "/usr/share/assimp/models/3DS/cube_with_diffuse_texture.3DS";
    const char* picture = "/usr/share/assimp/models/3DS/test.png";
    ASSERT_EQ(access(sample, R_OK), 0) << sample << " is missing (assimp-testmodels)";
    const std::string dir = scratchDir();
    const QString folder = QString::fromStdString(dir + "/model");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The model names its picture "TEST.PNG".
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(sample), folder + QStringLiteral("/cube.3ds")));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(picture), folder + QStringLiteral("/TEST.PNG")));

    const QString file = QString::fromStdString(dir + "/cube.vyb");
    {
        std::unique_ptr<VyDbDatabase> database(new VyDbDatabase(true, true));
        auto* model = new VySp3ds;
        model->SetModelInfo((folder + QStringLiteral("/cube.3ds")).toStdWString().c_str());
        DbObjectId id;
        ASSERT_EQ(database->addWqDbEntity(id, model), Ncad::eOk);
        model->close();
        ASSERT_EQ(database->saveAs(file.toStdWString().c_str()), Ncad::eOk);
    }
    const auto startedOn = [&](const QString& opened, const char* what) {
        const std::string view = dir + "/view.png";
        std::remove(view.c_str());
        std::string err;
        const int code = run({ORVISTA_EXE, opened.toStdString(), "--quit-after-first-frame",
                              "--size", "800x600", "--grab-view", view},
                             &err);
        EXPECT_EQ(code, 0) << what << "\n" << err;
        const QImage image(QString::fromStdString(view));
        EXPECT_TRUE(showsThePicture(image)) << what;
    };
    startedOn(file, "started on the object database file");

    // Opened in the window, drawn, and saved as a project, which keeps the
    // model's and the picture's bytes: the project draws without the files.
    ASSERT_TRUE(doc()->open(file)) << doc()->lastError().toStdString();
    s_app->mainFrame()->view()->zoomAll();
    const QImage image = grabView();
    EXPECT_TRUE(showsThePicture(image));
    const QString project = QString::fromStdString(dir + "/cube.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    doc()->closeModel();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    startedOn(project, "started on the project");
}

namespace {

// What a project must keep of each entity of the working database.
struct SavedEntity {
    std::wstring guid, name, layer, kind;
    unsigned long colour = 0;
    int vertices = -1;
    bool operator==(const SavedEntity& o) const
    {
        return guid == o.guid && name == o.name && layer == o.layer && kind == o.kind &&
               colour == o.colour && vertices == o.vertices;
    }
};

std::vector<SavedEntity> databaseEntities()
{
    std::vector<DbObjectId> ids;
    CollectAllEntityIds(ids);
    std::vector<SavedEntity> all;
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        SavedEntity s;
        s.kind = entity->isA() ? std::wstring(entity->isA()->name()) : L"?";
        s.layer = entity->layer() ? entity->layer() : L"";
        if (const VyDbEntity* e = VyDbEntity::cast(entity)) {
            CString guid, code, name, showName, typeCode;
            e->GetBaseProperties(guid, code, name, showName, typeCode);
            s.guid = guid.GetString();
            s.name = name.GetString();
            s.colour = e->GetEntColor();
        }
        if (VySpTriMesh* mesh = VySpTriMesh::cast(entity))
            s.vertices = mesh->GetPoint3dCount();
        entity->close();
        all.push_back(s);
    }
    std::sort(all.begin(), all.end(), [](const SavedEntity& a, const SavedEntity& b) {
        return std::tie(a.guid, a.name, a.kind) < std::tie(b.guid, b.name, b.kind);
    });
    return all;
}

std::string fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

} // namespace

TEST_F(ProgramUi, AProjectKeepsTheWorkingDatabaseTreeNamedTextsAndConstructionData)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    const QnDbExtents geology = GetModelExtents();
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    // The mesh floats above the middle of the geology bodies: seen from
    // above, nothing hides it.
    const size_t entities = model().count();
    const DbObjectId mesh = model().allIds().back();
    const std::wstring meshGuid = model().find(mesh)->guid;
    {
        const orvista::Box3 box = model().extents({mesh});
        model().translate(
            {mesh}, {{geology.mcenter().x - box.centre()[0], geology.mcenter().y - box.centre()[1],
                      geology.maxPoint().z + 20 - box.min[2]}});
    }
    const orvista::Box3 meshBox = model().extents({mesh});
    MainFrame* frame = s_app->mainFrame();
    // The mesh framed from above: the geology bodies below fill the view
    // round it.
    auto lookAtMesh = [&] {
        s_app->command(QStringLiteral("operView top"));
        frame->view()->zoomExtents(meshBox);
        return grabView();
    };
    VyDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    const std::vector<SavedEntity> before = databaseEntities();
    // Geology bodies, labels and chambers beside the program's own mesh.
    ASSERT_GT(before.size(), 3u);
    std::set<std::wstring> kinds;
    for (const auto& e : before)
        kinds.insert(e.kind);
    EXPECT_GE(kinds.size(), 2u);
    // An entity item's check box follows its entity when the tree is read
    // back (the index keeps no IsHide for entity items): the terrain's item
    // under its unchecked category comes back unchecked too.
    auto treeNow = [frame] {
        std::vector<orvista::TreeItem> items = frame->trees().treeItems();
        std::function<void(std::vector<orvista::TreeItem>&, bool)> settle =
            [&settle](std::vector<orvista::TreeItem>& list, bool parentHidden) {
                for (orvista::TreeItem& item : list) {
                    if (item.type == L"Entity" && parentHidden)
                        item.hidden = true;
                    settle(item.children, item.hidden);
                }
            };
        settle(items, false);
        return orvista::WriteItemTree(items, L"CommonTree");
    };
    const std::wstring tree = treeNow();
    const CString sampling = GetNamedObjectText(database, L"QnTavrel", L"Sampling");
    ASSERT_NE(sampling.Find(L"含水率"), -1);
    {
        QFile construction(s_app->constructionDb());
        if (!construction.exists()) {
            ASSERT_TRUE(construction.open(QIODevice::WriteOnly));
            construction.write("construction data");
        }
    }
    const std::string constructionBytes = fileBytes(s_app->constructionDb());
    expectModelAtCentre(lookAtMesh(), "before saving", false);

    const QString folder = QString::fromStdString(scratchDir());
    const QString project = folder + QStringLiteral("/勘察.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    // Only the container stays beside the project.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("勘察.vypx")});
    frame->action("file.close")->trigger(); // close
    QFile::remove(s_app->constructionDb());
    SetNamedObjectText(database, L"", L"QnTavrel", L"Sampling");

    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    database = dbHostApplicationServices()->workingDatabase();
    const std::vector<SavedEntity> after = databaseEntities();
    EXPECT_EQ(after, before);
    EXPECT_EQ(treeNow(), tree);
    EXPECT_EQ(GetNamedObjectText(database, L"QnTavrel", L"Sampling"), sampling);
    EXPECT_EQ(fileBytes(s_app->constructionDb()), constructionBytes);
    // The program's mesh is the model's again: its tree item finds it.
    ASSERT_EQ(model().count(), entities);
    const DbObjectId again = doc()->findEntity(meshGuid);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(model().extents({again}).min, meshBox.min);
    expectModelAtCentre(lookAtMesh(), "reopened project", false);

    // A truncated container is refused; the open model stays whole.
    const std::string bytes = fileBytes(project);
    const QString damaged = folder + QStringLiteral("/截断.vypx");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), qint64(bytes.size() / 2));
    }
    EXPECT_FALSE(doc()->open(damaged));
    EXPECT_TRUE(doc()->lastError().contains(damaged));
    EXPECT_EQ(databaseEntities(), before);
    EXPECT_EQ(treeNow(), tree);
    EXPECT_EQ(doc()->path(), project);
    expectModelAtCentre(lookAtMesh(), "after a refused project", false);

    const orvista::MeshEntity meshRead = *model().find(doc()->findEntity(meshGuid));
    const size_t meshVertices = meshRead.vertices.size();
    ASSERT_GT(meshVertices, 0u);
    // A project of the older layout (the program's mesh set as its model)
    // still opens.
    const std::wstring dir = folder.toStdWString() + L"/";
    ASSERT_TRUE(vyplat::writeFileAtomically(dir + L"~旧.idx", vyplat::wideToUtf8(tree)));
    std::wstring error;
    ASSERT_TRUE(orvista::WriteMeshSet(dir + L"~旧.vym", {meshRead}, error));
    ASSERT_TRUE(orvista::WriteProjectContainer(dir + L"旧.vypx",
                                               {dir + L"~旧.idx", dir + L"~旧.vym"}, error));
    ASSERT_TRUE(doc()->open(QString::fromStdWString(dir + L"旧.vypx")))
        << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(model().entities()[0].guid, meshGuid);
    EXPECT_EQ(model().entities()[0].vertices.size(), meshVertices);
}

TEST_F(ProgramUi, AModelAppendedToAGeologyModelIsPlacedAgainstItsBodies)
{
    // The geology bodies are the current model: "自动-中心点" puts the new model's centre on
    // theirs, and mode 1 lays it beside them on the +X side.
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    const QnDbExtents geology = GetModelExtents();
    ASSERT_TRUE(geology.isValidExtends());
    const size_t bodies = model().count();
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 2));
    ASSERT_EQ(model().count(), bodies + 1);
    const DbObjectId centred = model().allIds().back();
    const orvista::Box3 box = model().extents({centred});
    EXPECT_NEAR(box.centre()[0], geology.mcenter().x, 1e-6);
    EXPECT_NEAR(box.centre()[1], geology.mcenter().y, 1e-6);
    EXPECT_NEAR(box.centre()[2], geology.mcenter().z, 1e-6);

    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 1));
    ASSERT_EQ(model().count(), bodies + 2);
    const DbObjectId beside = model().allIds().back();
    ASSERT_NE(beside, centred);
    const orvista::Box3 next = model().extents({beside});
    EXPECT_GT(next.min[0], geology.maxPoint().x - 1e-6);
    EXPECT_NEAR(next.centre()[1],
                (box.min[1] < geology.minPoint().y ? box.min[1] : geology.minPoint().y) * 0.5 +
                    (box.max[1] > geology.maxPoint().y ? box.max[1] : geology.maxPoint().y) * 0.5,
                1e-6);
}

namespace {

// Runs a document command and answers its file dialog (found by name) as a
// user would: the placement item chosen (when the dialog has the group),
// the files typed into the name field (in one folder), accepted. Answers
// the item the placement group had when it came up (0 when it has none).
int answerFileDialog(MainFrame* frame, const char* command, const char* dialogName,
                     const std::vector<std::string>& files, int placementItem = 0)
{
    int preselected = 0;
    bool answered = false;
    QTimer timer;
    timer.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    const QString folder = QFileInfo(QString::fromStdString(files.at(0))).absolutePath();
    QString typed;
    QStringList wanted;
    for (const std::string& f : files) {
        const QFileInfo info(QString::fromStdString(f));
        typed += (files.size() > 1 ? QStringLiteral("\"%1\" ") : QStringLiteral("%1"))
                     .arg(info.fileName());
        wanted << info.absoluteFilePath();
    }
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible() ||
                dialog->objectName() != QLatin1String(dialogName))
                continue;
            if (clock.elapsed() > 30000) {
                dialog->reject(); // never accepted: fail instead of hanging
                continue;
            }
            if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("placement"))) {
                if (preselected == 0)
                    preselected = combo->currentData().toInt();
                combo->setCurrentIndex(combo->findData(placementItem));
            }
            dialog->setDirectory(folder);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(typed.trimmed());
            QStringList chosen = dialog->selectedFiles();
            chosen.sort();
            QStringList expected = wanted;
            expected.sort();
            if (chosen == expected) {
                static_cast<QDialog*>(dialog)->accept();
                answered = true;
            }
        }
    });
    timer.start();
    EXPECT_TRUE(runNamed(frame, command)) << command;
    EXPECT_TRUE(answered) << dialogName;
    return preselected;
}

// A small ASCII STL of one triangle with the given corner coordinates.
std::string writeTriangle(const std::string& path, double x, double y, double z)
{
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f,
                 "solid t\nfacet normal 0 0 1\nouter loop\nvertex %g %g %g\nvertex %g %g %g\n"
                 "vertex %g %g %g\nendloop\nendfacet\nendsolid t\n",
                 x, y, z, x + 2, y, z, x, y + 2, z + 2);
    std::fclose(f);
    return path;
}

// The box of the entities that are drawn (a hidden one has no bounds).
orvista::Box3 drawnBox(const std::vector<DbObjectId>& ids)
{
    orvista::Box3 box;
    for (const DbObjectId& id : ids) {
        QnDbExtents e;
        if (!entityBounds(id, e) || !e.isValidExtends())
            continue;
        const double lo[3] = {e.minPoint().x, e.minPoint().y, e.minPoint().z};
        const double hi[3] = {e.maxPoint().x, e.maxPoint().y, e.maxPoint().z};
        box.add(lo);
        box.add(hi);
    }
    return box;
}

} // namespace

TEST_F(ProgramUi, MonitoringDataImportIsRefusedBeforeAnyPointWasImported)
{
    MainFrame* frame = s_app->mainFrame();
    const QString db = s_app->monitorDb();
    ASSERT_FALSE(db.isEmpty());
    QFile::remove(db);
    std::vector<QString> captions;
    const std::vector<QString> texts = answeringBoxes(
        QMessageBox::Ok, [&] { frame->runCommand("monitor.importData"); }, &captions);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QStringLiteral("请先导入监测点模型数据。"));
    EXPECT_EQ(captions[0], QStringLiteral("错误"));
    EXPECT_FALSE(QFile::exists(db));
}

TEST_F(ProgramUi, DocumentCommandsLoadWithPlacementUnloadAndDrapeTheTerrain)
{
    MainFrame* frame = s_app->mainFrame();
    // The placement chosen last is kept in the configuration beside the
    // program; the test leaves that file as it found it.
    KeepFile keep(s_app->configFile());
    const QString config = s_app->configFile();

    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const orvista::Box3 sample = model().extents();
    // Without a terrain surface there is nothing to drape.
    std::vector<QString> captions;
    std::vector<QString> texts = answeringBoxes(
        QMessageBox::Ok, [&] { frame->runCommand("model.terrainImage"); }, &captions);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QStringLiteral("未发现地表地形面，请先导入地表地形面。"));
    EXPECT_EQ(captions[0], QStringLiteral("数据错误"));

    // "自动-中心点": the new model's centre lands on the open model's.
    const std::string dir = scratchDir();
    const std::string far1 = writeTriangle(dir + "/远1.stl", 5000, 7000, 30);
    const std::string far2 = writeTriangle(dir + "/远2.stl", -900, 400, 8);
    answerFileDialog(frame, "model.load", "LoadDialog", {far1}, 1039);
    ASSERT_EQ(model().count(), 2u);
    const DbObjectId centred = model().allIds().back();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(model().extents({centred}).centre()[k], sample.centre()[k], 1e-6);
    orvista::IniFile ini;
    ASSERT_TRUE(ini.load(config.toStdWString()));
    EXPECT_EQ(ini.getInt(L"LOCATION", L"index", 0), 1039);

    // The dialog comes up on that choice; "自动-原点" with two files keeps
    // both where their files put them, one tree item each.
    const int items = frame->classPane()->topLevelItem(0)->childCount();
    EXPECT_EQ(answerFileDialog(frame, "model.load", "LoadDialog", {far1, far2}, 1037), 1039);
    ASSERT_EQ(model().count(), 4u);
    EXPECT_EQ(frame->classPane()->topLevelItem(0)->childCount(), items + 2);
    std::set<std::pair<double, double>> corners;
    for (size_t i = 2; i < 4; ++i) {
        const orvista::Box3 b = model().extents({model().allIds()[i]});
        corners.insert({b.min[0], b.min[1]});
    }
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{5000, 7000}, {-900, 400}}));

    // A geology model added through its own dialog, centred on the open
    // model; its terrain surface takes a draped picture.
    std::vector<DbObjectId> earlier;
    CollectAllEntityIds(earlier);
    const orvista::Box3 current = drawnBox(earlier);
    answerFileDialog(frame, "model.loadGeology", "LoadDialog", {geologyFile()}, 1039);
    ASSERT_EQ(earlier.size(), 4u);
    // The model's bodies: the triangle meshes it added.
    std::vector<DbObjectId> bodies;
    const std::vector<DbObjectId> added = model().allIds();
    for (size_t i = earlier.size(); i < added.size(); ++i)
        if (!model().find(added[i])->triangles.empty())
            bodies.push_back(added[i]);
    ASSERT_FALSE(bodies.empty());
    // (The terrain surface starts hidden: it has no bounds and takes no
    // part in the box.)
    const orvista::Box3 placed = drawnBox(bodies);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(placed.centre()[k], current.centre()[k], 1e-3);
    const std::vector<DbObjectId> all = model().allIds();
    EXPECT_EQ(std::vector<DbObjectId>(all.begin(), all.begin() + 4), earlier);

    const QString picture = QString::fromStdString(dir) + QStringLiteral("/影像.jpg");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture, "JPG"));
    // Its side-car file puts the picture's corners on the terrain's plan
    // corners, so every point of the terrain lands inside the picture.
    std::vector<DbObjectId> terrain;
    CollectEntityIdsOnLayer(terrain, FindLayerByName(CString(L"勘察-地表地形面")));
    ASSERT_EQ(terrain.size(), 1u);
    orvista::Box3 plan;
    {
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, terrain[0], WqDb::kForRead), Ncad::eOk);
        auto* surface = VySpTriMesh::cast(e);
        ASSERT_NE(surface, nullptr);
        const QnGeMatrix shape = surface->GetVyDbShapeEntityMartix();
        for (int i = 0; i < surface->GetPoint3dCount(); ++i) {
            QnGePoint q(surface->PointByIndex(i)->x, surface->PointByIndex(i)->y, 0.0);
            q.transformBy(shape);
            const double xy[3] = {q.x, q.y, 0.0};
            plan.add(xy);
        }
        e->close();
    }
    QFile side(QString::fromStdString(dir) + QStringLiteral("/影像.txt"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write(QString::asprintf("64,64\n0,0,%.6f,%.6f\n64,64,%.6f,%.6f\n", plan.min[0],
                                 plan.min[1], plan.max[0], plan.max[1])
                   .toLatin1());
    side.close();
    answerFileDialog(frame, "model.terrainImage", "TerrainImageDialog", {picture.toStdString()});
    QnDbEntity* entity = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(entity, terrain[0], WqDb::kForWrite), Ncad::eOk);
    auto* mesh = VySpTriMesh::cast(entity);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->MaterialTextureTableRecordId().isNull());
    WqArray<QnGePoint2d> uv;
    mesh->GetCoords(uv);
    EXPECT_EQ(uv.length(), mesh->GetPoint3dCount());
    for (int i = 0; i < uv.length(); ++i) {
        EXPECT_GT(uv[i].x, -1e-6);
        EXPECT_LT(uv[i].x, 1 + 1e-6);
        EXPECT_GT(uv[i].y, -1e-6);
        EXPECT_LT(uv[i].y, 1 + 1e-6);
    }
    entity->close();

    // "手动-两点定位" opens the model position dialog for the new bodies;
    // with two terrain surfaces the picture is refused.
    answerFileDialog(frame, "model.loadGeology", "LoadDialog", {geologyFile()}, 1041);
    ASSERT_NE(frame->placement().dialog(), nullptr);
    frame->placement().dialog()->close();
    texts = answeringBoxes(QMessageBox::Ok, [&] { frame->runCommand("model.terrainImage"); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QStringLiteral("发现多个地表地形面，请删除多余的地表地形面。"));

    // Unloading takes the chosen model out with its entities, one model at
    // a time, after asking: with the first model's own item chosen, the
    // models loaded after it stay for the next unload.
    QTreeWidget* tree = frame->classPane();
    const QString first = tree->topLevelItem(0)->text(0);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    texts = answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("model.unload"); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains(first)) << texts[0].toStdString();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_NE(tree->topLevelItem(0)->text(0), first);
    for (int i = 0; i < 20 && tree->topLevelItemCount() > 0; ++i) {
        tree->setCurrentItem(tree->topLevelItem(0));
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("model.unload"); });
    }
    EXPECT_EQ(frame->classPane()->topLevelItemCount(), 0);
    EXPECT_EQ(model().count(), 0u);
    std::vector<DbObjectId> left;
    CollectAllEntityIds(left);
    EXPECT_TRUE(left.empty()) << left.size() << " entities left";
    frame->runCommand("model.unload"); // nothing left: nothing happens
}

TEST_F(ProgramUi, UnloadIsOfferedForAModelRightBelowTheTreesFirstItemWhileThePaneIsShown)
{
    MainFrame* frame = s_app->mainFrame();
    QAction* unload = frame->action("model.unload");
    QTreeWidget* tree = frame->classPane();
    frame->runCommand("file.close");
    EXPECT_FALSE(unload->isEnabled()) << "nothing loaded";
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    // The first copy's group is the top item: its entity item, then the
    // second copy's group.
    QTreeWidgetItem* top = tree->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), 2);
    ASSERT_EQ(top->child(1)->childCount(), 1);
    const struct {
        const char* what;
        QTreeWidgetItem* current;
        bool paneShown;
        bool enabled;
    } cases[] = {
        {"no current item", nullptr, true, false},
        {"the tree's first item", top, true, false},
        {"the second model", top->child(1), true, true},
        {"an entity of the second model", top->child(1)->child(0), true, false},
        {"the first model's entity, pane hidden", top->child(0), false, false},
        {"the first model's entity, pane shown again", top->child(0), true, true},
    };
    for (const auto& c : cases) {
        tree->setCurrentItem(c.current);
        if (frame->classDock()->isVisible() != c.paneShown)
            frame->runCommand("pane.classification");
        ASSERT_EQ(frame->classDock()->isVisible(), c.paneShown) << c.what;
        EXPECT_EQ(unload->isEnabled(), c.enabled) << c.what;
    }
    // With the first model's entity chosen the command takes the first
    // model out, after asking; the second becomes the top item, and the next
    // unload takes it. Answered no, nothing goes.
    const DbObjectId second = model().allIds().back();
    EXPECT_EQ(answeringBoxes(QMessageBox::No, [&] { unload->trigger(); }).size(), 1u);
    EXPECT_EQ(model().count(), 2u);
    answeringBoxes(QMessageBox::Yes, [&] { unload->trigger(); });
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(model().allIds().front(), second);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(unload->isEnabled());
    answeringBoxes(QMessageBox::Yes, [&] { unload->trigger(); });
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(model().count(), 0u);
    EXPECT_FALSE(unload->isEnabled());
}

// As a user: a geology model loaded through 模型 > 地质模型 and an STL
// through 模型 > 加载; the STL's item clicked in the classification pane and
// 模型 > 卸载 chosen from the ribbon. The program asks, naming the STL; what
// goes is the chosen STL alone: the geology model stays, still the tree's
// top item, with its bodies drawn.
TEST_F(ProgramUi, UnloadChosenFromTheRibbonTakesTheChosenStlAndKeepsTheGeologyModel)
{
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close"); // close
    answerFileDialog(frame, "model.loadGeology", "LoadDialog", {geologyFile()}, 1037);
    ASSERT_FALSE(model().allIds().empty());
    const size_t before = model().count();
    answerFileDialog(frame, "model.load", "LoadDialog", {sampleFile()}, 1037);
    ASSERT_EQ(model().count(), before + 1);
    const DbObjectId stl = model().allIds().back();
    QTreeWidget* tree = frame->classPane();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("KC-2026-01"));
    QTreeWidgetItem* stlGroup = top->child(top->childCount() - 1);
    ASSERT_EQ(stlGroup->text(0), QStringLiteral("样例"));

    // The STL's item clicked.
    tree->scrollToItem(stlGroup);
    QApplication::processEvents();
    click(tree->viewport(), tree->visualItemRect(stlGroup).center());
    ASSERT_EQ(tree->currentItem(), stlGroup);
    QAction* unload = frame->action("model.unload");
    ASSERT_TRUE(unload->isEnabled());
    EXPECT_EQ(unload->statusTip(), QStringLiteral("卸载分类树中选中的模型"));
    std::vector<DbObjectId> geology = model().allIds();
    geology.pop_back(); // the STL's

    // The ribbon's 模型 button opens its menu; 卸载 is chosen there.
    QToolButton* models = nullptr;
    for (QToolButton* b : frame->ribbon()->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("模型") && b->menu())
            models = b;
    ASSERT_NE(models, nullptr);
    models->window()->activateWindow();
    models->ensurePolished();
    bool chosen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (clock.elapsed() > 30000) {
            menu->close(); // never chosen: fail instead of hanging
            return;
        }
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("卸载") && a->isEnabled() && !chosen) {
                chosen = true;
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
            }
    });
    timer.start();
    if (auto* page = qobject_cast<QScrollArea*>(frame->ribbon()->currentWidget()))
        page->ensureWidgetVisible(models);
    QApplication::processEvents();
    const std::vector<QString> asked = answeringBoxes(QMessageBox::Yes, [&] {
        click(models, QPointF(models->width() / 2.0, models->height() / 2.0));
    });
    timer.stop();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("样例"))) << asked[0].toStdString();

    ASSERT_EQ(model().count(), before);
    EXPECT_EQ(model().allIds(), geology);
    // Of the database's entities only the geology model's are left.
    std::vector<DbObjectId> left;
    CollectAllEntityIds(left);
    EXPECT_EQ(std::count(left.begin(), left.end(), stl), 0);
    EXPECT_EQ(left.size(), geology.size());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("KC-2026-01"));
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        EXPECT_NE(tree->topLevelItem(0)->child(i)->text(0), QStringLiteral("样例"));
    // The geology bodies are still drawn.
    ModelView* view = frame->view();
    view->zoomAll();
    grabView();
    const std::vector<DbObjectId> picked =
        view->pickEntities(QPointF(view->width() / 2.0, view->height() / 2.0));
    ASSERT_FALSE(picked.empty());
    EXPECT_NE(std::find(geology.begin(), geology.end(), picked.front()), geology.end());
}

// Geology models crafted to harm: a table that is a view over a query
// without end is refused at once with the file's name and the view's, and
// the open model stays; a body naming a vertex that does not exist is left
// out, named in one warning, while the rest of the model comes in with the
// body's item kept.
TEST_F(ProgramUi, CraftedGeologyModelsAreRefusedOrLoadWithoutTheirDamagedBodies)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const std::string endless = scratchDir() + "/无尽.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, endless, "--endless-view"}), 0);
    EXPECT_FALSE(doc()->open(QString::fromStdString(endless)));
    EXPECT_TRUE(doc()->lastError().contains(QStringLiteral("无尽.qnqmd")))
        << qPrintable(doc()->lastError());
    EXPECT_TRUE(doc()->lastError().contains(QStringLiteral("m_x_Bound")));
    EXPECT_EQ(model().count(), 1u);
    EXPECT_EQ(doc()->path(), QString::fromStdString(sampleFile()));

    const std::string damaged = scratchDir() + "/损坏网格.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, damaged, "--damaged-mesh"}), 0);
    ASSERT_TRUE(doc()->open(QString::fromStdString(damaged))) << qPrintable(doc()->lastError());
    EXPECT_GT(model().count(), 1u);
    QTreeWidget* tree = s_app->mainFrame()->classPane();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QList<QTreeWidgetItem*> kept =
        tree->findItems(QStringLiteral("砂岩上段"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(kept.size(), 1);
    // The item names no entity: choosing it highlights nothing.
    EXPECT_TRUE(
        doc()->findEntity(kept[0]->data(0, Qt::UserRole).toString().toStdWString()).isNull());
    expectModelAtCentre(grabView(), "the model without its damaged body");
}

TEST_F(ProgramUi, TheDeliveryFolderCommandListsItsDocumentsInTheTree)
{
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close"); // close
    const std::string folder = scratchDir() + "/成果";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    FILE* f = std::fopen((folder + "/报告.pdf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    answerFileDialog(frame, "model.deliveryFolder", "DeliveryFolderDialog", {folder});
    // The folder's group is the tree's top item.
    ASSERT_EQ(frame->classPane()->topLevelItemCount(), 1);
    QTreeWidgetItem* group = frame->classPane()->topLevelItem(0);
    EXPECT_EQ(group->text(0), QStringLiteral("成果"));
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("报告.pdf"));
    EXPECT_EQ(model().count(), 0u); // documents are no entities
    frame->runCommand("file.close");
}

TEST_F(ProgramUi, ValuesTypedIntoThePositionDialogThatAreNoNumbersMoveNothing)
{
    MainFrame* frame = s_app->mainFrame();
    KeepFile keep(s_app->configFile());
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 3));
    QPointer<ModelPositionDialog> dialog = frame->placement().dialog();
    ASSERT_NE(dialog, nullptr);
    for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
        if (c->text() == QStringLiteral("手工调整定位参数"))
            c->setChecked(true);
    QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 5);
    QAbstractButton* apply = nullptr;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("应用(&A)"))
            apply = b;
    ASSERT_NE(apply, nullptr);
    const DbObjectId added = model().allIds().back();
    const std::vector<double> before = model().find(added)->vertices;
    // X, Y, Z, turn, scale: each bad value alone, the others as they start.
    const struct {
        int field;
        const char* text;
    } refused[] = {{0, "abc"}, {1, ""}, {3, "nan"}, {3, "inf"}, {4, "0"}, {4, "-2"}, {4, "x"}};
    for (const auto& r : refused) {
        const char* starts[5] = {"0.0", "0.0", "0.0", "0.0", "1.0"};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(QString::fromLatin1(i == r.field ? r.text : starts[i]));
        apply->click();
        EXPECT_EQ(model().find(added)->vertices, before) << r.field << " " << r.text;
    }
    // Numbers move the model.
    edits[0]->setText(QStringLiteral("10"));
    edits[4]->setText(QStringLiteral("1.0"));
    apply->click();
    EXPECT_NEAR(model().find(added)->vertices[0], before[0] + 10.0, 1e-9);
    dialog->close();
}

TEST_F(ProgramUi, TheModelPositionDialogPlacesTheNewModelByItsPicks)
{
    MainFrame* frame = s_app->mainFrame();
    KeepFile keep(s_app->configFile());
    QFile::remove(s_app->configFile());
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 3));
    QPointer<ModelPositionDialog> dialog = frame->placement().dialog();
    ASSERT_NE(dialog, nullptr);
    // The user places the model by picking: the values and the switch that
    // makes them editable stand hidden, the height switch is shown.
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        EXPECT_FALSE(e->isVisibleTo(dialog));
    for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
        EXPECT_EQ(c->isVisibleTo(dialog), c->text() == QStringLiteral("忽略高程(Z)"));
    const DbObjectId added = model().allIds().back();
    const orvista::Box3 before = model().extents({added});
    auto button = [&](const QString& text, int nth = 0) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == text && nth-- == 0)
                return b;
        return static_cast<QAbstractButton*>(nullptr);
    };
    auto labelText = [&](int side) {
        QStringList texts;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("基点坐标：")))
                texts << l->text();
        return texts.value(side);
    };
    auto edits = [&] {
        QStringList texts;
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            texts << e->text();
        return texts;
    };
    // One point a side: a second pick on the same side replaces the first.
    dialog->onPickPoint(1, 20, 30);
    dialog->onPickPoint(10, 20, 30);
    EXPECT_EQ(labelText(0),
              QStringLiteral("基点坐标：\n\n\tx：10.000\n\n\ty：20.000\n\n\tz：30.000"));
    button(QStringLiteral("切换至..."), 1)->click();
    EXPECT_EQ(dialog->side(), 1);
    dialog->onPickPoint(1, 2, 3);
    EXPECT_EQ(edits(), (QStringList{QStringLiteral("9.000"), QStringLiteral("18.000"),
                                    QStringLiteral("27.000"), QStringLiteral("0.000"),
                                    QStringLiteral("1.000")}));
    // Heights are ignored unless asked for: the model moves in plan only.
    button(QStringLiteral("应用(&A)"))->click();
    const orvista::Box3 after = model().extents({added});
    EXPECT_NEAR(after.min[0] - before.min[0], 9.0, 1e-9);
    EXPECT_NEAR(after.min[1] - before.min[1], 18.0, 1e-9);
    EXPECT_NEAR(after.min[2] - before.min[2], 0.0, 1e-9);
    // The choice to edit the values by hand is kept in the configuration.
    for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
        if (c->text() == QStringLiteral("手工调整定位参数"))
            c->setChecked(true);
    button(QStringLiteral("退出(&E)"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->placement().dialog(), nullptr);
    orvista::IniFile ini;
    ASSERT_TRUE(ini.load(s_app->configFile().toStdWString()));
    EXPECT_EQ(ini.getInt(L"BimModelPosition", L"ParaEdit", 0), 1);

    // Two points a side give the turn and the scale that carry the new
    // model's points onto the current model's; the next dialog opens with
    // the values editable.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 4));
    dialog = frame->placement().dialog();
    ASSERT_NE(dialog, nullptr);
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        EXPECT_TRUE(e->isEnabled());
    dialog->onPickPoint(5, 5, 0);
    dialog->onPickPoint(5, 7, 0);
    button(QStringLiteral("切换至..."), 1)->click();
    dialog->onPickPoint(9, 9, 9); // replaced by the third pick on this side
    dialog->onPickPoint(1, 0, 0);
    dialog->onPickPoint(0, 0, 0);
    EXPECT_TRUE(labelText(1).contains(QStringLiteral("第二点坐标：\n\tx：1.000")));
    EXPECT_EQ(edits().value(3), QStringLiteral("1.571"));
    EXPECT_EQ(edits().value(4), QStringLiteral("2.000"));
    const std::array<double, 16> m = dialog->placementMatrix();
    auto place = [&](double x, double y, double z) {
        return std::array<double, 3>{{m[0] * x + m[1] * y + m[2] * z + m[3],
                                      m[4] * x + m[5] * y + m[6] * z + m[7],
                                      m[8] * x + m[9] * y + m[10] * z + m[11]}};
    };
    const auto base = place(0, 0, 0), second = place(1, 0, 0);
    EXPECT_NEAR(base[0], 5, 1e-3);
    EXPECT_NEAR(base[1], 5, 1e-3);
    EXPECT_NEAR(second[0], 5, 1e-3);
    EXPECT_NEAR(second[1], 7, 1e-3);
    dialog->close();
}

TEST_F(ProgramUi, AModelThatGoesTakesItsPlacementSearchAndNameWithIt)
{
    // The position dialog places the entities of one load and a search
    // walks the entities of one model: when that model is closed or another
    // one opened, neither may go on with entities that are gone.
    MainFrame* frame = s_app->mainFrame();
    KeepFile keep(s_app->configFile());
    const QString sample = QString::fromStdString(sampleFile());
    for (const char* how : {"closed", "replaced"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(doc()->open(sample));
        ASSERT_TRUE(doc()->append(sample, 3));
        ASSERT_NE(frame->placement().dialog(), nullptr);
        frame->runCommand("select.find");
        FindEntityDialog* find = frame->search().dialog();
        ASSERT_NE(find, nullptr);
        const QString name = QFileInfo(sample).completeBaseName();
        emit find->findNext(name, false, false);
        ASSERT_EQ(frame->trees().selection().size(), 1u);

        if (std::string(how) == "closed")
            frame->runCommand("file.close");
        ASSERT_TRUE(doc()->open(sample));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frame->placement().dialog(), nullptr);
        // The search begins with the new model: its entity is found at once.
        const std::vector<QString> asked =
            answeringBoxes(QMessageBox::No, [&] { emit find->findNext(name, false, false); });
        EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
        EXPECT_EQ(frame->trees().selection(), std::vector<DbObjectId>{model().allIds().at(0)});
        // A manual load places what it added, in a dialog of its own.
        ASSERT_TRUE(doc()->append(sample, 3));
        QPointer<ModelPositionDialog> dialog = frame->placement().dialog();
        ASSERT_NE(dialog, nullptr);
        const DbObjectId added = model().allIds().back();
        const orvista::Box3 before = model().extents({added});
        dialog->onPickPoint(10, 0, 0);
        QList<QAbstractButton*> switches;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("切换至..."))
                switches << b;
        ASSERT_EQ(switches.size(), 2);
        switches[1]->click();
        ASSERT_EQ(dialog->side(), 1);
        dialog->onPickPoint(0, 0, 0);
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("应用(&A)"))
                b->click();
        EXPECT_NEAR(model().extents({added}).min[0] - before.min[0], 10.0, 1e-9);
        dialog->close();
        find->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nor does the closed model's name come back as the title of a model
    // loaded into the empty document.
    frame->runCommand("file.close");
    const std::string other = writeTriangle(scratchDir() + "/其他.stl", 0, 0, 0);
    answerFileDialog(frame, "model.load", "LoadDialog", {other}, 1037);
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("岫衡BIM汇景浏览器"));
}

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
