// What a new user meets first: the window's size on a bare X server, Qt's
// own buttons in Chinese, the axes of the first frame, whole property
// names, the transparency row following the slider, a wide model framed
// whole, and a large model's load reported to its first frame.
#include "ProgramHarness.h"

#include <QSlider>

#include "ProgressDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <cmath>

using namespace harness;

namespace {

bool isBackground(QRgb c) { return (c & 0xFFFFFF) == 0x333333u; }

// The rows of the properties grid: (name, value) under their groups.
std::vector<QTreeWidgetItem*> gridRows(QTreeWidget* grid)
{
    std::vector<QTreeWidgetItem*> rows;
    for (int g = 0; g < grid->topLevelItemCount(); ++g)
        for (int r = 0; r < grid->topLevelItem(g)->childCount(); ++r)
            rows.push_back(grid->topLevelItem(g)->child(r));
    return rows;
}

QTreeWidgetItem* gridRow(QTreeWidget* grid, const QString& name)
{
    for (QTreeWidgetItem* row : gridRows(grid))
        if (row->text(0) == name)
            return row;
    return nullptr;
}

// The items of the classification tree, depth first.
void treeItems(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out)
{
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        treeItems(item->child(i), out);
}

} // namespace

class FirstUse : public ProgramUi {
protected:
    void TearDown() override { s_app->mainFrame()->trees().setSelection({}); }
};

TEST_F(FirstUse, WithoutAWindowManagerTheWindowTakesTheScreen)
{
    // The test runs on a bare X server, as the program does under
    // xvfb-run: no window manager maximises anything.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string out = scratchDir();
    std::string err;
    ASSERT_EQ(run({ORVISTA_EXE, sampleFile(), "--quit-after-first-frame", "--grab-view",
                   out + "/view.png", "--grab-window", out + "/window.png"},
                  &err),
              0)
        << err;
    const QImage window(QString::fromStdString(out + "/window.png"));
    const QImage view(QString::fromStdString(out + "/view.png"));
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(window.size(), screen.size());
    // The view takes what the ribbon, the panes and the status bar leave.
    EXPECT_GT(view.height(), screen.height() / 2);
    EXPECT_GT(view.width(), screen.width() / 2);
    expectModelAtCentre(view, "bare X server");
}

TEST_F(FirstUse, QtsOwnButtonsAndDialogsSpeakChinese)
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                           QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("是"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("否"));
    // The file dialog the program uses (Qt's own, not the desktop's).
    QFileDialog dialog(nullptr, QStringLiteral("打开"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST_F(FirstUse, TheAxesOfAnOpenedModelsFirstFrameShowItsView)
{
    ModelView* view = s_app->mainFrame()->view();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    s_app->command(QStringLiteral("operView top"));
    grabView();
    // A file opened is seen from the front left. Its first frame, then one
    // drawn later: the tripod in the lower left corner is the same in both.
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    const QImage first = view->grabFramebuffer();
    const QImage later = grabView();
    ASSERT_EQ(first.size(), later.size());
    const QRect corner(0, first.height() - 200, 200, 200);
    int differing = 0, tripod = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x) {
            differing += first.pixel(x, y) != later.pixel(x, y);
            tripod += !isBackground(later.pixel(x, y));
        }
    EXPECT_GT(tripod, 50);
    EXPECT_EQ(differing, 0);
}

TEST_F(FirstUse, ThePropertyNamesShowWholeAndTheElevationsCanBeToldApart)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    MainFrame* frame = s_app->mainFrame();
    QTreeWidget* tree = frame->classPane();
    QTreeWidget* grid = frame->propertiesPane()->grid();
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        treeItems(tree->topLevelItem(i), items);
    // The project's item shows its elevations.
    bool found = false;
    for (QTreeWidgetItem* item : items) {
        tree->setCurrentItem(item);
        tree->itemClicked(item, 0);
        QApplication::processEvents();
        if (gridRow(grid, QStringLiteral("工程最大高程(m)"))) {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found);
    ASSERT_NE(gridRow(grid, QStringLiteral("工程最小高程(m)")), nullptr);
    QApplication::processEvents();
    const QFontMetrics metrics(grid->font());
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QStringList shown;
    for (QTreeWidgetItem* row : gridRows(grid)) {
        const QRect cell = grid->visualItemRect(row);
        const int room = grid->columnWidth(0) - (cell.left() + grid->header()->offset()) - margin;
        const QString drawn = metrics.elidedText(row->text(0), Qt::ElideRight, room);
        EXPECT_EQ(drawn, row->text(0)) << row->text(0).toStdString() << " in " << room;
        EXPECT_EQ(row->toolTip(0), row->text(0));
        shown << drawn;
    }
    EXPECT_EQ(shown.removeDuplicates(), 0) << shown.join(QLatin1Char(',')).toStdString();
    // The values keep room of their own.
    EXPECT_GT(grid->viewport()->width() - grid->columnWidth(0), 40);
}

TEST_F(FirstUse, ThePanesTransparencyFollowsTheSlider)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    grabView();
    click(view, QPointF(view->width() / 2.0, view->height() / 2.0));
    QApplication::processEvents();
    ASSERT_EQ(frameworkSelection().size(), 1u);
    QTreeWidget* grid = frame->propertiesPane()->grid();
    ASSERT_NE(gridRow(grid, QStringLiteral("透明度")), nullptr);
    auto* slider = frame->ribbon()->findChild<QSlider*>(
        QStringLiteral("slider-%1").arg(commandNamed("entity.transparency")));
    ASSERT_TRUE(slider);
    for (int value : {40, 75, 0}) {
        slider->setValue(value);
        QApplication::processEvents();
        QTreeWidgetItem* row = gridRow(grid, QStringLiteral("透明度"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1), QString::number(value));
    }
}

TEST_F(FirstUse, FrontViewAndZoomAllShowAWideModelWhole)
{
    // Two copies of the sample side by side: 180 m along x, 80 m deep.
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    ASSERT_EQ(model().count(), 2u);
    const DbObjectId b = model().allIds()[1];
    model().transform({b}, {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    s_app->command(QStringLiteral("redrawall"));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    QnDbExtents all;
    DbObjectIdArray ids;
    vyedDbGet(ids);
    ASSERT_FALSE(ids.isEmpty());
    GloGetGroupIdQnExtendsBaseUI(ids, all);
    osg::Camera* camera = osgViewOf(view)->kernel()->getCamera();
    const QnGePoint lo = all.minPoint(), hi = all.maxPoint();
    // The front view, zoom all (after a turn) and an isometric view.
    for (const std::string command : {"view.front", "view.zoomAll", "view.northWest"}) {
        if (command == "view.zoomAll")
            frame->runCommand("view.back");
        ASSERT_TRUE(runNamed(frame, command));
        const QImage image = grabView();
        const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix() *
                               camera->getViewport()->computeWindowMatrix();
        const double width = camera->getViewport()->width(),
                     height = camera->getViewport()->height();
        double left = 1e30, right = -1e30;
        for (int k = 0; k < 8; ++k) {
            const osg::Vec3d corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
            const osg::Vec3d w = corner * m;
            EXPECT_GE(w.x(), 0.0) << command;
            EXPECT_LE(w.x(), width) << command;
            EXPECT_GE(w.y(), 0.0) << command;
            EXPECT_LE(w.y(), height) << command;
            left = std::min(left, w.x());
            right = std::max(right, w.x());
        }
        // Framed, not lost in the distance.
        EXPECT_GT(right - left, width * 0.7) << command;
        // The first and last columns show the background only.
        for (int x : {0, image.width() - 1}) {
            int model = 0;
            for (int y = 0; y < image.height() - 200; ++y)
                model += !isBackground(image.pixel(x, y));
            EXPECT_EQ(model, 0) << command << " column " << x;
        }
    }
}

TEST_F(FirstUse, ALargeModelReportsItsProgressUntilItIsDrawn)
{
    // A model of a few hundred thousand triangles in many bodies.
    const std::string file = scratchDir() + "/大模型.qnqmd";
    ASSERT_EQ(run({GEO_FIXTURE_EXE, file, "1.215", "40", "8000"}), 0);
    MainFrame* frame = s_app->mainFrame();
    struct Step {
        QString text;
        bool dialog;
        bool drawnAll;
    };
    std::vector<Step> steps;
    // Whether every entity of the model already has its scene node.
    auto drawnAll = [&] {
        DbObjectIdArray ids;
        vyedDbGet(ids);
        if (ids.isEmpty())
            return false;
        for (int i = 0; i < ids.length(); ++i)
            if (!sceneNodeOf(ids[i]))
                return false;
        return true;
    };
    QMetaObject::Connection recording = QObject::connect(
        &frame->progress(), &ProgressController::statusTextChanged, [&](const QString& text) {
            const bool dialog = frame->findChild<ProgressDialog*>() &&
                                frame->findChild<ProgressDialog*>()->isVisible();
            steps.push_back({text, dialog, text == QStringLiteral("就绪") && drawnAll()});
        });
    ASSERT_TRUE(doc()->open(QString::fromStdString(file))) << doc()->lastError().toStdString();
    // The progress ends with the first frame that shows the model.
    QElapsedTimer clock;
    clock.start();
    while (frame->progress().barShown() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(recording);
    QStringList texts;
    for (const Step& step : steps)
        texts << step.text + (step.dialog ? QStringLiteral("+") : QString());
    SCOPED_TRACE(texts.join(QLatin1Char('|')).toStdString());
    // The refinement of the bodies is reported in percent, rising to 100,
    // while the progress window stays up.
    const QRegularExpression refine(QStringLiteral("^正在细腻化处理（(\\d+)%）$"));
    int last = -1;
    size_t lastRefine = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto match = refine.match(steps[i].text);
        if (!match.hasMatch())
            continue;
        const int percent = match.captured(1).toInt();
        EXPECT_GE(percent, last) << steps[i].text.toStdString();
        EXPECT_TRUE(steps[i].dialog) << steps[i].text.toStdString();
        last = percent;
        lastRefine = i;
    }
    EXPECT_EQ(last, 100);
    // "就绪" comes only once the model is in the scene, after the refinement.
    bool ready = false;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].text == QStringLiteral("就绪")) {
            EXPECT_TRUE(steps[i].drawnAll) << "ready before the model was in the scene, step " << i;
            EXPECT_GT(i, lastRefine);
            ready = true;
        }
    EXPECT_TRUE(ready);
    EXPECT_FALSE(frame->progress().barShown());
}
