// A geology job in the main window on the synthetic model as users have it
// (strata beside an open fault surface, the terrain, boreholes and inflow
// points): booleans of strata that touch along their contact, the field
// graph confirmed with OK, monitoring points and observations imported,
// charted, saved with the project and back after it is opened again, and
// the project's root item and the hidden terrain as the tree gives them
// before and after a save.
#include "ProgramHarness.h"
#include "SolidOracle.h"

#include "AssociationPane.h"
#include "CommandTable.h"
#include "EntityHelpers.h"
#include "FieldGraphDialog.h"
#include "GeoCutDialogs.h"
#include "GeoCutSession.h"
#include "MonitorChartWindow.h"
#include "MonitorImportDialog.h"
#include "PropertiesPane.h"

#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QtCharts/QChart>

#include <VyDbOpen.h>
#include <VySpTriMesh.h>
#include <VydbRibbonColor.h>

#include <xlsxwriter.h>

#include <cmath>
#include <functional>
#include <map>

using namespace harness;

namespace {

const QString& shotDir()
{
    static const QString dir = [] {
        const QString d = QString::fromStdString(SCREENSHOT_DIR);
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

void keepShot(const QImage& image, const char* name)
{
    const QString path = shotDir() + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

oracle::Soup soupOf(const orvista::MeshEntity& m) { return {m.vertices, m.triangles}; }

// A one-sheet workbook of text and number cells (UTF-8 texts).
struct Cell {
    bool number = false;
    double value = 0;
    const char* text = "";
    Cell(double v) : number(true), value(v) {}
    Cell(int v) : number(true), value(v) {}
    Cell(const char* t) : text(t) {}
};

bool writeWorkbook(const std::string& path, const char* sheetName,
                   const std::vector<std::vector<Cell>>& rows)
{
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (rows[r][c].number)
                worksheet_write_number(sheet, row, col, rows[r][c].value, nullptr);
            else
                worksheet_write_string(sheet, row, col, rows[r][c].text, nullptr);
        }
    return workbook_close(book) == LXW_NO_ERROR;
}

// Runs `work` while the windows it opens are answered as a user would: the
// file dialog of that name gets the file, the point import is confirmed,
// and message boxes are closed. (The file dialog's answer closes message
// boxes too: the imports are judged by the tree and the charts.)
void importing(const QString& dialogName, const std::string& file,
               const std::function<void()>& work)
{
    FileDialogAnswer chooser(dialogName, QString::fromStdString(file));
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
            else if (auto* import = qobject_cast<orvista::MonitorImportDialog*>(w))
                import->accept();
        }
    });
    timer.start();
    work();
}

// The names below the monitoring tree's top, two levels down.
std::vector<QString> monitoringNames(QTreeWidget* tree)
{
    std::vector<QString> names;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree->topLevelItem(t);
        names.push_back(top->text(0));
        for (int i = 0; i < top->childCount(); ++i) {
            names.push_back(top->child(i)->text(0));
            for (int k = 0; k < top->child(i)->childCount(); ++k)
                names.push_back(top->child(i)->child(k)->text(0));
        }
    }
    return names;
}

QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

} // namespace

class GeologyJob : public ProgramUi {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGeologyFrom("leftfront")); }
    void TearDown() override
    {
        frame()->trees().setSelection({});
        frame()->trees().setTreeKind(TreeController::Kind::Integrated);
        if (frame()->associationPane()->isVisible())
            frame()->runCommand("pane.association");
        vygsGetOrCreateRibbonColorData()->ClearColor();
    }
    static MainFrame* frame() { return s_app->mainFrame(); }
    static DbObjectId named(const wchar_t* name) { return model().named(name); }
    static QString projectPath(const char* name)
    {
        return QString::fromStdString(scratchDir()) + QLatin1Char('/') + QString::fromUtf8(name);
    }
};

// The upper and the lower sandstone share their contact plane z = 80: the
// union is one closed body of both volumes (CGAL's figure), the
// intersection has no volume and leaves the bodies, and the difference
// leaves the first body as it was.
TEST_F(GeologyJob, StrataThatTouchAlongTheirContactTakeTheBooleans)
{
    const struct {
        const char* command;
        oracle::Boolean op;
    } cases[] = {
        {"solid.union", oracle::Boolean::Union},
        {"solid.difference", oracle::Boolean::Difference},
        {"solid.intersection", oracle::Boolean::Intersection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())));
        const DbObjectId upper = named(L"砂岩上段"), lower = named(L"砂岩下段");
        ASSERT_FALSE(upper.isNull());
        ASSERT_FALSE(lower.isNull());
        const auto a = model().find(upper), b = model().find(lower);
        const double origin[3] = {a->vertices[0], a->vertices[1], a->vertices[2]};
        double expected = 0, va = 0, vb = 0;
        ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*a), origin, va));
        ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*b), origin, vb));
        ASSERT_TRUE(oracle::BooleanVolume(soupOf(*a), soupOf(*b), c.op, origin, expected));

        frame()->trees().setSelection({upper, lower});
        std::vector<QString> texts = answeringBoxes(QMessageBox::Ok, [&] {
            QAction* action = frame()->action(c.command);
            ASSERT_NE(action, nullptr);
            action->trigger();
        });
        const auto result = model().find(upper), other = model().find(lower);
        ASSERT_TRUE(result && other);
        EXPECT_EQ(other->vertices, b->vertices);
        double volume = 0;
        if (expected > 1e-9 * (va + vb)) {
            // A closed result of CGAL's volume.
            EXPECT_TRUE(texts.empty()) << texts.front().toStdString();
            ASSERT_TRUE(oracle::ClosedSolidVolume(soupOf(*result), origin, volume))
                << "the result is no closed solid";
            EXPECT_NEAR(volume, expected, 1e-6 * expected);
        } else {
            // Nothing in common: the first body stays as it was, and the
            // user is told.
            EXPECT_EQ(result->vertices, a->vertices);
            EXPECT_EQ(result->triangles, a->triangles);
            EXPECT_EQ(texts.size(), 1u);
        }
        if (c.op == oracle::Boolean::Union) {
            EXPECT_NEAR(volume, va + vb, 1e-6 * (va + vb));
        }
        if (c.op == oracle::Boolean::Difference) {
            EXPECT_NEAR(volume, va, 1e-6 * va);
        }
    }
    frame()->trees().setSelection({named(L"砂岩上段")});
    keepShot(grabView(), "touching-union-or-last.png");
}

// "确定(&O)" colours the bodies as "应用(&A)" does, then closes the dialog
// and keeps the settings.
TEST_F(GeologyJob, TheFieldGraphsOkColoursTheModel)
{
    frame()->runCommand("view.top");
    frame()->view()->zoomAll();
    const QImage before = grabView();
    const DbObjectId body = named(L"粉质黏土");
    ASSERT_FALSE(body.isNull());
    bool seen = false;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<FieldGraphDialog*>(w);
            if (!dialog || !dialog->isVisible() || seen)
                continue;
            seen = true;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("确定(&O)"))
                    b->click();
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    timer.start();
    frame()->runCommand("field.elevationCloud");
    timer.stop();
    ASSERT_TRUE(seen);
    // The body carries a value per vertex, its height, and is drawn by them.
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, body, WqDb::kForRead), Ncad::eOk);
    VySpTriMesh* mesh = VySpTriMesh::cast(e);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<int>(mesh->GetRenderEntityMode()), 5);
    EXPECT_EQ(mesh->FieldGraphData().length(), mesh->PointArray().length());
    if (mesh->FieldGraphData().length() > 0) {
        EXPECT_DOUBLE_EQ(mesh->FieldGraphData()[0], mesh->PointArray()[0]->z);
    }
    e->close();
    EXPECT_FALSE(vygsGetOrCreateRibbonColorData()->colorMap().empty());
    EXPECT_FALSE(GetNamedObjectText(L"QnTavrel", L"FieldGraph").str().empty());
    s_app->command(QStringLiteral("redrawall"));
    const QImage after = grabView();
    EXPECT_GT(differingPixels(before, after), 2000);
    keepShot(after, "field-graph-ok.png");
    SetNamedObjectText(CString(), CString(L"QnTavrel"), CString(L"FieldGraph"));
}

// Monitoring points and their observations imported from workbooks are
// charted from the monitoring tree, and the tree comes back when the saved
// project is opened in a new session.
TEST_F(GeologyJob, MonitoringIsImportedChartedAndBackWithTheProject)
{
    QFile::remove(s_app->monitorDb());
    frame()->trees().loadMonitoringTreeXml(std::wstring());
    const std::string dir = scratchDir();
    const std::string points = dir + "/监测点.xlsx", data = dir + "/监测数据.xlsx";
    const double x = 500100, y = 3500100;
    ASSERT_TRUE(writeWorkbook(points, "点",
                              {{"点号", "类型", "X", "Y", "Z", "累积变化量指标"},
                               {"JC-1", "沉降", x, y, 101.0, 40},
                               {"JC-2", "沉降", x + 40, y + 30, 100.5, 40}}));
    std::vector<std::vector<Cell>> rows = {{"点号", "类型", "监测时间", "沉降量"}};
    const char* codes[2] = {"JC-1", "JC-2"};
    for (int p = 0; p < 2; ++p)
        for (int d = 0; d < 4; ++d)
            rows.push_back({codes[p], "沉降", 44270 + d, -1.5 * (p + 1) * (d + 1)});
    ASSERT_TRUE(writeWorkbook(data, "数据", rows));

    importing(QStringLiteral("LoadDialog"), points,
              [&] { frame()->runCommand("monitor.importPoints"); });
    importing(QStringLiteral("MonitorDataDialog"), data,
              [&] { frame()->runCommand("monitor.importData"); });

    QTreeWidget* tree = frame()->monitoringTree();
    const std::vector<QString> imported = monitoringNames(tree);
    ASSERT_NE(std::find(imported.begin(), imported.end(), QStringLiteral("JC-2")), imported.end());

    // A point's history in the chart window.
    auto chartOf = [&](const QString& point) -> QString {
        frame()->runCommand("tree.monitoring");
        if (!frame()->associationPane()->isVisible())
            frame()->runCommand("pane.association");
        QTreeWidgetItem* item = findItem(tree, point);
        if (!item)
            return QString();
        tree->clearSelection();
        item->setSelected(true);
        orvista::MonitorChartWindow* chart = frame()->associationPane()->chartWindow();
        return chart ? chart->chart()->title() + QLatin1Char('/') +
                           QString::number(chart->chart()->series().size())
                     : QString();
    };
    const QString chart = chartOf(QStringLiteral("JC-2"));
    EXPECT_TRUE(chart.contains(QStringLiteral("[JC-2]"))) << chart.toStdString();
    EXPECT_FALSE(chart.endsWith(QStringLiteral("/0"))) << chart.toStdString();
    keepShot(frame()->associationPane()->chartWindow()->grab().toImage(), "monitoring-chart.png");
    frame()->runCommand("pane.association");
    frame()->trees().setTreeKind(TreeController::Kind::Integrated);

    // Saved, another model opened, and a new session's empty tree: the
    // project opened again brings its monitoring tree and its charts.
    const QString project = projectPath("监测工程.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    QFile::remove(s_app->monitorDb());
    tree->clear();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    EXPECT_EQ(monitoringNames(tree), imported);
    EXPECT_EQ(chartOf(QStringLiteral("JC-2")), chart);
    keepShot(frame()->associationPane()->chartWindow()->grab().toImage(),
             "monitoring-chart-reopened.png");
    keepShot(frame()->grab().toImage(), "monitoring-tree-reopened.png");
}

// The project's root item shows the project's own attribute groups and
// highlights nothing; the terrain, which the model brings hidden, keeps its
// unchecked item when the project is saved and opened again.
TEST_F(GeologyJob, TheRootItemAndTheHiddenTerrainAsTheTreeGivesThem)
{
    MainFrame* f = frame();
    f->trees().setTreeKind(TreeController::Kind::Integrated);
    ClassTreePane* pane = f->classPane();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_GE(pane->topLevelItemCount(), 1);
        QTreeWidgetItem* root = pane->topLevelItem(0);
        QTreeWidgetItem* terrain = findItem(pane, QStringLiteral("地表地形面"));
        ASSERT_NE(terrain, nullptr);
        ASSERT_GE(terrain->childCount(), 1);
        EXPECT_EQ(terrain->child(0)->checkState(0), Qt::Unchecked);
        const DbObjectId terrainBody = named(terrain->child(0)->text(0).toStdWString().c_str());
        ASSERT_FALSE(terrainBody.isNull());
        std::vector<DbObjectId> shown;
        CollectVisibleEntityIds(shown);
        EXPECT_EQ(std::find(shown.begin(), shown.end(), terrainBody), shown.end());

        pane->clearSelection();
        // Clicked as a user clicks it, on its label.
        const QRect at = pane->visualItemRect(root);
        click(pane->viewport(), QPointF(at.left() + 40, at.center().y()));
        waitFrames(2);
        ASSERT_EQ(pane->currentItem(), root);
        EXPECT_TRUE(f->trees().selection().empty())
            << f->trees().selection().size() << " highlighted";
        EXPECT_TRUE(frameworkSelection().empty());
        // The grid shows the project's group with the coordinate system.
        QTreeWidget* grid = f->propertiesPane()->grid();
        std::vector<QString> rows;
        for (QTreeWidgetItemIterator it(grid); *it; ++it)
            rows.push_back((*it)->text(0));
        EXPECT_NE(std::find(rows.begin(), rows.end(), QStringLiteral("坐标系名称")), rows.end());
        EXPECT_EQ(f->propertiesPane()->entityList()->count(), 0);
        pane->clearSelection();
    };
    check("opened");
    keepShot(f->grab().toImage(), "root-item.png");
    const QString project = projectPath("根节点.vypx");
    ASSERT_TRUE(doc()->save(project)) << doc()->lastError().toStdString();
    ASSERT_TRUE(doc()->open(project)) << doc()->lastError().toStdString();
    check("reopened");
    keepShot(f->grab().toImage(), "root-item-reopened.png");
}

// Models of the same structure made apart from the fixture's default one
// (files of older versions, with or without borehole meshes and water
// tables): a
// vertical cut through the root item, the model as it stands with its fault
// surface and terrain, gives two closed pieces of every stratum whose
// volumes make up the stratum's, and the result's items in the tree.
TEST_F(GeologyJob, AVerticalCutSplitsEveryStratumOfModelsOfTheSameStructure)
{
    const char* const versions[] = {"1.115", "1.145", "1.185", "1.215"};
    MainFrame* f = frame();
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        const std::string path = scratchDir() + "/模型" + version + ".qnqmd";
        ASSERT_EQ(run({GEO_FIXTURE_EXE, path, version}), 0);
        ASSERT_TRUE(doc()->open(QString::fromStdString(path))) << doc()->lastError().toStdString();
        f->runCommand("tree.geology");
        ClassTreePane* tree = f->geologyPane();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        const CString rootId = tree->itemData(tree->topLevelItem(0))->id();
        const std::vector<DbObjectId> inModel = f->trees().geoItemEntityIds(rootId);
        ASSERT_FALSE(named(L"F1断层面").isNull());
        ASSERT_NE(std::find(inModel.begin(), inModel.end(), named(L"F1断层面")), inModel.end());
        std::map<std::wstring, double> strata; // closed bodies by name
        double origin[3] = {0, 0, 0};
        bool originSet = false;
        for (const DbObjectId& id : inModel) {
            const auto m = model().find(id);
            if (!originSet) {
                std::copy(m->vertices.begin(), m->vertices.begin() + 3, origin);
                originSet = true;
            }
            double v = 0;
            if (oracle::ClosedSolidVolume(soupOf(*m), origin, v))
                strata[m->name] = v;
        }
        // The four strata of the engineering-geology model.
        EXPECT_EQ(strata.size(), 4u);

        std::vector<QString> texts;
        QTimer timer;
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* choice = qobject_cast<CutModelDialog*>(modal)) {
                choice->Tree()->setCurrentItem(choice->Tree()->topLevelItem(0));
                choice->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.push_back(box->text() + QLatin1Char('|') + box->informativeText());
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start();
        f->runCommand("geocut.vertical");
        f->runCommand("geocut.start");
        timer.stop();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("剖切完成。|"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("F1断层面"))) << texts[0].toStdString();

        std::map<std::wstring, std::vector<double>> pieces;
        for (const DbObjectId& id : model().allIds()) {
            const auto m = model().find(id);
            if (!m || m->layer.rfind(L"GeoCut,", 0) != 0)
                continue;
            double v = 0;
            EXPECT_TRUE(oracle::ClosedSolidVolume(soupOf(*m), origin, v));
            pieces[m->name].push_back(v);
        }
        EXPECT_EQ(pieces.size(), strata.size());
        for (const auto& [name, whole] : strata) {
            SCOPED_TRACE(QString::fromStdWString(name).toStdString());
            ASSERT_EQ(pieces[name].size(), 2u);
            EXPECT_NEAR(pieces[name][0] + pieces[name][1], whole, 1e-6 * whole);
        }
        QTreeWidgetItem* top = tree->topLevelItem(0);
        ASSERT_GE(top->childCount(), 1);
        EXPECT_EQ(top->child(top->childCount() - 1)->text(0), QStringLiteral("竖直剖切1"));
        EXPECT_EQ(top->child(top->childCount() - 1)->childCount(), 2);
        keepShot(grabView(), (std::string("vertical-cut-") + version + ".png").c_str());
        GeoCutSession::of(*f).exit();
        f->trees().setTreeKind(TreeController::Kind::Integrated);
    }
}
