// Exploring a model in the view as a user does: clicks on the edges of a
// body, window zooms and orbits over a geology model at survey
// coordinates, and a window that changes its shape.
#include "ProgramHarness.h"

#include <QWheelEvent>

#include <cmath>

using namespace harness;

namespace {

// A press, moves with a frame after each, and a release of the left button.
void drag(ModelView* view, QPointF from, QPointF to, int steps)
{
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
        // A frame takes each move.
        const int frames = view->framesDrawn();
        QElapsedTimer clock;
        clock.start();
        while (view->framesDrawn() == frames && clock.elapsed() < 5000) {
            view->update();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

osg::Vec3d lookDirection(ModelView* view)
{
    osg::Vec3d eye, centre, up;
    EXPECT_TRUE(cameraPoseOf(view, eye, centre, up));
    osg::Vec3d direction = centre - eye;
    direction.normalize();
    return direction;
}

// The model's pixels in a frame: their bounding rectangle. The axes in
// the lower left corner are left out.
QRect modelRect(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isModelColour(image.pixel(x, y)) && (x >= 200 || y < image.height() - 200))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class ViewNavigation : public ProgramUi {
protected:
    // The geology model at survey coordinates, seen in a standard view.
    static ModelView* openGeology(const char* standardView)
    {
        EXPECT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
            << doc()->lastError().toStdString();
        EXPECT_TRUE(runNamed(s_app->mainFrame(), standardView)) << standardView;
        grabView();
        return s_app->mainFrame()->view();
    }
    void TearDown() override
    {
        s_app->mainFrame()->trees().setSelection({});
        s_app->command(QStringLiteral("ModeEngageRotate"));
    }
};

TEST_F(ViewNavigation, AClickOnTheEdgeOfABodyPicksWhatThePixelShows)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    ModelView* view = s_app->mainFrame()->view();
    ASSERT_EQ(view->devicePixelRatioF(), 1.0);
    const QImage image = grabView();
    // Along rows through the model, each pixel at the model's outline: one
    // in the model's own colour picks it, one of the bare background picks
    // nothing (outline pixels blended with the background may go either way).
    // The axes in the lower left corner are no model.
    auto solidModel = [](QRgb c) { return isModelColour(c) && qBlue(c) < 0x20; };
    int modelEdges = 0, backgroundEdges = 0;
    for (int y = 4; y < image.height() - 210; y += 2)
        for (int x = 1; x < image.width() - 1; ++x) {
            const QRgb c = image.pixel(x, y);
            const bool model = isModelColour(c);
            if (isModelColour(image.pixel(x - 1, y)) == model &&
                isModelColour(image.pixel(x + 1, y)) == model)
                continue;
            const bool picked = !view->pickEntities(QPointF(x, y)).empty();
            double wx = 0, wy = 0, wz = 0;
            const bool surface = view->pickWorld(QPointF(x, y), wx, wy, wz);
            if (solidModel(c)) {
                ++modelEdges;
                EXPECT_TRUE(picked) << x << "," << y;
                EXPECT_TRUE(surface) << x << "," << y;
            } else if ((c & 0xFFFFFF) == 0x333333u) {
                ++backgroundEdges;
                EXPECT_FALSE(picked) << x << "," << y;
                EXPECT_FALSE(surface) << x << "," << y;
            }
        }
    EXPECT_GT(modelEdges, 30);
    EXPECT_GT(backgroundEdges, 30);
}

TEST_F(ViewNavigation, WindowZoomsAtSurveyCoordinatesKeepTheDirectionAndThePointZoomedTo)
{
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = openGeology("view.southWest");
    const QPointF centre(std::floor(view->width() / 2.0), std::floor(view->height() / 2.0));
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(centre, x, y, z));
    ASSERT_GT(x, 4e5);
    ASSERT_GT(y, 3e6);
    const osg::Vec3d direction = lookDirection(view);
    // Windows of a ninth of the view's height round its centre take the
    // camera from hundreds of metres to half a metre from the ground in
    // three steps: the view keeps its direction and the point under its
    // centre stays within a few pixels, which are about a millimetre wide
    // by then. Two more stop where the near clipping plane would cut the
    // ground away: the same point stays in the view.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            ASSERT_TRUE(view->pickWorld(centre, x, y, z));
        }
        frame->runCommand("view.zoomWindow");
        drag(view, centre - QPointF(30, 30), centre + QPointF(30, 30), 2);
        grabView();
        EXPECT_GT(lookDirection(view) * direction, 1.0 - 1e-9) << "zoom " << i;
        osg::Vec3d eye, look, up;
        ASSERT_TRUE(cameraPoseOf(view, eye, look, up));
        double nx = 0, ny = 0, nz = 0;
        ASSERT_TRUE(view->pickWorld(centre, nx, ny, nz)) << "zoom " << i;
        const osg::Vec3d before(x, y, z), now(nx, ny, nz);
        const double pixel = 2.0 * (before - eye).length() * std::tan(osg::DegreesToRadians(15.0)) /
                             (view->height() * view->devicePixelRatioF());
        EXPECT_LT((now - before).length(), 4.0 * pixel)
            << "zoom " << i << ": " << (now - before).length() << " m off, a pixel is " << pixel;
    }
    osg::Vec3d eye, look, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, look, up));
    EXPECT_LT((eye - osg::Vec3d(x, y, z)).length(), 2.0);
    // The close view still shows the ground, not the background.
    const QImage image = grabView();
    EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0x333333u);
}

TEST_F(ViewNavigation, AnOrbitAfterAWindowZoomTurnsAboutThePlaceZoomedTo)
{
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = openGeology("view.top");
    // A window over a corner of the model, away from its centre.
    const QPointF centre(std::floor(view->width() / 2.0), std::floor(view->height() / 2.0));
    const QPointF corner = centre + QPointF(view->width() / 5.0, view->height() / 5.0);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(corner, x, y, z));
    frame->runCommand("view.zoomWindow");
    drag(view, corner - QPointF(15, 15), corner + QPointF(15, 15), 2);
    grabView();
    double cx = 0, cy = 0, cz = 0;
    ASSERT_TRUE(view->pickWorld(centre, cx, cy, cz));
    const osg::Vec3d target(cx, cy, cz);
    EXPECT_LT((target - osg::Vec3d(x, y, z)).length(), 1.0);
    // Turning the view a little about the vertical keeps that place in the
    // middle of the view: it does not swing away about the model's centre,
    // some 90 m off.
    frame->runCommand("view.orbitConstrained");
    drag(view, centre, centre + QPointF(40, 0), 4);
    grabView();
    double ox = 0, oy = 0, oz = 0;
    ASSERT_TRUE(view->pickWorld(centre, ox, oy, oz));
    osg::Vec3d eye, look, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, look, up));
    const double width = 2.0 * (target - eye).length() * std::tan(osg::DegreesToRadians(15.0)) *
                         view->width() / view->height();
    EXPECT_LT((osg::Vec3d(ox, oy, oz) - target).length(), width / 20.0)
        << "the view is " << width << " m wide";
}

TEST_F(ViewNavigation, AWiderOrNarrowerWindowKeepsTheViewAngleAndTheModelsHeight)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    frame->runCommand("view.front");
    const QImage before = grabView();
    osg::Camera* camera = osgViewOf(view)->kernel()->getCamera();
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
    // The view's angle is 30 degrees from top to bottom, whatever shapes the
    // window had while the program started.
    EXPECT_NEAR(fovy, 30.0, 1e-4);
    const QRect model = modelRect(before);
    ASSERT_GT(model.height(), 20);
    const QSize size = frame->size();
    const int viewHeight = view->height();
    for (int width : {size.width() + 300, size.width() - 150, size.width()}) {
        frame->resize(width, size.height());
        QApplication::processEvents();
        const QImage image = grabView();
        ASSERT_TRUE(camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
        EXPECT_NEAR(fovy, 30.0, 1e-4) << width;
        EXPECT_NEAR(aspect, double(view->width()) / view->height(), 1e-6) << width;
        // The camera stays: the model keeps its share of the view's height
        // (the ribbon may take a row less in a wide window) and its place
        // about the view's centre.
        const double scale = double(view->height()) / viewHeight;
        const QRect now = modelRect(image);
        auto fromMiddle = [](int row, const QImage& frame) { return row - frame.height() / 2.0; };
        EXPECT_NEAR(fromMiddle(now.top(), image), fromMiddle(model.top(), before) * scale, 2)
            << width;
        EXPECT_NEAR(fromMiddle(now.bottom(), image), fromMiddle(model.bottom(), before) * scale, 2)
            << width;
        // Where the view is wide enough to hold it, it stays centred.
        if (now.left() > 0 && now.right() < image.width() - 1) {
            EXPECT_NEAR(now.center().x() - image.width() / 2.0,
                        (model.center().x() - before.width() / 2.0) * scale, 2)
                << width;
        }
    }
}

TEST_F(ViewNavigation, TheWheelZoomsToTheSurfaceUnderTheCursorAndStopsBeforeCuttingIt)
{
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = openGeology("view.southWest");
    CustomManipulator* manipulator = osgViewOf(view)->kernel()->mainManipulator();
    ASSERT_NE(manipulator, nullptr);
    // Every wheel event starts a gesture of its own: each picks the surface
    // under the cursor.
    auto& tick = lumevar::viewServices().tickMilliseconds;
    const auto realTick = tick;
    double now = 1.0;
    tick = [&now] { return now += 2000.0; };
    const QPointF at(std::floor(view->width() / 2.0) + 20, std::floor(view->height() / 2.0) + 30);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view->pickWorld(at, x, y, z));
    const osg::Vec3d ground(x, y, z);
    auto wheel = [&](int delta) {
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &e);
        return grabView();
    };
    // Wheeling up (away from the user) zooms in toward that point, a fifth
    // of the way each time; the point stays under the cursor. Far more turns
    // than it takes to reach the ground end short of it: the near clipping
    // plane never cuts it away to show the layer below.
    const double start = (ground - osg::Vec3d(manipulator->getInverseMatrix().getTrans())).length();
    QImage image;
    for (int i = 0; i < 70; ++i)
        image = wheel(120);
    tick = realTick;
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    osg::Vec3d direction = centre - eye;
    direction.normalize();
    // The point zoomed to is the ground's, under the cursor.
    const osg::Vec3d pivot = manipulator->getPivotPoint();
    EXPECT_NEAR(pivot.z(), ground.z(), 0.01);
    ASSERT_TRUE(view->pickWorld(at, x, y, z));
    EXPECT_LT((osg::Vec3d(x, y, z) - pivot).length(), 0.01)
        << "the point under the cursor is now " << x << ", " << y << ", " << z;
    const double depth = (pivot - eye) * direction;
    EXPECT_LT(depth, start / 1000.0);
    double left, right, bottom, top, zNear, zFar;
    ASSERT_TRUE(osgViewOf(view)->kernel()->getCamera()->getProjectionMatrixAsFrustum(
        left, right, bottom, top, zNear, zFar));
    EXPECT_GT(depth, zNear) << zFar;
    EXPECT_NE(image.pixel(int(at.x()), int(at.y())) & 0xFFFFFF, 0x333333u);
    // Wheeling down takes the camera back out.
    for (int i = 0; i < 3; ++i)
        wheel(-120);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_GT((pivot - eye) * direction, depth * 1.5);
    // Dragging up in the zoom mode comes closer a fifth of the way at each
    // move, and stops short of the ground the same way.
    frame->runCommand("view.zoom");
    drag(view, at, at - QPointF(0, 120), 60);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    ASSERT_TRUE(view->pickWorld(at, x, y, z));
    EXPECT_LT((osg::Vec3d(x, y, z) - pivot).length(), 0.01)
        << "the point under the cursor is now " << x << ", " << y << ", " << z;
    EXPECT_LT((pivot - eye) * direction, depth * 1.5);
    EXPECT_GT((pivot - eye) * direction, zNear);
}

TEST_F(ViewNavigation, AWindowZoomBesideTheModelZoomsToItsEdge)
{
    ModelView* view = openGeology("view.southWest");
    QImage image = grabView();
    // A window whose middle lies on the background just left of the model,
    // its right part over the model's edge.
    const int y = image.height() / 2;
    int edge = 0;
    while (edge < image.width() && (image.pixel(edge, y) & 0xFFFFFF) == 0x333333u)
        ++edge;
    ASSERT_GT(edge, 40);
    ASSERT_LT(edge, image.width() / 3);
    const QPointF at(edge - 25, y);
    s_app->mainFrame()->runCommand("view.zoomWindow");
    drag(view, at - QPointF(40, 40), at + QPointF(40, 40), 2);
    image = grabView();
    // The model's edge fills part of the view (the camera has not flown
    // past the model toward a point far behind it): its share of the view
    // outside the axes' corner.
    int model = 0, all = 0;
    for (int py = 0; py < image.height(); py += 4)
        for (int px = 0; px < image.width(); px += 4) {
            if (px < 200 && py >= image.height() - 200)
                continue;
            ++all;
            model += (image.pixel(px, py) & 0xFFFFFF) != 0x333333u;
        }
    EXPECT_GT(model, all / 10) << model << " of " << all;
    EXPECT_LT(model, all * 9 / 10) << model << " of " << all;
    // The left part, over the background, stays background.
    EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 4) & 0xFFFFFF, 0x333333u);
}

TEST_F(ViewNavigation, AnOrbitAfterCentringOnTheSelectionTurnsAboutIt)
{
    ModelView* view = openGeology("view.top");
    MainFrame* frame = s_app->mainFrame();
    // A small entity well away from the model's middle.
    QnDbExtents all;
    DbObjectIdArray ids;
    vyedDbGet(ids);
    GloGetGroupIdQnExtendsBaseUI(ids, all);
    const osg::Vec3d middle(all.mcenter().x, all.mcenter().y, all.mcenter().z);
    DbObjectId chosen;
    osg::Vec3d centre;
    double smallest = 1e30;
    for (int i = 0; i < ids.length(); ++i) {
        QnDbExtents box;
        if (!entityBounds(ids[i], box))
            continue;
        const osg::Vec3d lo(box.minPoint().x, box.minPoint().y, box.minPoint().z);
        const osg::Vec3d hi(box.maxPoint().x, box.maxPoint().y, box.maxPoint().z);
        if (((lo + hi) / 2 - middle).length() > 30.0 && (hi - lo).length() < smallest) {
            smallest = (hi - lo).length();
            chosen = ids[i];
            centre = (lo + hi) / 2;
        }
    }
    ASSERT_FALSE(chosen.isNull());
    frame->trees().setSelection({chosen});
    frame->runCommand("select.centre");
    grabView();
    osg::Camera* camera = osgViewOf(view)->kernel()->getCamera();
    auto onScreen = [&] {
        const osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix() *
                               camera->getViewport()->computeWindowMatrix();
        const osg::Vec3d w = centre * m;
        return QPointF(w.x(), camera->getViewport()->height() - w.y()) / view->devicePixelRatioF();
    };
    const QPointF middleOfView(view->width() / 2.0, view->height() / 2.0);
    ASSERT_LT(QLineF(onScreen(), middleOfView).length(), 2.0);
    // A turn about the vertical keeps the centred entity where it is.
    frame->runCommand("view.orbitConstrained");
    drag(view, middleOfView, middleOfView + QPointF(150, 0), 6);
    grabView();
    EXPECT_LT(QLineF(onScreen(), middleOfView).length(), 3.0)
        << onScreen().x() << ", " << onScreen().y();
}
