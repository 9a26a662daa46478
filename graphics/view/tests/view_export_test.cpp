// What a view writes and records: images at any size, continuous capture,
// the orthographic projection, matrices in the framework's form, scene files,
// the paged level-of-detail export and camera paths (record, save, load,
// play, render to frames).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <osg/ClipNode>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <vyplat/Text.h>

#include "CameraPathHandler.h"
#include "LumevarViewServices.h"
#include "QnGsOsgDevice.h"
#include "QnGpOsgModelObject.h"
#include "QnGsOsgView.h"
#include "ViewFiles.h"
#include "view_test_support.h"

namespace fs = std::filesystem;
using viewtest::HostedView;
using viewtest::loadImage;
using viewtest::TempFolder;

namespace {

osg::Node* frontBox() { return viewtest::makeBox(osg::Vec3(5, 2, 1), osg::Vec3(10, 4, 2)); }

void lookFromFront(HostedView& v)
{
    v.kernel->postCameraEvent(osg::Vec3d(5, -40, 1), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
}

// Bounding rectangle of the red box's pixels: left, top, right, bottom.
bool redBounds(const QImage& image, int& l, int& t, int& r, int& b)
{
    l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 60 && qRed(c) > 2 * qGreen(c) + 20 && qRed(c) > 2 * qBlue(c) + 20) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
        }
    return r >= 0;
}

std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ViewExport, ImageOfAnySizeShowsTheViewAtItsAspect)
{
    TempFolder dir;
    HostedView v(320, 240, frontBox());
    v.kernel->setBackgroundColor(30, 60, 90);
    lookFromFront(v);
    const QImage window = v.grab();
    int wl, wt, wr, wb;
    ASSERT_TRUE(redBounds(window, wl, wt, wr, wb));

    ASSERT_TRUE(v.kernel->exportImage(dir / "wide.png", 640, 360));
    const QImage wide = loadImage(dir / "wide.png");
    viewtest::keepPicture(wide, "view_export_wide.png");
    ASSERT_EQ(wide.width(), 640);
    ASSERT_EQ(wide.height(), 360);
    // The background colour, opaque, in the corners.
    for (QPoint p : {QPoint(1, 1), QPoint(638, 358)}) {
        EXPECT_NEAR(qRed(wide.pixel(p)), 30, 1);
        EXPECT_NEAR(qGreen(wide.pixel(p)), 60, 1);
        EXPECT_NEAR(qBlue(wide.pixel(p)), 90, 1);
    }
    // Same vertical field as the window: the box takes the same share of the
    // height; across, its share shrinks by the ratio of the aspects.
    int l, t, r, b;
    ASSERT_TRUE(redBounds(wide, l, t, r, b));
    EXPECT_NEAR((b - t + 1) / 360.0, (wb - wt + 1) / 240.0, 0.02);
    const double aspectRatio = (320.0 / 240.0) / (640.0 / 360.0);
    EXPECT_NEAR((r - l + 1) / 640.0, (wr - wl + 1) / 320.0 * aspectRatio, 0.02);
    EXPECT_NEAR((l + r) / 2.0, 320, 3);
    EXPECT_NEAR((t + b) / 2.0, 180, 3);

    // JPEG by its extension; the window's own frame is untouched.
    ASSERT_TRUE(v.kernel->saveScreenImage(dir / "screen.jpg"));
    const QImage screen = loadImage(dir / "screen.jpg");
    EXPECT_EQ(screen.size(), QSize(320, 240));
    ASSERT_TRUE(redBounds(screen, l, t, r, b));
    EXPECT_NEAR(l, wl, 2);
    EXPECT_NEAR(r, wr, 2);
    EXPECT_NEAR(t, wt, 2);
    EXPECT_NEAR(b, wb, 2);
    EXPECT_EQ(v.grab(), window);

    // No writer for the extension, or no size: nothing written, and a file
    // already there keeps its content.
    {
        std::ofstream(dir / "keep.unknownext") << "old";
    }
    EXPECT_FALSE(v.kernel->exportImage(dir / "keep.unknownext", 64, 64));
    EXPECT_EQ(readAll(dir / "keep.unknownext"), "old");
    EXPECT_FALSE(v.kernel->exportImage(dir / "none.png", 0, 64));
    EXPECT_FALSE(fs::exists(dir / "none.png"));
    EXPECT_FALSE(v.kernel->exportImage(dir / "missing-folder/x.png", 64, 64));
}

TEST(ViewExport, ImagesAreClippedAsTheWindowIs)
{
    TempFolder dir;
    HostedView v(320, 240, frontBox());
    lookFromFront(v);
    int fl, ft, fr, fb;
    ASSERT_TRUE(redBounds(v.grab(), fl, ft, fr, fb));
    // One plane keeping x <= 5 cuts the box (x from 0 to 10) in half, set as
    // an entity sets it: on the clip node, switched on for the scene switch.
    QnGpOsgModelObject* scene = v.kernel->sceneObject();
    scene->reserved8()->addClipPlane(new osg::ClipPlane(0, -1.0, 0.0, 0.0, 5.0));
    scene->reserved8()->setStateSetModes(*scene->sceneRoot()->getOrCreateStateSet(),
                                         osg::StateAttribute::ON);
    int wl, wt, wr, wb;
    ASSERT_TRUE(redBounds(v.grab(), wl, wt, wr, wb));
    EXPECT_NEAR(wr - wl + 1, (fr - fl + 1) / 2.0, 3);
    EXPECT_NEAR(wl, fl, 2);

    ASSERT_TRUE(v.kernel->exportImage(dir / "clipped.png", 320, 240));
    const QImage image = loadImage(dir / "clipped.png");
    int l, t, r, b;
    ASSERT_TRUE(redBounds(image, l, t, r, b));
    EXPECT_NEAR(l, wl, 2);
    EXPECT_NEAR(r, wr, 2);
    EXPECT_NEAR(t, wt, 2);
    EXPECT_NEAR(b, wb, 2);

    // Seen from behind, the kept half lies on the image's right.
    osg::ref_ptr<osg::Image> behind = new osg::Image;
    const osg::Matrixd view =
        osg::Matrixd::lookAt(osg::Vec3d(5, 44, 1), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1));
    ASSERT_TRUE(v.kernel->renderToImage(*behind, 320, 240, &view));
    int bl = 320, br = -1;
    for (int y = 0; y < behind->t(); ++y)
        for (int x = 0; x < behind->s(); ++x) {
            const osg::Vec4 c = behind->getColor(x, y);
            // The box's rear face is unlit: a dark red.
            if (c.r() > 0.08f && c.r() > 2 * c.g() + 0.05f && c.r() > 2 * c.b() + 0.05f)
                bl = std::min(bl, x), br = std::max(br, x);
        }
    EXPECT_NEAR(bl, 319 - wr, 3);
    EXPECT_NEAR(br, 319 - wl, 3);
}

TEST(ViewExport, CaptureRewritesTheFileEveryFrameUntilTheNextExport)
{
    TempFolder dir;
    HostedView v(320, 240, frontBox());
    lookFromFront(v);
    ASSERT_TRUE(v.kernel->beginImageCapture(dir / "live.png", 200, 100));
    EXPECT_TRUE(v.kernel->imageCaptureOn());
    v.grab();
    const QImage first = loadImage(dir / "live.png");
    ASSERT_EQ(first.size(), QSize(200, 100));
    double cx0, cy0, cx1, cy1;
    ASSERT_TRUE(viewtest::redCentroid(first, cx0, cy0));
    // The camera moves: the next frame rewrites the file with the new view.
    v.kernel->postCameraEvent(osg::Vec3d(0, -40, 1), osg::Vec3d(0, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    v.grab();
    const QImage second = loadImage(dir / "live.png");
    ASSERT_TRUE(viewtest::redCentroid(second, cx1, cy1));
    EXPECT_GT(cx1 - cx0, 10.0); // the box now lies right of the centre

    ASSERT_TRUE(v.kernel->exportImage(dir / "once.png", 50, 50));
    EXPECT_FALSE(v.kernel->imageCaptureOn());
    fs::remove(dir / "live.png");
    v.grab();
    EXPECT_FALSE(fs::exists(dir / "live.png"));
}

TEST(ViewExport, OrthographicDrawsEqualBoxesAtEqualSizeWhateverTheirDepth)
{
    osg::ref_ptr<osg::Group> boxes = new osg::Group;
    boxes->addChild(viewtest::makeBox(osg::Vec3(-6, 0, 0), osg::Vec3(2, 2, 2)));
    boxes->addChild(viewtest::makeBox(osg::Vec3(6, 30, 0), osg::Vec3(2, 2, 2)));
    HostedView v(400, 300, boxes.get());
    v.kernel->postCameraEvent(osg::Vec3d(0, -40, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    // Height in pixels of the red in the left and the right half.
    auto heights = [](const QImage& image, int& left, int& right) {
        QImage l = image.copy(0, 0, image.width() / 2, image.height());
        QImage r = image.copy(image.width() / 2, 0, image.width() / 2, image.height());
        int a, t, c, b;
        left = redBounds(l, a, t, c, b) ? b - t + 1 : 0;
        right = redBounds(r, a, t, c, b) ? b - t + 1 : 0;
    };
    int near = 0, far = 0;
    heights(v.grab(), near, far);
    ASSERT_GT(far, 3);
    EXPECT_GT(near, far * 1.5); // perspective: the far box is smaller

    v.kernel->setOrthographic(true);
    EXPECT_TRUE(v.kernel->orthographic());
    QImage ortho = v.grab();
    viewtest::keepPicture(ortho, "view_export_ortho.png");
    EXPECT_EQ(v.kernel->getCamera()->getProjectionMatrix()(3, 3), 1.0);
    heights(ortho, near, far);
    ASSERT_GT(far, 3);
    EXPECT_NEAR(near, far, 1);
    // At the orbit centre (40 away) the orthographic view shows what the
    // 30-degree perspective showed there: 2 * 40 * tan(15 deg) vertically.
    const double visible = 2 * 40 * std::tan(osg::DegreesToRadians(15.0));
    EXPECT_NEAR(near, 2.0 / visible * 300, 3);

    // The wheel still zooms: the boxes grow.
    v.wheel(QPointF(200, 150), 120);
    v.grab();
    int near2 = 0, far2 = 0;
    heights(v.grab(), near2, far2);
    EXPECT_GT(near2, near + 2);
    EXPECT_NEAR(near2, far2, 1);

    v.kernel->setOrthographic(false);
    EXPECT_EQ(v.kernel->getCamera()->getProjectionMatrix()(3, 3), 0.0);
    heights(v.grab(), near, far);
    EXPECT_GT(near, far * 1.5);
}

TEST(ViewExport, SceneFilesAndPagedLevels)
{
    TempFolder dir;
    HostedView v(200, 150, frontBox());
    ASSERT_TRUE(
        lumevar::writeNodeReplacing(*v.kernel->sceneObject()->sceneRoot(), dir / "scene.osgt"));
    osg::ref_ptr<osg::Node> back = osgDB::readRefNodeFile(dir / "scene.osgt");
    ASSERT_TRUE(back);
    const osg::BoundingSphere bs = back->getBound();
    EXPECT_NEAR(bs.center().x(), 5.0, 1e-5);
    EXPECT_NEAR(bs.radius(), std::sqrt(25.0 + 4.0 + 1.0), 1e-4);
    EXPECT_NE(readAll(dir / "scene.osgt").find("#Ascii"), std::string::npos);
    EXPECT_FALSE(lumevar::writeNodeReplacing(*back, dir / "scene.nosuchformat"));

    // Three levels of a site: boxes of growing detail around (1, 2, 3).
    const fs::path site = dir.path / "site";
    fs::create_directories(site);
    for (int i = 1; i <= 3; ++i) {
        osg::ref_ptr<osg::Node> level =
            viewtest::makeBox(osg::Vec3(1, 2, 3), osg::Vec3(2.0f * i, 4, 6));
        ASSERT_TRUE(
            osgDB::writeNodeFile(*level, (site / ("site_" + std::to_string(i) + ".osg")).string()));
    }
    EXPECT_EQ(lumevar::exportPagedLod(site.string(), 3), 3);
    struct Expect {
        std::string file;
        float childMin, childMax, nextMax;
        std::string next;
    } cases[] = {{"site.osg", 200, 100000, 200, "level/site_2.osg"},
                 {"level/site_2.osg", 100, 200, 100, "site_3.osg"}};
    for (const Expect& e : cases) {
        osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile((site / e.file).string());
        auto* paged = dynamic_cast<osg::PagedLOD*>(node.get());
        ASSERT_NE(paged, nullptr) << e.file;
        EXPECT_EQ(paged->getCenterMode(), osg::LOD::USER_DEFINED_CENTER);
        EXPECT_NEAR((paged->getCenter() - osg::Vec3(1, 2, 3)).length(), 0.0, 1e-5);
        ASSERT_EQ(paged->getNumRanges(), 2u);
        EXPECT_EQ(paged->getMinRange(0), e.childMin);
        EXPECT_EQ(paged->getMaxRange(0), e.childMax);
        EXPECT_EQ(paged->getMinRange(1), 0.0f);
        EXPECT_EQ(paged->getMaxRange(1), e.nextMax);
        EXPECT_EQ(paged->getFileName(1), e.next);
        EXPECT_EQ(paged->getNumChildren(), 1u);
    }
    osg::ref_ptr<osg::Node> finest = osgDB::readRefNodeFile((site / "level/site_3.osg").string());
    ASSERT_TRUE(finest);
    EXPECT_FALSE(dynamic_cast<osg::PagedLOD*>(finest.get()));
    EXPECT_NEAR(finest->getBound().radius(), std::sqrt(9.0 + 4.0 + 9.0), 1e-4);

    // One level: only the level file; a missing last level writes nothing.
    const fs::path one = dir.path / "one";
    fs::create_directories(one);
    ASSERT_TRUE(osgDB::writeNodeFile(*finest, (one / "one_1.osg").string()));
    EXPECT_EQ(lumevar::exportPagedLod((one / "").string(), 1), 1);
    EXPECT_TRUE(fs::exists(one / "level/one_1.osg"));
    EXPECT_FALSE(fs::exists(one / "one.osg"));
    EXPECT_EQ(lumevar::exportPagedLod((dir.path / "nothing").string(), 2), 0);
    EXPECT_EQ(lumevar::exportPagedLod(site.string(), 0), 0);
}

namespace {

// A pose looking along +y from `eye`, z up, as a camera-path control point.
osg::AnimationPath::ControlPoint poseAt(const osg::Vec3d& eye)
{
    const osg::Matrixd camera = osg::Matrixd::inverse(
        osg::Matrixd::lookAt(eye, eye + osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1)));
    return osg::AnimationPath::ControlPoint(camera.getTrans(), camera.getRotate());
}

osg::Vec3d eyeOf(osg::Camera* camera) { return viewtest::poseOf(camera).eye; }

} // namespace

TEST(ViewCameraPath, RecordsTheCameraIntoTheFileAndItsPoints)
{
    TempFolder dir;
    HostedView v(200, 150, frontBox());
    lookFromFront(v);
    CameraPathHandler* recorder = v.kernel->cameraPathRecorder();
    ASSERT_NE(recorder, nullptr);
    double now = 100.0;
    v.kernel->setPathTimeSource([&now] { return now; });
    recorder->setFileName(dir / "walk.path");
    ASSERT_TRUE(recorder->startRecording());
    std::vector<osg::Vec3d> eyes;
    for (int k = 0; k < 6; ++k) {
        v.kernel->postCameraEvent(osg::Vec3d(5 + k, -40 + 2 * k, 1), osg::Vec3d(5, 2, 1),
                                  osg::Vec3d(0, 0, 1), nullptr, nullptr, osg::Matrixd::identity());
        v.grab();
        eyes.push_back(eyeOf(v.kernel->getCamera()));
        // Frames further apart than the sampling interval: one pose each;
        // frames within one interval add none.
        v.grab();
        now += 0.06;
    }
    recorder->stopRecording();
    EXPECT_FALSE(recorder->isRecording());
    v.grab(); // no more poses once stopped
    const osg::AnimationPath* path = recorder->path();
    ASSERT_EQ(path->getTimeControlPointMap().size(), eyes.size());

    // The file holds the same poses, line by line.
    osg::ref_ptr<osg::AnimationPath> read = readCameraPath(dir / "walk.path");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getTimeControlPointMap().size(), eyes.size());
    double lastTime = -1;
    std::size_t k = 0;
    for (const auto& [time, cp] : read->getTimeControlPointMap()) {
        // Timed on the clock from the first pose: 60 ms apart.
        EXPECT_NEAR(time, 0.06 * k, 1e-9) << k;
        if (k > 0) {
            EXPECT_GE(time - lastTime, recorder->samplingInterval());
        }
        lastTime = time;
        EXPECT_LT((cp.getPosition() - eyes[k]).length(), 1e-9) << k;
        ++k;
    }

    // Three points per pose: eye, a point one ahead toward the target, up.
    std::vector<osg::Vec3d> points;
    ASSERT_TRUE(recorder->pathPoints(points));
    ASSERT_EQ(points.size(), 3 * eyes.size());
    const osg::Vec3d last = eyes.back();
    EXPECT_LT((points[points.size() - 3] - last).length(), 1e-6);
    osg::Vec3d toTarget = osg::Vec3d(5, 2, 1) - last;
    toTarget.normalize();
    EXPECT_LT((points[points.size() - 2] - last - toTarget).length(), 1e-5);
    EXPECT_NEAR(points.back().z(), 1.0, 1e-3);

    // Written whole by a save, the path reads back equal.
    ASSERT_TRUE(writeCameraPath(*path, dir / "saved.path"));
    osg::ref_ptr<osg::AnimationPath> saved = readCameraPath(dir / "saved.path");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getTimeControlPointMap().size(), eyes.size());
}

TEST(ViewCameraPath, ReadingStopsAtTheFirstLineThatIsNoPose)
{
    TempFolder dir;
    struct Case {
        const char* name;
        const char* text;
        std::size_t poses; // 0: no path
    } cases[] = {
        {"empty", "", 0},
        {"words", "camera path\n", 0},
        {"two", "0 1 2 3 0 0 0 1\n0.5 4 5 6 0 0 0.7071 0.7071\n", 2},
        {"short line", "0 1 2 3 0 0 0 1\n0.5 4 5 6 0 0\n1 7 8 9 0 0 0 1\n", 1},
        // A roam's data file: every pose on one line after a blank, no line end.
        {"one line", " 0 1 2 3 0 0 0 1 0.5 4 5 6 0 0 0.7071 0.7071 1 7 8 9 0 0 0 1", 3},
        {"one line broken off", " 0 1 2 3 0 0 0 1 0.5 4 5 6 0 0", 1},
        {"nan", "0 1 2 3 0 0 0 1\nnan 4 5 6 0 0 0 1\n", 1},
        {"zero rotation", "0 1 2 3 0 0 0 0\n", 0},
        // Rotations far from unit length are made unit without overflow or
        // lost digits.
        {"huge rotation", "0 1 2 3 1e200 1e200 0 1\n", 1},
        {"tiny rotation", "0 1 2 3 1e-160 0 0 0\n1 1 2 3 0 0 0 4e-320\n", 2},
    };
    for (const Case& c : cases) {
        const std::string file = dir / (std::string(c.name) + ".path");
        std::ofstream(file) << c.text;
        osg::ref_ptr<osg::AnimationPath> path = readCameraPath(file);
        if (c.poses == 0) {
            EXPECT_FALSE(path) << c.name;
            continue;
        }
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(path->getTimeControlPointMap().size(), c.poses) << c.name;
        // Rotations come back unit length.
        for (const auto& entry : path->getTimeControlPointMap())
            EXPECT_NEAR(entry.second.getRotation().length(), 1.0, 1e-12);
    }
    EXPECT_FALSE(readCameraPath(dir / "no-such.path"));
}

TEST(ViewCameraPath, ASavedPathReadsBackExactly)
{
    TempFolder dir;
    // Two poses whose times agree to 16 digits, and values that need all 17.
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    const osg::Quat turn(0.1, 0.2, 0.3, 0.9);
    path->insert(1.0, osg::AnimationPath::ControlPoint(osg::Vec3d(0.1, 1e300, -2.0 / 3.0),
                                                       turn / turn.length()));
    path->insert(1.0000000000000002,
                 osg::AnimationPath::ControlPoint(osg::Vec3d(512345.123456789, 3456789.98765, 0)));
    ASSERT_TRUE(writeCameraPath(*path, dir / "close.path"));
    osg::ref_ptr<osg::AnimationPath> back = readCameraPath(dir / "close.path");
    ASSERT_TRUE(back);
    const auto& want = path->getTimeControlPointMap();
    const auto& got = back->getTimeControlPointMap();
    ASSERT_EQ(got.size(), want.size());
    for (auto w = want.begin(), g = got.begin(); w != want.end(); ++w, ++g) {
        EXPECT_EQ(g->first, w->first);
        EXPECT_EQ(g->second.getPosition(), w->second.getPosition());
        EXPECT_LT((g->second.getRotation().asVec4() - w->second.getRotation().asVec4()).length(),
                  1e-15);
    }
}

TEST(ViewCameraPath, PlaysToTheEndPoseAndHandsBackToTheOrbit)
{
    TempFolder dir;
    HostedView v(200, 150, frontBox());
    lookFromFront(v);
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    const osg::Vec3d a(-20, -50, 1), b(20, -30, 3);
    path->insert(0.0, poseAt(a));
    path->insert(0.3, poseAt(b));
    ASSERT_TRUE(writeCameraPath(*path, dir / "route.path"));

    double now = 7.0;
    v.kernel->setPathTimeSource([&now] { return now; });
    EXPECT_FALSE(v.kernel->playCameraPath()); // nothing loaded yet
    EXPECT_FALSE(v.kernel->loadCameraPath(dir / "no-such.path"));
    ASSERT_TRUE(v.kernel->loadCameraPath(dir / "route.path"));
    ASSERT_TRUE(v.kernel->playCameraPath());
    EXPECT_TRUE(v.kernel->cameraPathPlaying());
    // The start pose, then half-way at half the path's time, then the end
    // pose from its end time on.
    v.grab();
    EXPECT_LT((eyeOf(v.kernel->getCamera()) - a).length(), 1e-6);
    EXPECT_NEAR(v.kernel->cameraPathFrameTime(), 7.0, 1e-12);
    now += 0.15;
    v.grab();
    EXPECT_LT((eyeOf(v.kernel->getCamera()) - (a + b) * 0.5).length(), 1e-6);
    now += 0.15;
    v.grab();
    EXPECT_LT((eyeOf(v.kernel->getCamera()) - b).length(), 1e-6);
    now += 10.0;
    v.grab();
    EXPECT_LT((eyeOf(v.kernel->getCamera()) - b).length(), 1e-6);

    v.kernel->stopCameraPath();
    EXPECT_FALSE(v.kernel->cameraPathPlaying());
    EXPECT_EQ(v.kernel->getCameraManipulator(), v.kernel->mainManipulator());
    v.grab();
    EXPECT_LT((eyeOf(v.kernel->getCamera()) - b).length(), 1e-6);
}

TEST(ViewCameraPath, FramesOfAPathRenderEachSampleButTheLast)
{
    TempFolder dir;
    HostedView v(200, 150, frontBox());
    lookFromFront(v);
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    path->insert(0.0, poseAt(osg::Vec3d(-5, -40, 1)));
    path->insert(1.0, poseAt(osg::Vec3d(15, -40, 1)));
    ASSERT_TRUE(writeCameraPath(*path, dir / "pan.path"));
    const std::string prefix = dir / "shot_";
    // Samples at 0, 0.2, 0.4, 0.6 and 0.8 s: four images.
    ASSERT_EQ(v.kernel->recordFrames(dir / "pan.path", 5, 160, 120, prefix), 4);
    EXPECT_FALSE(fs::exists(prefix + "frame4.jpeg"));
    for (int k = 0; k < 4; ++k) {
        const QImage frame = loadImage(prefix + "frame" + std::to_string(k) + ".jpeg");
        ASSERT_EQ(frame.size(), QSize(160, 120)) << k;
        // The box centre lands where the sampled pose projects it.
        const osg::Vec3d eye(-5 + 20 * 0.2 * k, -40, 1);
        const osg::Matrixd m =
            osg::Matrixd::lookAt(eye, eye + osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1)) *
            osg::Matrixd::perspective(30, 160.0 / 120.0, 1, 1000) *
            osg::ref_ptr<osg::Viewport>(new osg::Viewport(0, 0, 160, 120))->computeWindowMatrix();
        const osg::Vec3d expected = osg::Vec3d(5, 0, 1) * m; // the box's front face centre
        double cx, cy;
        ASSERT_TRUE(viewtest::redCentroid(frame, cx, cy)) << k;
        EXPECT_NEAR(cx, expected.x(), 3.0) << k;
    }
    // A listener hears of each picture in order, once its file is whole
    // (it decodes at that moment); answering false after the second ends
    // the recording there, and no later picture of the nine is left.
    std::vector<std::string> heard;
    std::vector<QSize> sizes;
    const auto listen = [&](const std::string& file) {
        heard.push_back(file);
        sizes.push_back(loadImage(file).size());
        return heard.size() < 2;
    };
    EXPECT_EQ(v.kernel->recordFrames(dir / "pan.path", 10, 160, 120, prefix + "heard_", listen), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{prefix + "heard_frame0.jpeg",
                                               prefix + "heard_frame1.jpeg"}));
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(160, 120), QSize(160, 120)}));
    for (int k = 2; k < 10; ++k)
        EXPECT_FALSE(fs::exists(prefix + "heard_frame" + std::to_string(k) + ".jpeg")) << k;
    // Unheard, all nine are written, numbered without a gap.
    EXPECT_EQ(v.kernel->recordFrames(dir / "pan.path", 10, 160, 120, prefix + "all_"), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(loadImage(prefix + "all_frame" + std::to_string(k) + ".jpeg").size(),
                  QSize(160, 120))
            << k;
    EXPECT_FALSE(fs::exists(prefix + "all_frame9.jpeg"));
    // The window's own picture is drawn again after the recording.
    double wx, wy;
    EXPECT_TRUE(viewtest::redCentroid(v.grab(), wx, wy));
    // A path without a time span renders nothing.
    osg::ref_ptr<osg::AnimationPath> still = new osg::AnimationPath;
    still->insert(0.0, poseAt(osg::Vec3d(0, -40, 0)));
    ASSERT_TRUE(writeCameraPath(*still, dir / "still.path"));
    EXPECT_EQ(v.kernel->recordFrames(dir / "still.path", 25, 160, 120, prefix + "still_"), 0);
    EXPECT_EQ(v.kernel->recordFrames(dir / "no-such.path", 25, 160, 120, prefix), 0);
}

namespace {

struct ViewOnDevice : ::testing::Test {
    std::unique_ptr<lumevarqt::HostGLWidget> widget;
    std::unique_ptr<QnGsOsgDevice> device;
    std::unique_ptr<QnGsOsgView> view;
    QnMatrixForm savedForm = QnGeContext::gMatrixForm;

    void SetUp() override
    {
        viewtest::app();
        lumevar::viewServices() = lumevar::ViewServices{};
        widget = std::make_unique<lumevarqt::HostGLWidget>(nullptr, 0);
        widget->resize(320, 240);
        widget->show();
        QApplication::processEvents();
        device = std::make_unique<QnGsOsgDevice>(static_cast<vyplat::HostWindow*>(widget.get()));
        view = std::make_unique<QnGsOsgView>();
        ASSERT_TRUE(device->add(view.get()));
        view->kernel()->sceneObject()->sceneRoot()->addChild(frontBox());
        view->kernel()->hudAxesCamera()->setNodeMask(0);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        QnGeContext::gMatrixForm = savedForm;
        device.reset();
        view.reset();
        widget.reset();
    }
    osg::Camera* camera() { return view->kernel()->getCamera(); }
    void frame() { widget->grabFramebuffer(); }
};

} // namespace

TEST_F(ViewOnDevice, MatricesInBothFrameworkForms)
{
    view->setView(QnGePoint(5, -40, 1), QnGePoint(5, 2, 1), QnGeVector(0, 0, 1), 0, 0);
    frame();
    const osg::Matrixd v = camera()->getViewMatrix();
    // Row form: the scene graph's own layout; column form: transposed.
    for (QnMatrixForm form : {kMatrixFormRow, kMatrixFormColumn}) {
        QnGeContext::gMatrixForm = form;
        const QnGeMatrix m = view->viewMatrix();
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                EXPECT_EQ(m(r, c), form == kMatrixFormRow ? v(r, c) : v(c, r));
        // The window matrix of the 320 x 240 viewport, by hand.
        const QnGeMatrix w = view->windowMatrix();
        const double scale[3] = {160, 120, 0.5};
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(w(i, i), scale[i]);
            EXPECT_EQ(form == kMatrixFormRow ? w(3, i) : w(i, 3), scale[i]);
        }
    }
    // A view matrix set in column form lands on the camera as that matrix.
    QnGeContext::gMatrixForm = kMatrixFormColumn;
    const osg::Matrixd wanted =
        osg::Matrixd::lookAt(osg::Vec3d(1, -30, 2), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    QnGeMatrix m;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            m(r, c) = wanted(c, r);
    view->setViewMatrix(m);
    frame();
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(camera()->getViewMatrix()(r, c), wanted(r, c), 1e-12);
}

TEST_F(ViewOnDevice, CentreOnAPointAndFrustumValues)
{
    view->setView(QnGePoint(5, -40, 1), QnGePoint(5, 2, 1), QnGeVector(0, 0, 1), 0, 0);
    frame();
    ASSERT_EQ(view->centerOn(9, 0, 2), 1);
    frame();
    const osg::Vec3d at = viewtest::project(camera(), osg::Vec3d(9, 0, 2));
    EXPECT_NEAR(at.x(), 160.0, 1e-6);
    EXPECT_NEAR(at.y(), 120.0, 1e-6);

    view->setOrthoProjection(-1, 1, -0.75, 0.75, 2, 500);
    double l, r, b, t, n, f;
    view->orthoProjection(l, r, b, t, n, f);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(t, 0.75);
    EXPECT_EQ(f, 500);
    frame();
    // The camera's frustum has the same shape (its near and far planes are
    // fitted to the scene every frame).
    ASSERT_TRUE(camera()->getProjectionMatrixAsFrustum(l, r, b, t, n, f));
    EXPECT_NEAR(l / n, -0.5, 1e-9);
    EXPECT_NEAR(t / n, 0.375, 1e-9);
}

// What callers holding only the framework's view interface get: the screen
// image shows the model where the camera projects it, and the collision
// check leaves the camera where it was.
TEST_F(ViewOnDevice, ScreenImageAndCollisionCheckThroughTheFrameworkInterface)
{
    TempFolder dir;
    QnGsView* framework = view.get();
    framework->setView(QnGePoint(5, -40, 1), QnGePoint(5, 2, 1), QnGeVector(0, 0, 1), 0, 0);
    frame();
    const osg::Matrixd looking = camera()->getViewMatrix();
    framework->checkCollision();
    frame();
    EXPECT_EQ(camera()->getViewMatrix(), looking);

    const std::string file = dir / "screen.jpg";
    ASSERT_TRUE(framework->saveScreenImage(vyplat::utf8ToWide(file)));
    const QImage image = loadImage(file);
    viewtest::keepPicture(image, "view_screen_image.png");
    ASSERT_EQ(image.size(), QSize(320, 240));
    // The box's centre, projected; window rows count from the bottom.
    const osg::Vec3d at = viewtest::project(camera(), osg::Vec3d(5, 2, 1));
    const QRgb centre = image.pixel(static_cast<int>(at.x()), 239 - static_cast<int>(at.y()));
    EXPECT_GT(qRed(centre), 2 * qGreen(centre) + 20) << std::hex << centre;
    EXPECT_GT(qRed(centre), 2 * qBlue(centre) + 20) << std::hex << centre;
    const QRgb corner = image.pixel(2, 2);
    EXPECT_LT(qRed(corner), 2 * qGreen(corner) + 20) << std::hex << corner;

    // A picture that cannot be written leaves the file of that name as it was.
    const std::string kept = dir / "kept.unknownext";
    std::ofstream(kept) << "kept";
    EXPECT_FALSE(framework->saveScreenImage(vyplat::utf8ToWide(kept)));
    EXPECT_EQ(readAll(kept), "kept");
}

TEST(ViewSkyBox, SkyFromSixImagesStaysBehindTheModelAndFollowsTheEye)
{
    TempFolder dir;
    const char* names[] = {"front.jpg", "back.jpg", "down.jpg", "up.jpg", "left.jpg", "right.jpg"};
    const QRgb colours[] = {qRgb(0, 200, 0),   qRgb(0, 0, 200),   qRgb(200, 200, 0),
                            qRgb(0, 200, 200), qRgb(200, 0, 200), qRgb(200, 200, 200)};
    auto isFace = [&](QRgb c) {
        for (QRgb f : colours)
            if (std::abs(qRed(c) - qRed(f)) < 12 && std::abs(qGreen(c) - qGreen(f)) < 12 &&
                std::abs(qBlue(c) - qBlue(f)) < 12)
                return true;
        return false;
    };
    fs::create_directories(dir.path / "sky");
    for (int i = 0; i < 5; ++i) {
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(colours[i]);
        ASSERT_TRUE(face.save(QString::fromStdString((dir.path / "sky" / names[i]).string())));
    }
    HostedView v(320, 240, frontBox());
    v.kernel->setBackgroundColor(30, 60, 90);
    lookFromFront(v);
    const QImage before = v.grab();
    // Five of six images: no sky, nothing changes.
    EXPECT_FALSE(v.kernel->setSkyBox((dir.path / "sky").string()));
    EXPECT_EQ(v.kernel->skyBoxIndex(), -1);
    QImage last(64, 64, QImage::Format_RGB32);
    last.fill(colours[5]);
    ASSERT_TRUE(last.save(QString::fromStdString((dir.path / "sky" / names[5]).string())));
    // The folder without a trailing separator is taken as a folder.
    ASSERT_TRUE(v.kernel->setSkyBox((dir.path / "sky").string()));
    EXPECT_GE(v.kernel->skyBoxIndex(), 0);
    v.grab(); // adding the sky asks for the frame that follows
    const QImage sky = v.grab();
    viewtest::keepPicture(sky, "view_skybox.png");
    EXPECT_TRUE(isFace(sky.pixel(2, 2))) << std::hex << sky.pixel(2, 2);
    EXPECT_TRUE(isFace(sky.pixel(317, 237)));
    // The model is drawn in front of the sky, where it was.
    double cx0, cy0, cx1, cy1;
    ASSERT_TRUE(viewtest::redCentroid(before, cx0, cy0));
    ASSERT_TRUE(viewtest::redCentroid(sky, cx1, cy1));
    EXPECT_NEAR(cx1, cx0, 1.0);
    EXPECT_NEAR(cy1, cy0, 1.0);
    // Moving the eye far along its view keeps the sky; turning changes it.
    v.kernel->postCameraEvent(osg::Vec3d(5, -20000, 1), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    const QImage far = v.grab();
    EXPECT_EQ(far.pixel(2, 2), sky.pixel(2, 2));
    EXPECT_EQ(far.pixel(160, 120), sky.pixel(2, 2)); // the box is too small to see now
    v.kernel->postCameraEvent(osg::Vec3d(5, -40, 1), osg::Vec3d(5, 2, 1), osg::Vec3d(1, 0, 0),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.kernel->postCameraEvent(osg::Vec3d(5, 2, -40), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 1, 0),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    const QImage below = v.grab();
    EXPECT_TRUE(isFace(below.pixel(2, 2)));
    EXPECT_NE(below.pixel(2, 2) & 0xF0F0F0, sky.pixel(2, 2) & 0xF0F0F0);

    v.kernel->removeSkyBox();
    EXPECT_EQ(v.kernel->skyBoxIndex(), -1);
    lookFromFront(v);
    const QImage after = v.grab();
    EXPECT_NEAR(qRed(after.pixel(2, 2)), 30, 1);
    EXPECT_NEAR(qBlue(after.pixel(2, 2)), 90, 1);
}

TEST_F(ViewOnDevice, FilesByWidePathsWithChineseNames)
{
    TempFolder dir;
    view->setView(QnGePoint(5, -40, 1), QnGePoint(5, 2, 1), QnGeVector(0, 0, 1), 0, 0);
    frame();
    const std::wstring folder = vyplat::utf8ToWide(dir.path.string()) + L"/";
    // The rectangle's sides in either order give its size.
    ASSERT_TRUE(view->exportImage(folder + L"视图.png", 0, 80, 100, 0));
    const QImage image = loadImage((dir.path / "视图.png").string());
    EXPECT_EQ(image.size(), QSize(100, 80));
    ASSERT_TRUE(view->saveScreenImage(folder + L"屏幕.jpg"));
    EXPECT_EQ(loadImage((dir.path / "屏幕.jpg").string()).size(), QSize(320, 240));

    // The scene switch alone, or the whole root with the view's cameras.
    ASSERT_TRUE(view->writeSceneFile(folder + L"场景.osgt"));
    ASSERT_TRUE(view->writeModelFile(folder + L"模型.osgt"));
    osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile((dir.path / "场景.osgt").string());
    osg::ref_ptr<osg::Node> model = osgDB::readRefNodeFile((dir.path / "模型.osgt").string());
    ASSERT_TRUE(scene && model);
    EXPECT_NE(readAll((dir.path / "模型.osgt").string()).find("BlkCamera"), std::string::npos);
    EXPECT_EQ(readAll((dir.path / "场景.osgt").string()).find("BlkCamera"), std::string::npos);
    EXPECT_FALSE(view->writeSceneFile(folder + L"no-folder/场景.osgt"));

    // A recorded path saved by the view plays back through it.
    double now = 0.0;
    view->kernel()->setPathTimeSource([&now] { return now; });
    view->setCameraPathFile(folder + L"路径.path");
    ASSERT_TRUE(view->startCameraPathRecording());
    EXPECT_TRUE(view->isRecordingCameraPath());
    for (int k = 0; k < 3; ++k) {
        view->setView(QnGePoint(5 + 3 * k, -40, 1), QnGePoint(5, 2, 1), QnGeVector(0, 0, 1), 0, 0);
        frame();
        now += 0.06;
    }
    view->stopCameraPathRecording();
    std::vector<QnGePoint> points;
    ASSERT_TRUE(view->getCameraPathPoints(points));
    EXPECT_EQ(points.size(), 9u);
    ASSERT_TRUE(view->saveCameraPath(folder + L"另存.path"));
    ASSERT_TRUE(view->loadCameraPath(folder + L"另存.path"));
    ASSERT_TRUE(view->playCameraPath());
    EXPECT_TRUE(view->cameraPathPlaying());
    view->stopCameraPath();
    EXPECT_FALSE(view->cameraPathPlaying());
}
