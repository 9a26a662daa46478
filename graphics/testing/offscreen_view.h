#pragma once
// A viewer that renders a scene off screen into a pixel buffer (needs an X
// server: the tests run under Xvfb), for pixel checks of drawn entities.
#include <cstdlib>
#include <string>

#include <osg/Image>
#include <osg/LightModel>
#include <osg/LightSource>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include "LumevarPixelBuffer.h"
#include "VyDbCmColor.h"
#include "lumevar_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The software GL driver keeps a few blocks of its own past the context's
// end; they are not this module's to free.
#define LUMEVAR_GL_DRIVER_SCOPE __lsan::ScopedDisabler glDriverScope
#else
#define LUMEVAR_GL_DRIVER_SCOPE
#endif

constexpr int kSize = 256;

// A viewer drawing into a pixel buffer, lit by one white light from +z with
// no ambient or specular part, so that a face towards +z shows exactly its
// material's diffuse colour.
class OffscreenView {
public:
    bool open(osg::Group* scene)
    {
        LUMEVAR_GL_DRIVER_SCOPE;
        osg::ref_ptr<osg::Image> pixels = new osg::Image;
        viewer = makePixelBufferViewer(kSize, kSize, pixels.get());
        if (!viewer)
            return false;
        image = pixels;
        viewer->setLightingMode(osg::View::NO_LIGHT);
        osg::Camera* camera = viewer->getCamera();
        camera->setClearColor(osg::Vec4(1, 1, 1, 1));
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);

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

inline void expectColour(const osg::Vec3i& got, const VyDbCmColor& want)
{
    EXPECT_NEAR(got.x(), want.red(), 1);
    EXPECT_NEAR(got.y(), want.green(), 1);
    EXPECT_NEAR(got.z(), want.blue(), 1);
}

// A scene test whose scene is seen through an off-screen view; skipped
// without an X display.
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
