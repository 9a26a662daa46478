// Value-coloured faces: colours come from the client's colour ramp, one
// value per face or one per corner, white without a ramp or without a value;
// and a picture of two faces in their ramp colours.
#include <osg/Geode>
#include <osg/Geometry>

#include "QnLumevarGeometry.h"
#include "VydbRibbonColor.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

// Two unit squares side by side in the plane z = 0, two faces each, three
// corners per face: the left one over x in [-1, 0], the right over [0, 1].
std::vector<QnGePoint> twoSquares(double x0, double y0)
{
    std::vector<QnGePoint> p;
    for (double left : {-1.0, 0.0}) {
        const QnGePoint a(x0 + left, y0 - 0.5, 0), b(x0 + left + 1, y0 - 0.5, 0),
            c(x0 + left + 1, y0 + 0.5, 0), d(x0 + left, y0 + 0.5, 0);
        for (const QnGePoint& q : {a, b, c, a, c, d})
            p.push_back(q);
    }
    return p;
}

// The ramp 0 red, 2 green, 4 blue.
void fillRamp(bool gradient)
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ASSERT_NE(ramp, nullptr);
    ramp->ClearColor();
    ramp->AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp->AddToColorMap(2.0, VyDbCmColor(0, 255, 0));
    ramp->AddToColorMap(4.0, VyDbCmColor(0, 0, 255));
    ramp->SetGradient(gradient);
}

std::vector<osg::Vec4> coloursOf(QnDbEntity* entity)
{
    struct Colours : osg::NodeVisitor {
        Colours() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable& d) override
        {
            if (auto* g = d.asGeometry())
                if (auto* c = dynamic_cast<osg::Vec4Array*>(g->getColorArray()))
                    found.insert(found.end(), c->begin(), c->end());
        }
        std::vector<osg::Vec4> found;
    } colours;
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    if (node && node->osgNode())
        node->osgNode()->accept(colours);
    return colours.found;
}

osg::Vec4 rgb(int r, int g, int b) { return osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

} // namespace

TEST_F(LumevarSceneTest, ValueStripsTakeTheirColoursFromTheRamp)
{
    const std::vector<QnGePoint> pts = twoSquares(5e5, 3.4e6);
    const int32_t strips[2] = {2, 2};
    struct Case {
        const char* what;
        bool ramp;
        std::vector<double> values;
        std::vector<osg::Vec4> corners; // the colour of each face's corners, face by face
    };
    const osg::Vec4 red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255),
                    white = rgb(255, 255, 255);
    const std::vector<Case> cases = {
        {"one value per face", true, {0, 0, 4, 2}, {red, red, blue, green}},
        {"fewer values than faces: the rest white", true, {4, 2}, {blue, green, white, white}},
        {"an empty ramp: white", false, {0, 0, 4, 2}, {white, white, white, white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ramp)
            fillRamp(false);
        else
            vygsGetOrCreateRibbonColorData()->ClearColor();
        int answer = -1;
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                answer = g->valueColoredStrips(pts.data(), int32_t(pts.size()), c.values.data(),
                                               int32_t(c.values.size()), strips, 2);
                return 1;
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        EXPECT_EQ(answer, 1);
        const std::vector<osg::Vec4> got = coloursOf(shape);
        ASSERT_EQ(got.size(), pts.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.corners[i / 3]) << "corner " << i;
    }
    // One value per corner: each corner its own colour.
    fillRamp(true);
    std::vector<double> perCorner(pts.size());
    for (size_t i = 0; i < perCorner.size(); ++i)
        perCorner[i] = (i % 3) * 2.0;
    TestShape* blended = appendShape(
        [&](QnGiWorldGeometry* g) {
            return g->valueColoredStrips(pts.data(), int32_t(pts.size()), perCorner.data(),
                                         int32_t(perCorner.size()), strips, 2);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    const std::vector<osg::Vec4> got = coloursOf(blended);
    ASSERT_EQ(got.size(), pts.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], (i % 3 == 0 ? red : (i % 3 == 1 ? green : blue))) << "corner " << i;
    vygsGetOrCreateRibbonColorData()->ClearColor();
}

TEST_F(LumevarRenderTest, ValueStripsShowTheirRampColours)
{
    fillRamp(false);
    const std::vector<QnGePoint> pts = twoSquares(0, 0);
    const std::vector<double> values = {0, 0, 4, 4};
    const int32_t strips[2] = {2, 2};
    appendShape(
        [&](QnGiWorldGeometry* g) {
            return g->valueColoredStrips(pts.data(), int32_t(pts.size()), values.data(),
                                         int32_t(values.size()), strips, 2);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    view.frame(osg::Vec3d(0, 0, 0), 4.0);
    view.save("value_strips.png");
    // 2 m of 4 m: the squares cover the middle half, red left, blue right.
    expectColour(view.pixel(kSize / 2 - 32, kSize / 2), VyDbCmColor(255, 0, 0));
    expectColour(view.pixel(kSize / 2 + 32, kSize / 2), VyDbCmColor(0, 0, 255));
    expectColour(view.pixel(kSize / 2, kSize / 2 + 100), VyDbCmColor(255, 255, 255));
    vygsGetOrCreateRibbonColorData()->ClearColor();
}
