// The program as its user meets it: started on a model file, opened through
// File > Open, saved, closed and reopened; checked from what the view shows.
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
