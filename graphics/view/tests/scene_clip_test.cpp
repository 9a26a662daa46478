// Clipping the whole scene from an entity: a clip box, one clip plane or
// none, set on the clip node of the view's scene roots; and a picture whose
// clipped half shows the background.
#include <osg/ClipNode>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include "CQnGpViewBaseUtils.h"
#include "QnGeMatrix.h"
#include "QnGpOsgModelObject.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

// View utilities that hand out one scene-roots object and nothing else.
class SceneOnlyViewUtils : public CQnGpViewBaseUtils {
public:
    explicit SceneOnlyViewUtils(CQnGpOsgModelObjectBase* scene) : scene_(scene) {}
    void setViewKernel(CQNGPViewKernelBase*) override {}
    void* getOsgViewer() override { return nullptr; }
    void initViewer(void*, void*) override {}
    int onWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return 0; }
    void* getDataSubset() override { return nullptr; }
    void setDataSubset(void*) override {}
    CQnGpOsgModelObjectBase* getOsgModel() override { return scene_; }
    void zoomAll() override {}
    void invalidate(int) override {}

private:
    CQnGpOsgModelObjectBase* scene_;
};

// Whether the world point passes every plane of the scene's clip node, the
// planes placed by the clip transform above it.
bool keeps(QnGpOsgModelObject& scene, const osg::Vec3d& world)
{
    osg::ClipNode* clip = scene.reserved8();
    const osg::Matrixd toClip = osg::Matrixd::inverse(scene.reserved10()->getMatrix());
    const osg::Vec3d p = world * toClip;
    for (unsigned i = 0; i < clip->getNumClipPlanes(); ++i)
        if (clip->getClipPlane(i)->getClipPlane() * osg::Vec4d(p, 1.0) < 0)
            return false;
    return true;
}

unsigned clipModesOn(osg::Switch* clipped)
{
    unsigned on = 0;
    const osg::StateSet* state = clipped->getStateSet();
    for (unsigned i = 0; state && i < 8; ++i)
        if (state->getMode(GL_CLIP_PLANE0 + i) & osg::StateAttribute::ON)
            ++on;
    return on;
}

class GeometryClipTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        scene = std::make_unique<QnGpOsgModelObject>(nullptr);
        viewUtils = std::make_unique<SceneOnlyViewUtils>(scene.get());
        utils->setGpViewBaseUtils(viewUtils.get(), nullptr);
        // The model hangs under the scene switch, as a view puts it.
        scene->sceneRoot()->addChild(root.get());
        scene->root()->addChild(scene->sceneRoot());
    }
    void TearDown() override
    {
        utils->setGpViewBaseUtils(nullptr, nullptr);
        LumevarSceneTest::TearDown();
    }

    // Draws a clip entity through the function; its result.
    int clipWith(std::function<int(QnGiWorldGeometry*)> request)
    {
        int result = -1;
        appendShape(
            [&](QnGiWorldGeometry* g) {
                result = request(g);
                return g->points(nullptr, 0) + 1;
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        return result;
    }

    std::unique_ptr<QnGpOsgModelObject> scene;
    std::unique_ptr<SceneOnlyViewUtils> viewUtils;
};

} // namespace

TEST_F(GeometryClipTest, ClipBoxPlaneAndRemovalReachTheSceneClipNode)
{
    // A model at survey coordinates fixes the scene origin first.
    appendRectangle(500000, 3500000, 10, 20, 20, VyDbCmColor(255, 0, 0));
    handOver();
    const osg::Vec3d o(500000, 3500000, 10);

    EXPECT_EQ(clipWith([&](QnGiWorldGeometry* g) {
                  return g->clipBox(QnGePoint(o.x(), o.y(), o.z() - 1),
                                    QnGePoint(o.x() + 10, o.y() + 10, o.z() + 1),
                                    translation(5, 0, 0));
              }),
              1);
    EXPECT_EQ(scene->reserved8()->getNumClipPlanes(), 6u);
    EXPECT_EQ(clipModesOn(scene->sceneRoot()), 6u);
    // The box moved 5 along x by its matrix, a millimetre larger each way.
    struct Probe {
        osg::Vec3d at;
        bool kept;
    };
    const Probe boxProbes[] = {
        {{5.5, 5, 0}, true},           {{14.9995, 9.9995, 0.5}, true}, {{4.998, 5, 0}, false},
        {{15.002, 5, 0}, false},       {{10, 10.002, 0}, false},       {{10, 5, 1.002}, false},
        {{5.0005, -0.0005, -1}, true},
    };
    for (const Probe& p : boxProbes)
        EXPECT_EQ(keeps(*scene, o + p.at), p.kept) << p.at.x() << " " << p.at.y();

    // One plane replaces the box: x <= 7.001 of the matrix's frame, the
    // frame moved 1 along x; y and z do not matter.
    const double h = o.x() + 7;
    EXPECT_EQ(
        clipWith([&](QnGiWorldGeometry* g) { return g->clipPlane(&h, translation(1, 0, 0)); }), 1);
    EXPECT_EQ(scene->reserved8()->getNumClipPlanes(), 1u);
    EXPECT_EQ(clipModesOn(scene->sceneRoot()), 1u);
    const osg::Vec4d equation = scene->reserved8()->getClipPlane(0u)->getClipPlane();
    EXPECT_EQ(osg::Vec3d(equation.x(), equation.y(), equation.z()), osg::Vec3d(-1, 0, 0));
    const Probe planeProbes[] = {
        {{-50, 0, 0}, true},    {{8, 1e6, -1e6}, true},   {{8.0005, -1e6, 1e6}, true},
        {{8.002, 0, 0}, false}, {{8.002, 1e6, 0}, false}, {{7.5, 0, 0}, true},
    };
    for (const Probe& p : planeProbes)
        EXPECT_EQ(keeps(*scene, o + p.at), p.kept) << p.at.x() << " " << p.at.y();

    EXPECT_EQ(clipWith([](QnGiWorldGeometry* g) { return g->removeClip(); }), 1);
    EXPECT_EQ(scene->reserved8()->getNumClipPlanes(), 0u);
    EXPECT_EQ(clipModesOn(scene->sceneRoot()), 0u);
    EXPECT_TRUE(scene->reserved10()->getMatrix().isIdentity());
}

TEST_F(GeometryClipTest, ClipBoxAtSurveyCoordinatesFarFromTheSceneOriginKeepsItsMillimetres)
{
    // A model in a small frame of its own fixes the scene origin near zero;
    // the box is asked for at survey coordinates with centimetre fractions.
    appendRectangle(0, 0, 10, 1, 1, VyDbCmColor(255, 0, 0));
    handOver();
    const osg::Vec3d lo(500000.37, 3500000.61, 12.3), hi(500010.37, 3500010.61, 14.3);
    EXPECT_EQ(clipWith([&](QnGiWorldGeometry* g) {
                  return g->clipBox(QnGePoint(lo.x(), lo.y(), lo.z()),
                                    QnGePoint(hi.x(), hi.y(), hi.z()), QnGeMatrix());
              }),
              1);
    // Half a millimetre inside the margin of a millimetre is kept, two
    // millimetres beyond it is not, on every face.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        osg::Vec3d inLow = (lo + hi) / 2, outLow = inLow, inHigh = inLow, outHigh = inLow;
        inLow[k] = lo[k] - 0.0005;
        outLow[k] = lo[k] - 0.002;
        inHigh[k] = hi[k] + 0.0005;
        outHigh[k] = hi[k] + 0.002;
        EXPECT_TRUE(keeps(*scene, inLow));
        EXPECT_FALSE(keeps(*scene, outLow));
        EXPECT_TRUE(keeps(*scene, inHigh));
        EXPECT_FALSE(keeps(*scene, outHigh));
    }
}

TEST_F(GeometryClipTest, WithoutAViewTheClipRequestsChangeNothing)
{
    utils->setGpViewBaseUtils(nullptr, nullptr);
    const double h = 1;
    EXPECT_EQ(clipWith([](QnGiWorldGeometry* g) {
                  return g->clipBox(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1), QnGeMatrix());
              }),
              0);
    EXPECT_EQ(clipWith([&](QnGiWorldGeometry* g) { return g->clipPlane(&h, QnGeMatrix()); }), 0);
    EXPECT_EQ(clipWith([](QnGiWorldGeometry* g) { return g->removeClip(); }), 0);
    EXPECT_EQ(scene->reserved8()->getNumClipPlanes(), 0u);
    EXPECT_EQ(clipModesOn(scene->sceneRoot()), 0u);
}

class GeometryClipPictureTest : public GeometryClipTest {
protected:
    void SetUp() override
    {
        GeometryClipTest::SetUp();
        if (!view.open(scene->root()))
            GTEST_SKIP() << "no X display for an off-screen pixel buffer";
    }
    void TearDown() override
    {
        {
            LUMEVAR_GL_DRIVER_SCOPE;
            view.viewer = nullptr;
        }
        GeometryClipTest::TearDown();
    }

    OffscreenView view;
};

TEST_F(GeometryClipPictureTest, ClippedHalfShowsTheBackground)
{
    appendRectangle(0, 0, 0, 10, 10, VyDbCmColor(255, 0, 0));
    handOver();
    view.frame(osg::Vec3d(5, 5, 0), 12);
    const int left = kSize / 4, right = 3 * kSize / 4, middle = kSize / 2;
    EXPECT_LT(view.pixel(left, middle).y(), 100);
    EXPECT_LT(view.pixel(right, middle).y(), 100);

    // Keep only x <= 5: the right half is cut away.
    ASSERT_EQ(clipWith([](QnGiWorldGeometry* g) {
                  return g->clipBox(QnGePoint(-1, -1, -1), QnGePoint(5, 11, 1), QnGeMatrix());
              }),
              1);
    view.frame(osg::Vec3d(5, 5, 0), 12);
    view.save("clip_box.png");
    EXPECT_LT(view.pixel(left, middle).y(), 100);
    EXPECT_EQ(view.pixel(right, middle), osg::Vec3i(255, 255, 255));

    ASSERT_EQ(clipWith([](QnGiWorldGeometry* g) { return g->removeClip(); }), 1);
    view.frame(osg::Vec3d(5, 5, 0), 12);
    EXPECT_LT(view.pixel(right, middle).y(), 100);

    // One plane at x = 5 cuts the same half away; y plays no part.
    const double h = 5;
    ASSERT_EQ(clipWith([&](QnGiWorldGeometry* g) { return g->clipPlane(&h, QnGeMatrix()); }), 1);
    view.frame(osg::Vec3d(5, 5, 0), 12);
    view.save("clip_plane.png");
    EXPECT_LT(view.pixel(left, middle).y(), 100);
    EXPECT_LT(view.pixel(left, kSize / 8).y(), 100);
    EXPECT_EQ(view.pixel(right, middle), osg::Vec3i(255, 255, 255));
    EXPECT_EQ(view.pixel(right, 7 * kSize / 8), osg::Vec3i(255, 255, 255));
}
