// Publishing the open model as light packages from the main window, as a
// user does it: the command asks for the file, shows its progress and says
// how it went; every package it writes is read back by the independent
// checker (zipfile, json, sqlite3 and OpenCTM through ctypes).
#include "ProgramHarness.h"

#include <ElementGeometry.h>
#include <PackageWriter.h>
#include <VyMulSpTriMesh.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>
#include <json/json.h>
#include <ViewPointRecord.h>

#include <QTimer>

#include <cstdlib>
#include <functional>
#include <set>

using namespace harness;

namespace {

// Exit status of the checker on a package; 0 also when python3 is missing
// (said in the output).
int checkPackage(const QString& path)
{
    if (std::system("/usr/bin/python3 -c 'import zipfile' 2>/dev/null") != 0) {
        std::printf("python3 is not installed: %s was not checked independently\n",
                    path.toLocal8Bit().constData());
        return 0;
    }
    const std::string command =
        "/usr/bin/python3 '" + std::string(PACKAGE_CHECKER) + "' '" + path.toStdString() + "'";
    return std::system(command.c_str());
}

// What a shell command prints.
std::string outputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The rows of a query on the package's property database, one line each
// ("|" between columns); empty without python3.
std::string propertyRows(const QString& package, const char* query)
{
    return outputOf(
        "/usr/bin/python3 -c \"import sys, zipfile, sqlite3, tempfile\n"
        "with tempfile.NamedTemporaryFile(suffix='.db') as f:\n"
        "    f.write(zipfile.ZipFile(sys.argv[1]).read('Data/ElementProperty.db')); f.flush()\n"
        "    for r in sqlite3.connect(f.name).execute(sys.argv[2]): print('|'.join(map(str, r)))\" "
        "'" +
        package.toStdString() + "' '" + query + "'");
}

void collectLayers(const std::vector<orvista::TreeItem>& items, std::set<std::wstring>& layers)
{
    for (const auto& item : items) {
        layers.insert(item.layer);
        collectLayers(item.children, layers);
    }
}

} // namespace

class PublishInTheWindow : public ProgramUi {
protected:
    // Runs a command whose file dialog (PublishDialog) is answered with
    // path; records the status texts and whether the progress window was
    // up while they changed.
    bool runWithFile(const char* command, const QString& path)
    {
        MainFrame* frame = s_app->mainFrame();
        FileDialogAnswer answer(QStringLiteral("PublishDialog"), path);
        texts.clear();
        progressWindowSeen = false;
        const auto watch = QObject::connect(
            &frame->progress(), &ProgressController::statusTextChanged, [&](const QString& text) {
                texts << text;
                if (frame->progress().progressDialog() &&
                    frame->progress().progressDialog()->isVisible())
                    progressWindowSeen = true;
            });
        frame->runCommand(command);
        QObject::disconnect(watch);
        return answer.answered;
    }

    QString folder()
    {
        const QString dir = QString::fromStdString(scratchDir()) + QStringLiteral("/发布");
        QDir().mkpath(dir);
        return dir;
    }

    QStringList texts;
    bool progressWindowSeen = false;
};

TEST_F(PublishInTheWindow, ThePublishCommandWritesAPackageTheCheckerAccepts)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    const QString package = folder() + QStringLiteral("/勘察 模型.vnp");
    QFile::remove(package);
    ASSERT_TRUE(runWithFile("model.publish", package));
    ASSERT_TRUE(QFileInfo::exists(package)) << doc()->lastError().toStdString();
    EXPECT_EQ(checkPackage(package), 0);
    EXPECT_TRUE(progressWindowSeen);
    EXPECT_FALSE(texts.filter(QStringLiteral("正在准备数据")).isEmpty())
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(s_app->mainFrame()->progress().statusText(), QStringLiteral("发布成功。"));
    EXPECT_FALSE(s_app->mainFrame()->progress().active());
}

// A package named on the command line is read while the window comes up
// and opens as it does from the menu; one that cannot be unpacked is named
// with its reason. Either way the program leaves nothing of its own behind.
TEST_F(PublishInTheWindow, APackageNamedAtStartUpOpensAndOneThatCannotBeUnpackedIsNamed)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    const QString package = folder() + QStringLiteral("/启动.vnp");
    QFile::remove(package);
    ASSERT_TRUE(runWithFile("model.publish", package));
    ASSERT_TRUE(QFileInfo::exists(package)) << doc()->lastError().toStdString();
    const std::string out = scratchDir();
    std::string err;
    pid_t pid = 0;
    int code = run({ORVISTA_EXE, package.toStdString(), "--quit-after-first-frame", "--size",
                    "1000x700", "--grab-view", out + "/package-view.png"},
                   &err, &pid);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find("first frame with the model"), std::string::npos) << err;
    expectModelAtCentre(QImage(QString::fromStdString(out + "/package-view.png")),
                        "package named at start-up");
    EXPECT_TRUE(instanceFolders(pid).empty()) << "temporary files left behind";

    const std::string junk = out + "/损坏.vnp";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(junk), "PK\x03\x04 not an archive"));
    code = run({ORVISTA_EXE, junk, "--quit-after-first-frame", "--size", "800x600"}, &err, &pid);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find("无法解压"), std::string::npos) << err;
    EXPECT_NE(err.find(junk), std::string::npos) << err;
    EXPECT_TRUE(instanceFolders(pid).empty()) << "temporary files left behind";
}

// The saved viewpoints travel with the package, followed by the default
// viewpoint taken from the view as it stands.
TEST_F(PublishInTheWindow, SavedViewpointsAndTheCurrentViewGoIntoThePackage)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    if (std::system("/usr/bin/python3 -c 'import zipfile, sqlite3' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed: the package cannot be read independently";
    ViewPointRecord saved;
    saved.id = L"V1";
    saved.name = L"北侧视点";
    SetNamedObjectText(
        CString((L"<exchange><viewpoints>" + saved.ToXml() + L"</viewpoints></exchange>").c_str()),
        L"QnTavrel", L"ViewPoint");
    const QString package = folder() + QStringLiteral("/视点.vnp");
    QFile::remove(package);
    QString message;
    ASSERT_TRUE(doc()->publish(package, false, message)) << message.toStdString();
    EXPECT_EQ(checkPackage(package), 0);
    EXPECT_EQ(propertyRows(package, "select Name, IsDefault from ViewPoint order by rowid"),
              "北侧视点|0\n默认视点|1\n");
    // The default viewpoint holds the view's camera, at survey coordinates;
    // the saved one keeps its own (at the origin).
    const std::string far = "/usr/bin/python3 -c \"import sys, zipfile, json\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "for n in sorted(z.namelist()):\n"
                            "    if n.startswith('Camera/') and not n.endswith('/'):\n"
                            "        o = json.loads(z.read(n).decode('gbk'))['Org']\n"
                            "        v = list(o.values()) if isinstance(o, dict) else o\n"
                            "        print(int(max(abs(float(x)) for x in v) > 1000))\" '" +
                            package.toStdString() + "' | sort";
    EXPECT_EQ(outputOf(far), "0\n1\n");
    SetNamedObjectText(CString(L""), L"QnTavrel", L"ViewPoint");
}

TEST_F(PublishInTheWindow, ThePerLayerPublishWritesOnePackagePerLayerOfTheModel)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    const QString target = folder() + QStringLiteral("/成果.vnp");
    const QStringList paths = Document::perLayerPackagePaths(target);
    ASSERT_EQ(paths.size(), 4);
    EXPECT_EQ(QFileInfo(paths[0]).fileName(), QStringLiteral("成果-钻孔模型.vnp"));
    EXPECT_EQ(QFileInfo(paths[1]).fileName(), QStringLiteral("成果-工程地质模型.vnp"));
    EXPECT_EQ(QFileInfo(paths[2]).fileName(), QStringLiteral("成果-水文地质模型.vnp"));
    EXPECT_EQ(QFileInfo(paths[3]).fileName(), QStringLiteral("成果-构筑物模型.vnp"));
    for (const QString& p : paths)
        QFile::remove(p);

    std::set<std::wstring> layers;
    collectLayers(s_app->mainFrame()->trees().treeItems(), layers);
    const wchar_t* layerNames[] = {L"勘察-钻孔", L"工程地质模型", L"水文地质模型", L"构筑物模型"};

    ASSERT_TRUE(runWithFile("model.publishPerLayer", target));
    int written = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        // A layer the model has gives its package; one it lacks gives none.
        EXPECT_EQ(QFileInfo::exists(paths[i]), layers.count(layerNames[i]) == 1);
        if (QFileInfo::exists(paths[i])) {
            ++written;
            EXPECT_EQ(checkPackage(paths[i]), 0);
        }
    }
    EXPECT_GE(written, 1);
    EXPECT_FALSE(QFileInfo::exists(target)) << "the chosen name itself is no package";
    EXPECT_TRUE(progressWindowSeen);
    EXPECT_EQ(s_app->mainFrame()->progress().statusText(), QStringLiteral("VNP For CIM发布成功。"));
}

TEST_F(PublishInTheWindow, AFailedPublishSaysWhyAndLeavesNoPackage)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    QString message;
    // A folder that cannot be written to: the package cannot be made.
    const QString missing = folder() + QStringLiteral("/无此目录/模型.vnp");
    for (bool perLayer : {false, true}) {
        SCOPED_TRACE(perLayer ? "per layer" : "whole");
        message.clear();
        EXPECT_FALSE(doc()->publish(missing, perLayer, message));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).absolutePath()));
        for (const QString& p : Document::perLayerPackagePaths(missing))
            EXPECT_FALSE(QFileInfo::exists(p));
        EXPECT_EQ(s_app->mainFrame()->progress().statusText(), QStringLiteral("发布失败"));
        EXPECT_FALSE(s_app->mainFrame()->progress().active());
        EXPECT_FALSE(s_app->mainFrame()->progress().progressDialog() &&
                     s_app->mainFrame()->progress().progressDialog()->isVisible());
    }

    // An empty document has nothing to publish; the command says so.
    doc()->closeModel();
    const QString package = folder() + QStringLiteral("/空.vnp");
    QFile::remove(package);
    ASSERT_TRUE(runWithFile("model.publish", package));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_TRUE(doc()->lastError().contains(QStringLiteral("没有可发布的对象")))
        << doc()->lastError().toStdString();
}

namespace {

// The points of a triangle mesh where its placement puts them.
std::vector<QnGePoint> placedPoints(VySpTriMesh& mesh, const QnGeMatrix& placement)
{
    std::vector<QnGePoint> out;
    const VyDbPointPtrArray& points = *mesh.Get3dPtrArrayOriginal();
    for (int i = 0; i < points.length(); ++i)
        if (points[i]) {
            QnGePoint p = *points[i];
            p.transformBy(placement);
            out.push_back(p);
        }
    return out;
}

// The largest distance from a point of `got` to the nearest of `want`.
double farthest(const std::vector<QnGePoint>& got, const std::vector<QnGePoint>& want)
{
    double worst = got.empty() || want.empty() ? 1e300 : 0.0;
    for (const QnGePoint& p : got) {
        double best = 1e300;
        for (const QnGePoint& w : want)
            best = std::min(best, p.distanceTo(w));
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

// A textured mesh, a mesh with an outline and a mesh moved by its placement
// go into the package as such and come back through the package reader.
TEST_F(PublishInTheWindow, TexturesOutlinesAndPlacementsComeBackFromThePackage)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    std::vector<DbObjectId> meshes;
    for (const DbObjectId& id : model().allIds()) {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
            continue;
        if (VySpTriMesh::cast(e) && e->visibility() == WqDb::kVisible)
            meshes.push_back(id);
        e->close();
    }
    ASSERT_GE(meshes.size(), 3u);
    const QString image = folder() + QStringLiteral("/纹理.png");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture bytes");
    }
    std::wstring guids[3];
    QnDbEntity* e = nullptr;
    // The first: a texture with one coordinate pair per point.
    ASSERT_EQ(vydbOpenQnDbEntity(e, meshes[0], WqDb::kForWrite), Ncad::eOk);
    VySpTriMesh* textured = VySpTriMesh::cast(e);
    CString imagePath(image.toStdWString().c_str());
    textured->ResetImagePath(imagePath, 40.0);
    WqArray<QnGePoint2d> coords;
    for (int i = 0; i < textured->GetPoint3dCount(); ++i)
        coords.append(QnGePoint2d(i % 2, (i / 2) % 2));
    textured->SetCoords(coords);
    guids[0] = textured->GetEntGUID().GetString();
    e->close();
    // The third: turned a quarter about z through its first point.
    ASSERT_EQ(vydbOpenQnDbEntity(e, meshes[2], WqDb::kForRead), Ncad::eOk);
    const QnGePoint pivot = *VySpTriMesh::cast(e)->PointByIndex(0);
    guids[2] = VyDbEntity::cast(e)->GetEntGUID().GetString();
    e->close();
    model().transform({meshes[2]}, {0, -1, 0, pivot.x + pivot.y, 1, 0, 0, pivot.y - pivot.x, 0, 0,
                                    1, 0, 0, 0, 0, 1});
    ASSERT_EQ(vydbOpenQnDbEntity(e, meshes[2], WqDb::kForRead), Ncad::eOk);
    VySpTriMesh* turnedBefore = VySpTriMesh::cast(e);
    const std::vector<QnGePoint> turned =
        placedPoints(*turnedBefore, turnedBefore->GetVyDbShapeEntityMartix());
    e->close();

    // The second: an outline along its first two points.
    ASSERT_EQ(vydbOpenQnDbEntity(e, meshes[1], WqDb::kForWrite), Ncad::eOk);
    VySpTriMesh* outlined = VySpTriMesh::cast(e);
    WqArray<QnGePoint> segment;
    segment.append(*outlined->PointByIndex(0));
    segment.append(*outlined->PointByIndex(1));
    QnGeMatrix same;
    outlined->SetEntityInfoOutLine(same, segment);
    // The outline lies in the entity's own frame, like its points.
    std::vector<QnGePoint> segmentPlaced = {*outlined->PointByIndex(0), *outlined->PointByIndex(1)};
    for (QnGePoint& p : segmentPlaced)
        p.transformBy(outlined->GetVyDbShapeEntityMartix());
    guids[1] = outlined->GetEntGUID().GetString();
    e->close();
    const QString package = folder() + QStringLiteral("/纹理与轮廓.vnp");
    QFile::remove(package);
    QString message;
    ASSERT_TRUE(doc()->publish(package, false, message)) << message.toStdString();
    EXPECT_EQ(checkPackage(package), 0);

    doc()->closeModel();
    ASSERT_TRUE(doc()->open(package)) << doc()->lastError().toStdString();

    ASSERT_EQ(vydbOpenQnDbEntity(e, doc()->findEntity(guids[0]), WqDb::kForRead), Ncad::eOk);
    VySpTriMesh* back = VySpTriMesh::cast(e);
    ASSERT_NE(back, nullptr);
    WqArray<QnGePoint2d> backCoords;
    back->GetCoords(backCoords);
    EXPECT_EQ(backCoords.length(), back->GetPoint3dCount());
    CString backImage;
    double zoom = 0;
    back->GetPhotoProperties(backImage, zoom);
    e->close();
    QFile copy(QString::fromWCharArray(backImage.GetString()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(copy.readAll(), QByteArray("picture bytes"));

    // The outline stands in the package as a segment mesh of its entity,
    // placed where it was; the entity comes back as a multi-mesh.
    {
        CqnPublishVNP reader(package.toStdWString(), 1);
        ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
        Json::Value metadata;
        ASSERT_TRUE(ReadPackageJson(reader.geometryMetadataPath, metadata));
        std::vector<QnGePoint> ends;
        for (const Json::Value& group : metadata)
            for (const Json::Value& materials : group["Group"])
                for (const Json::Value& element : materials["Eles"]) {
                    if (element["Id"].asString() != vyplat::wideToUtf8(guids[1]))
                        continue;
                    for (const std::string& name : element["Subcid"].getMemberNames()) {
                        std::string file;
                        uint32_t index = 0;
                        int kind = 0;
                        std::vector<double> xyz;
                        if (!CqnPublishVNP::ParseSubElementId(name, file, index, kind) ||
                            kind != 1 ||
                            !PackageMeshWorldVertices(reader.FindCtmContext(file, index),
                                                      element["Subcid"][name]["Trs"][0].asString(),
                                                      xyz))
                            continue;
                        for (size_t i = 0; i + 2 < xyz.size(); i += 3)
                            ends.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
                    }
                }
        EXPECT_EQ(ends.size(), 2u);
        EXPECT_LT(farthest(ends, segmentPlaced), 1e-3);
        EXPECT_LT(farthest(segmentPlaced, ends), 1e-3);
    }
    ASSERT_EQ(vydbOpenQnDbEntity(e, doc()->findEntity(guids[1]), WqDb::kForRead), Ncad::eOk);
    EXPECT_NE(VyMulSpTriMesh::cast(e), nullptr);
    e->close();

    ASSERT_EQ(vydbOpenQnDbEntity(e, doc()->findEntity(guids[2]), WqDb::kForRead), Ncad::eOk);
    VySpTriMesh* turnedBack = VySpTriMesh::cast(e);
    ASSERT_NE(turnedBack, nullptr);
    const std::vector<QnGePoint> after =
        placedPoints(*turnedBack, turnedBack->GetVyDbShapeEntityMartix());
    e->close();
    EXPECT_LT(farthest(after, turned), 1e-3);
    EXPECT_LT(farthest(turned, after), 1e-3);
}

// While a load adds to the model, publishing waits: the command and the
// publish itself refuse with a message and write nothing.
TEST_F(PublishInTheWindow, PublishingRefusesWhileALoadRuns)
{
    doc()->closeModel();
    const QString package = folder() + QStringLiteral("/读取中.vnp");
    QFile::remove(package);
    bool tried = false, published = true, dialogShown = false;
    QString message, commandError;
    QTimer::singleShot(0, [&] {
        tried = true;
        published = doc()->publish(package, false, message);
        FileDialogAnswer answer(QStringLiteral("PublishDialog"), package);
        s_app->mainFrame()->runCommand("model.publish");
        dialogShown = answer.answered;
        commandError = doc()->lastError();
    });
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    ASSERT_TRUE(tried) << "the load showed no progress";
    EXPECT_FALSE(published);
    EXPECT_TRUE(message.contains(QStringLiteral("正在读取模型"))) << message.toStdString();
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(commandError.contains(QStringLiteral("正在读取模型")))
        << commandError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(package));
    // Once the load is over, the same publish goes through.
    EXPECT_TRUE(doc()->publish(package, false, message)) << message.toStdString();
}

// A package published from a geology model and opened again shows what was
// published: the same tree of nodes with the model's visible meshes (a
// package holds the meshes in sight; the hidden terrain and the inflow
// point, a shape, stay in the project), and its top item stands for the
// project: chosen alone, it shows no body's properties.
TEST_F(PublishInTheWindow, APublishedGeologyModelOpensAgainWithItsTreeAndMeshes)
{
    MainFrame* frame = s_app->mainFrame();
    frame->trees().setTreeKind(TreeController::Kind::Integrated);
    auto nodes = [&] {
        std::vector<std::string> seen;
        QTreeWidget* tree = frame->classPane();
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            if (item->childCount() > 0)
                seen.push_back(std::string(size_t(depth) * 2, ' ') + item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return seen;
    };
    auto meshes = [&](bool visibleOnly) {
        std::multiset<std::wstring> names;
        for (const DbObjectId& id : model().allIds()) {
            QnDbEntity* e = nullptr;
            if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
                continue;
            if (VySpTriMesh::cast(e) && (!visibleOnly || e->visibility() == WqDb::kVisible))
                names.insert(std::wstring(GetEntityName(id).GetString()));
            e->close();
        }
        return names;
    };
    auto chooseTop = [&] {
        QTreeWidget* tree = frame->classPane();
        tree->clearSelection();
        const QRect at = tree->visualItemRect(tree->topLevelItem(0));
        click(tree->viewport(), QPointF(at.left() + 40, at.center().y()));
        waitFrames(1);
    };
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    const std::vector<std::string> modelNodes = nodes();
    const std::multiset<std::wstring> published = meshes(true);
    ASSERT_GE(published.size(), 8u);
    const QString package = folder() + QStringLiteral("/往返.vnp");
    QFile::remove(package);
    ASSERT_TRUE(runWithFile("model.publish", package));
    ASSERT_TRUE(QFileInfo::exists(package)) << doc()->lastError().toStdString();
    ASSERT_TRUE(doc()->open(package)) << doc()->lastError().toStdString();
    EXPECT_EQ(meshes(false), published);
    // Every node of the package's tree is one of the model's, in its order.
    const std::vector<std::string> packageNodes = nodes();
    size_t at = 0;
    for (const std::string& node : packageNodes) {
        while (at < modelNodes.size() && modelNodes[at] != node)
            ++at;
        EXPECT_LT(at, modelNodes.size()) << node;
    }
    EXPECT_FALSE(packageNodes.empty());
    chooseTop();
    EXPECT_TRUE(frame->trees().selection().empty())
        << frame->trees().selection().size() << " highlighted";
    EXPECT_EQ(frame->propertiesPane()->entityList()->count(), 0);
}
