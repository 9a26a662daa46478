// Object database files and projects in the program: what they open with,
// what a project keeps and how appended models are placed.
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
