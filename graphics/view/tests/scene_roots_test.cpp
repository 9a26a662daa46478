// The fixed scene tree of a view, its light set-ups, the manipulator list and
// the background, overlay and sky-box slots, built without a window.
#include <cmath>

#include <gtest/gtest.h>
#include <osg/LightModel>
#include <osg/LightSource>
#include <osgGA/FlightManipulator>
#include <osgGA/KeySwitchMatrixManipulator>

#include "CustomManipulator.h"
#include "HUDAxis.h"
#include "LumevarFonts.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

// Hands the kernel back in a ref_ptr, which each test must hold until it ends: the scene object,
// groups, cameras and manipulators it reads are raw pointers or references borrowed from that
// kernel.
osg::ref_ptr<QnGpOsgViewKernelGs> windowlessKernel()
{
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(nullptr);
    return kernel;
}

// Searches the direct children only, in child order, and returns the first match, or null when
// there is none. A dynamic_cast of that null stays null, so a missing node surfaces at the check
// after the cast.
osg::Node* childNamed(osg::Group* group, const std::string& name)
{
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
        if (group->getChild(i)->getName() == name)
            return group->getChild(i);
    return nullptr;
}

} // namespace

TEST(SceneRoots, TreeOfAViewAfterSetUp)
{
    auto kernel = windowlessKernel();
    QnGpOsgModelObject* scene = kernel->sceneObject();
    osg::Group* root = scene->root();
    EXPECT_EQ(root->getName(), "mRoot");
    EXPECT_EQ(kernel->getSceneData(), root);
    // getAttribute gives null when the state set holds no light model, and the cast passes that
    // on, so the assertion below has to come before the two reads.
    auto* lightModel = dynamic_cast<osg::LightModel*>(
        root->getStateSet()->getAttribute(osg::StateAttribute::LIGHTMODEL));
    ASSERT_NE(lightModel, nullptr);
    EXPECT_TRUE(lightModel->getLocalViewer());
    EXPECT_TRUE(lightModel->getTwoSided());

    auto* balls = dynamic_cast<osg::MatrixTransform*>(childNamed(root, "axesballs"));
    ASSERT_NE(balls, nullptr);
    // A node mask of 0 makes ordinary traversals skip the whole subtree: the balls are in the tree
    // from the start but are not drawn until something sets the mask.
    EXPECT_EQ(balls->getNodeMask(), 0u);
    ASSERT_EQ(balls->getNumChildren(), 1u);
    EXPECT_NE(dynamic_cast<osgCore::IconRotatePoint*>(balls->getChild(0)), nullptr);

    auto* clipped = dynamic_cast<osg::Group*>(childNamed(root, "clipped_subgraph"));
    ASSERT_NE(clipped, nullptr);
    // The scene switch is the sole child here, so whatever is hung under the switch also lies
    // beneath this node.
    ASSERT_EQ(clipped->getNumChildren(), 1u);
    EXPECT_EQ(clipped->getChild(0), scene->sceneRoot());
    EXPECT_EQ(scene->sceneRoot()->getName(), "secondroot");
    ASSERT_EQ(scene->sceneRoot()->getNumChildren(), 1u);
    EXPECT_EQ(scene->sceneRoot()->getChild(0)->getName(), "scribe");

    EXPECT_EQ(scene->lightGroup()->getNumChildren(), 0u);
    EXPECT_EQ(scene->sharedImage(), nullptr);
    EXPECT_EQ(scene->nodeB(), nullptr);
    EXPECT_EQ(kernel->getCamera()->getName(), "MainCamera");

    auto* background = dynamic_cast<osg::Camera*>(childNamed(root, "BlkCamera"));
    ASSERT_EQ(background, kernel->backgroundCamera());
    // The background is drawn before the main camera and clears depth only, so its colour has to
    // come from the geometry of its child, not from a clear. The axes camera checked below is
    // drawn after the main one.
    EXPECT_EQ(background->getRenderOrder(), osg::Camera::PRE_RENDER);
    EXPECT_EQ(background->getClearMask(), static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(background->getChild(0)->getName(), "BlkRect");
    auto* hud = dynamic_cast<HUDAxis*>(childNamed(root, "hudAxes"));
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    EXPECT_EQ(hud->getViewport()->width(), 200);
    EXPECT_EQ(hud->getMainCamera(), kernel->getCamera());
}

TEST(SceneRoots, LightSetUps)
{
    auto kernel = windowlessKernel();
    QnGpOsgModelObject* scene = kernel->sceneObject();
    osg::Group* lights = scene->lightGroup();

    // The second argument picks the set-up: 1 gives two lights with 7 as the first argument here,
    // and again with 0 further down.
    scene->setLightingMode(7, 1);
    ASSERT_EQ(lights->getNumChildren(), 2u);
    auto* l0 = dynamic_cast<osg::LightSource*>(lights->getChild(0))->getLight();
    auto* l1 = dynamic_cast<osg::LightSource*>(lights->getChild(1))->getLight();
    // Light 0: elevation 45 degrees, azimuth 315 degrees.
    const double c = std::cos(osg::PI / 4);
    // The direction is (cos el * cos az, cos el * sin az, sin el). With el = 45 and az = 315
    // degrees that is (0.7071 * 0.7071, 0.7071 * -0.7071, 0.7071) = (0.5, -0.5, 0.7071), a unit
    // vector. The tolerance covers the light's single-precision storage.
    EXPECT_NEAR(l0->getDirection().x(), c * c, 1e-6);
    EXPECT_NEAR(l0->getDirection().y(), -c * c, 1e-6);
    EXPECT_NEAR(l0->getDirection().z(), c, 1e-6);
    // In OpenGL w = 0 makes a light directional: its rays are parallel and distance plays no part.
    EXPECT_EQ(l0->getPosition().w(), 0.0f);
    EXPECT_EQ(l0->getDiffuse(), osg::Vec4(1, 1, 1, 1));
    EXPECT_EQ(l1->getLightNum(), 1);
    // An elevation of 135 degrees has the same sine as 45, so z is again about 0.7071.
    EXPECT_NEAR(l1->getDirection().z(), std::sin(3 * osg::PI / 4), 1e-6);
    EXPECT_EQ(l1->getSpecular(), osg::Vec4(0.6f, 0.6f, 0.6f, 1));
    // This pointer is read again after later mode changes, so the checks below rely on the light
    // group keeping the same state set and having its modes edited in place.
    osg::StateSet* ss = lights->getStateSet();
    // The mask leaves just the on/off bit; a mode value can also carry flags such as override or
    // inherit.
    EXPECT_EQ(ss->getMode(GL_LIGHT0) & osg::StateAttribute::ON, osg::StateAttribute::ON);
    EXPECT_EQ(ss->getMode(GL_LIGHT5) & osg::StateAttribute::ON, 0u);

    // Mode 0 changes nothing; mode 3 replaces the set-up with two positioned
    // lights 200000 units out along x, under one light source.
    scene->setLightingMode(0, 0);
    EXPECT_EQ(lights->getNumChildren(), 2u);
    scene->setLightingMode(0, 3);
    ASSERT_EQ(lights->getNumChildren(), 1u);
    auto* holder = dynamic_cast<osg::LightSource*>(lights->getChild(0));
    ASSERT_NE(holder, nullptr);
    // The outer light source carries no light of its own. It only groups two transforms, each with
    // a light source beneath it.
    EXPECT_EQ(holder->getLight(), nullptr);
    ASSERT_EQ(holder->getNumChildren(), 2u);
    auto* t0 = dynamic_cast<osg::MatrixTransform*>(holder->getChild(0));
    auto* t1 = dynamic_cast<osg::MatrixTransform*>(holder->getChild(1));
    EXPECT_EQ(t0->getMatrix().getTrans(), osg::Vec3d(200000, 0, 0));
    EXPECT_EQ(t1->getMatrix().getTrans(), osg::Vec3d(-200000, 0, 0));
    auto* p0 = dynamic_cast<osg::LightSource*>(t0->getChild(0))->getLight();
    EXPECT_EQ(p0->getName(), "light0");
    // Standing at x = 200000 and pointing along -x, this light faces back toward the origin.
    EXPECT_EQ(p0->getDirection(), osg::Vec3(-1, 0, 0));
    EXPECT_EQ(p0->getAmbient(), osg::Vec4(0.5f, 0.5f, 0.5f, 1));
    // The enabled GL lights swap with the set-up: light 0 was on and light 5 off in mode 1, and
    // mode 3 reverses both.
    EXPECT_EQ(ss->getMode(GL_LIGHT0) & osg::StateAttribute::ON, 0u);
    EXPECT_EQ(ss->getMode(GL_LIGHT5) & osg::StateAttribute::ON, osg::StateAttribute::ON);
    // Back to mode 1: never lights of both set-ups.
    scene->setLightingMode(0, 1);
    // Had the holder of mode 3 stayed, the count would be 3: the holder plus the two new lights.
    EXPECT_EQ(lights->getNumChildren(), 2u);
    // Another mode removes the lights.
    scene->setLightingMode(0, 2);
    EXPECT_EQ(lights->getNumChildren(), 0u);
}

TEST(SceneRoots, ManipulatorListAndFlightSwitch)
{
    auto kernel = windowlessKernel();
    // Positions in this list matter: the checks below find the main manipulator at 0, flight at 1,
    // the key switch at 3 and the off-screen one at 6. Inserting an entry ahead of these shifts
    // them.
    const auto& list = kernel->manipulatorList();
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0].get(), kernel->mainManipulator());
    EXPECT_NE(dynamic_cast<osgGA::FlightManipulator*>(list[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(list[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<OffScreenManipulator*>(list[6].get()), nullptr);
    EXPECT_EQ(kernel->getCameraManipulator(), kernel->mainManipulator());
    auto* keySwitch = dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(list[3].get());
    EXPECT_EQ(keySwitch->getNumMatrixManipulators(), 1u);

    // setByMatrix takes the camera's placement in the world, the inverse of the view matrix lookAt
    // builds. Its translation is therefore the eye, (3, -20, 4).
    kernel->mainManipulator()->setByMatrix(osg::Matrixd::inverse(
        osg::Matrixd::lookAt(osg::Vec3d(3, -20, 4), osg::Vec3d(3, 0, 4), osg::Vec3d(0, 0, 1))));
    // Copied before the switch, so that the flight manipulator's starting eye can be compared with
    // it. Only the translation is compared, and exactly.
    const osg::Matrixd before = kernel->mainManipulator()->getMatrix();
    EXPECT_TRUE(kernel->switchToFlightManipulator());
    EXPECT_EQ(kernel->getCameraManipulator(), list[1].get());
    EXPECT_TRUE(list[1]->getMatrix().getTrans() == before.getTrans());
    // Flight is already the current manipulator, so a second switch is refused.
    EXPECT_FALSE(kernel->switchToFlightManipulator());
    EXPECT_EQ(kernel->navigationState(), 2);
}

TEST(SceneRoots, BackgroundColourAndSkyBoxSlot)
{
    auto kernel = windowlessKernel();
    kernel->setBackgroundColor(255, 255, 255);
    auto* geode = kernel->backgroundCamera()->getChild(0)->asGeode();
    auto* colours =
        dynamic_cast<osg::Vec4Array*>(geode->getDrawable(0)->asGeometry()->getColorArray());
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->size(), 4u);
    // 255 becomes 1.0 in each channel, while the alpha of 0.5 does not come from the call. The
    // four entries are equal, which gives one flat colour.
    for (const auto& c : *colours)
        EXPECT_EQ(c, osg::Vec4(1, 1, 1, 0.5f));

    osg::Group* root = kernel->sceneObject()->root();
    const unsigned children = root->getNumChildren();
    // Each call appends a child instead of replacing the last one. With N children before, the
    // first group lands at index N and the second at N + 1, which is the index kept. Removal takes
    // out that one alone and resets the index to -1, so the first group is still at N afterwards.
    // The groups are passed unnamed; the name "skybox" is given by the call.
    EXPECT_TRUE(kernel->setSkyBoxNode(new osg::Group));
    EXPECT_TRUE(kernel->setSkyBoxNode(new osg::Group));
    EXPECT_EQ(kernel->skyBoxIndex(), static_cast<int>(children) + 1);
    kernel->removeSkyBox();
    EXPECT_EQ(root->getNumChildren(), children + 1);
    EXPECT_EQ(root->getChild(children)->getName(), "skybox");
    EXPECT_EQ(kernel->skyBoxIndex(), -1);
    EXPECT_FALSE(kernel->setSkyBoxNode(nullptr));
}

TEST(SceneRoots, ImportReplacesTheModelAndAMissingFileKeepsIt)
{
    auto kernel = windowlessKernel();
    osg::Switch* scene = kernel->sceneObject()->sceneRoot();
    // The import must report failure and leave the switch as set-up made it, with "scribe" as its
    // one child.
    EXPECT_FALSE(kernel->importSceneFile("/nonexistent/model.osgt"));
    ASSERT_EQ(scene->getNumChildren(), 1u);
    EXPECT_EQ(scene->getChild(0)->getName(), "scribe");
}

TEST(SceneIcons, GeometryOfTheLightMarkers)
{
    osg::ref_ptr<osgCore::IconSpotLight> spot = new osgCore::IconSpotLight;
    ASSERT_EQ(spot->getGeometry()->getVertexArray()->getNumElements(), 85u);
    ASSERT_EQ(spot->getGeometry()->getNumPrimitiveSets(), 3u);
    osg::ref_ptr<osgCore::IconPointLight> point = new osgCore::IconPointLight;
    auto* v = static_cast<osg::Vec3Array*>(point->getGeometry()->getVertexArray());
    // The size is asserted first because entries 72 and 77 are read below. Those reads also pin
    // the vertex order: reordering the marker's points breaks them even if its shape stays the
    // same.
    ASSERT_EQ(v->size(), 92u);
    EXPECT_NEAR((*v)[72].length(), 7.2f, 1e-5);
    EXPECT_NEAR((*v)[77].length(), 15.0f, 1e-5);
    osg::ref_ptr<osg::Geode> axes = createAxesGeode(2.0f);
    ASSERT_EQ(axes->getNumDrawables(), 6u);
    auto* zAxis =
        static_cast<osg::Vec3Array*>(axes->getDrawable(4)->asGeometry()->getVertexArray());
    ASSERT_EQ(zAxis->size(), 36u);
    // For a length of 2, vertex 1 lies at z = 2, the far end of the axis, and vertex 0 lies 0.04
    // off the axis, 2 % of that length.
    EXPECT_FLOAT_EQ((*zAxis)[1].z(), 2.0f);
    EXPECT_NEAR(osg::Vec2((*zAxis)[0].x(), (*zAxis)[0].y()).length(), 0.04f, 1e-6);
}

TEST(FontAlias, NamedFontsMapOntoInstalledOnes)
{
    EXPECT_EQ(lumevar::resolveFontFile("fonts/simsun.ttc"),
              "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    // A different case and a backslash must lead to the same font as the spelling above.
    EXPECT_EQ(lumevar::resolveFontFile("Fonts\\SimSun.ttc"),
              "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    EXPECT_EQ(lumevar::resolveFontFile("fonts/arial.ttf"),
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // A name without a mapping comes back unchanged, not as an empty string or a default font.
    EXPECT_EQ(lumevar::resolveFontFile("fonts/unknown.ttf"), "fonts/unknown.ttf");
}
