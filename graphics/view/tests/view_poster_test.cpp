// Posters of the view: rendered off the window in tiles over the next
// frames, paged levels at full detail, and the off-screen capture of the
// main camera's frames.
#include <filesystem>

#include <gtest/gtest.h>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "PosterPrinter.h"
#include "ViewFiles.h"
#include "view_test_support.h"

namespace fs = std::filesystem;
using viewtest::HostedView;
using viewtest::loadImage;
using viewtest::TempFolder;

namespace {

// A red box in front and a green one behind it to the right, seen from the
// front, right and above: edges and shading all over the image.
osg::Group* twoBoxes()
{
    osg::Group* group = new osg::Group;
    group->addChild(viewtest::makeBox(osg::Vec3(-2, 0, 0), osg::Vec3(6, 4, 5)));
    group->addChild(
        viewtest::makeBox(osg::Vec3(5, 8, 2), osg::Vec3(5, 5, 8), osg::Vec4(0.1f, 0.8f, 0.2f, 1)));
    return group;
}

void lookFromFront(HostedView& v)
{
    v.kernel->postCameraEvent(osg::Vec3d(22, -36, 16), osg::Vec3d(1, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
}

// Draws frames until the poster job is done; the number of frames drawn.
int printPoster(HostedView& v, int limit = 200)
{
    int frames = 0;
    while (!v.kernel->isPosterIdle() && frames < limit) {
        v.grab();
        ++frames;
    }
    return frames;
}

struct Difference {
    double meanAbs = 0;  // per channel, 0..255
    double farShare = 0; // pixels with a channel off by more than 24
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    long far = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            sum += dr + dg + db;
            if (std::max({dr, dg, db}) > 24)
                ++far;
        }
    const double pixels = static_cast<double>(a.width()) * a.height();
    d.meanAbs = sum / (3 * pixels);
    d.farShare = far / pixels;
    return d;
}

} // namespace

TEST(ViewPoster, TilesAssembleIntoTheImageOfASingleCapture)
{
    TempFolder dir;
    HostedView v(320, 240, twoBoxes());
    v.kernel->setBackgroundColor(30, 60, 90);
    lookFromFront(v);
    ASSERT_TRUE(v.kernel->exportImage(dir / "single.png", 250, 190));
    const QImage single = loadImage(dir / "single.png");
    ASSERT_EQ(single.size(), QSize(250, 190));

    v.kernel->attachSceneToPoster();
    // Tiles of 100 x 80: three columns and three rows, the last ones cut.
    ASSERT_TRUE(v.kernel->setOffscreenImage(dir / "tiled.png", 250, 190, 100, 80));
    EXPECT_FALSE(v.kernel->isPosterIdle());
    EXPECT_EQ(v.kernel->posterPrinter()->tileColumns(), 3);
    EXPECT_EQ(v.kernel->posterPrinter()->tileRows(), 3);
    EXPECT_LT(printPoster(v), 200);
    ASSERT_TRUE(fs::exists(dir / "tiled.png"));
    const QImage tiled = loadImage(dir / "tiled.png");
    viewtest::keepPicture(tiled, "view_poster_tiled.png");
    viewtest::keepPicture(single, "view_poster_single.png");
    ASSERT_EQ(tiled.size(), single.size());
    const Difference d = compare(tiled, single);
    EXPECT_LT(d.meanAbs, 1.5);
    EXPECT_LT(d.farShare, 0.01);
    // Not an empty picture: both boxes and the background colour.
    double cx, cy;
    EXPECT_TRUE(viewtest::redCentroid(tiled, cx, cy));
    EXPECT_NEAR(qRed(tiled.pixel(1, 1)), 30, 1);
    EXPECT_NEAR(qBlue(tiled.pixel(248, 188)), 90, 1);
    long green = 0;
    for (int y = 0; y < tiled.height(); ++y)
        for (int x = 0; x < tiled.width(); ++x)
            if (qGreen(tiled.pixel(x, y)) > 2 * qRed(tiled.pixel(x, y)) + 20)
                ++green;
    EXPECT_GT(green, 200);

    // One tile of the whole poster gives the same picture.
    ASSERT_TRUE(v.kernel->setOffscreenImage(dir / "whole.jpg", 250, 190));
    EXPECT_EQ(v.kernel->posterPrinter()->tileColumns(), 1);
    printPoster(v);
    const Difference whole = compare(loadImage(dir / "whole.jpg"), single);
    EXPECT_LT(whole.meanAbs, 3.0); // JPEG
    EXPECT_EQ(v.kernel->posterPrinter()->postersWritten(), 2u);
}

TEST(ViewPoster, AJobTakesFourFramesAndRefusesWhatItCannotPrint)
{
    TempFolder dir;
    HostedView v(200, 150, twoBoxes());
    lookFromFront(v);
    for (int i = 0; i < 4; ++i)
        v.grab();
    // Nothing under the poster camera yet: nothing to print.
    EXPECT_FALSE(v.kernel->setOffscreenImage(dir / "p.png", 64, 48));
    osg::Node* scene = v.kernel->sceneObject()->sceneRoot();
    v.kernel->attachNodeToPoster(scene);
    v.kernel->attachSceneToPoster();
    EXPECT_EQ(v.kernel->posterCamera()->getNumChildren(), 1u);

    struct Bad {
        std::string file;
        int w, h, tw, th;
    } bad[] = {{"", 64, 48, 0, 0},
               {dir / "a.png", 0, 48, 0, 0},
               {dir / "a.png", 64, -1, 0, 0},
               {dir / "a.png", 40000, 10, 0, 0},
               {dir / "a.png", 30000, 30000, 0, 0},
               {dir / "a.png", 64, 48, -5, 0},
               {dir / "a.png", 64, 48, 20000, 10}};
    for (const Bad& b : bad)
        EXPECT_FALSE(v.kernel->setOffscreenImage(b.file, b.w, b.h, b.tw, b.th))
            << b.file << " " << b.w << "x" << b.h;
    EXPECT_TRUE(v.kernel->isPosterIdle());

    ASSERT_TRUE(v.kernel->setOffscreenImage(dir / "p.png", 64, 48));
    // A second job waits until the first is done.
    EXPECT_FALSE(v.kernel->setOffscreenImage(dir / "q.png", 32, 32));
    // The names are collected in the next frame, the image is written three
    // frames later.
    for (int i = 0; i < 3; ++i) {
        v.grab();
        EXPECT_FALSE(fs::exists(dir / "p.png")) << i;
    }
    v.grab();
    EXPECT_TRUE(fs::exists(dir / "p.png"));
    EXPECT_TRUE(v.kernel->isPosterIdle());
    EXPECT_EQ(loadImage(dir / "p.png").size(), QSize(64, 48));
    EXPECT_FALSE(fs::exists(dir / "q.png"));

    // A file that cannot be written: the job ends, nothing is written.
    ASSERT_TRUE(v.kernel->setOffscreenImage(dir / "no-folder/p.png", 64, 48));
    printPoster(v);
    EXPECT_FALSE(v.kernel->posterPrinter()->lastWriteOk());
    EXPECT_EQ(v.kernel->posterPrinter()->postersWritten(), 1u);

    // Idle, the poster camera draws nothing; null takes the scene away.
    EXPECT_EQ(v.kernel->posterCamera()->getNodeMask(), 0u);
    v.kernel->attachNodeToPoster(nullptr);
    EXPECT_EQ(v.kernel->posterCamera()->getNumChildren(), 0u);
}

TEST(ViewPoster, PagedLevelsPrintAtTheirFinestWhereTheViewShowsTheCoarsest)
{
    TempFolder dir;
    // Three levels of one box: blue the coarsest, green, red the finest.
    const fs::path site = dir.path / "site";
    fs::create_directories(site);
    const osg::Vec4 colours[3] = {
        {0.1f, 0.1f, 0.9f, 1}, {0.1f, 0.9f, 0.1f, 1}, {0.9f, 0.1f, 0.1f, 1}};
    for (int i = 1; i <= 3; ++i) {
        osg::ref_ptr<osg::Node> level =
            viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(60, 60, 60), colours[i - 1]);
        ASSERT_TRUE(
            osgDB::writeNodeFile(*level, (site / ("site_" + std::to_string(i) + ".osg")).string()));
    }
    ASSERT_EQ(lumevar::exportPagedLod(site.string(), 3), 3);
    osg::ref_ptr<osg::Node> paged = osgDB::readRefNodeFile((site / "site.osg").string());
    ASSERT_TRUE(dynamic_cast<osg::PagedLOD*>(paged.get()));

    HostedView v(200, 150, paged.get());
    // 400 away: beyond the second level's 200, so the view shows the first.
    v.kernel->postCameraEvent(osg::Vec3d(0, -400, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    for (int i = 0; i < 5; ++i)
        v.grab();
    const QImage window = v.grab();
    const QRgb middle = window.pixel(100, 75);
    EXPECT_GT(qBlue(middle), 2 * qRed(middle) + 20);

    v.kernel->attachSceneToPoster();
    ASSERT_TRUE(v.kernel->setOffscreenImage(dir / "site.png", 200, 150, 120, 100));
    EXPECT_LT(printPoster(v, 600), 600);
    const QImage poster = loadImage(dir / "site.png");
    viewtest::keepPicture(poster, "view_poster_paged.png");
    ASSERT_EQ(poster.size(), QSize(200, 150));
    double cx, cy;
    ASSERT_TRUE(viewtest::redCentroid(poster, cx, cy));
    EXPECT_NEAR(cx, 100, 3);
    EXPECT_NEAR(cy, 75, 3);
    // The callbacks are gone again: the view still shows the coarse level.
    const QRgb after = v.grab().pixel(100, 75);
    EXPECT_GT(qBlue(after), 2 * qRed(after) + 20);
}

TEST(ViewPoster, APagedNameThatNeverBindsStopsBeingDispatched)
{
    TempFolder dir;
    osg::ref_ptr<PosterPrinter> printer = new PosterPrinter;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->addChild(new osg::Group);
    printer->setCamera(camera.get());
    printer->setTileSize(4, 4);
    printer->setPosterSize(4, 4);
    printer->setOutputPosterName(dir / "never.png");
    printer->init(osg::Matrixd(), osg::Matrixd());
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    unsigned n = 0;
    const auto step = [&] {
        stamp->setFrameNumber(++n);
        printer->frame(stamp.get());
    };
    for (int i = 0; i < 10 && !printer->isFinishing(); ++i)
        step();
    ASSERT_TRUE(printer->isFinishing());
    // A paged node named in the collection and gone before it was bound
    // (unloaded by the pager): the printer gives up on it after a few
    // frames instead of dispatching for ever.
    printer->visitor()->pagedNodeNames.insert("gone_1.osgb");
    printer->visitor()->nameCount = printer->visitor()->appliedCount + 1;
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_EQ(printer->visitor()->nameCount, printer->visitor()->appliedCount);
}
