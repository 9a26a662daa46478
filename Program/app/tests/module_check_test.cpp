// The modules the program loads by name at run time: built beside it, named
// in its module list, looked for at start-up (a missing algorithm adapter
// said once, in the window's words and in the log), the entities of the
// plug-ins read from a project by the program itself, and the files that
// 打开 refuses named with the command that loads them.
#include "ProgramHarness.h"

#include <QCompleter>
#include <QTest>

#include "GeoCutSession.h"
#include "ModuleCheck.h"
#include "VySpMeshEntities.h"

#include <VyDbDatabase.h>
#include <VyRxClass.h>
#include <VyFramework.h>
#include <vyplat/Module.h>
#include <vyplat/Paths.h>
#include <DbHostApplicationServices.h>

#include <QDirIterator>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

using namespace harness;

namespace {

QString programFolder() { return QFileInfo(QString::fromStdString(ORVISTA_EXE)).absolutePath(); }

std::vector<std::wstring> programList()
{
    return modulecheck::listedModules(
        QString::fromStdString(ORVISTA_EXE + ".dlcfg").toStdWString());
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The program's folder over again, without the named files: the programs
// named (the program, a test) and the kernel (which loads the adapter from
// its own folder) hard links (copies across file systems), everything else
// a link to the original, so that a program started there takes its
// modules from the new folder. Answers the new folder.
std::string folderWithout(const std::vector<QString>& left, const std::vector<QString>& programs)
{
    const QString dir = programFolder() + QStringLiteral("/../module-check-") +
                        QString::number(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    scratchDirs().push_back(QDir(dir).absolutePath().toStdString());
    for (const QFileInfo& entry :
         QDir(programFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (std::find(left.begin(), left.end(), name) != left.end() ||
            name == QStringLiteral("temporary") || name.startsWith(QStringLiteral("module-check")))
            continue;
        const QString target = dir + QLatin1Char('/') + name;
        if (std::find(programs.begin(), programs.end(), name) != programs.end() ||
            name == QStringLiteral("libStrandel.so")) {
            if (::link(entry.absoluteFilePath().toLocal8Bit().constData(),
                       target.toLocal8Bit().constData()) != 0)
                QFile::copy(entry.absoluteFilePath(), target);
        } else {
            QFile::link(entry.absoluteFilePath(), target);
        }
    }
    return QDir(dir).absolutePath().toStdString();
}

std::string programWithoutAdapter()
{
    const QString exe = QFileInfo(QString::fromStdString(ORVISTA_EXE)).fileName();
    return folderWithout({QStringLiteral("libQuorrin.so")}, {exe}) + "/" + exe.toStdString();
}

// The log files of a state folder with their text.
std::vector<std::pair<std::string, std::string>> logFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    QDirIterator it(QString::fromStdString(folder), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        std::ifstream in(path.toStdString(), std::ios::binary);
        files.emplace_back(path.toStdString(), std::string((std::istreambuf_iterator<char>(in)),
                                                           std::istreambuf_iterator<char>()));
    }
    return files;
}

} // namespace

// Building the program builds what it loads by name: its module list names
// the plug-ins of the entities a project may hold and the log writers, and
// every one of them, the graphics module and the kernel's algorithm adapter
// lie beside it (this test's target depends on the program alone).
TEST(ProgramModules, EveryModuleTheProgramLoadsByNameIsNamedAndBuiltBesideIt)
{
    const std::vector<std::wstring> listed = programList();
    for (const wchar_t* name : {L"Formwell.dll", L"FormwellUI.dll", L"Chronoplay.dll",
                                L"Meshvane.dll", L"Patinel.dll", L"Scrivel.dll"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
            << QString::fromWCharArray(name).toStdString();
    std::vector<QString> files = {QStringLiteral("libQuorrin.so"), QStringLiteral("libLumevar.so")};
    for (const std::wstring& name : listed)
        files.push_back(QString::fromStdWString(vyplat::moduleFileName(name)));
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(programFolder() + QLatin1Char('/') + file))
            << file.toStdString();
    // The texture plug-in's system pictures come with it.
    EXPECT_TRUE(QFileInfo::exists(programFolder() + QStringLiteral("/textures/texture24.bmp")));
    // The start-up check finds nothing missing.
    EXPECT_TRUE(
        modulecheck::missingModules({QString::fromStdString(ORVISTA_EXE + ".dlcfg").toStdWString()})
            .empty());
}

// Started where the algorithm adapter is missing, the program says so once,
// naming the file, its folder and what goes without it, and writes it to
// the system log in the user's state folder; the model still opens. Where
// everything is in place nothing is said and no log is written.
TEST(ProgramModules, AMissingAdapterIsSaidOnceAtStartUpAndLogged)
{
    isolateUserFolders();
    const std::string state = scratchDir();
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string exe = programWithoutAdapter();
    std::string err;
    ASSERT_EQ(run({exe, sampleFile(), "--quit-after-first-frame", "--size", "800x600"}, &err), 0)
        << err;
    // (The loader's own diagnostics name the file as well; the program's
    // messages begin with its name.)
    size_t said = 0;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        said += line.rfind("Orvista: ", 0) == 0 && line.find("缺少下列模块") != std::string::npos;
    EXPECT_EQ(said, 1u) << err;
    EXPECT_EQ(occurrences(err, "（算法模块"), 1u) << err;
    EXPECT_NE(err.find("缺少下列模块"), std::string::npos) << err;
    EXPECT_NE(err.find("布尔运算"), std::string::npos) << err;
    EXPECT_NE(err.find("first frame with the model"), std::string::npos) << err;
    // Only the adapter is missing: the plug-ins of the list are there.
    EXPECT_EQ(err.find("libMeshvane.so"), std::string::npos) << err;
    const auto logs = logFiles(state);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].first.find("_sys.log"), std::string::npos) << logs[0].first;
    EXPECT_EQ(occurrences(logs[0].second, "libQuorrin.so"), 1u) << logs[0].second;
    EXPECT_NE(logs[0].second.find("warn"), std::string::npos) << logs[0].second;

    const std::string fullState = scratchDir();
    setenv("XDG_STATE_HOME", fullState.c_str(), 1);
    ASSERT_EQ(
        run({ORVISTA_EXE, sampleFile(), "--quit-after-first-frame", "--size", "800x600"}, &err), 0)
        << err;
    EXPECT_EQ(err.find("缺少下列模块"), std::string::npos) << err;
    EXPECT_TRUE(logFiles(fullState).empty());
}

// Where the algorithm adapter is missing, the start-up check found it so,
// a union of two strata that overlap says the adapter is missing, not that
// the bodies are no solids, leaving both as they were, and a cut of the
// geology model says it too. With the
// adapter in place, as in a complete build, the test runs itself again in
// a copy of the program's folder without it.
TEST_F(ProgramUi, WithoutTheAdapterABooleanNamesTheMissingAdapter)
{
    if (modulecheck::adapterAvailable()) {
        const QString self = QString::fromStdWString(vyplat::executablePath());
        const std::string dir =
            folderWithout({QStringLiteral("libQuorrin.so")}, {QFileInfo(self).fileName()});
        const std::string report = scratchDir() + "/report.xml";
        std::string err;
        EXPECT_EQ(run({dir + "/" + QFileInfo(self).fileName().toStdString(),
                       "--gtest_filter=ProgramUi.WithoutTheAdapterABooleanNamesTheMissingAdapter",
                       "--gtest_output=xml:" + report},
                      &err),
                  0)
            << err;
        // It ran there, and passed.
        std::ifstream in(report);
        const std::string xml((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        const size_t ran = xml.find("name=\"WithoutTheAdapterABooleanNamesTheMissingAdapter\"");
        ASSERT_NE(ran, std::string::npos) << xml;
        EXPECT_NE(xml.find("status=\"run\" result=\"completed\"", ran), std::string::npos) << xml;
        EXPECT_NE(xml.find("failures=\"0\""), std::string::npos) << xml;
        return;
    }
    EXPECT_NE(s_app->missingModulesReport().indexOf(QStringLiteral("libQuorrin.so")), -1)
        << s_app->missingModulesReport().toStdString();
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
    DbObjectId first, second;
    for (const DbObjectId& id : model().allIds())
        if (auto m = model().find(id)) {
            if (m->name == L"灰岩")
                first = id;
            else if (m->name == L"III级围岩")
                second = id;
        }
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const auto a = model().find(first);
    s_app->mainFrame()->trees().setSelection({first, second});
    const std::vector<QString> said =
        answeringBoxes(QMessageBox::Ok, [&] { s_app->mainFrame()->runCommand("solid.union"); });
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].indexOf(QStringLiteral("缺少算法模块 libQuorrin.so")), -1)
        << said[0].toStdString();
    EXPECT_EQ(said[0].indexOf(QStringLiteral("不是有效的封闭实体")), -1) << said[0].toStdString();
    EXPECT_EQ(model().find(first)->vertices, a->vertices);

    // Cutting the geology model says the same, not that its data is wrong.
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("tree.geology");
    const auto& models = frame->geologyPane()->data().topItems();
    ASSERT_FALSE(models.empty());
    GeoCutSession& cut = GeoCutSession::of(*frame);
    cut.modelId = models[0]->id();
    ASSERT_FALSE(frame->trees().geoItemEntityIds(cut.modelId).empty());
    const size_t count = model().count();
    const std::vector<QString> cutSaid = answeringBoxes(QMessageBox::Ok, [&] { cut.start(); });
    ASSERT_EQ(cutSaid.size(), 1u);
    EXPECT_NE(cutSaid[0].indexOf(QStringLiteral("缺少算法模块 libQuorrin.so")), -1)
        << cutSaid[0].toStdString();
    EXPECT_EQ(model().count(), count);
}

// What 打开 refuses but 模型 > 加载 takes, given on the command line, is
// refused with the command that loads it; other unknown files are refused
// alone, and the window comes up empty either way.
TEST(ProgramModules, AFileOnlyTheLoadCommandTakesIsNamedWithThatCommand)
{
    isolateUserFolders();
    const std::string dir = scratchDir();
    const struct {
        const char* file;
        bool loadable;
    } cases[] = {{"楼.ifc", true}, {"图.dxf", true}, {"体.fbx", true}, {"x.abc", false}};
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.file;
        std::ofstream(path) << "not read";
        std::string err;
        EXPECT_EQ(run({ORVISTA_EXE, path, "--quit-after-first-frame", "--size", "800x600"}, &err),
                  0)
            << err;
        EXPECT_EQ(occurrences(err, "不支持的文件格式。"), 1u) << c.file << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(err.find("模型 > 加载") != std::string::npos, c.loadable) << c.file << err;
    }
}

// A project holding meshes of outside formats (a VySpCtm and a VySpRevit
// floor in blue) and a textured box of the texture plug-in, made and saved
// here, opens in the program itself: nothing is refused, the floor and the
// box are drawn.
TEST_F(ProgramUi, AProjectWithAnOutsideMeshAndATexturedBoxOpensInTheProgram)
{
    s_app->mainFrame()->runCommand("file.close");
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
    // An outside model's mesh: kept with the path of its file (a read
    // record keeps no path, so it draws nothing once reopened).
    auto* ctm = new VySpCtm;
    ctm->SetModelInfo(L"/nonexistent/外部.ctm");
    ctm->EntityName(L"外部模型");
    ASSERT_EQ(db->addWqDbEntity(ctm), Ncad::eOk);
    ctm->close();
    // A mesh of the same module drawn from its own arrays: a blue floor
    // under the box.
    auto* floor = new VySpRevit;
    WqArray<QnGePoint> points, normals;
    // (The plug-in's box stands 200 wide about (100, 100, -1150).)
    for (const auto& p : {QnGePoint(-200, -200, -1260), QnGePoint(400, -200, -1260),
                          QnGePoint(400, 400, -1260), QnGePoint(-200, 400, -1260)}) {
        points.append(p);
        normals.append(QnGePoint(0, 0, 1));
    }
    WqArray<int> triangles;
    for (int i : {1, 2, 3, 1, 3, 4}) // counted from 1
        triangles.append(i);
    floor->PointArray(points);
    floor->SetNormals(normals);
    floor->SetTriangleIndices(triangles);
    floor->EntityName(L"地坪");
    floor->SetEntColor(0xFF0000ul); // blue
    ASSERT_EQ(db->addWqDbEntity(floor), Ncad::eOk);
    floor->close();
    std::vector<DbObjectId> before;
    CollectAllEntityIds(before);
    // The texture plug-in's own command puts its textured boxes in.
    ASSERT_TRUE(s_app->command(QStringLiteral("box_bespread")));
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    ASSERT_GT(all.size(), before.size()) << "no textured box";
    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/插件.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    s_app->mainFrame()->runCommand("file.close");
    // Read back here, the project holds the three.
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    std::vector<std::string> classes;
    std::vector<DbObjectId> ids;
    CollectAllEntityIds(ids);
    for (const DbObjectId& id : ids) {
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk);
        classes.push_back(QString::fromWCharArray(e->isA()->name()).toStdString());
        e->close();
    }
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"CBoxTexture", "VySpCtm", "VySpRevit"}));
    s_app->mainFrame()->runCommand("file.close");

    QDir().mkpath(QString::fromStdString(SHOT_DIR));
    const std::string shot = SHOT_DIR + "/plug-in-entities.png";
    std::string err;
    ASSERT_EQ(run({ORVISTA_EXE, project.toStdString(), "--quit-after-first-frame", "--size",
                   "1000x700", "--grab-view", shot},
                  &err),
              0)
        << err;
    EXPECT_NE(err.find("first frame with the model"), std::string::npos) << err;
    // The program says nothing but that.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Orvista: ", 0) == 0) {
            EXPECT_NE(line.find("first frame with the model"), std::string::npos) << line;
        }
    }
    const QImage view(QString::fromStdString(shot));
    ASSERT_FALSE(view.isNull());
    // The floor's blue, and the box's grey faces and red and teal picture.
    int blue = 0, other = 0;
    for (int y = 0; y < view.height(); y += 2)
        for (int x = 0; x < view.width(); x += 2) {
            const QRgb c = view.pixel(x, y);
            if ((c & 0xFFFFFF) == 0x333333u)
                continue;
            if (qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60)
                ++blue;
            else
                ++other;
        }
    EXPECT_GT(blue, 500) << "the outside mesh is not drawn";
    EXPECT_GT(other, 500) << "the textured box is not drawn";
}

// The shape tools' and the texture plug-in's commands have only their
// words: the status bar's command box offers them as the user types, and
// Enter runs the one chosen there.
TEST_F(ProgramUi, TheCommandBoxRunsTheShapeToolsAndTextureCommands)
{
    MainFrame* frame = s_app->mainFrame();
    frame->runCommand("file.close");
    QLineEdit* box = frame->commandBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QCompleter* completer = box->completer();
    ASSERT_NE(completer, nullptr);
    const struct {
        const char* typed;
        const char* offered;
    } cases[] = {{"randsh", "randshapes"}, {"box_bes", "box_bespread"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<DbObjectId> before;
        CollectAllEntityIds(before);
        frame->activateWindow();
        box->setFocus();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        QElapsedTimer clock;
        clock.start();
        while (!completer->popup()->isVisible() && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(completer->popup()->isVisible());
        QStringList offered;
        for (int r = 0; r < completer->completionModel()->rowCount(); ++r)
            offered << completer->completionModel()->index(r, 0).data().toString();
        EXPECT_EQ(offered, QStringList{QString::fromUtf8(c.offered)});
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(frame->progress().statusText(),
                  QStringLiteral("命令 %1 已执行").arg(QString::fromUtf8(c.offered)));
        std::vector<DbObjectId> after;
        CollectAllEntityIds(after);
        EXPECT_GT(after.size(), before.size()) << "the command added its shapes";
        box->clear();
    }
    frame->runCommand("file.close");
}
