// Pictures of the scene the graphics model builds, rendered off screen into
// a pixel buffer (needs an X server: the tests run under Xvfb).
#include <cmath>

#include <osg/Image>
#include <osg/LightModel>
#include <osg/LightSource>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include "NodeAppearance.h"
#include "lumevar_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The software GL driver keeps a few blocks of its own past the context's
// end; they are not this module's to free.
#define LUMEVAR_GL_DRIVER_SCOPE __lsan::ScopedDisabler glDriverScope
#else
#define LUMEVAR_GL_DRIVER_SCOPE
#endif

namespace {

constexpr int kSize = 256;

// A viewer drawing into a pixel buffer, lit by one white light from +z with
// no ambient or specular part, so that a face towards +z shows exactly its
// material's diffuse colour.
class OffscreenView {
public:
    bool open(osg::Group* scene)
    {
        LUMEVAR_GL_DRIVER_SCOPE;
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->width = kSize;
        traits->height = kSize;
        traits->red = traits->green = traits->blue = traits->alpha = 8;
        traits->depth = 24;
        traits->doubleBuffer = false;
        traits->pbuffer = true;
        traits->windowDecoration = false;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        osg::ref_ptr<osg::GraphicsContext> gc =
            osg::GraphicsContext::createGraphicsContext(traits.get());
        if (!gc)
            return false;
        viewer = new osgViewer::Viewer;
        viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        viewer->setLightingMode(osg::View::NO_LIGHT);
        osg::Camera* camera = viewer->getCamera();
        camera->setGraphicsContext(gc.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setDrawBuffer(GL_FRONT);
        camera->setReadBuffer(GL_FRONT);
        camera->setClearColor(osg::Vec4(1, 1, 1, 1));
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        image = new osg::Image;
        camera->attach(osg::Camera::COLOR_BUFFER, image.get());

        osg::ref_ptr<osg::Group> lit = new osg::Group;
        osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
        osg::Light* light = source->getLight();
        light->setLightNum(0);
        light->setPosition(osg::Vec4(0, 0, 1, 0));
        light->setAmbient(osg::Vec4(0, 0, 0, 1));
        light->setDiffuse(osg::Vec4(1, 1, 1, 1));
        light->setSpecular(osg::Vec4(0, 0, 0, 1));
        source->setReferenceFrame(osg::LightSource::ABSOLUTE_RF);
        osg::StateSet* state = lit->getOrCreateStateSet();
        source->setStateSetModes(*state, osg::StateAttribute::ON);
        osg::ref_ptr<osg::LightModel> model = new osg::LightModel;
        model->setAmbientIntensity(osg::Vec4(0, 0, 0, 1));
        state->setAttributeAndModes(model.get());
        state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
        lit->addChild(source);
        lit->addChild(scene);
        viewer->setSceneData(lit.get());
        viewer->realize();
        return viewer->isRealized();
    }

    // Looks straight down at the point from above over a square of the
    // width (metres), in double precision.
    void frame(const osg::Vec3d& centre, double width)
    {
        LUMEVAR_GL_DRIVER_SCOPE;
        osg::Camera* camera = viewer->getCamera();
        camera->setProjectionMatrixAsOrtho(-width / 2, width / 2, -width / 2, width / 2, 1.0,
                                           1000.0);
        camera->setViewMatrixAsLookAt(centre + osg::Vec3d(0, 0, 100), centre, osg::Vec3d(0, 1, 0));
        viewer->frame();
    }

    osg::Vec3i pixel(int x, int y) const
    {
        const unsigned char* p = image->data(x, y);
        return osg::Vec3i(p[0], p[1], p[2]);
    }

    void save(const std::string& name) const
    {
        if (const char* dir = std::getenv("LUMEVAR_TEST_PICTURES"))
            osgDB::writeImageFile(*image, std::string(dir) + "/" + name);
    }

    osg::ref_ptr<osgViewer::Viewer> viewer;
    osg::ref_ptr<osg::Image> image;
};

void expectColour(const osg::Vec3i& got, const VyDbCmColor& want)
{
    EXPECT_NEAR(got.x(), want.red(), 1);
    EXPECT_NEAR(got.y(), want.green(), 1);
    EXPECT_NEAR(got.z(), want.blue(), 1);
}

osg::Group* groupOf(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    return node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
}

} // namespace

class LumevarRenderTest : public LumevarSceneTest {
protected:
    void TearDown() override
    {
        {
            LUMEVAR_GL_DRIVER_SCOPE;
            view.viewer = nullptr; // the context ends here
        }
        LumevarSceneTest::TearDown();
    }
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        if (!view.open(root.get()))
            GTEST_SKIP() << "no X display for an off-screen pixel buffer";
    }

    OffscreenView view;
};

TEST_F(LumevarRenderTest, MeshShowsItsColourThenTheHighlight)
{
    const VyDbCmColor colour(200, 60, 30);
    TestMesh* red = appendRectangle(-2, -1, 0, 2, 2, colour);
    TestMesh* black = appendRectangle(1, -1, 0, 2, 2, VyDbCmColor(0, 0, 0));
    handOver();

    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("mesh_colour.png");
    // Centre of the first rectangle: x = -1 m is a quarter across.
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), colour);
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), VyDbCmColor(0, 0, 0));
    expectColour(view.pixel(4, 4), VyDbCmColor(255, 255, 255)); // background

    ASSERT_TRUE(selectEntityNode(groupOf(red), gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), false));
    ASSERT_TRUE(selectEntityNode(groupOf(black), gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), false));
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("mesh_selected.png");
    // A black entity shows the highlight colour itself; a coloured one the
    // highlight blended with its colour.
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), VyDbCmColor(92, 169, 221));
    VyDbCmColor blended;
    blendHighlightColor(blended, colour, gHighlightColor);
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), blended);
    EXPECT_EQ(blended.red(), 111);
}

// The column range of non-background pixels along the middle row, and the
// row range along the middle column.
struct Extent {
    int left = -1, right = -1, bottom = -1, top = -1;
};

static Extent coloured(const OffscreenView& view)
{
    Extent e;
    for (int x = 0; x < kSize; ++x)
        if (view.pixel(x, kSize / 2).x() < 250) {
            if (e.left < 0)
                e.left = x;
            e.right = x;
        }
    for (int y = 0; y < kSize; ++y)
        if (view.pixel(kSize / 2, y).x() < 250) {
            if (e.bottom < 0)
                e.bottom = y;
            e.top = y;
        }
    return e;
}

TEST_F(LumevarRenderTest, SurveyCoordinatesRenderInPlaceWithoutJitter)
{
    // A 2.56 m square at survey coordinates with centimetre fractions, seen
    // over 6.4 m: 4 pixels per decimetre.
    const double x = 500000.37, y = 3500000.81, z = 250.0;
    appendRectangle(x - 1.28, y - 1.28, z, 2.56, 2.56, VyDbCmColor(20, 120, 60));
    handOver();

    const osg::Vec3d centre(x, y, z);
    view.frame(centre, 6.4);
    view.save("utm_first.png");
    const std::vector<unsigned char> first(view.image->data(),
                                           view.image->data() + view.image->getTotalSizeInBytes());
    const Extent e = coloured(view);
    // 2.56 / 6.4 * 256 = 102.4 pixels wide, centred.
    EXPECT_NEAR(e.left, 77, 1);
    EXPECT_NEAR(e.right, 178, 1);
    EXPECT_NEAR(e.bottom, 77, 1);
    EXPECT_NEAR(e.top, 178, 1);

    // Sub-millimetre camera moves give the same picture.
    for (const osg::Vec3d step :
         {osg::Vec3d(0.0004, 0, 0), osg::Vec3d(0, 0.0007, 0), osg::Vec3d(-0.0003, 0.0002, 0)}) {
        view.frame(centre + step, 6.4);
        const std::vector<unsigned char> next(
            view.image->data(), view.image->data() + view.image->getTotalSizeInBytes());
        EXPECT_EQ(first, next) << step.x() << " " << step.y();
    }
    // A move of one pixel (2.5 cm) moves the square by one pixel.
    view.frame(centre + osg::Vec3d(0.025, 0, 0), 6.4);
    const Extent moved = coloured(view);
    EXPECT_EQ(moved.left, e.left - 1);
}
