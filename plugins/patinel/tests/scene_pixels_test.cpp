// The texture plug-in's scene as the graphics module draws it: a box made by
// a placement command shows its system texture on the textured face, read
// back from an off-screen frame (needs an X display: the tests run under
// Xvfb) and compared with the texture image file itself.
#include "LumevarPixelBuffer.h"
#include "OrvPending.h"
#include "patinel_fixture.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgUtils.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyTextureLibrary.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"

#include <gtest/gtest.h>
#include <osg/Image>
#include <osg/LightModel>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The software GL driver keeps a few blocks past the context's end.
#define PATINEL_GL_DRIVER_SCOPE __lsan::ScopedDisabler glDriverScope
#else
#define PATINEL_GL_DRIVER_SCOPE
#endif

namespace {

constexpr int kPixels = 256;
const osg::Vec4 kBackground(0.1f, 0.2f, 0.3f, 1.0f);

// A pixel buffer of kPixels squared looking along +y with an orthographic
// camera, lit by white ambient light alone: a white surface shows its
// texture's colours as they stand, whichever way it faces.
class FrontView {
public:
    bool open(osg::Node* scene)
    {
        PATINEL_GL_DRIVER_SCOPE;
        osg::ref_ptr<osg::Image> pixels = new osg::Image;
        viewer = makePixelBufferViewer(kPixels, kPixels, pixels.get());
        if (!viewer)
            return false;
        frameImage = pixels;
        viewer->setLightingMode(osg::View::NO_LIGHT);
        osg::Camera* camera = viewer->getCamera();
        camera->setClearColor(kBackground);
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        osg::ref_ptr<osg::Group> lit = new osg::Group;
        osg::StateSet* state = lit->getOrCreateStateSet();
        osg::ref_ptr<osg::LightModel> ambient = new osg::LightModel;
        ambient->setAmbientIntensity(osg::Vec4(1, 1, 1, 1));
        state->setAttributeAndModes(ambient.get());
        state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
        lit->addChild(scene);
        viewer->setSceneData(lit.get());
        viewer->realize();
        return viewer->isRealized();
    }

    // Draws one frame of `width` units square, centred on `centre`, seen from
    // the -y side, x to the right and z upwards.
    void draw(const osg::Vec3d& centre, double width, const std::string& name)
    {
        PATINEL_GL_DRIVER_SCOPE;
        osg::Camera* camera = viewer->getCamera();
        camera->setProjectionMatrixAsOrtho(-width / 2, width / 2, -width / 2, width / 2, 1.0,
                                           5000.0);
        camera->setViewMatrixAsLookAt(centre - osg::Vec3d(0, 1000, 0), centre, osg::Vec3d(0, 0, 1));
        viewer->frame();
        if (const char* folder = std::getenv("LUMEVAR_TEST_PICTURES"))
            osgDB::writeImageFile(*frameImage, std::string(folder) + "/" + name);
    }

    // Colour at a pixel, x to the right and y upwards from the bottom left.
    osg::Vec3i pixel(int x, int y) const
    {
        const unsigned char* p = frameImage->data(x, y);
        return osg::Vec3i(p[0], p[1], p[2]);
    }

    void close()
    {
        PATINEL_GL_DRIVER_SCOPE;
        viewer = nullptr;
    }

    osg::ref_ptr<osgViewer::Viewer> viewer;
    osg::ref_ptr<osg::Image> frameImage;
};

osg::Vec3i rgbOf(const osg::Vec4& c)
{
    return osg::Vec3i(int(c.r() * 255 + 0.5f), int(c.g() * 255 + 0.5f), int(c.b() * 255 + 0.5f));
}

bool near(const osg::Vec3i& a, const osg::Vec3i& b, int tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.z() - b.z()) <= tolerance;
}

std::string text(const osg::Vec3i& c)
{
    return "(" + std::to_string(c.x()) + ", " + std::to_string(c.y()) + ", " +
           std::to_string(c.z()) + ")";
}

// A system texture image as the graphics library's own reader decodes it.
osg::ref_ptr<osg::Image> systemTexture(int number)
{
    const std::wstring file =
        vyplat::moduleFolder() + L"textures/" + patinel::systemTextureFileName(number);
    return osgDB::readImageFile(vyplat::toFsPath(file));
}

// The frame shows the background everywhere outside the square of pixels
// [low, high] on both axes (a pixel of margin for the edges).
void expectBackgroundOutside(const FrontView& view, int low, int high)
{
    const osg::Vec3i background = rgbOf(kBackground);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kPixels; y += 3)
        for (int x = 0; x < kPixels; x += 3) {
            if (x > low - 2 && x < high + 2 && y > low - 2 && y < high + 2)
                continue;
            if (!near(view.pixel(x, y), background, 1) && wrong++ == 0)
                first =
                    std::to_string(x) + ", " + std::to_string(y) + ": " + text(view.pixel(x, y));
        }
    EXPECT_EQ(wrong, 0) << "the first: " << first;
}

// Compares the texels inside patches of one colour (filtering leaves them
// as they are) with the frame's pixels where a spread image puts them, two
// pixels to a texel from the pixel (low, low); `turned` reads the image
// turned half round. The number of texels compared and of those that differ.
std::pair<int, int> compareSpread(const FrontView& view, const osg::Image& image, int low,
                                  bool turned, std::string& first)
{
    const int last = image.s() - 1;
    const auto texel = [&](int s, int t) { return rgbOf(image.getColor(s, t)); };
    int compared = 0, wrong = 0;
    for (int t = 1; t < image.t() - 1; ++t)
        for (int s = 1; s < last; ++s) {
            const osg::Vec3i want = texel(s, t);
            bool uniform = true;
            for (int dt = -1; dt <= 1; ++dt)
                for (int ds = -1; ds <= 1; ++ds)
                    uniform = uniform && texel(s + ds, t + dt) == want;
            if (!uniform)
                continue;
            ++compared;
            const int x = turned ? last - s : s, y = turned ? image.t() - 1 - t : t;
            const osg::Vec3i got = view.pixel(low + 2 * x, low + 2 * y);
            if (!near(got, want, 3) && wrong++ == 0)
                first = "texel " + std::to_string(s) + ", " + std::to_string(t) + ": " + text(got) +
                        " for " + text(want);
        }
    return {compared, wrong};
}

class PatinelSceneTest : public PatinelTest {
protected:
    void SetUp() override
    {
        PatinelTest::SetUp();
        if (HasFatalFailure())
            return;
        utils = new QnGsOsgUtils;
        db->setGsUtil(utils);
        model = new QnGsOsgModel;
        db->setGsModel(model);
        root = new osg::Group;
        model->addSceneGraphRoot(root.get());
        if (!view.open(root.get()))
            GTEST_SKIP() << "no X display for an off-screen pixel buffer";
    }
    void TearDown() override
    {
        view.close();
        PatinelTest::TearDown();
        delete model;
        delete utils;
        root = nullptr;
    }

    QnGsOsgUtils* utils = nullptr;
    QnGsOsgModel* model = nullptr;
    osg::ref_ptr<osg::Group> root;
    FrontView view;
};

TEST_F(PatinelSceneTest, SpreadBoxShowsItsTextureOnTheTexturedFaceAndBackgroundAround)
{
    ASSERT_EQ(vyedCommand(L"box_bespread"), kVyCmdRan);
    DbObjectIdArray ids;
    vyedDbGet(ids);
    ASSERT_EQ(ids.length(), 1);
    orvtest::handOverPending(db);

    // The box's bottom face is centred on (100, 100, -1150) and its sides
    // are 200 long. Its unit (serial number 0) textures the face towards -y:
    // seen from there over a 400-unit frame, that face, x 0..200 and
    // z -1150..-950, covers the middle half of the frame, the other faces
    // edge-on.
    view.draw(osg::Vec3d(100, 100, -1050), 400.0, "patinel_box.png");
    const int low = kPixels / 4, high = kPixels * 3 / 4;
    osg::ref_ptr<osg::Image> texture = systemTexture(26);
    ASSERT_TRUE(texture.valid());
    ASSERT_EQ(texture->s(), 64);
    ASSERT_EQ(texture->t(), 64);

    // The whole image lies on the face, each texel where spreading puts it.
    // The face's corners run from its bottom right as seen from outside, so
    // the image may come out turned half round; either way every texel
    // shows in place, and the white bar along one edge, on the face.
    std::string upright, turned;
    const auto [compared, wrongUpright] = compareSpread(view, *texture, low, false, upright);
    const int wrongTurned = compareSpread(view, *texture, low, true, turned).second;
    ASSERT_GT(compared, 500);
    EXPECT_EQ(std::min(wrongUpright, wrongTurned), 0)
        << "of " << compared << " texels; upright: " << upright << "; turned: " << turned;
    expectBackgroundOutside(view, low, high);
}

} // namespace
