// Saved viewpoints and roams in the main window, as a user meets them: a
// viewpoint captured, the camera moved, the viewpoint applied; a roam path
// imported into the roam list and played from its data file.
#include "ProgramHarness.h"

#include "AssociationPane.h"
#include "GraphicsModule.h"

#include <QnRoamOperate.h>
#include <VyDbDatabase.h>
#include <ViewPointRecord.h>
#include <ViewpointView.h>

#include <cmath>
#include <fstream>

using namespace harness;

namespace {

double largestDifference(const QnGeMatrix& a, const QnGeMatrix& b, double& scale)
{
    double largest = 0.0;
    scale = 0.0;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) {
            largest = std::max(largest, std::fabs(a(r, c) - b(r, c)));
            scale = std::max(scale, std::fabs(a(r, c)));
        }
    return largest;
}

// The share of pixels that differ by more than a few levels in a channel.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace

class ViewpointsInTheWindow : public ProgramUi {
protected:
    void TearDown() override { s_app->command(QStringLiteral("ModeEngageRotate")); }
};

TEST_F(ViewpointsInTheWindow, AnAppliedViewpointBringsBackTheCameraAndTheFrame)
{
    const struct {
        const char* what;
        std::string file;
        double x, y; // about the model's centre
    } models[] = {
        {"sample", sampleFile(), 0.0, 0.0},
        {"geology at survey coordinates", geologyFile(), 500100.0, 3500100.0},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(doc()->open(QString::fromStdString(m.file)));
        ModelView* view = s_app->mainFrame()->view();
        s_app->command(QStringLiteral("operView leftfront"));
        view->zoomAll();
        const QImage first = grabView();
        QnGsOsgView* osgView = osgViewOf(view);
        ASSERT_TRUE(osgView);
        const QnGeMatrix viewMatrix = osgView->viewMatrix();
        const QnGeMatrix projection = osgView->projectionMatrix();

        GraphicsViewpointView camera(graphicsControl());
        ViewPointRecord record;
        record.name = L"视点 1";
        ViewPointRecord::CaptureFromView(record, camera);
        // The view's real volume, not zeros; the model's box about its
        // centre.
        EXPECT_EQ(record.Pers, 1);
        EXPECT_GT(record.Hext, 0.0);
        EXPECT_GT(record.Vext, 0.0);
        EXPECT_GT(record.Nd, 0.0);
        EXPECT_GT(record.Fd, record.Nd);
        EXPECT_NEAR(record.Secorg.x, m.x, 200.0);
        EXPECT_NEAR(record.Secorg.y, m.y, 200.0);
        EXPECT_LT(record.Secmin.x, record.Secmax.x);

        // The camera goes elsewhere.
        s_app->command(QStringLiteral("operView top"));
        view->zoomAll();
        const QImage moved = grabView();
        double scale = 0.0;
        EXPECT_GT(largestDifference(osgView->viewMatrix(), viewMatrix, scale), 1e-3);
        EXPECT_GT(differingShare(moved, first), 0.01);

        // The viewpoint, shared as its view record and applied.
        const ViewPointRecord shared(record.ToXml());
        ViewPointRecord::ApplyToView(shared, camera);
        const QImage back = grabView();
        EXPECT_LT(largestDifference(osgView->viewMatrix(), viewMatrix, scale), 1e-8 * scale);
        EXPECT_LT(largestDifference(osgView->projectionMatrix(), projection, scale), 1e-6 * scale);
        EXPECT_LT(differingShare(back, first), 0.002);

        // A group is never applied.
        s_app->command(QStringLiteral("operView top"));
        view->zoomAll();
        grabView();
        const QnGeMatrix topView = osgView->viewMatrix();
        ViewPointRecord group = shared;
        group.type = 1;
        ViewPointRecord::ApplyToView(group, camera);
        grabView();
        EXPECT_LT(largestDifference(osgView->viewMatrix(), topView, scale), 1e-12 * scale);
    }
}

TEST_F(ViewpointsInTheWindow, AnImportedRoamPlaysFromTheDataFileNamedAfterItsId)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    RoamControl* roam = frame->roaming();
    ModelView* view = frame->view();
    const int before = roam->roamList()->topLevelItemCount();

    // A camera path of three poses, one a line, as the recorder writes it.
    const std::string file = scratchDir() + "/南门漫游.path";
    std::ofstream(file) << "0 0 -200 30 0.5 0 0 0.8660254037844386\n"
                           "1 0 -150 30 0.5 0 0 0.8660254037844386\n"
                           "2 10 -100 40 0.5 0 0 0.8660254037844386\n";
    ASSERT_TRUE(roam->importRoamFile(QString::fromStdString(file)));
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), before + 1);
    EXPECT_EQ(roam->roamList()->topLevelItem(before)->text(1), QStringLiteral("南门漫游"));
    const CQnRoamOperate* record = roam->roamAt(before);
    ASSERT_TRUE(record);
    EXPECT_TRUE(IsGuidText(record->id));
    EXPECT_EQ(record->data, L" 0 0 -200 30 0.5 0 0 0.8660254037844386"
                            L" 1 0 -150 30 0.5 0 0 0.8660254037844386"
                            L" 2 10 -100 40 0.5 0 0 0.8660254037844386");

    // A path file that is not there, or holds nothing, adds no roam.
    EXPECT_FALSE(roam->importRoamFile(QString::fromStdString(scratchDir() + "/none.path")));
    std::ofstream(scratchDir() + "/empty.path");
    EXPECT_FALSE(roam->importRoamFile(QString::fromStdString(scratchDir() + "/empty.path")));
    EXPECT_EQ(roam->roamList()->topLevelItemCount(), before + 1);

    // Played: its data goes, as one line, to the file named after its id
    // in the roam folder, and the camera goes along all three poses.
    view->setPathTimeSource({});
    roam->setTimeSource({});
    double now = 500.0;
    roam->setTimeSource([&now] { return now; });
    roam->roamList()->setCurrentItem(roam->roamList()->topLevelItem(before));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    // The roam folder is the user's (here the test's) data folder's.
    EXPECT_EQ(s_app->roamFolder(),
              QString::fromUtf8(std::getenv("XDG_DATA_HOME")) + QStringLiteral("/Orvista/Roam"));
    const QString dataFile =
        s_app->roamFolder() + QStringLiteral("/") + QString::fromStdWString(record->id);
    QFile written(dataFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).toStdWString(), record->data);
    now += 5.0;
    waitFrames(2);
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - osg::Vec3d(10, -100, 40)).length(), 0.0, 1e-6);
    frame->runCommand("roam.stop");
    EXPECT_FALSE(roam->playing());
    roam->setTimeSource({});
    view->setPathTimeSource({});
}

// A project keeps what the user made in the association pane beside the
// model: viewpoints (a folder with its member), roams and an attached
// document, with the coordinate system's name and the monitoring data, all
// back in the pane after closing and reopening.
TEST_F(ViewpointsInTheWindow, AReopenedProjectBringsBackViewpointsRoamsDocumentsAndData)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    AssociationPane* pane = frame->associationPane();
    QTreeWidget* tree = pane->viewpointTree();
    RoamControl* roam = frame->roaming();
    pane->loadViewPointsXml(QString());
    roam->loadRoamsXml(std::wstring());
    const std::string file = scratchDir() + "/北门.path";
    std::ofstream(file) << "0 0 -200 30 0.5 0 0 0.8660254037844386\n"
                           "1 0 -150 30 0.5 0 0 0.8660254037844386\n";
    ASSERT_TRUE(roam->importRoamFile(QString::fromStdString(file)));
    std::vector<CQnRoamOperate> roams;
    for (int row = 0; row < roam->roamCount(); ++row)
        roams.push_back(*roam->roamAt(row));

    // A viewpoint at the top, renamed; a folder beside it with a viewpoint
    // in it.
    tree->setCurrentItem(nullptr);
    frame->runCommand("viewpoint.new");
    tree->topLevelItem(0)->setText(0, QStringLiteral("入口 'A' & <B>"));
    frame->runCommand("viewpoint.newFolder");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    frame->runCommand("viewpoint.new");
    const std::wstring viewpoints = pane->viewPointsXml().toStdWString();
    std::vector<std::wstring> records;
    for (const auto& node : pane->viewpoints().topLevel())
        records.push_back(node->record.ToXml());
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(pane->viewpoints().topLevel()[1]->children.size(), 1u);
    const std::wstring member = pane->viewpoints().topLevel()[1]->children[0]->record.ToXml();

    // A document attached to the model's entity.
    const std::wstring guid = model().entities().at(0).guid;
    frame->trees().setSelection({doc()->findEntity(guid)});
    attachDocument(frame, QStringLiteral("D-01"), QStringLiteral("图纸"), 0,
                   QStringLiteral("/data/图纸.pdf"));
    frame->trees().setSelection({});
    ASSERT_EQ(pane->documents().records().size(), 1u);
    const std::wstring documentId = pane->documents().records()[0].link.id;

    s_app->setCoordName(QStringLiteral("CGCS2000 '114E' <北> & 南"));
    QFile::remove(s_app->monitorDb());
    {
        QFile monitoring(s_app->monitorDb());
        ASSERT_TRUE(monitoring.open(QIODevice::WriteOnly));
        monitoring.write("monitoring data\0with a zero", 27);
    }

    const QString project = QString::fromStdString(scratchDir()) + QStringLiteral("/视点工程.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    frame->action("file.close")->trigger();
    EXPECT_EQ(model().count(), 0u);
    EXPECT_TRUE(pane->documents().records().empty());
    // What another project would have brought.
    pane->loadViewPointsXml(QString());
    roam->loadRoamsXml(std::wstring());
    s_app->setCoordName(QStringLiteral("其他"));
    QFile::remove(s_app->monitorDb());

    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    ASSERT_EQ(model().count(), 1u);
    EXPECT_EQ(model().entities().at(0).guid, guid);
    EXPECT_FALSE(doc()->findEntity(guid).isNull());
    EXPECT_EQ(s_app->coordName(), QStringLiteral("CGCS2000 '114E' <北> & 南"));

    // The viewpoints are the pane's again, in its tree.
    EXPECT_EQ(pane->viewPointsXml().toStdWString(), viewpoints);
    const auto& top = pane->viewpoints().topLevel();
    ASSERT_EQ(top.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(top[i]->record.ToXml(), records[i]);
    ASSERT_EQ(top[1]->children.size(), 1u);
    EXPECT_EQ(top[1]->children[0]->record.ToXml(), member);
    EXPECT_EQ(top[1]->children[0]->record.parentid, top[1]->record.id);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("入口 'A' & <B>"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("文件夹"));
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("视点"));

    ASSERT_EQ(roam->roamCount(), static_cast<int>(roams.size()));
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), roam->roamCount());
    for (int row = 0; row < roam->roamCount(); ++row) {
        EXPECT_EQ(roam->roamAt(row)->id, roams[size_t(row)].id);
        EXPECT_EQ(roam->roamAt(row)->name, roams[size_t(row)].name);
        EXPECT_EQ(roam->roamAt(row)->data, roams[size_t(row)].data);
        EXPECT_EQ(roam->roamList()->topLevelItem(row)->text(1).toStdWString(),
                  roams[size_t(row)].name);
    }

    // The document is the pane's again, on the same entity.
    ASSERT_EQ(pane->documents().records().size(), 1u);
    const association::DocumentRecord& paper = pane->documents().records()[0];
    EXPECT_EQ(paper.link.id, documentId);
    EXPECT_EQ(paper.link.filelink, L"/data/图纸.pdf");
    EXPECT_EQ(paper.entities, (std::vector<DbObjectId>{doc()->findEntity(guid)}));

    QFile monitoring(s_app->monitorDb());
    ASSERT_TRUE(monitoring.open(QIODevice::ReadOnly));
    EXPECT_EQ(monitoring.readAll(), QByteArray("monitoring data\0with a zero", 27));
}

// An object-database file appended twice: the second copies get GUIDs of
// their own, and the tree's item of each copy chooses that copy.
TEST_F(ViewpointsInTheWindow, AnObjectDatabaseFileAppendedTwiceAddsEachCopyOnce)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const std::wstring guid = model().entities().at(0).guid;
    const QString file = QString::fromStdString(scratchDir()) + QStringLiteral("/合并.vyb");
    ASSERT_EQ(doc()->database()->saveAs(file.toStdWString().c_str()), Ncad::eOk);
    MainFrame* frame = s_app->mainFrame();
    const int topItems = frame->classPane()->topLevelItemCount();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(doc()->append(file, 0)) << doc()->lastError().toStdString();
        ASSERT_EQ(model().count(), size_t(round + 1));
    }
    std::vector<std::wstring> guids;
    for (const orvista::MeshEntity& e : model().entities())
        guids.push_back(e.guid);
    EXPECT_EQ(guids[0], guid);
    EXPECT_NE(guids[1], guid);
    EXPECT_NE(guids[2], guid);
    EXPECT_NE(guids[1], guids[2]);
    // Each copy is found by its own GUID.
    std::vector<DbObjectId> found;
    for (const std::wstring& g : guids)
        found.push_back(doc()->findEntity(g));
    EXPECT_EQ(found, model().allIds());
    // The appended files' groups join the tree once each (below the model's
    // top item, or beside it).
    int groups = 0;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < frame->classPane()->topLevelItemCount(); ++i)
        pending.push_back(frame->classPane()->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        groups += item->text(0) == QStringLiteral("合并");
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
    EXPECT_EQ(groups, 2);
    EXPECT_GE(frame->classPane()->topLevelItemCount(), topItems);
}
