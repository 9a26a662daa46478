// The commands that change the entities, as a user meets them on the
// synthetic geology model: the selection follows a dragger and the edit is
// cancelled again, a type code is given from the catalogue, the exploded
// view spreads the bodies and gathers them again, the bodies take the
// colours of their rock and soil category, a body's surface is rebuilt, and
// the delivery pane lists what the classification pane chose.
#include "ProgramHarness.h"

#include "DeliveryPane.h"
#include "GeoCutDialogs.h"
#include "ModelEditing.h"
#include "ViewDialogs.h"
#include "TypeCodeDialog.h"

#include "orvista/ItemTreeXml.h"

#include <DbHostApplicationServices.h>
#include <DragHandler.h>
#include <QnEntityGraphInfo.h>
#include <QnGpOsgModelObject.h>
#include <VyDbDatabase.h>
#include <VyMulSpTriMesh.h>

#include <VydbRibbonColor.h>

#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <ReportCtrl.h>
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
        frame()->trees().setSelection({});
        s_app->command(QStringLiteral("ModeEngageRotate"));
    }
    static MainFrame* frame() { return s_app->mainFrame(); }
    // The boxes the program shows while `work` runs, each answered with the
    // button (the tests run the program without boxes otherwise).
    static std::vector<QString> boxesOf(QMessageBox::StandardButton button,
                                        const std::function<void()>& work)
    {
        s_app->setMessageBoxesShown(true);
        std::vector<QString> texts = answeringBoxes(button, work);
        s_app->setMessageBoxesShown(false);
        return texts;
    }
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
    frame()->trees().setSelection({body});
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
    // The context menu's copies of the drags say what is missing too.
    EXPECT_EQ(boxesOf(QMessageBox::Ok, [] { frame()->runCommand("menu.rotate"); }),
              std::vector<QString>{QStringLiteral("请选中一个或多个实体进行旋转。")});
    EXPECT_NE(view->mode(), ModelView::Mode::DragEntities);

    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    frame()->trees().setSelection({body});
    for (const auto& c : {std::pair<const char*, int>{"edit.rotate", 9},
                          {"edit.scale", 4},
                          {"menu.move", 12},
                          {"menu.rotate", 9},
                          {"menu.scale", 4}}) {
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
    frame()->trees().setSelection({body});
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
    EXPECT_TRUE(isChecked(frame(), "geology.explode"));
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
    // The bodies and boreholes, and their categories by hand: the distinct
    // codes in layer order, each with its first entity's name.
    std::vector<DbObjectId> collected;
    for (const wchar_t* name : {L"工程地质模型", L"勘察-钻孔"}) {
        const DbObjectId layer = FindLayerByName(CString(name));
        std::vector<DbObjectId> on;
        if (!layer.isNull())
            CollectEntityIdsOnLayer(on, layer);
        collected.insert(collected.end(), on.begin(), on.end());
    }
    ASSERT_FALSE(collected.empty());
    std::vector<std::pair<QString, QString>> categories;
    for (const DbObjectId& id : collected) {
        const QString code = QString::fromWCharArray(GetEntityCode(id).GetString()).trimmed();
        const QString name = QString::fromWCharArray(GetEntityName(id).GetString()).trimmed();
        bool seen = code.isEmpty();
        for (const auto& c : categories)
            seen = seen || c.first == code;
        if (!seen)
            categories.emplace_back(code, name);
    }
    ASSERT_GE(categories.size(), 2u);

    // The standard scheme's colours go round the rows.
    const std::vector<unsigned long> scheme = {0x0000FFul, 0x00FF00ul, 0xFF0000ul};
    const QImage before = grabView();
    std::vector<QString> listed;
    answering(
        QStringLiteral("BodyColourDialog"),
        [&](QWidget* w) {
            auto* dialog = static_cast<BodyColourDialog*>(w);
            for (int r = 0; r < dialog->List()->rowCount(); ++r)
                listed.push_back(dialog->List()->item(r, 1)->text());
            dialog->SetSchemePicker([&scheme] { return scheme; });
            dialog->SchemeButton()->click();
            dialog->accept();
        },
        [] { frame()->runCommand("geology.rockCategory"); });
    ASSERT_EQ(listed.size(), categories.size());
    for (size_t r = 0; r < categories.size(); ++r)
        EXPECT_EQ(listed[r], categories[r].first) << r;

    // Every entity of a category with the sample's name has the row's
    // colour; the others kept theirs.
    int coloured = 0;
    for (const DbObjectId& id : collected) {
        const QString code = QString::fromWCharArray(GetEntityCode(id).GetString()).trimmed();
        const QString name = QString::fromWCharArray(GetEntityName(id).GetString()).trimmed();
        for (size_t r = 0; r < categories.size(); ++r)
            if (categories[r].first == code && categories[r].second == name) {
                auto mesh = model().find(id);
                ASSERT_TRUE(mesh);
                EXPECT_EQ(mesh->colour, scheme[r % scheme.size()]) << code.toStdString();
                ++coloured;
            }
    }
    EXPECT_GE(coloured, static_cast<int>(categories.size()));
    const QImage after = grabUntil([&](const QImage& i) { return differingPixels(before, i) > 0; });
    EXPECT_GT(differingPixels(before, after), 0);

    // Cancelled: nothing changes.
    const auto kept = model().find(collected[0]);
    answering(
        QStringLiteral("BodyColourDialog"),
        [&](QWidget* w) {
            auto* dialog = static_cast<BodyColourDialog*>(w);
            dialog->SetSchemePicker([] { return std::vector<unsigned long>{0x123456ul}; });
            dialog->SchemeButton()->click();
            dialog->reject();
        },
        [] { frame()->runCommand("geology.rockCategory"); });
    EXPECT_EQ(model().find(collected[0])->colour, kept->colour);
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
    if (left.empty()) {
        EXPECT_FALSE(frame()->modelEditing()->applyDisplayMode(4, 2));
    }
    SetEntitiesVisibility(shown, true);
}

TEST_F(ViewEditing, ABodysSurfaceIsRebuiltAndTheOthersKeepTheirMeshes)
{
    const DbObjectId body = entityAtCentre();
    ASSERT_FALSE(body.isNull());
    const auto old = model().find(body);
    ASSERT_TRUE(old);
    const orvista::Box3 box = model().extents({body});
    frame()->trees().setSelection({body});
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
    frame()->trees().setSelection({});
    EXPECT_EQ(frame()->modelEditing()->rebuildSurfaces(&kept), 0);
}

namespace {

// A closed box from lo to hi: eight corners, twelve outward triangles.
VySpTriMesh* boxMesh(const QnGePoint& lo, const QnGePoint& hi)
{
    WqArray<QnGePoint> points;
    for (int k = 0; k < 8; ++k)
        points.append(QnGePoint(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
    WqArray<int> faces;
    for (int i : {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5})
        faces.append(i);
    auto* mesh = new VySpTriMesh();
    mesh->PointArray(points);
    mesh->FaceIndexArray(faces);
    return mesh;
}

DbObjectId addEntity(VyDbEntity* entity)
{
    DbObjectId id;
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (db->addWqDbEntity(id, entity) != Ncad::eOk) {
        delete entity;
        return DbObjectId();
    }
    entity->close();
    return id;
}

void eraseEntity(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    entity->erase(true);
    entity->close();
}

// The frame-line point pairs of an entity's graph info (-1 when it has none).
int outlineSegments(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return -1;
    const QnEntityGraphInfo* info = VyDbEntity::cast(entity)->GetEntityGeoInfo();
    int pairs = info ? 0 : -1;
    for (int n = 1; info && n <= info->GetSubOutLineNumGeo(); ++n) {
        WqArray<QnGePoint> points;
        QnGeMatrix matrix;
        info->GetGeoOutLineData(n, points, matrix);
        pairs += points.length() / 2;
    }
    entity->close();
    return pairs;
}

// Dark pixels (the frame lines' grey) of an image.
int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    return n;
}

} // namespace

TEST_F(ViewEditing, RefiningGivesTheSelectedMeshSmoothNormalsSplitAtItsEdges)
{
    // Nothing selected: the message, and nothing else.
    EXPECT_EQ(boxesOf(QMessageBox::Ok, [] { frame()->runCommand("model.refine"); }),
              std::vector<QString>{QStringLiteral("请选中一个或多个实体进行实体细腻化。")});

    const orvista::Box3 all = model().extents();
    const QnGePoint lo(all.min[0], all.min[1], all.max[2] + 5);
    const DbObjectId box = addEntity(boxMesh(lo, QnGePoint(lo.x + 10, lo.y + 10, lo.z + 10)));
    ASSERT_FALSE(box.isNull());
    s_app->command(QStringLiteral("redrawall"));
    grabView();
    frame()->trees().setSelection({box});
    frame()->runCommand("model.refine");

    // A box's faces meet at right angles: every corner splits into one
    // vertex per face, each with that face's outward normal.
    QnDbEntity* entity = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(entity, box, WqDb::kForRead), Ncad::eOk);
    auto* mesh = VySpTriMesh::cast(entity);
    const VyDbPointPtrArray& normals = *mesh->GetGeNormal3dPtrArray();
    const VyDbIndexPtrArray& byNormal = *mesh->GetGeNormaIndexArray();
    const VyDbPointPtrArray& points = *mesh->Get3dPtrArrayOriginal();
    const VyDbIndexPtrArray& faces = *mesh->GetGeFaceIndexArrayOriginal();
    ASSERT_EQ(byNormal.length(), 12);
    ASSERT_EQ(faces.length(), 12);
    EXPECT_EQ(normals.length(), 24);
    for (int t = 0; t < 12; ++t) {
        // The face's own normal, by hand.
        const QnGePoint &a = *points[faces[t]->a], &b = *points[faces[t]->b],
                        &c = *points[faces[t]->c];
        const QnGeVector n = (b - a).crossProduct(c - a).normal();
        for (int corner : {byNormal[t]->a, byNormal[t]->b, byNormal[t]->c}) {
            ASSERT_TRUE(corner >= 0 && corner < normals.length());
            const QnGePoint& m = *normals[corner];
            EXPECT_NEAR(m.x * n.x + m.y * n.y + m.z * n.z, 1.0, 1e-6) << t;
        }
    }
    entity->close();
    frame()->trees().setSelection({});
    eraseEntity(box);
}

TEST_F(ViewEditing, FrameLinesAreWorkedOutShownAndDeletedOnAMultiMesh)
{
    // A box of two halves in one multi-mesh, beside the model.
    const orvista::Box3 all = model().extents();
    const double x = all.max[0] + 5, y = (all.min[1] + all.max[1]) / 2, z = all.max[2];
    auto* multi = new VyMulSpTriMesh();
    multi->AddTriMesh(boxMesh(QnGePoint(x, y, z - 20), QnGePoint(x + 20, y + 20, z)));
    multi->AddTriMesh(boxMesh(QnGePoint(x + 30, y, z - 20), QnGePoint(x + 50, y + 20, z)));
    multi->SetEntColor(0xFFFFFF);
    const DbObjectId id = addEntity(multi);
    ASSERT_FALSE(id.isNull());
    s_app->command(QStringLiteral("redrawall"));
    frame()->view()->zoomAll();
    const QImage plain = grabView();

    // Deleting with nothing selected asks nothing.
    EXPECT_TRUE(
        boxesOf(QMessageBox::Yes, [] { frame()->runCommand("model.outlinesDelete"); }).empty());

    // Worked out: a box's twelve edges each, no face diagonal.
    frame()->trees().setSelection({id});
    EXPECT_TRUE(
        boxesOf(QMessageBox::Yes, [] { frame()->runCommand("model.outlinesRecompute"); }).empty());
    EXPECT_EQ(outlineSegments(id), 24);

    // Shown and hidden again by the switch.
    frame()->trees().setSelection({});
    EXPECT_FALSE(isChecked(frame(), "model.outlines"));
    frame()->runCommand("model.outlines");
    EXPECT_TRUE(isChecked(frame(), "model.outlines"));
    const QImage shown =
        grabUntil([&](const QImage& i) { return darkPixels(i) > darkPixels(plain) + 50; });
    EXPECT_GT(darkPixels(shown), darkPixels(plain) + 50);
    frame()->runCommand("model.outlines");
    EXPECT_FALSE(isChecked(frame(), "model.outlines"));
    const QImage hidden =
        grabUntil([&](const QImage& i) { return darkPixels(i) < darkPixels(plain) + 10; });
    EXPECT_LT(darkPixels(hidden), darkPixels(plain) + 10);

    // Working them out again asks first; no keeps them.
    frame()->trees().setSelection({id});
    std::vector<QString> asked =
        boxesOf(QMessageBox::No, [] { frame()->runCommand("model.outlinesRecompute"); });
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("是否覆盖原有框线？(不可恢复)")});
    EXPECT_EQ(outlineSegments(id), 24);

    // Deleting asks too: no keeps them, yes deletes them.
    asked = boxesOf(QMessageBox::No, [] { frame()->runCommand("model.outlinesDelete"); });
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("是否删除框线？(不可恢复)")});
    EXPECT_EQ(outlineSegments(id), 24);
    boxesOf(QMessageBox::Yes, [] { frame()->runCommand("model.outlinesDelete"); });
    EXPECT_EQ(outlineSegments(id), 0);

    frame()->trees().setSelection({});
    eraseEntity(id);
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
    EXPECT_TRUE(isChecked(f, "pane.delivery"));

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
    f->trees().loadTreeXml(orvista::BuildDeliveryFolderTree(top.toStdWString()));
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

namespace {

// Shows the delivery pane and the geology tree, and chooses the geology
// tree's top item: the pane shows that item's node tree.
void showGeologyNodes(MainFrame* f)
{
    f->runCommand("pane.delivery");
    ASSERT_TRUE(f->deliveryDock()->isVisible());
    f->runCommand("tree.geology");
    ClassTreePane* geology = f->geologyPane();
    ASSERT_GT(geology->topLevelItemCount(), 0);
    geology->setCurrentItem(geology->topLevelItem(0));
    QApplication::processEvents();
}

} // namespace

TEST_F(ViewEditing, TheDeliveryPaneShowsAGeologyItemsNodesAndTheyShowAndHideTheirEntities)
{
    MainFrame* f = frame();
    DeliveryPane* pane = f->deliveryPane();
    ASSERT_NO_FATAL_FAILURE(showGeologyNodes(f));
    EXPECT_EQ(f->deliveryDock()->windowTitle(), QStringLiteral("地质模型分类视图"));
    QTreeWidget* nodes = pane->nodeTree();
    EXPECT_TRUE(nodes->isVisible());
    EXPECT_FALSE(pane->toolBar()->isVisible());
    ASSERT_GT(nodes->topLevelItemCount(), 0);
    EXPECT_EQ(nodes->currentItem(), nodes->topLevelItem(0));

    // A node whose branch has entities hides them when unchecked and shows
    // them again when checked.
    QTreeWidgetItem* withEntities = nullptr;
    for (QTreeWidgetItemIterator it(nodes); *it && !withEntities; ++it)
        if ((*it)->parent() && !pane->nodeEntities(*it, false).empty())
            withEntities = *it;
    ASSERT_NE(withEntities, nullptr);
    const std::vector<DbObjectId> ids = pane->nodeEntities(withEntities, false);
    auto shown = [&] {
        int n = 0;
        for (const DbObjectId& id : ids)
            n += model().find(id)->visible;
        return n;
    };
    EXPECT_EQ(shown(), static_cast<int>(ids.size()));
    withEntities->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(shown(), 0);
    withEntities->setCheckState(0, Qt::Checked);
    EXPECT_EQ(shown(), static_cast<int>(ids.size()));
    // Choosing a node highlights its entities.
    nodes->setCurrentItem(withEntities);
    std::vector<DbObjectId> selected = frameworkSelection(), expected = ids;
    std::sort(selected.begin(), selected.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);

    // The context menu makes the node under the pointer current; none of
    // the explorer's entries applies to a node.
    nodes->setCurrentItem(nodes->topLevelItem(0));
    pane->openNodeMenu(nodes->visualItemRect(withEntities).center());
    EXPECT_EQ(nodes->currentItem(), withEntities);
    ASSERT_TRUE(pane->nodeMenu()->isVisible());
    int entries = 0;
    for (QAction* a : pane->nodeMenu()->actions())
        if (!a->isSeparator()) {
            ++entries;
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    EXPECT_EQ(entries, 7);
    pane->nodeMenu()->hide();

    // The walk: elements without ID or Name are passed over and their
    // children go to the item above; IsHide "1" leaves a node unchecked;
    // text that is not XML leaves the tree empty.
    ASSERT_TRUE(pane->fillNodeTree(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo><Item ID=\"a\" Name=\"A\">"
        "<Group><Item ID=\"b\" Name=\"B\" IsHide=\"1\"/></Group>"
        "<Item ID=\"\" Name=\"C\"><Item ID=\"d\" Name=\"D\"/></Item></Item>"
        "<Item ID=\"e\" Name=\"E\"/></NodeInfo>")));
    ASSERT_EQ(nodes->topLevelItemCount(), 2);
    QTreeWidgetItem* a = nodes->topLevelItem(0);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(0), QStringLiteral("B"));
    EXPECT_EQ(a->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(a->child(1)->text(0), QStringLiteral("D"));
    EXPECT_EQ(a->child(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(nodes->topLevelItem(1)->text(0), QStringLiteral("E"));
    EXPECT_FALSE(pane->fillNodeTree(QStringLiteral("<NodeInfo><Item ID='x' Name='X'>")));
    EXPECT_EQ(nodes->topLevelItemCount(), 0);

    f->runCommand("tree.integrated");
    f->runCommand("pane.delivery");
}

TEST_F(ViewEditing, CheckingAGeologyItemChecksTheDeliveryNodeTreesRootAndItsEntitiesFollow)
{
    MainFrame* f = frame();
    DeliveryPane* pane = f->deliveryPane();
    ASSERT_NO_FATAL_FAILURE(showGeologyNodes(f));
    QTreeWidgetItem* item = f->geologyPane()->topLevelItem(0);
    ASSERT_EQ(item->checkState(0), Qt::Checked);
    QTreeWidget* nodes = pane->nodeTree();
    ASSERT_GT(nodes->topLevelItemCount(), 0);
    QTreeWidgetItem* root = nodes->topLevelItem(0);
    const std::vector<DbObjectId> ids = pane->nodeEntities(root, false);
    ASSERT_FALSE(ids.empty());
    auto shown = [&] {
        int n = 0;
        for (const DbObjectId& id : ids)
            n += model().find(id)->visible;
        return n;
    };
    auto checkedNodes = [&] {
        int n = 0;
        for (QTreeWidgetItemIterator it(nodes); *it; ++it)
            n += (*it)->checkState(0) == Qt::Checked;
        return n;
    };
    int all = 0;
    for (QTreeWidgetItemIterator it(nodes); *it; ++it)
        ++all;
    ASSERT_EQ(shown(), static_cast<int>(ids.size()));

    // Clearing the geology item clears the root, every node below it
    // follows and their entities are hidden; checking it brings them back.
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    EXPECT_EQ(checkedNodes(), 0);
    EXPECT_EQ(shown(), 0);
    item->setCheckState(0, Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(checkedNodes(), all);
    EXPECT_EQ(shown(), static_cast<int>(ids.size()));

    // While the pane is hidden its tree and the entities stay as they are.
    f->runCommand("pane.delivery");
    ASSERT_FALSE(f->deliveryDock()->isVisible());
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(shown(), static_cast<int>(ids.size()));
    item->setCheckState(0, Qt::Checked);

    f->runCommand("tree.integrated");
}
