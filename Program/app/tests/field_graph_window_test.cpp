// The field graph as a user meets it on the synthetic geology model: the
// view's commands open the dialog in elevation, index and monitoring mode,
// samples are imported, "应用(&A)" colours the bodies and fills the legend
// bar, monitoring days step on, and "确定(&O)" keeps the settings; the
// monitoring analyses open from their commands over the program's monitoring
// database.
#include "ProgramHarness.h"

#include "CommandTable.h"
#include "EntityHelpers.h"
#include "FieldGraphDialog.h"
#include "MonitorAnalysisDialog.h"
#include "MonitorDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <VyDbOpen.h>
#include <VySpTriMesh.h>
#include <VydbRibbonColor.h>
#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>

using namespace harness;

namespace {

// The raw vertices and the world placement of a triangle-mesh body.
struct Body {
    // The mesh's own coordinates, before the matrix is applied; vertex i occupies raw[3 * i] to
    // raw[3 * i + 2]. It stays empty when the entity could not be opened or is no triangle mesh,
    // and visibleBodies() sorts by that.
    std::vector<double> raw; // x, y, z triples
    // One value per vertex, so field[i] belongs to the vertex at raw[3 * i]; the tests check this
    // through field.size() * 3 == raw.size().
    std::vector<double> field;
    // Row by row: element (r, c) is at 4 * r + c, which puts the translation at indices 3, 7 and
    // 11.
    double matrix[16] = {};
    // The mesh's render mode as a plain number; the tests expect 5 once a field graph has been
    // applied.
    int mode = 0;
};

// Copies what the tests need out of the entity and closes it before returning, so the result can
// be kept and compared after later commands have changed the model. An id that cannot be opened
// gives an empty Body.
Body bodyOf(const DbObjectId& id)
{
    Body b;
    QnDbEntity* e = nullptr;
    if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
        return b;
    // The cast gives null for other kinds of entity; the block is then skipped, but the close
    // below is still reached.
    if (VySpTriMesh* mesh = VySpTriMesh::cast(e)) {
        for (int i = 0; i < mesh->PointArray().length(); ++i) {
            const QnGePoint* p = mesh->PointArray()[i];
            b.raw.insert(b.raw.end(), {p->x, p->y, p->z});
        }
        for (int i = 0; i < mesh->FieldGraphData().length(); ++i)
            b.field.push_back(mesh->FieldGraphData()[i]);
        const QnGeMatrix m = mesh->GetVyDbShapeEntityMartix();
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                b.matrix[4 * r + c] = m(r, c);
        b.mode = static_cast<int>(mesh->GetRenderEntityMode());
    }
    e->close();
    return b;
}

} // namespace

// Fixture for tests that compare the view with its state before any field graph. SetUp() opens the
// model and fixes the camera, the baseline picture and two pixels to watch. The two
// with...Dialog() helpers drive a modal dialog from a timer while the command that opened it is
// still running.
class FieldGraphWindow : public ProgramUi {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
            << doc()->lastError().toStdString();
        // The camera has to be set before the picture is taken: `before` and `spots` are tied to
        // pixel positions and mean nothing after another zoom or view direction.
        s_app->mainFrame()->runCommand("view.top");
        s_app->mainFrame()->view()->zoomAll();
        before = grabView();
        // Two body pixels of the view, far apart.
        ModelView* view = s_app->mainFrame()->view();
        // Scans a 7-pixel grid from the top left and stops at the second hit. Starting at x = 80
        // keeps the spots right of column 35, where legendBarShown() looks for the bar, so the bar
        // cannot pass for a coloured body.
        for (int y = 40; y < view->height() - 40 && spots.size() < 2; y += 7)
            for (int x = 80; x < view->width() - 40 && spots.size() < 2; x += 7) {
                // An empty pick is background; a front entity that is no triangle mesh is passed
                // over too.
                const auto ids = view->pickEntities(QPointF(x, y));
                if (ids.empty() || VySpTriMesh::cast(ids.front().objectPtr()) == nullptr)
                    continue;
                // The distance is the sum of both offsets: with a first spot at (80, 40), (227,
                // 40) is 147 away and refused, while (234, 40) is 154 away and taken.
                if (spots.empty() || (QPoint(x, y) - spots.front()).manhattanLength() > 150)
                    spots.push_back(QPoint(x, y));
            }
        // Fatal, because the tests index spots[0] and spots[1] without checking.
        ASSERT_EQ(spots.size(), 2u);
    }
    // Clears what a field graph leaves behind outside the bodies: the shared colour table and the
    // two named texts with settings and samples. Otherwise a following test could start with a
    // legend bar or with kept settings.
    void TearDown() override
    {
        vygsGetOrCreateRibbonColorData()->ClearColor();
        SetNamedObjectText(CString(), CString(L"QnTavrel"), CString(L"FieldGraph"));
        SetNamedObjectText(CString(), CString(L"QnTavrel"), CString(L"Sampling"));
    }
    // Runs a command whose dialog is modal; `act` gets the dialog once it is
    // shown, and the dialog is closed with Cancel afterwards unless `act` closed
    // it. False when the dialog never came (within 30 s).
    static bool withFieldGraphDialog(const char* command,
                                     const std::function<void(FieldGraphDialog&)>& act)
    {
        // The command does not return while its dialog is open, so the work is done from a timer
        // that fires inside the dialog's own event loop. The lambdas may capture locals by
        // reference because the timer dies with this function.
        bool seen = false;
        QTimer timer;
        timer.setInterval(30);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<FieldGraphDialog*>(w);
                // Once `seen` is set, further dialogs met in the same pass are left alone, so
                // `act` runs at most once.
                if (!dialog || !dialog->isVisible() || seen)
                    continue;
                // Set, and the timer stopped, before `act` runs: `act` may process events or wait
                // on a message box, and a tick during that time would otherwise enter it a second
                // time.
                seen = true;
                timer.stop();
                // A failing ASSERT inside `act` leaves just that lambda; control comes back here
                // and the dialog is still closed, so the command can return.
                act(*dialog);
                // After onOk() the dialog is already hidden and no Cancel follows; after a mere
                // apply this is the Cancel.
                if (dialog->isVisible())
                    dialog->reject();
            }
            if (!seen && clock.elapsed() > 30000)
                timer.stop();
        });
        timer.start();
        EXPECT_TRUE(runNamed(s_app->mainFrame(), command)) << command;
        return seen;
    }
    // Runs an analysis command and hands its window, once filled, to `act`;
    // the window is closed afterwards. False when it never came (30 s).
    static bool withAnalysisDialog(const char* command,
                                   const std::function<void(orvista::MonitorAnalysisDialog&)>& act)
    {
        bool seen = false;
        QTimer timer;
        timer.setInterval(30);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<orvista::MonitorAnalysisDialog*>(w);
                // Being visible is not enough here: loaded() must hold as well, or `act` could
                // count the rows of a list that is still being filled.
                if (!dialog || !dialog->isVisible() || seen || !dialog->loaded())
                    continue;
                seen = true;
                timer.stop();
                act(*dialog);
                dialog->reject();
            }
            if (!seen && clock.elapsed() > 30000)
                timer.stop();
        });
        timer.start();
        EXPECT_TRUE(runNamed(s_app->mainFrame(), command)) << command;
        return seen;
    }
    // Keeps the order in which the ids are collected, so front() is what the tests call the first
    // body. Entities that are no mesh, and meshes without vertices, drop out through their empty
    // raw list.
    static std::vector<DbObjectId> visibleBodies()
    {
        std::vector<DbObjectId> ids, bodies;
        CollectVisibleEntityIds(ids);
        for (const DbObjectId& id : ids)
            if (!bodyOf(id).raw.empty())
                bodies.push_back(id);
        return bodies;
    }
    // The view once the spots show colours other than before (bounded).
    QImage colouredView()
    {
        // Asks for a redraw and then grabs again, up to 50 more times, while either spot still has
        // its old colour. The last picture is returned even if nothing changed, so callers have to
        // compare the spots themselves.
        s_app->command(QStringLiteral("redrawall"));
        QImage image = grabView();
        for (int i = 0; i < 50 && (image.pixel(spots[0]) == before.pixel(spots[0]) ||
                                   image.pixel(spots[1]) == before.pixel(spots[1]));
             ++i)
            image = grabView();
        return image;
    }
    // Pictures for the record, into the folder ORVISTA_FIELD_GRAPH_SHOTS
    // names (the scratch folder otherwise).
    static void keepShot(const QImage& image, const char* name)
    {
        const QByteArray folder = qgetenv("ORVISTA_FIELD_GRAPH_SHOTS");
        const QString dir = folder.isEmpty() ? QString::fromStdString(scratchDir())
                                             : QString::fromLocal8Bit(folder);
        image.save(dir + QLatin1Char('/') + QLatin1String(name));
    }
    // The legend bar lies in the view's upper left corner.
    static bool legendBarShown(const QImage& image)
    {
        // Samples column 35 at y = 30, 50, ... 290, which is 14 points, and asks for at least 12
        // that are not the grey 0x333333. The mask drops the alpha byte so that only the colour is
        // compared.
        int coloured = 0;
        for (int y = 30; y < 310; y += 20)
            coloured += (image.pixel(35, y) & 0xFFFFFF) != 0x333333u;
        return coloured >= 12;
    }

    // The view of the freshly opened model, without any field colours; the baseline for the spots
    // and the legend bar.
    QImage before;
    // Two view pixels that lie on mesh bodies, valid for the camera set in SetUp().
    std::vector<QPoint> spots;
};

TEST_F(FieldGraphWindow, ElevationColoursTheBodiesAndOkKeepsTheColours)
{
    EXPECT_FALSE(legendBarShown(before));
    const std::vector<DbObjectId> bodies = visibleBodies();
    ASSERT_GE(bodies.size(), 2u);
    // Carried out of the dialog's lambda so that it can be compared with the shared colour table
    // once the dialog is gone.
    size_t bandColours = 0;
    ASSERT_TRUE(withFieldGraphDialog("field.elevationCloud", [&](FieldGraphDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("地质场图"));
        EXPECT_FALSE(d.indexList()->isEnabled());
        EXPECT_EQ(d.indexList()->currentText(), QStringLiteral("高程"));
        EXPECT_FALSE(d.importButton()->isVisible());
        EXPECT_FALSE(d.datePicker()->isVisible());
        EXPECT_TRUE(d.session().gradient);
        EXPECT_FALSE(d.session().isolines);
        // The band of the built-in ramp over the bodies' heights.
        bandColours = d.session().colors.size();
        ASSERT_GE(bandColours, 2u);
        EXPECT_EQ(d.bandList()->topLevelItemCount(), int(bandColours));
        EXPECT_LT(d.session().minimum, d.session().maximum);
        EXPECT_EQ(d.intervalBox()->currentText(), QString::asprintf("%.3f", d.session().interval));
        // The rows run from high to low: the top row carries the maximum.
        EXPECT_EQ(d.bandList()->topLevelItem(0)->text(1),
                  QString::asprintf("%.3f", d.session().maximum));
        keepShot(d.grab().toImage(), "elevation-dialog.png");
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("applyFieldGraph")),
                          Qt::LeftButton);
        // Cancel after apply: the colours stay, the settings are not kept.
    }));
    for (const DbObjectId& id : bodies) {
        const Body b = bodyOf(id);
        EXPECT_EQ(b.mode, 5);
        ASSERT_EQ(b.field.size() * 3, b.raw.size());
        // The elevation is the mesh's own z, without the matrix: a first vertex at (4, 7, 120)
        // gets the field value 120.
        EXPECT_DOUBLE_EQ(b.field[0], b.raw[2]);
    }
    EXPECT_EQ(vygsGetOrCreateRibbonColorData()->colorMap().size(), bandColours);
    const QImage after = colouredView();
    EXPECT_NE(after.pixel(spots[0]), before.pixel(spots[0]));
    EXPECT_NE(after.pixel(spots[1]), before.pixel(spots[1]));
    EXPECT_TRUE(legendBarShown(after));
    keepShot(after, "elevation-view.png");
    // Apply changes the bodies and the colour table, but the settings text is written on OK, and
    // the helper has closed this dialog with Cancel.
    EXPECT_TRUE(GetNamedObjectText(L"QnTavrel", L"FieldGraph").str().empty());

    // "渐变" repaints the preview, flat or blended, and leaves the model.
    const Body coloured = bodyOf(bodies.front());
    ASSERT_TRUE(withFieldGraphDialog("field.elevationCloud", [&](FieldGraphDialog& d) {
        auto previewImage = [&] {
            // Lets a pending repaint of the preview happen first, so that the grab shows the
            // current switch position.
            QApplication::processEvents();
            return d.preview()->grab().toImage();
        };
        const QImage blended = previewImage();
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("渐变")) // on its box
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(6, box->height() / 2));
        EXPECT_FALSE(d.session().gradient);
        EXPECT_NE(previewImage(), blended);
    }));
    EXPECT_EQ(bodyOf(bodies.front()).field, coloured.field);

    // "确定(&O)" keeps the colours only (elevation mode).
    ASSERT_TRUE(withFieldGraphDialog("field.elevationPatches", [&](FieldGraphDialog& d) {
        // This command starts flat, whereas the cloud command above starts with the gradient on.
        EXPECT_FALSE(d.session().gradient);
        // 0x0000FF is 255 in decimal, which is why the saved colour list has to begin with "255,".
        d.setBandColour(0, 0x0000FF);
        d.onOk();
    }));
    const std::wstring saved = GetNamedObjectText(L"QnTavrel", L"FieldGraph").str();
    EXPECT_NE(saved.find(L"Colors=\"255,"), std::wstring::npos);
    EXPECT_EQ(saved.find(L"Smooth"), std::wstring::npos);
}

TEST_F(FieldGraphWindow, UnreadableSettingsAreReportedAndTheBuiltInBandTaken)
{
    // The text breaks off inside the attribute, with neither a closing quote nor an end of the
    // tag, so it cannot be read as XML.
    SetNamedObjectText(CString(L"<FieldGraph Colors=\"1,2"), CString(L"QnTavrel"),
                       CString(L"FieldGraph"));
    size_t colours = 0;
    // Encloses the whole command because the message may come up before the dialog does. If the
    // inner ASSERT fails, it leaves only its lambda; `colours` then stays 0 and the last check
    // fails too.
    const std::vector<QString> texts = answeringBoxes(QMessageBox::Ok, [&] {
        ASSERT_TRUE(withFieldGraphDialog("field.elevationContoursCloud", [&](FieldGraphDialog& d) {
            colours = d.session().colors.size();
            EXPECT_TRUE(d.session().isolines);
        }));
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("场图设置无法读取")));
    EXPECT_GT(colours, 2u); // the built-in ramp, not the two numbers
}

TEST_F(FieldGraphWindow, SamplesImportedInIndexModeColourByInverseDistance)
{
    const std::vector<DbObjectId> bodies = visibleBodies();
    ASSERT_FALSE(bodies.empty());
    // Samples at the corners of the first body's raw box, valued 10 .. 40.
    const Body first = bodyOf(bodies.front());
    // The box starts inside out, so the first vertex replaces both bounds. i % 3 picks the axis:
    // raw[7] is the y of the third vertex.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (size_t i = 0; i < first.raw.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], first.raw[i]);
        hi[i % 3] = std::max(hi[i % 3], first.raw[i]);
    }
    const std::string file = scratchDir() + "/cohesion.csv";
    {
        std::ofstream out(file);
        // The default six digits would turn 12345.678 into 12345.7, an error of 0.022, more than
        // the 0.012 that the comparison at the end of this test allows at that size.
        out.precision(12);
        // The lines differ on purpose: plain commas, blanks after commas, a doubled comma and a
        // line of words. Four of the five have to come through as samples.
        out << lo[0] << "," << lo[1] << "," << lo[2] << ",10\n"
            << hi[0] << ", " << lo[1] << ",," << hi[2] << ",20\n"
            << "a line that is no sample\n"
            << lo[0] << "," << hi[1] << "," << hi[2] << ",30\n"
            << hi[0] << "," << hi[1] << "," << lo[2] << ",40\n";
    }
    // The model's own samples are set aside: a model without any.
    const CString modelSamples = GetNamedObjectText(L"QnTavrel", L"Sampling");
    // Shows that the model does bring samples of its own; without that, emptying the text below
    // would prove nothing.
    EXPECT_FALSE(modelSamples.str().empty());
    SetNamedObjectText(CString(), CString(L"QnTavrel"), CString(L"Sampling"));
    std::vector<QString> texts;
    ASSERT_TRUE(withFieldGraphDialog("field.physicalIndex", [&](FieldGraphDialog& d) {
        // No samples yet: an empty index list, no band rows, no scale.
        EXPECT_EQ(d.indexList()->count(), 0);
        EXPECT_EQ(d.bandList()->topLevelItemCount(), 0);
        EXPECT_FALSE(d.session().scaleShown());
        EXPECT_TRUE(d.importButton()->isVisible());
        // The import reports its result in a message box, which has to be answered before
        // importFiles() can return.
        texts = answeringBoxes(QMessageBox::Ok, [&] { d.importFiles({vyplat::utf8ToWide(file)}); });
        // The index takes its name from the file: cohesion.csv becomes "cohesion".
        EXPECT_EQ(d.indexList()->currentText(), QStringLiteral("cohesion"));
        EXPECT_EQ(d.session().samples.size(), 4u);
        EXPECT_DOUBLE_EQ(d.session().maximum, 40);
        EXPECT_DOUBLE_EQ(d.session().minimum, 10);
        EXPECT_GT(d.bandList()->topLevelItemCount(), 0);
        EXPECT_TRUE(d.session().scaleShown());
        keepShot(d.grab().toImage(), "index-dialog.png");
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("applyFieldGraph")),
                          Qt::LeftButton);
        d.onOk();
    }));
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("导入物理力学指标成功。")}));
    // Every value of the first body lies within the samples' range and its
    // corner at the low box corner takes that sample's value where a vertex
    // sits on it.
    const Body b = bodyOf(bodies.front());
    ASSERT_EQ(b.field.size() * 3, b.raw.size());
    // Inverse distance gives a mean with positive weights, which cannot leave the range of the
    // samples: weights 3 and 1 on the values 10 and 40 give 17.5. The 1e-9 allows for rounding.
    for (double v : b.field) {
        EXPECT_GE(v, 10 - 1e-9);
        EXPECT_LE(v, 40 + 1e-9);
    }
    const QImage after = colouredView();
    EXPECT_NE(after.pixel(spots[0]), before.pixel(spots[0]));
    EXPECT_TRUE(legendBarShown(after));
    keepShot(after, "index-view.png");
    const std::wstring sampling = GetNamedObjectText(L"QnTavrel", L"Sampling").str();
    EXPECT_NE(sampling.find(L"ID=\"cohesion\""), std::wstring::npos);
    // Its numbers are C-locale texts, whatever the user's locale.
    const std::wregex number(L"(pntX|pntY|pntZ|value)=\"([^\"]*)\"");
    int numbers = 0;
    // Group 1 is the attribute's name and group 2 the text between its quotes; the
    // default-constructed iterator marks the end.
    for (std::wsregex_iterator m(sampling.begin(), sampling.end(), number), end; m != end; ++m) {
        double v = 0;
        EXPECT_TRUE(vyplat::parseDoubleW((*m)[2].str(), v)) << vyplat::wideToUtf8((*m)[0].str());
        ++numbers;
    }
    // Four samples with four attributes each. The count also catches a pattern that matches
    // nothing, in which case the loop would check no number at all.
    EXPECT_EQ(numbers, 16);
    const std::wstring settings = GetNamedObjectText(L"QnTavrel", L"FieldGraph").str();
    EXPECT_NE(settings.find(L"PhysicalIndexName=\"cohesion\""), std::wstring::npos);

    // Opened again, the index is there and chosen, its samples where the
    // file put them (also when the user's locale writes decimal commas).
    ASSERT_TRUE(withFieldGraphDialog("field.physicalIndex", [&](FieldGraphDialog& d) {
        EXPECT_EQ(d.indexList()->currentText(), QStringLiteral("cohesion"));
        ASSERT_EQ(d.session().samples.size(), 4u);
        for (const orvista::FieldSample& s : d.session().samples) {
            const double at[3] = {s.x, s.y, s.z};
            // The samples were put on corners of the box, so each coordinate must equal the low or
            // the high bound of its axis. The tolerance grows with the size: 0.0005 at 500, but
            // never below 1e-6.
            for (int c = 0; c < 3; ++c)
                EXPECT_LT(std::min(std::fabs(at[c] - lo[c]), std::fabs(at[c] - hi[c])),
                          1e-6 * std::max(1.0, std::fabs(at[c])))
                    << c << " " << at[c];
        }
    }));
}

TEST_F(FieldGraphWindow, MonitoringDaysStepOnWithEachApply)
{
    const std::wstring db = s_app->monitorDb().toStdWString();
    // Starts from no file, so that points or dates left from earlier use cannot change the latest
    // day or the sample count.
    QFile::remove(s_app->monitorDb());
    ASSERT_TRUE(orvista::CreateMonitorSchema(db));
    // Three points over the first body, in world coordinates, observed on
    // 1 and 3 March.
    const std::vector<DbObjectId> bodies = visibleBodies();
    ASSERT_FALSE(bodies.empty());
    const Body first = bodyOf(bodies.front());
    // Monitoring points are stored in world coordinates while raw holds the mesh's own, so the
    // vertex goes through the matrix. With no rotation and a translation of (100, 0, 0), (1, 2, 3)
    // becomes (101, 2, 3).
    auto world = [&](size_t v, double& x, double& y, double& z) {
        const double* m = first.matrix;
        const double* p = &first.raw[3 * v];
        x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
        y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
        z = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    };
    // An OLE date counts whole days, so 1 March 2021 is 44256 and 3 March is 44258; the missing
    // 44257 is the day without observations.
    const double d1 = orvista::OleDateFromParts(2021, 3, 1).value;
    const double d3 = orvista::OleDateFromParts(2021, 3, 3).value;
    std::string sql = "INSERT INTO MonitorPointType(ID,CNAME,CHARTSTYLE) VALUES('T','沉降',2);";
    const size_t count = first.raw.size() / 3;
    // Takes the first, the middle and the last vertex: with 9 vertices these are 0, 4 and 8. P0
    // therefore sits exactly on vertex 0, which the check of field[0] below relies on.
    for (int i = 0; i < 3; ++i) {
        double x, y, z;
        world(i * (count - 1) / 2, x, y, z);
        const std::string id = "P" + std::to_string(i);
        sql += "INSERT INTO MonitorPoint(ID,CODE,MPTPID,PX,PY,PZ) VALUES('" + id + "','" + id +
               "','T'," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
               ");";
        // The accumulated change is 5 * i, plus 1 on the later day: 0, 5, 10 on 1 March and 1, 6,
        // 11 on 3 March. The different values show which day the dialog is using.
        for (double d : {d1, d3})
            sql += "INSERT INTO MonitorPointDatas(ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,"
                   "UPLOADDATE,CURVAR,ACCVAR,SPEED) VALUES('" +
                   id + std::to_string(int(d)) + "','" + id + "','T'," + std::to_string(d) +
                   ",0,'沉降量',44300,0," + std::to_string(i * 5 + (d == d3 ? 1 : 0)) + ",0);";
    }
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(s_app->monitorDb().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);

    ASSERT_TRUE(withFieldGraphDialog("field.monitoring", [&](FieldGraphDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("监测场图"));
        EXPECT_TRUE(d.datePicker()->isVisible());
        EXPECT_FALSE(d.intervalBox()->isVisible());
        EXPECT_EQ(d.indexList()->currentText(), QStringLiteral("沉降"));
        // The picker starts on the latest date.
        EXPECT_EQ(d.datePicker()->date(), QDate(2021, 3, 3));
        EXPECT_EQ(d.session().samples.size(), 3u);
        keepShot(d.grab().toImage(), "monitoring-dialog.png");
        QPushButton* apply = d.findChild<QPushButton*>(QStringLiteral("applyFieldGraph"));
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(d.datePicker()->date(), QDate(2021, 3, 3)); // the last day stays
        // From the first day each apply moves one day on; 2 March has no
        // observations.
        d.datePicker()->setDate(QDate(2021, 3, 1));
        // Changing the date loads that day's samples at once, before any apply: 10 is the highest
        // value of 1 March.
        EXPECT_DOUBLE_EQ(d.session().maximum, 10);
        // Apply colours the bodies with the day shown and then moves the picker on, so afterwards
        // the bodies show 1 March while the dialog stands on 2 March.
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(d.datePicker()->date(), QDate(2021, 3, 2));
        EXPECT_TRUE(d.session().samples.empty());
        // A day without observations sets the scale back to 0 instead of keeping the 10 of the day
        // before.
        EXPECT_EQ(d.session().maximum, 0);
        EXPECT_EQ(d.session().minimum, 0);
    }));
    // The dialog was cancelled on the empty 2 March, and the bodies still hold what the last apply
    // gave them.
    const Body b = bodyOf(bodies.front());
    EXPECT_EQ(b.mode, 5);
    ASSERT_FALSE(b.field.empty());
    // Coloured with the 1 March values (0, 5, 10): the first point's vertex
    // takes 0.
    EXPECT_NEAR(b.field[0], 0, 1e-9);
    const QImage after = colouredView();
    EXPECT_TRUE(legendBarShown(after));
    keepShot(after, "monitoring-view.png");

    // A database whose observations lack the change columns: a message and
    // no samples.
    QFile::remove(s_app->monitorDb());
    // Opening creates the file afresh, since it was removed just before; the tables made next are
    // deliberately not those of CreateMonitorSchema().
    ASSERT_EQ(sqlite3_open(s_app->monitorDb().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE MonitorPointType (ID, CNAME, CHARTSTYLE);"
                           "INSERT INTO MonitorPointType VALUES('T','沉降',2);"
                           "CREATE TABLE MonitorPointDatas (ID, MPID, MPTPID, SUVDATE, CURVAL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    std::vector<QString> texts;
    texts = answeringBoxes(QMessageBox::Ok, [&] {
        ASSERT_TRUE(withFieldGraphDialog("field.monitoring", [&](FieldGraphDialog& d) {
            EXPECT_TRUE(d.session().samples.empty());
            EXPECT_FALSE(d.session().scaleShown());
        }));
    });
    // One message for the whole run; its text has to name the missing accumulated change.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("累积变化量")));
    QFile::remove(s_app->monitorDb());
}

TEST_F(FieldGraphWindow, TheMonitoringAnalysesOpenFromTheirCommands)
{
    QFile::remove(s_app->monitorDb());
    ASSERT_TRUE(orvista::CreateMonitorSchema(s_app->monitorDb().toStdWString()));
    std::string sql =
        "INSERT INTO MonitorPointType(ID,CNAME,CHARTSTYLE) VALUES('T','沉降',2);"
        "INSERT INTO MonitorPoint(ID,CODE,MPTPID,PX,PY,PZ) VALUES('P','S1','T',1,2,3);"
        "INSERT INTO MonitorPointIndex(ID,MPID,FLDCODE,UPLIMIT,LOWLIMIT,INDEXUNIT) "
        "VALUES('I','P','累积变化量指标',10,0,'mm');";
    // Three observations 20 days apart: days 44270, 44290 and 44310 with accumulated changes of 5,
    // 9 and 13. The expected cells follow from the last one: 13.000, and 2021-04-24, which is day
    // 44310.
    for (int day = 0; day < 3; ++day)
        sql += "INSERT INTO MonitorPointDatas(ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,UPLOADDATE,"
               "CURVAR,ACCVAR,SPEED) VALUES('O" +
               std::to_string(day) + "','P','T'," + std::to_string(44270 + day * 20) +
               ",0,'沉降量',44300,1," + std::to_string(4 * day + 5) + ",0.5);";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(s_app->monitorDb().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);

    // One analysis command with the caption and result it should show; with rows at 0 the cell is
    // not looked at.
    struct Case {
        const char* command;
        const char* caption;
        int rows;
        QString cell; // of the first row, column 4 (when rows)
    };
    const Case cases[] = {
        {"monitor.analysisCurrent", "当前数据", 1, QStringLiteral("13.000")},
        {"monitor.analysisCharacteristic", "当前特征值", 1, QStringLiteral("13.000")},
        {"monitor.analysisTimeEffect", "时效数据", 1, QStringLiteral("2021-04-24")},
        {"monitor.analysisRegression", "回归分析", 0, QString()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(withAnalysisDialog(c.command, [&](orvista::MonitorAnalysisDialog& d) {
            EXPECT_EQ(d.windowTitle(),
                      QStringLiteral("监测模型数据统计分析- ") + QString::fromUtf8(c.caption));
            QTreeWidget* list = d.resultList();
            ASSERT_EQ(list->topLevelItemCount(), c.rows) << c.caption;
            // An empty list has no item 0: topLevelItem(0) would be null, so the cell is read only
            // when a row is expected.
            if (c.rows) {
                EXPECT_EQ(list->topLevelItem(0)->text(4), c.cell) << c.caption;
            }
            keepShot(d.grab().toImage(), ("analysis-" + std::to_string(d.kind()) + ".png").c_str());
        })) << c.caption;
    }
    // The path belongs to the program and is shared with the other tests, so the database is not
    // left behind.
    QFile::remove(s_app->monitorDb());
}
