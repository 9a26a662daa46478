// Geology models in the program: their trees, bodies and properties, picks
// in the view and the classification trees' commands.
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
