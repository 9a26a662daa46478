// The document's commands in the program: loads with placement, unloading,
// the terrain drape, monitoring data, delivery folders and the model
// position dialog.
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
