// The program's view as its user meets it: standard views, navigation
// modes, the cursor's coordinates and the view's native window.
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

TEST_F(ProgramUi, StandardViewsAndPlacementThroughTheShell)
{
    // A standard view on the empty program turns a camera that has nothing
    // to frame; the model opened next still shows.
    s_app->mainFrame()->runCommand("file.close");
    s_app->mainFrame()->runCommand("view.top");
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    expectModelAtCentre(grabView(), "opened after a standard view of nothing");
    // Each standard view frames the model: it lies wholly inside the view
    // and spans a good part of it (turned from afar, it would be a speck).
    for (const char* id :
         {"view.top", "view.bottom", "view.left", "view.right", "view.front", "view.back",
          "view.southWest", "view.southEast", "view.northEast", "view.northWest"}) {
        ASSERT_TRUE(runNamed(s_app->mainFrame(), id));
        const QImage image = grabView();
        expectModelAtCentre(image, "standard view");
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isModelColour(image.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        EXPECT_TRUE(box.width() > image.width() / 3 || box.height() > image.height() / 3)
            << id << ": the model spans " << box.width() << " x " << box.height();
        EXPECT_TRUE(QRect(1, 1, image.width() - 2, image.height() - 2).contains(box))
            << id << ": the model is cut by the view's edge";
    }
    EXPECT_EQ(
        commandName(s_app->mainFrame()->ribbon()->getSplitCommand(commandNamed("view.standard"))),
        "view.northWest");
    // Appending in mode 2 centres the new model on the current one.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 0));
    ASSERT_EQ(model().count(), 2u);
    auto a = model().extents({model().allIds()[0]}).centre();
    auto b = model().extents({model().allIds()[1]}).centre();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-6);
    // Mode 4 opens the model position dialog; a second load only shows it again.
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 4));
    ModelPositionDialog* dialog = s_app->mainFrame()->placement().dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(doc()->append(QString::fromStdString(sampleFile()), 3));
    EXPECT_EQ(s_app->mainFrame()->placement().dialog(), dialog);
    dialog->close();
}

// Opening a file places the camera in a standard view and zooms to the
// model: the model's extents are measured once for both, and once for a
// standard view chosen later; the model still fills the view.
TEST_F(ProgramUi, AnOpenAndAStandardViewMeasureTheModelOnce)
{
    unsigned long before = vyModelExtentsMeasured();
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    EXPECT_EQ(vyModelExtentsMeasured() - before, 1u);
    QImage image = grabView();
    saveShot(image, "open_measured_once");
    expectModelAtCentre(image, "opened");
    before = vyModelExtentsMeasured();
    s_app->mainFrame()->runCommand("view.top");
    EXPECT_EQ(vyModelExtentsMeasured() - before, 1u);
    image = grabView();
    saveShot(image, "top_view_measured_once");
    expectModelAtCentre(image, "top view");
}

TEST_F(ProgramUi, NavigationModesAndWindowZoom)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ModelView* view = s_app->mainFrame()->view();
    // What the left button does in the view follows the mode commands.
    const struct {
        const char* command;
        int code;
    } modes[] = {
        {"view.orbit", 11}, {"view.pan", 1}, {"view.zoom", 5}, {"view.orbitConstrained", 14}};
    for (const auto& m : modes) {
        ASSERT_TRUE(runNamed(s_app->mainFrame(), m.command));
        EXPECT_EQ(view->viewStatus().operationMode, m.code) << m.command;
    }

    // Window zoom: a rectangle dragged round the centre, a tenth of the
    // view's size, brings the camera ten times closer to the surface under
    // it (the orbit centre lies inside the model, farther away) and the
    // model fills the view.
    ASSERT_NE(osgViewOf(view), nullptr);
    CustomManipulator* manipulator = osgViewOf(view)->kernel()->mainManipulator();
    ASSERT_NE(manipulator, nullptr);
    grabView();
    const double before = manipulator->orbitDistance();
    s_app->mainFrame()->runCommand("view.zoomWindow");
    ASSERT_EQ(view->mode(), ModelView::Mode::FrameScale);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const QPointF half(view->width() / 20.0, view->height() / 20.0);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, centre - half, Qt::LeftButton);
    send(QEvent::MouseMove, centre, Qt::LeftButton);
    send(QEvent::MouseMove, centre + half, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre + half, Qt::NoButton);
    const QImage image = grabView();
    EXPECT_LT(manipulator->orbitDistance(), before / 10.0);
    EXPECT_GT(manipulator->orbitDistance(), 0.0);
    for (QPoint p : {QPoint(image.width() / 4, image.height() / 4),
                     QPoint(3 * image.width() / 4, 3 * image.height() / 4)})
        EXPECT_TRUE(isModelColour(image.pixel(p))) << p.x() << "," << p.y();
    // A click without a drag zooms nothing.
    const double zoomed = manipulator->orbitDistance();
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre, Qt::NoButton);
    grabView();
    EXPECT_NEAR(manipulator->orbitDistance(), zoomed, zoomed * 1e-9);
    s_app->command(QStringLiteral("ModeEngageRotate"));
}

TEST_F(ProgramUi, TheCursorShowsTheModelsCoordinatesAndAClickPicksAPoint)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ModelView* view = s_app->mainFrame()->view();
    grabView();
    const orvista::Box3 box = model().extents();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(centre, x, y, z));
    // A point of the model's surface: inside its box (a float's rounding
    // of slack).
    const double p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(p[k], box.min[k] - 1e-3) << k;
        EXPECT_LE(p[k], box.max[k] + 1e-3) << k;
    }
    EXPECT_FALSE(view->pickWorld(QPointF(2, 2), x, y, z)); // the background

    // Resting the cursor on the model shows its coordinates in the status bar.
    QThread::msleep(120);
    QMouseEvent move(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_TRUE(s_app->mainFrame()->progress().statusText().startsWith(QStringLiteral("x: ")))
        << s_app->mainFrame()->progress().statusText().toStdString();

    // A click without a drag hands the point to whoever asked for one.
    int picked = 0;
    auto connection =
        QObject::connect(view, &ModelView::pointPicked, [&](double, double, double) { ++picked; });
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, view->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &click);
    }
    QObject::disconnect(connection);
    EXPECT_EQ(picked, 1);
}

// The view draws into a native window inside the main window: the screen
// shows there the frames the view drew, under the view's toolbar, and the
// input that window gets reaches the view and whoever watches the view.
TEST_F(ProgramUi, TheViewsNativeWindowShowsItsFramesUnderItsToolBarAndPassesItsInputOn)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    QToolBar* bar = frame->viewTools()->toolBar();
    ASSERT_TRUE(bar->isVisible());
    // Other programs' windows on the same display stay out of the way.
    frame->raise();
    frame->activateWindow();
    QApplication::processEvents();
    const QImage drawn = grabView(); // also put on the screen
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    auto onScreen = [&](QWidget* w) {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The share of the pixels of `a` inside `area` that `b` has alike.
    auto alike = [](const QImage& a, const QImage& b, const QRect& area, const QRect& skip) {
        int same = 0, all = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (skip.contains(x, y))
                    continue;
                ++all;
                same += a.pixel(x, y) == b.pixel(x, y);
            }
        return all ? double(same) / all : 0.0;
    };
    const QImage ownBar = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The display is shared with the other tests of the run: a window one
    // of them shows for a moment may cover this one, so the screen is read
    // again, the window raised once more, a few times before it counts.
    QImage shownBar, shownView;
    double barAlike = 0, viewAlike = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            frame->raise();
            QTest::qWait(200);
        }
        shownBar = onScreen(bar);
        shownView = onScreen(view);
        ASSERT_EQ(shownBar.size(), ownBar.size());
        ASSERT_EQ(shownView.size(), drawn.size());
        barAlike = alike(shownBar, ownBar, shownBar.rect(), QRect());
        viewAlike = alike(shownView, drawn, drawn.rect(), bar->geometry());
        if (barAlike > 0.95 && viewAlike > 0.95)
            break;
    }
    EXPECT_GT(barAlike, 0.95);
    EXPECT_GT(viewAlike, 0.95);
    harness::expectModelAtCentre(shownView, "the screen");

    // Input of the native window: a right click shows the view's menu (its
    // tools watch the view's events), the wheel zooms.
    QWindow* surface = view->surfaceWindow();
    ASSERT_NE(surface, nullptr);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, centre, view->mapToGlobal(centre), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &e);
    }
    QMenu* menu = frame->viewTools()->menu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    lumevar::Point3 eye, centreBefore, up, eyeAfter;
    ASSERT_TRUE(view->cameraPose(eye, centreBefore, up));
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface, &wheel);
    grabView();
    ASSERT_TRUE(view->cameraPose(eyeAfter, centreBefore, up));
    EXPECT_TRUE(eye.x != eyeAfter.x || eye.y != eyeAfter.y || eye.z != eyeAfter.z);
}

TEST_F(ProgramUi, CoordinateSystemNameStartsUnknown)
{
    EXPECT_EQ(s_app->coordName(), QStringLiteral("未知"));
    EXPECT_TRUE(s_app->sameCoordSystem(QString()));
    s_app->setCoordName(QString());
    EXPECT_EQ(s_app->coordName(), QStringLiteral("未知"));
    EXPECT_FALSE(s_app->sameCoordSystem(QStringLiteral("CGCS2000")));
}
