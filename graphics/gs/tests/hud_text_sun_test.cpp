// Heads-up texts in window pixels over the scene, and lights that follow the
// sun through the day.
#include <cmath>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/LightSource>
#include <osgText/Text>

#include "entity_group.h"
#include "QnLumevarGeometry.h"
#include "SunlightSimulate.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

QnLumevarGeometry* lumevar(QnGiWorldGeometry* g) { return dynamic_cast<QnLumevarGeometry*>(g); }

// The rectangle holding every pixel in (mostly) pure red.
struct RedBox {
    int left = 1 << 20, right = -1, bottom = 1 << 20, top = -1, count = 0;
};

// The red pixels of the whole frame: read back from the window, since the
// view's image is taken before the cameras that draw after the scene.
RedBox redPixels(OffscreenView& view)
{
    osg::GraphicsContext* context = view.viewer->getCamera()->getGraphicsContext();
    context->makeCurrent();
    view.image->readPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE);
    context->releaseContext();
    RedBox box;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const osg::Vec3i p = view.pixel(x, y);
            if (p.x() > 160 && p.y() < 90 && p.z() < 90) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
                ++box.count;
            }
        }
    return box;
}

} // namespace

TEST_F(LumevarSceneTest, HeadsUpTextIsAPostRenderCameraInWindowPixels)
{
    const double at[3] = {10, 20, 0};
    const double colour[4] = {0.2, 0.4, 0.6, 0.8};
    struct Case {
        int alignment;
        osgText::Text::AlignmentType expected;
    };
    // Codes of the text library stand; any other code gives the base line.
    for (const Case& c :
         {Case{0, osgText::Text::LEFT_TOP}, Case{10, osgText::Text::CENTER_BASE_LINE},
          Case{14, osgText::Text::RIGHT_BOTTOM_BASE_LINE}, Case{20, osgText::Text::LEFT_BASE_LINE},
          Case{-1, osgText::Text::LEFT_BASE_LINE}}) {
        SCOPED_TRACE(c.alignment);
        osg::ref_ptr<osgText::Text> text = new osgText::Text;
        osg::ref_ptr<osg::Camera> camera = QnLumevarGeometry::hudTextCamera(
            text.get(), at, colour, L"标签", 12, c.alignment, 800, 600);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->getProjectionMatrix(), osg::Matrixd::ortho2D(0, 800, 0, 600));
        EXPECT_EQ(camera->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
        EXPECT_TRUE(camera->getViewMatrix().isIdentity());
        EXPECT_EQ(camera->getClearMask(), GLbitfield(GL_DEPTH_BUFFER_BIT));
        EXPECT_EQ(camera->getRenderOrder(), osg::Camera::POST_RENDER);
        EXPECT_FALSE(camera->getAllowEventFocus());
        ASSERT_EQ(camera->getNumChildren(), 1u);
        osg::Geode* geode = camera->getChild(0)->asGeode();
        ASSERT_NE(geode, nullptr);
        EXPECT_EQ(geode->getDrawable(0), text.get());
        const osg::StateSet* state = geode->getStateSet();
        EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
        EXPECT_EQ(state->getMode(GL_DEPTH_TEST), osg::StateAttribute::OFF);
        EXPECT_EQ(state->getMode(GL_BLEND), osg::StateAttribute::ON);
        EXPECT_EQ(text->getPosition(), osg::Vec3(10, 20, 0));
        EXPECT_EQ(text->getColor(), osg::Vec4(0.2f, 0.4f, 0.6f, 0.8f));
        EXPECT_EQ(text->getCharacterHeight(), 12.0f);
        EXPECT_EQ(text->getText().createUTF8EncodedString(), "标签");
        EXPECT_EQ(text->getDataVariance(), osg::Object::DYNAMIC);
        EXPECT_EQ(text->getAlignment(), c.expected);
    }
    // Nothing to show on a window without size, or without a text.
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    EXPECT_EQ(QnLumevarGeometry::hudTextCamera(text.get(), at, colour, L"x", 12, 0, 0, 600),
              nullptr);
    EXPECT_EQ(QnLumevarGeometry::hudTextCamera(nullptr, at, colour, L"x", 12, 0, 800, 600),
              nullptr);
    EXPECT_EQ(QnLumevarGeometry::hudTextCamera(text.get(), nullptr, colour, L"x", 12, 0, 800, 600),
              nullptr);
}

TEST_F(LumevarSceneTest, TextEntityWithoutAGraphicsDeviceShowsNothing)
{
    // The scene tests run without a document window: the text entity draws
    // and answers 1, but no heads-up camera is made.
    int answered = 0;
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            const double at[3] = {10, 20, 0};
            answered = lumevar(g)->text(L"fonts/simsun.ttc", 12, L"文字", 9, at);
            return 1;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(nodesOf<osg::Camera>(groupOf(shape)).empty());
    EXPECT_TRUE(nodesOf<osgText::Text>(groupOf(shape)).empty());
}

TEST_F(LumevarRenderTest, HeadsUpTextStaysAtItsWindowPixelsWhateverTheCamera)
{
    // Red text 10 pixels from the left and 20 from the bottom, 24 pixels
    // high, on the 256 x 256 window of the view.
    appendRectangle(-2, -2, 0, 4, 4, VyDbCmColor(100, 100, 100));
    handOver();
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    const double at[3] = {10, 20, 0};
    const double red[4] = {1, 0, 0, 1};
    root->addChild(QnLumevarGeometry::hudTextCamera(text.get(), at, red, L"HHHH", 24,
                                                    osgText::Text::LEFT_BASE_LINE, kSize, kSize));
    RedBox first;
    for (const osg::Vec3d& centre : {osg::Vec3d(0, 0, 0), osg::Vec3d(3, -1, 0)}) {
        for (double width : {8.0, 30.0}) {
            view.frame(centre, width);
            const RedBox box = redPixels(view);
            EXPECT_GT(box.count, 100);
            // Capital letters stand on the base line and reach close to the
            // character height.
            EXPECT_NEAR(box.left, 10, 4);
            EXPECT_NEAR(box.bottom, 20, 2);
            EXPECT_GT(box.top - box.bottom, 12);
            EXPECT_LT(box.top - box.bottom, 26);
            EXPECT_LT(box.right, 10 + 4 * 24);
            if (first.count == 0)
                first = box;
            EXPECT_EQ(box.left, first.left);
            EXPECT_EQ(box.top, first.top);
            EXPECT_EQ(box.count, first.count);
        }
    }
    view.save("hud_text.png");
}

TEST_F(LumevarSceneTest, LightMarkerTakesANewNumberAndFollowsTheSunOnlyWhenAsked)
{
    TestShape* shapes[3] = {};
    const double spot[3] = {0, 0, -1};
    for (int i = 0; i < 3; ++i) {
        shapes[i] = appendShape(
            [i, &spot](QnGiWorldGeometry* g) {
                const double at[3] = {1, 2, 3};
                return lumevar(g)->lightMarker(at, i, i == 0, 25.0, 2.0, spot);
            },
            VyDbCmColor(255, 255, 255));
    }
    handOver();
    osg::StateSet* scene = root->getChild(0)->getStateSet();
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<osg::LightSource*> sources =
            nodesOf<osg::LightSource>(groupOf(shapes[i]));
        ASSERT_EQ(sources.size(), 1u);
        const osg::Light* light = sources[0]->getLight();
        // Numbers 0 and 1 are the view's; each marker takes a new one.
        EXPECT_EQ(light->getLightNum(), 2 + i);
        EXPECT_EQ(scene->getMode(GL_LIGHT0 + 2 + i) & osg::StateAttribute::ON,
                  osg::StateAttribute::ON);
        EXPECT_EQ(light->getPosition().w(), 1.0f);
        EXPECT_EQ(light->getDiffuse(), i == 1 ? osg::Vec4(0, 0, 0, 1) : osg::Vec4(1, 1, 1, 1));
        EXPECT_EQ(light->getSpecular(), osg::Vec4(1, 1, 1, 1));
        EXPECT_EQ(light->getAmbient(), osg::Vec4(0, 0, 0, 1));
        EXPECT_EQ(light->getSpotCutoff(), i == 2 ? 25.0f : 180.0f);
        osg::Group* group = sources[0]->getParent(0);
        EXPECT_EQ(group->getStateSet()->getMode(GL_LIGHT0 + 2 + i), osg::StateAttribute::ON);
        EXPECT_EQ(dynamic_cast<SunlightSimulateCallback*>(group->getUpdateCallback()) != nullptr,
                  i == 0);
    }
}

TEST_F(LumevarRenderTest, SunlightChangesTheFrameOverTheDay)
{
    // A grey plate seen from above, lit by the sun alone (the view's own
    // light switched off for the scene).
    root->getOrCreateStateSet()->setMode(GL_LIGHT0, osg::StateAttribute::OFF);
    appendRectangle(-0.25, -0.25, 0, 0.5, 0.5, VyDbCmColor(200, 200, 200));
    TestShape* sun = appendShape(
        [](QnGiWorldGeometry* g) {
            const double at[3] = {0, 0, 10};
            return lumevar(g)->lightMarker(at, 0, 1, 0, 0, nullptr);
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    const std::vector<osg::LightSource*> sources = nodesOf<osg::LightSource>(groupOf(sun));
    ASSERT_EQ(sources.size(), 1u);
    auto* callback =
        dynamic_cast<SunlightSimulateCallback*>(sources[0]->getParent(0)->getUpdateCallback());
    ASSERT_NE(callback, nullptr);
    callback->setClock([] { return SunlightSimulateCallback::LocalDate{2026, 6, 21, 0}; });

    // The plate faces up: it shows its grey by the sine of the sun's
    // elevation (midsummer at 39.9 degrees north: about 73.5 degrees at
    // noon, low at six, below the horizon at midnight, where the light
    // stays above the ground).
    int noon = 0, seven = 0;
    for (int percent : {0, 25, 30, 42, 50, 63, 75}) {
        SCOPED_TRACE(percent);
        callback->setDayPercent(percent);
        view.frame(osg::Vec3d(0, 0, 0), 2.0);
        float elevation = 0, azimuth = 0;
        solarPosition(2026, 6, 21, percent * 24 / 100, 0, 0, SunlightSimulateCallback::kLatitude,
                      SunlightSimulateCallback::kLongitude, &elevation, &azimuth);
        const osg::Vec3i p = view.pixel(kSize / 2, kSize / 2);
        // Near noon the light's white highlight adds to the grey.
        const double diffuse = 200 * std::sin(std::fabs(elevation));
        if (percent == 50)
            EXPECT_GE(p.x(), diffuse - 4);
        else
            EXPECT_NEAR(p.x(), diffuse, 4);
        EXPECT_EQ(p.x(), p.z());
        if (percent == 50)
            noon = p.x();
        if (percent == 30)
            seven = p.x();
    }
    // Noon by hand: 90 - 39.9 + 23.4 degrees.
    EXPECT_GE(noon, 200 * std::sin((90 - 39.9 + 23.44) * 3.14159265 / 180) - 5);
    EXPECT_GT(noon, seven + 60);
    view.save("sunlight_noon.png");
}
