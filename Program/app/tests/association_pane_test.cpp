// The association pane as a user meets it in the main window: viewpoints
// kept in a tree with folders, renamed and applied; documents and links
// attached to entities, opened, kept with the project and located; the
// charts of monitoring points chosen in the monitoring tree.
#include "ProgramHarness.h"

#include "AssociationPane.h"
#include "Roaming.h"
#include "EntityHelpers.h"
#include "MonitorChartWindow.h"
#include "MonitorDb.h"
#include "SmallDialogs.h"

#include <QCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <sqlite3.h>

#include <cmath>
#include <fstream>

using namespace harness;

namespace {

// Records the addresses handed to the desktop instead of opening them.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// The in-place editor of the tree's current item, as label editing opens
// it; null when none is open.
QLineEdit* treeEditor(QTreeWidget* tree)
{
    QApplication::processEvents();
    for (QLineEdit* edit : tree->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

// Types a label into the open editor and ends it with Enter (or leaves it
// with Escape when label is empty).
void typeLabel(QTreeWidget* tree, const QString& label)
{
    QLineEdit* edit = treeEditor(tree);
    ASSERT_TRUE(edit);
    if (label.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Escape);
    } else {
        // Typed as an input method gives it (the key simulator is ASCII).
        edit->selectAll();
        edit->insert(label);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QApplication::processEvents();
}

std::vector<QString> topLabels(QTreeWidget* tree)
{
    std::vector<QString> labels;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        labels.push_back(tree->topLevelItem(i)->text(0));
    return labels;
}

// The document list's rows: code, name, type text, link and the mark.
std::vector<QStringList> documentRows(QTableWidget* list)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c < 6; ++c)
            row << (list->item(r, c) ? list->item(r, c)->text() : QString());
        rows.push_back(row);
    }
    return rows;
}

int rowOf(QTableWidget* list, const QString& code)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 1) && list->item(r, 1)->text() == code)
            return r;
    return -1;
}

bool sql(const QString& path, const std::string& text)
{
    sqlite3* db = nullptr;
    bool good = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    char* error = nullptr;
    good = good && sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error) {
        ADD_FAILURE() << error;
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return good;
}

} // namespace

class AssociationPaneInTheWindow : public ProgramUi {
protected:
    void SetUp() override
    {
        frame = s_app->mainFrame();
        pane = frame->associationPane();
    }
    void TearDown() override
    {
        if (pane->isVisible())
            frame->runCommand("pane.association");
    }
    // The window as the user sees it, kept in ORV_SCREENSHOT_DIR when set.
    void saveShot(const QString& name)
    {
        grabView();
        const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(lumevarqt::grabWithViews(frame).save(dir + QStringLiteral("/") + name +
                                                             QStringLiteral(".png")));
        }
    }
    MainFrame* frame = nullptr;
    AssociationPane* pane = nullptr;
};

TEST_F(AssociationPaneInTheWindow, TheToggleShowsAndHidesThePaneWithItsFourTabs)
{
    EXPECT_FALSE(pane->isVisible());
    frame->runCommand("pane.association");
    EXPECT_TRUE(pane->isVisible());
    frame->commandStatesChanged();
    EXPECT_TRUE(isChecked(frame, "pane.association"));
    ASSERT_EQ(pane->tabs()->count(), 4);
    const QString tabs[] = {QStringLiteral("视点"), QStringLiteral("漫游"),
                            QStringLiteral("关联文档"), QStringLiteral("过程线/分布图")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane->tabs()->tabText(i), tabs[i]);
    // The roam list lives in the roam tab.
    EXPECT_TRUE(pane->tabs()->widget(1)->isAncestorOf(frame->roaming()->roamList()));
    frame->runCommand("pane.association");
    EXPECT_FALSE(pane->isVisible());
    frame->commandStatesChanged();
    EXPECT_FALSE(isChecked(frame, "pane.association"));
}

TEST_F(AssociationPaneInTheWindow, ViewpointsAreAddedIntoFoldersRenamedAppliedAndDeleted)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    pane->loadViewPointsXml(QString());
    frame->runCommand("pane.association");
    pane->showTab(AssociationPane::kViewpoints);
    QTreeWidget* tree = pane->viewpointTree();
    ModelView* view = frame->view();
    s_app->command(QStringLiteral("operView leftfront"));
    view->zoomAll();
    waitFrames(2);
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));

    // Two viewpoints at the top: each opens its label for editing, which
    // the user leaves as it is.
    tree->setCurrentItem(nullptr);
    frame->runCommand("viewpoint.new");
    typeLabel(tree, QString());
    tree->setCurrentItem(nullptr);
    frame->runCommand("viewpoint.new");
    typeLabel(tree, QString());
    EXPECT_EQ(topLabels(tree),
              (std::vector<QString>{QStringLiteral("视点"), QStringLiteral("视点(1)")}));
    // A folder beside them (the caret is a viewpoint at the top), and a
    // viewpoint in it while the folder is the caret.
    frame->runCommand("viewpoint.newFolder");
    typeLabel(tree, QStringLiteral("隧道"));
    QTreeWidgetItem* folder = tree->topLevelItem(2);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->text(0), QStringLiteral("隧道"));
    tree->setCurrentItem(folder);
    frame->runCommand("viewpoint.new");
    typeLabel(tree, QString());
    ASSERT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("视点"));
    const auto& top = pane->viewpoints().topLevel();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[2]->record.name, L"隧道");
    EXPECT_EQ(top[2]->children[0]->record.parentid, top[2]->record.id);

    // Renamed: the tree and the record.
    tree->setCurrentItem(tree->topLevelItem(0));
    frame->runCommand("viewpoint.rename");
    typeLabel(tree, QStringLiteral("南门"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("南门"));
    EXPECT_EQ(top[0]->record.name, L"南门");
    // The next new one at the top takes the freed name.
    tree->setCurrentItem(tree->topLevelItem(1));
    frame->runCommand("viewpoint.new");
    typeLabel(tree, QString());
    EXPECT_EQ(tree->topLevelItem(3)->text(0), QStringLiteral("视点"));
    // The working database keeps the section.
    EXPECT_EQ(QString::fromStdWString(
                  GetNamedObjectText(CString(L"QnTavrel"), CString(L"ViewPoint")).GetString()),
              pane->viewPointsXml());

    // Another view, then the first viewpoint applied: the camera is back.
    s_app->command(QStringLiteral("operView top"));
    view->zoomAll();
    waitFrames(2);
    osg::Vec3d moved, c2, u2;
    ASSERT_TRUE(cameraPoseOf(view, moved, c2, u2));
    EXPECT_GT((moved - eye).length(), 1.0);
    tree->setCurrentItem(tree->topLevelItem(0));
    frame->runCommand("viewpoint.apply");
    waitFrames(2);
    osg::Vec3d back, c3, u3;
    ASSERT_TRUE(cameraPoseOf(view, back, c3, u3));
    EXPECT_LT((back - eye).length(), 1e-6 * std::max(1.0, eye.length()));
    saveShot(QStringLiteral("viewpoints"));

    // Deleting the folder asks, then takes its viewpoint with it.
    tree->setCurrentItem(folder);
    const auto asked =
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("viewpoint.delete"); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("您确定要删除'隧道'吗？子项同时被删除且不可恢复。"));
    EXPECT_EQ(pane->viewpoints().size(), 3u);
    EXPECT_EQ(tree->topLevelItemCount(), 3);

    // The section read back gives the same tree.
    const QString text = pane->viewPointsXml();
    ASSERT_TRUE(pane->loadViewPointsXml(text));
    EXPECT_EQ(topLabels(tree),
              (std::vector<QString>{QStringLiteral("南门"), QStringLiteral("视点(1)"),
                                    QStringLiteral("视点")}));
}

TEST_F(AssociationPaneInTheWindow, DocumentsGoWithTheirEntitiesIntoTheProjectAndBack)
{
    DbObjectId a, b;
    openTwoCopies(a, b);
    UrlCatcher catcher;
    frame->runCommand("pane.association");
    pane->showTab(AssociationPane::kDocuments);
    QTableWidget* list = pane->documentList();

    // Nothing chosen: the user is told.
    frame->trees().setSelection({});
    const auto told =
        answeringBoxes(QMessageBox::Ok, [&] { frame->runCommand("document.attach"); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], QStringLiteral("请选择一个或多个实体。"));

    // A file, a link and a program attached to the first copy.
    const QString dir = QString::fromStdString(scratchDir());
    const QString paper = dir + QStringLiteral("/设计说明.txt");
    std::ofstream(paper.toStdString()) << "说明";
    const QString program = dir + QStringLiteral("/run.sh");
    std::ofstream(program.toStdString()) << "#!/bin/sh\ntouch " << dir.toStdString() << "/ran\n";
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    frame->trees().setSelection({a});
    attachDocument(frame, QStringLiteral("D-01"), QStringLiteral("设计说明"), 0, paper);
    attachDocument(frame, QStringLiteral("L-01"), QStringLiteral("规范"), 1,
                   QStringLiteral("https://example.com/规范?a=1"));
    attachDocument(frame, QStringLiteral("X-01"), QStringLiteral("脚本"), 0, program);
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(documentRows(list)[1],
              (QStringList{QStringLiteral("L-01"), QStringLiteral("规范"), QStringLiteral("链接"),
                           QStringLiteral("https://example.com/规范?a=1"), QStringLiteral("√")}));
    std::vector<association::DocumentLink> onEntity;
    ASSERT_TRUE(association::ParseDocumentLinks(GetEntityDocumentLink(a).GetString(), onEntity));
    EXPECT_EQ(onEntity.size(), 3u);
    EXPECT_TRUE(GetEntityDocumentLink(b).IsEmpty());

    // The link goes to the browser; the file after a question; the program
    // never runs.
    list->setCurrentCell(rowOf(list, QStringLiteral("L-01")), 1);
    frame->runCommand("document.open");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("example.com"));
    list->setCurrentCell(rowOf(list, QStringLiteral("D-01")), 1);
    auto asked = answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("document.open"); });
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[1].toLocalFile(), QFileInfo(paper).absoluteFilePath());
    list->setCurrentCell(rowOf(list, QStringLiteral("X-01")), 1);
    asked = answeringBoxes(QMessageBox::Ok, [&] { frame->runCommand("document.open"); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("打开文档错误。"));
    EXPECT_EQ(catcher.urls.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/ran")));
    saveShot(QStringLiteral("documents"));

    // Deleting the program's record from the chosen entity.
    list->clearSelection();
    list->selectRow(rowOf(list, QStringLiteral("X-01")));
    asked = answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("document.delete"); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(list->rowCount(), 2);

    // Saved and opened again: the records come back from the entities.
    const QString project = dir + QStringLiteral("/文档.vypx");
    ASSERT_TRUE(doc()->save(project));
    ASSERT_TRUE(doc()->open(project));
    ASSERT_EQ(pane->documents().records().size(), 2u);
    // Nothing is chosen: the list shows nothing until all are shown.
    EXPECT_EQ(list->rowCount(), 0);
    frame->runCommand("document.showAll");
    frame->commandStatesChanged();
    EXPECT_TRUE(isChecked(frame, "document.showAll"));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(rowOf(list, QStringLiteral("D-01")), 4)->text(), paper);

    // Located: the entity that carries it is chosen.
    const std::vector<DbObjectId> carriers = pane->documents().records()[0].entities;
    ASSERT_EQ(carriers.size(), 1u);
    list->setCurrentCell(rowOf(list, QStringLiteral("D-01")), 1);
    ModelView* view = frame->view();
    const QPointF middle(view->width() / 2.0, view->height() / 2.0);
    frame->runCommand("view.zoomAll");
    grabView();
    EXPECT_NE(view->pickEntities(middle), carriers);
    frame->runCommand("document.locate");
    EXPECT_EQ(frame->trees().selection(), carriers);
    // The view is centred on it.
    grabView();
    EXPECT_EQ(view->pickEntities(middle), carriers);
    // Chosen, its records stand first and are marked.
    EXPECT_EQ(list->item(0, 5)->text(), QStringLiteral("√"));
    frame->runCommand("document.showAll");

    // Chosen while the pane is hidden: the list is made when it shows.
    frame->runCommand("pane.association");
    ASSERT_FALSE(pane->isVisible());
    frame->trees().setSelection({});
    frame->trees().setSelection(carriers);
    EXPECT_EQ(list->rowCount(), 0);
    frame->runCommand("pane.association");
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(list->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(list->item(r, 5)->text(), QStringLiteral("√"));
    frame->trees().setSelection({});
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(AssociationPaneInTheWindow, ChosenMonitoringPointsAreCharted)
{
    // A monitoring database of three settlement points, four days each.
    const QString db = s_app->monitorDb();
    QFile::remove(db);
    ASSERT_TRUE(orvista::CreateMonitorSchema(db.toStdWString()));
    std::string text =
        "INSERT INTO MonitorPointType (ID,CNAME,CHARTSTYLE) VALUES('T1','沉降',2);"
        "INSERT INTO MonitorPoint (ID,CODE,MPTPID,PX,PY,PZ) VALUES('P1','A','T1',0,0,0),"
        "('P2','B','T1',1,0,0),('P3','C','T1',2,0,0);";
    for (int p = 1; p <= 3; ++p)
        for (int d = 0; d < 4; ++d)
            text += "INSERT INTO MonitorPointDatas (ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,"
                    "UPLOADDATE) VALUES('D" +
                    std::to_string(p * 10 + d) + "','P" + std::to_string(p) + "','T1'," +
                    std::to_string(44270 + d) + "," + std::to_string(-p - d) + ",'ACCVAR',44300);";
    ASSERT_TRUE(sql(db, text));
    frame->trees().loadMonitoringTreeXml(
        orvista::BuildMonitorModelTree(db.toStdWString(), L"监测模型"));
    frame->runCommand("tree.monitoring");
    frame->runCommand("pane.association");
    QTreeWidget* points = frame->monitoringTree();
    ASSERT_EQ(points->topLevelItemCount(), 1);
    QTreeWidgetItem* type = points->topLevelItem(0)->child(0);
    ASSERT_TRUE(type);
    ASSERT_EQ(type->childCount(), 3);
    // The monitoring kind brings the chart tab forward.
    frame->runCommand("tree.integrated");
    frame->runCommand("tree.monitoring");
    EXPECT_EQ(pane->tabs()->currentIndex(), int(AssociationPane::kCharts));

    // Three points chosen with the horizontal distribution: one category
    // per point, in tree order, one line per day.
    pane->chartKindBox()->setCurrentIndex(2);
    points->clearSelection();
    for (int i = 0; i < 3; ++i)
        type->child(i)->setSelected(true);
    orvista::MonitorChartWindow* chart = pane->chartWindow();
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("沉降 监测点观测数据水平分布图"));
    auto* labels = qobject_cast<QCategoryAxis*>(chart->axis(Qt::AlignBottom));
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->categoriesLabels(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(chart->chart()->series().size(), 4);
    saveShot(QStringLiteral("charts"));

    // One point in the one-point kind: its history.
    pane->chartKindBox()->setCurrentIndex(0);
    points->clearSelection();
    type->child(1)->setSelected(true);
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("沉降 监测点 [B] 观测数据历时过程线"));
    EXPECT_EQ(chart->chart()->series().size(), 1);

    // While the pane is hidden nothing is drawn.
    frame->runCommand("pane.association");
    chart->clearCharts();
    type->child(2)->setSelected(true);
    EXPECT_TRUE(chart->chart()->series().isEmpty());
    frame->runCommand("tree.integrated");
}

TEST_F(AssociationPaneInTheWindow, RoamsAreImportedRenamedDeletedAndKeptInTheirSection)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    RoamControl* roams = frame->roaming();
    roams->loadRoamsXml(std::wstring());
    QTreeWidget* list = roams->roamList();
    ASSERT_EQ(list->topLevelItemCount(), 0);
    const std::string dir = scratchDir();
    // The roam category brings the roam tab forward.
    frame->runCommand("roam.category");
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->tabs()->currentIndex(), int(AssociationPane::kRoams));

    // A route with an empty line is refused with the message.
    std::ofstream(dir + "/broken.txt") << "0,-200,30\n\n0,-100,30\n";
    {
        // The file dialog answered without touching the message that
        // follows.
        QTimer chooser;
        chooser.setInterval(30);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    d->selectFile(QString::fromStdString(dir + "/broken.txt"));
                    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                }
        });
        chooser.start();
        const auto asked =
            answeringBoxes(QMessageBox::Ok, [&] { frame->runCommand("roam.import"); });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], QStringLiteral("您选择的数据文件不是漫游数据格式。"));
    }
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // A route of three points: a roam named after the file.
    std::ofstream(dir + "/walk.path") << "0,-200,30\n0,-100,30\n50,-100,30\n";
    {
        FileDialogAnswer answer(QStringLiteral("RoamImportDialog"),
                                QString::fromStdString(dir + "/walk.path"));
        frame->runCommand("roam.import");
        EXPECT_TRUE(answer.answered);
    }
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("walk"));

    // Name and remark edited in the roam information dialog.
    list->setCurrentItem(list->topLevelItem(0));
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<RoamInfoDialog*>(w); d && d->isVisible()) {
                EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("walk"));
                d->nameEdit()->setText(QStringLiteral("南门巡视"));
                d->remarkEdit()->setText(QStringLiteral("早班"));
                d->accept();
            }
    });
    timer.start();
    frame->runCommand("roam.editInfo");
    timer.stop();
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("南门巡视"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("早班"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    ASSERT_TRUE(roams->roamAt(0));
    EXPECT_EQ(roams->roamAt(0)->remarks, L"早班");

    // The section keeps it; read back it is the same roam.
    const std::wstring section = roams->roamsXml();
    const std::wstring id = roams->roamAt(0)->id;
    frame->runCommand("roam.delete");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(roams->roamCount(), 0);
    roams->loadRoamsXml(section);
    ASSERT_EQ(roams->roamCount(), 1);
    EXPECT_EQ(roams->roamAt(0)->id, id);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("南门巡视"));
    roams->loadRoamsXml(std::wstring());
    frame->runCommand("roam.category");
}

TEST_F(AssociationPaneInTheWindow, TheSmallDialogsRefuseWhatTheyCannotUse)
{
    const QString dir = QString::fromStdString(scratchDir());
    const QString config = dir + QStringLiteral("/Config.ini");
    std::ofstream(config.toStdString()) << "[MATERIAL]\nScale=20\n";
    {
        TexturePickerDialog picker(config, dir + QStringLiteral("/"), frame);
        picker.show();
        EXPECT_EQ(picker.scaleEdit()->text(), QStringLiteral("20"));
        EXPECT_TRUE(picker.pathEdit()->text().endsWith(QStringLiteral("地质.残积土.残积土.jpg")));
        // A 128th character cannot be typed.
        picker.pathEdit()->setText(QStringLiteral("/") + QString(122, QLatin1Char('a')) +
                                   QStringLiteral(".jpg"));
        QTest::keyClick(picker.pathEdit(), Qt::Key_B);
        EXPECT_EQ(picker.pathEdit()->text().size(), 127);
        // A picture of the wrong kind: refused, the dialog stays, nothing
        // written.
        picker.pathEdit()->setText(QStringLiteral("/图片/a.bmp"));
        auto asked = answeringBoxes(QMessageBox::Ok, [&] { picker.accept(); });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], QStringLiteral("请选择jpg格式文件."));
        EXPECT_TRUE(picker.isVisible());
        // A folder ends it as cancelled, without a word.
        picker.pathEdit()->setText(dir);
        asked = answeringBoxes(QMessageBox::Ok, [&] { picker.accept(); });
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(picker.result(), int(QDialog::Rejected));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("[MATERIAL]\nScale=20\n"));
    }

    // The sky box list: folders only; OK without a choice gives no folder.
    QDir(dir).mkpath(QStringLiteral("resources/SkyBox/晴天"));
    std::ofstream((dir + QStringLiteral("/resources/SkyBox/a.jpg")).toStdString()) << "x";
    SkyBoxDialog sky(dir + QStringLiteral("/"), frame);
    ASSERT_EQ(sky.list()->count(), 1);
    EXPECT_EQ(sky.list()->item(0)->text(), QStringLiteral("晴天"));
    sky.accept();
    EXPECT_TRUE(sky.folder().isEmpty());
    sky.list()->setCurrentRow(0);
    sky.accept();
    EXPECT_EQ(sky.folder(), dir + QStringLiteral("/resources/SkyBox/晴天/"));

    PropertiesDialog group(true, frame), item(false, frame);
    EXPECT_EQ(group.windowTitle(), QStringLiteral("属性组"));
    EXPECT_EQ(item.windowTitle(), QStringLiteral("属性"));
}

#include "association_pane_test.moc"
