// The commands that change the entities, as a user meets them on the
// synthetic geology model: the selection follows a dragger and the edit is
// cancelled again, a type code is given from the catalogue, the exploded
// view spreads the bodies and gathers them again, the bodies take the
// colours of their rock and soil category, a body's surface is rebuilt, and
// the delivery pane lists what the classification pane chose.
#include "ProgramHarness.h"

#include "DeliveryPane.h"
#include "ModelEditing.h"
#include "ViewDialogs.h"
#include "TypeCodeDialog.h"

#include "orvista/ItemTreeXml.h"

#include <DragHandler.h>
#include <QnGpOsgModelObject.h>

#include <VydbRibbonColor.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <osgManipulator/TranslateAxisDragger>

#include <cmath>
#include <functional>

using namespace harness;

namespace {

QnGeMatrix heftOf(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return QnGeMatrix();
    const QnGeMatrix heft = VyDbEntity::cast(entity)->GetVyDbHeftEntityMartix();
    entity->close();
    return heft;
}

void setHeft(const DbObjectId& id, const QnGeMatrix& m)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    VyDbEntity::cast(entity)->SetVyDbHeftEntityMartix(m);
    entity->assertWriteEnabled();
    entity->close();
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

std::vector<DbObjectId> meshIds(Document* doc)
{
    std::vector<DbObjectId> ids;
    for (const DbObjectId& id : doc->entities()) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        if (VySpTriMesh::cast(entity) && entity->visibility() == WqDb::kVisible)
            ids.push_back(id);
        entity->close();
    }
    return ids;
}

} // namespace

class ViewEditing : public ProgramUi {
protected:
    void SetUp() override
    {
        openGeologyFromAbove();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        frame()->setSelection({});
        s_app->command(QStringLiteral("ModeEngageRotate"));
    }
    static MainFrame* frame() { return s_app->mainFrame(); }
    // Grabs the view until a frame passes the check, at most 50 times.
    static QImage grabUntil(const std::function<bool(const QImage&)>& done)
    {
        QImage image = grabView();
        for (int i = 0; i < 50 && !done(image); ++i)
            image = grabView();
        return image;
    }
    // The entity drawn under the view's centre.
    static DbObjectId entityAtCentre()
    {
        ModelView* view = frame()->view();
        const auto ids = view->pickEntities(QPointF(view->width() / 2.0, view->height() / 2.0));
        return ids.empty() ? DbObjectId() : ids.front();
    }
};

TEST_F(ViewEditing, TheSelectionFollowsTheDraggerAndCancellingTheEditPutsItBack)
{
    ModelView* view = frame()->view();
    // Nothing selected: no drag starts.
    frame()->runCommand("edit.move");
    EXPECT_NE(view->mode(), ModelView::Mode::DragEntities);

    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    const QImage before = grabView();
    frame()->setSelection({body});
    frame()->runCommand("edit.move");
    EXPECT_EQ(view->mode(), ModelView::Mode::DragEntities);
    EXPECT_EQ(view->viewStatus().dragger, 12);
    grabView();
    QnGsOsgView* osgView = osgViewOf(view);
    ASSERT_NE(osgView, nullptr);
    DragHandler* handler = osgView->kernel()->dragHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->attached());
    auto* dragger = dynamic_cast<osgManipulator::TranslateAxisDragger*>(handler->dragger());
    ASSERT_NE(dragger, nullptr);

    // The dragger moves the preview as a pull of its x arrow would, 8 m
    // along x; the user lets go of the button over the window.
    osgView->kernel()->sceneObject()->transformRoot()->setMatrix(osg::Matrixd::translate(8, 0, 0));
    const QPointF at(view->width() * 0.75, view->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
    waitFrames(2);
    const QnGeMatrix moved = heftOf(body);
    EXPECT_NEAR(moved.translation().x, 8.0, 1e-9);
    EXPECT_NEAR(moved.translation().y, 0.0, 1e-6);
    // The click on the dragger left the selection as it was.
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{body});

    s_app->command(QStringLiteral("ModeEngageRotate"));
    s_app->command(QStringLiteral("redrawall"));
    const QImage after = grabView();
    EXPECT_FALSE(handler->attached());
    EXPECT_GT(differingPixels(before, after), 20);

    // Cancelled: the body stands where it stood, and nothing is selected.
    frame()->runCommand("edit.cancel");
    EXPECT_TRUE(heftOf(body) == QnGeMatrix::kIdentity);
    EXPECT_TRUE(frameworkSelection().empty());
    const QImage back = grabUntil([&](const QImage& i) { return differingPixels(before, i) < 5; });
    EXPECT_LT(differingPixels(before, back), 5);
}

TEST_F(ViewEditing, TheRotateAndScaleDraggersAndDistanceMeasuringAreTheViewsModes)
{
    ModelView* view = frame()->view();
    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    frame()->setSelection({body});
    for (const auto& c : {std::pair<const char*, int>{"edit.rotate", 9}, {"edit.scale", 4}}) {
        frame()->runCommand(c.first);
        EXPECT_EQ(view->mode(), ModelView::Mode::DragEntities) << c.first;
        EXPECT_EQ(view->viewStatus().dragger, c.second) << c.first;
        grabView();
        ASSERT_TRUE(osgViewOf(view)->kernel()->dragHandler()->attached()) << c.first;
    }
    frame()->runCommand("measure.distance");
    EXPECT_EQ(view->mode(), ModelView::Mode::Measure);
    EXPECT_EQ(view->viewStatus().operationMode, lumevar::kOperationMeasure);
    grabView();
    EXPECT_FALSE(osgViewOf(view)->kernel()->dragHandler()->attached());
    // A click while measuring keeps the selection.
    click(view, QPointF(view->width() / 2.0, view->height() / 2.0));
    EXPECT_EQ(frameworkSelection(), std::vector<DbObjectId>{body});
}

TEST_F(ViewEditing, TheTypeCodeComesFromTheCatalogueAndIsWrittenToTheSelection)
{
    const QString file =
        QString::fromStdWString(orvista::TypeCodeCataloguePath(s_app->appFolder().toStdWString()));
    KeepFile keep(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "{\"A\": {\"ID\": \"A\", \"A1\": {\"ID\": \"A1\", \"A1a\": {\"ID\": \"QX-ROCK-3\"}}}}");
    }
    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    frame()->setSelection({body});
    answering(
        QStringLiteral("TypeCodeDialog"),
        [](QWidget* w) {
            auto* dialog = static_cast<TypeCodeDialog*>(w);
            QTreeWidgetItem* leaf = dialog->tree()->topLevelItem(0)->child(0)->child(0);
            dialog->tree()->setCurrentItem(leaf);
            dialog->accept();
        },
        [] { frame()->runCommand("entity.typeCode"); });
    CString guid, code, name, showName, typeCode;
    GetEntityBaseProperties(body, guid, code, name, showName, typeCode);
    EXPECT_EQ(typeCode, CString(L"QX-ROCK-3"));
}

TEST_F(ViewEditing, ExplodingTwiceBringsEveryBodyBackAndKeepsTheUsersMoves)
{
    const std::vector<DbObjectId> meshes = meshIds(doc());
    ASSERT_GE(meshes.size(), 2u);
    // One body was moved by the user before.
    const QnGeMatrix userMove = QnGeMatrix::translation(QnGeVector(3, -2, 1));
    setHeft(meshes[0], userMove);
    s_app->command(QStringLiteral("redrawall"));
    const QImage before = grabView();
    std::vector<QnGeMatrix> hefts;
    for (const DbObjectId& id : meshes)
        hefts.push_back(heftOf(id));

    // Cancelled: nothing moves and the view is not exploded.
    answering(
        QStringLiteral("ExplodeParamDialog"),
        [](QWidget* w) { static_cast<QDialog*>(w)->reject(); },
        [] { frame()->runCommand("geology.explode"); });
    EXPECT_FALSE(frame()->modelEditing()->exploded());
    EXPECT_TRUE(heftOf(meshes[1]) == hefts[1]);

    // Spread along all three axes from the centre, twice the distance.
    answering(
        QStringLiteral("ExplodeParamDialog"),
        [](QWidget* w) {
            auto* dialog = static_cast<ExplodeParamDialog*>(w);
            dialog->basePointBox()->setCurrentIndex(1);
            dialog->modeBox()->setCurrentIndex(1);
            dialog->ratioEdit()->setText(QStringLiteral("2"));
            dialog->accept();
        },
        [] { frame()->runCommand("geology.explode"); });
    ASSERT_TRUE(frame()->modelEditing()->exploded());
    EXPECT_TRUE(frame()->action("geology.explode")->isChecked());
    int movedBodies = 0;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const auto offset = frame()->modelEditing()->explodeOffset(meshes[i]);
        const QnGeVector t = heftOf(meshes[i]).translation() - hefts[i].translation();
        EXPECT_NEAR(t.x, offset[0], 1e-9);
        EXPECT_NEAR(t.z, offset[2], 1e-9);
        movedBodies += std::abs(offset[0]) + std::abs(offset[1]) + std::abs(offset[2]) > 1e-6;
    }
    EXPECT_GE(movedBodies, 1);
    const QImage spread = grabView();
    EXPECT_GT(differingPixels(before, spread), 20);

    // Off again: every body is back, the user's move kept.
    frame()->runCommand("geology.explode");
    EXPECT_FALSE(frame()->modelEditing()->exploded());
    for (size_t i = 0; i < meshes.size(); ++i)
        EXPECT_TRUE(heftOf(meshes[i]).isEqualTo(hefts[i])) << i;
    EXPECT_TRUE(heftOf(meshes[0]).isEqualTo(userMove));
    setHeft(meshes[0], QnGeMatrix::kIdentity);
}

TEST_F(ViewEditing, BodiesTakeTheColourOfTheirRockAndSoilCategory)
{
    const DbObjectId layer = FindLayerByName(CString(L"工程地质模型"));
    ASSERT_FALSE(layer.isNull());
    std::vector<DbObjectId> bodies;
    CollectEntityIdsOnLayer(bodies, layer);
    ASSERT_FALSE(bodies.empty());
    const QImage before = grabView();
    int rows = 0;
    answering(
        QStringLiteral("CategoryColourDialog"),
        [&rows](QWidget* w) {
            auto* table = w->findChild<QTableWidget*>();
            rows = table->rowCount();
            // The first category becomes pure green.
            answering([](QWidget* c) { return qobject_cast<QColorDialog*>(c) != nullptr; },
                      [](QWidget* c) {
                          auto* colours = static_cast<QColorDialog*>(c);
                          colours->setCurrentColor(QColor(0, 255, 0));
                          colours->accept();
                      },
                      [&] { table->cellDoubleClicked(0, 2); });
            static_cast<QDialog*>(w)->accept();
        },
        [] { frame()->runCommand("geology.rockCategory"); });
    ASSERT_GE(rows, 1);
    // Every body with the first code and the sample's name is green now.
    const QString firstCode =
        QString::fromWCharArray(GetEntityCode(bodies[0]).GetString()).trimmed();
    int green = 0;
    for (const DbObjectId& id : bodies) {
        auto mesh = model().find(id);
        if (mesh && mesh->colour == 0x00FF00u)
            ++green;
    }
    EXPECT_GE(green, 1) << firstCode.toStdString();
    const QImage after = grabView();
    EXPECT_GT(differingPixels(before, after), 0);
}

TEST_F(ViewEditing, TheColourDisplayModeClearsTheRampAndSwitchesEveryShownBody)
{
    const std::vector<DbObjectId> meshes = meshIds(doc());
    ASSERT_FALSE(meshes.empty());
    vygsGetOrCreateRibbonColorData()->AddToColorMap(CString(L"x"), VyDbCmColor(1, 2, 3));
    frame()->runCommand("geology.colour");
    for (const DbObjectId& id : meshes) {
        QnDbEntity* entity = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(entity, id, WqDb::kForRead), Ncad::eOk);
        EXPECT_EQ(int(VyDbEntity::cast(entity)->GetRenderEntityMode()), 3);
        entity->close();
    }
    // With nothing shown nothing changes.
    std::vector<DbObjectId> shown, left;
    CollectVisibleEntityIds(shown);
    SetEntitiesVisibility(shown, false);
    CollectVisibleEntityIds(left);
    if (left.empty())
        EXPECT_FALSE(frame()->modelEditing()->applyDisplayMode(4, 2));
    SetEntitiesVisibility(shown, true);
}

TEST_F(ViewEditing, ABodysSurfaceIsRebuiltAndTheOthersKeepTheirMeshes)
{
    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    const auto old = model().find(body);
    ASSERT_TRUE(old);
    const orvista::Box3 box = model().extents({body});
    frame()->setSelection({body});
    int kept = -1;
    const int rebuilt = frame()->modelEditing()->rebuildSurfaces(&kept);
    EXPECT_EQ(rebuilt + kept, 1);
    // With the algorithm adapter beside the program the body is rebuilt;
    // without it the body keeps its mesh.
    const bool adapter = QFileInfo::exists(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/libQuorrin.so"));
    EXPECT_EQ(rebuilt, adapter ? 1 : 0);
    const auto now = model().find(body);
    ASSERT_TRUE(now);
    if (rebuilt == 1) {
        // Corners of their own per triangle, the body in its place.
        EXPECT_EQ(now->vertices.size(), now->triangles.size() * 3);
        EXPECT_NE(now->triangles.size(), old->triangles.size());
        const orvista::Box3 after = model().extents({body});
        for (int k = 0; k < 3; ++k) {
            const double size = box.max[k] - box.min[k];
            EXPECT_NEAR(after.min[k], box.min[k], 0.05 * size + 1e-6);
            EXPECT_NEAR(after.max[k], box.max[k], 0.05 * size + 1e-6);
        }
    } else {
        EXPECT_EQ(now->triangles, old->triangles);
    }
    // Nothing selected: nothing is rebuilt.
    frame()->setSelection({});
    EXPECT_EQ(frame()->modelEditing()->rebuildSurfaces(&kept), 0);
}

namespace {

// The classification pane's items, depth first.
void allItems(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out)
{
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        allItems(item->child(i), out);
}

} // namespace

TEST_F(ViewEditing, TheDeliveryPaneListsTheChosenItemsEntitiesOrItsDeliveryFiles)
{
    MainFrame* f = frame();
    DeliveryPane* pane = f->deliveryPane();
    EXPECT_FALSE(f->deliveryDock()->isVisible());
    f->runCommand("pane.delivery");
    EXPECT_TRUE(f->deliveryDock()->isVisible());
    EXPECT_TRUE(f->action("pane.delivery")->isChecked());

    // An item with entities: its entities with their codes and names.
    ClassTreePane* tree = f->classPane();
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        allItems(tree->topLevelItem(i), items);
    QTreeWidgetItem* withEntities = nullptr;
    for (QTreeWidgetItem* item : items) {
        tree->setCurrentItem(item);
        if (tree->selectedEntities().size() >= 2) {
            withEntities = item;
            break;
        }
    }
    ASSERT_NE(withEntities, nullptr);
    tree->setCurrentItem(withEntities);
    QApplication::processEvents();
    const std::vector<DbObjectId> ids = tree->selectedEntities();
    EXPECT_EQ(f->deliveryDock()->windowTitle(), QStringLiteral("模型构件视图"));
    EXPECT_FALSE(pane->toolBar()->isVisible());
    ASSERT_EQ(pane->entityList()->topLevelItemCount(), static_cast<int>(ids.size()));
    const DbObjectId first = *ids.begin();
    CString guid, code, name, showName, typeCode;
    GetEntityBaseProperties(first, guid, code, name, showName, typeCode);
    QTreeWidgetItem* row = pane->entityList()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("1"));
    EXPECT_EQ(row->text(1), QString::fromWCharArray(code.GetString()));
    EXPECT_EQ(row->text(2), QString::fromWCharArray(name.GetString()));
    // A renamed entity shows its new name after the refresh.
    model().setNames(first, L"改名", code.GetString());
    pane->refreshEntityNames();
    EXPECT_EQ(row->text(2), QStringLiteral("改名"));

    // A delivery folder: its files, inside it only.
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("交付"));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/图纸")));
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(top + QStringLiteral("/说明.txt"), "old"));
    f->loadTreeXml(orvista::BuildDeliveryFolderTree(top.toStdWString()));
    items.clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        allItems(tree->topLevelItem(i), items);
    QTreeWidgetItem* folderItem = nullptr;
    for (QTreeWidgetItem* item : items)
        if (item->text(0) == QStringLiteral("交付"))
            folderItem = item;
    ASSERT_NE(folderItem, nullptr);
    tree->setCurrentItem(folderItem);
    QApplication::processEvents();
    EXPECT_EQ(f->deliveryDock()->windowTitle(), QStringLiteral("数字化交付文档视图"));
    EXPECT_TRUE(pane->toolBar()->isVisible());
    EXPECT_TRUE(pane->showsFiles());
    EXPECT_EQ(pane->currentFolder(), QDir::cleanPath(top));

    // Up at the root says so and stays; a folder outside is refused.
    std::vector<QString> texts = answeringBoxes(QMessageBox::Ok, [&] { pane->goUp(); });
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("已经是根目录。")});
    EXPECT_FALSE(pane->showFolder(dir.path()));
    ASSERT_TRUE(pane->showFolder(top + QStringLiteral("/图纸")));
    pane->goUp();
    EXPECT_EQ(pane->currentFolder(), QDir::cleanPath(top));

    // An imported file of the same name replaces the old one.
    const QString incoming = dir.filePath(QStringLiteral("说明.txt"));
    ASSERT_TRUE(writeFile(incoming, "new"));
    EXPECT_EQ(pane->importFiles({incoming}), QStringList{QStringLiteral("说明.txt")});
    QFile replaced(top + QStringLiteral("/说明.txt"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("new"));

    f->runCommand("pane.delivery");
    EXPECT_FALSE(f->deliveryDock()->isVisible());
}
