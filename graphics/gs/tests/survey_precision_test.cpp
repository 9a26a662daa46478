// Entities at survey coordinates keep their place to the millimetre, whether
// they draw at survey coordinates or in a small frame of their own that
// their matrix moves there, and whichever frame fixed the scene origin.
#include <functional>
#include <string>
#include <vector>

#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "QnGeVector.h"
#include "QnGiWorldGeometry.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

using Draw = std::function<int(QnGiWorldGeometry*, const QnGePoint&)>;

struct Kind {
    const char* what;
    Draw draw;
};

// A small solid at the point, so that an entity of only a label still has
// a box of its own geometry.
int tetrahedron(QnGiWorldGeometry* g, const QnGePoint& p)
{
    const QnGePoint a = p, b(p.x + 0.125, p.y, p.z), c(p.x, p.y + 0.125, p.z),
                    d(p.x, p.y, p.z + 0.125);
    const VyDbCmColor colour(1, 2, 3);
    return g->triangle(a, b, c, colour) + g->triangle(a, b, d, colour) +
           g->triangle(a, c, d, colour);
}

// What is drawn through a transform placed at the point: labels, markers,
// solids, signs, road pieces, screen text and chainage lines.
std::vector<Kind> placedKinds()
{
    return {
        {"label over a marker",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             g->cylinderMarker(p, 0.5);
             return g->autoTransformText(QnGePoint(p.x, p.y, p.z + 2), "ZK1",
                                         VyDbCmColor(10, 20, 30), 2.0, 5, false, "", 0.0f, 1.0f);
         }},
        {"marker",
         [](QnGiWorldGeometry* g, const QnGePoint& p) { return g->cylinderMarker(p, 0.5); }},
        {"light marker",
         [](QnGiWorldGeometry* g, const QnGePoint& p) { return g->lightMarker(p, 2, 1, 1.0); }},
        {"cylinder",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             return g->cylinder(p, QnGeVector(0, 0, 1), 0.5, 2.0);
         }},
        {"cone", [](QnGiWorldGeometry* g,
                    const QnGePoint& p) { return g->cone(p, QnGeVector(0, 1, 1), 1.0, 2.0); }},
        {"ellipsoid",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             return g->ellipsoid(QnGeVector(1, 0, 0), p, 1.0, 0.5, 0.25);
         }},
        {"sign",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             const QnGiSignRecord sign{{p.x, p.y, p.z}, {1.0, 0.5, 0.25}, L"K1"};
             return g->signBase(sign);
         }},
        {"screen text over a marker",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             g->cylinderMarker(p, 0.5);
             return g->text(QnGePoint(p.x, p.y, p.z + 2), 12.0, L"K1", 0.0,
                            VyDbCmColor(10, 20, 30));
         }},
        {"chainage line",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             const QnGePoint path[3] = {p, QnGePoint(p.x + 150, p.y, p.z),
                                        QnGePoint(p.x + 150, p.y + 80, p.z + 3)};
             return g->mileageLine(path, 3, VyDbCmColor(0, 0, 255), 1.0, VyDbCmColor(255, 0, 0),
                                   2.0, L"K%d+%03d", 0, 0, 1200.0);
         }},
        {"road",
         [](QnGiWorldGeometry* g, const QnGePoint& p) {
             const QnGePoint line[3] = {p, QnGePoint(p.x + 10, p.y, p.z),
                                        QnGePoint(p.x + 10, p.y + 10, p.z + 1)};
             return g->road(line, 3, 4.0, L"", L"", L"");
         }},
    };
}

// The above and what is drawn as vertices of the entity's own geometry.
std::vector<Kind> allKinds()
{
    std::vector<Kind> kinds = placedKinds();
    kinds.push_back({"label", [](QnGiWorldGeometry* g, const QnGePoint& p) {
                         tetrahedron(g, p);
                         return g->autoTransformText(p, "YS1", VyDbCmColor(10, 20, 30), 2.0, 3,
                                                     true, "", 0.5f, 2.0f);
                     }});
    kinds.push_back({"solid of triangles", tetrahedron});
    kinds.push_back(
        {"sphere", [](QnGiWorldGeometry* g, const QnGePoint& p) { return g->sphere(p, 0.75); }});
    kinds.push_back(
        {"box", [](QnGiWorldGeometry* g, const QnGePoint& p) { return g->box(p, 1.5, 1.0, 0.5); }});
    return kinds;
}

const QnGePoint kSmall(0.37, 0.61, 12.3);
const QnGePoint kSurvey(500000.37, 3500000.61, 12.3);
const QnGeMatrix kToSurvey = translation(500000, 3500000, 0);

} // namespace

class SurveyPrecisionTest : public LumevarSceneTest {
protected:
    // An entity drawing the kind at the point, moved by the matrix.
    TestShape* append(const Draw& draw, const QnGePoint& at, const QnGeMatrix& placement)
    {
        TestShape* shape = appendShape([draw, at](QnGiWorldGeometry* g) { return draw(g, at); },
                                       VyDbCmColor(200, 20, 20));
        shape->SetVyDbShapeEntityMartix(placement);
        return shape;
    }
    // The world bounds of the entity's node, as the program asks for them.
    static osg::BoundingBoxd boundsOf(QnDbEntity* entity)
    {
        osg::BoundingBoxd result;
        auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
        QnDbExtents box;
        if (!node || !node->bounds(box))
            return result;
        result.expandBy(osg::Vec3d(box.minPoint().x, box.minPoint().y, box.minPoint().z));
        result.expandBy(osg::Vec3d(box.maxPoint().x, box.maxPoint().y, box.maxPoint().z));
        return result;
    }
    static void expectMoved(const osg::BoundingBoxd& got, const osg::BoundingBoxd& reference,
                            const osg::Vec3d& by)
    {
        ASSERT_TRUE(got.valid());
        ASSERT_TRUE(reference.valid());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got._min[k], reference._min[k] + by[k], 1e-3) << "axis " << k;
            EXPECT_NEAR(got._max[k], reference._max[k] + by[k], 1e-3) << "axis " << k;
        }
    }
};

TEST_F(SurveyPrecisionTest, EntitiesMovedFromTheirOwnFrameKeepTheirBoundsToTheMillimetre)
{
    // A model drawn in its own small frame and moved to survey coordinates
    // by its matrix fixes the scene origin in that frame: each entity's box
    // is its box at the small coordinates, moved, whether it stands in that
    // frame or was drawn at survey coordinates.
    const osg::Vec3d shift(500000, 3500000, 0);
    append(tetrahedron, QnGePoint(0, 0, 10), kToSurvey);
    handOver();
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.what);
        TestShape* small = append(kind.draw, kSmall, QnGeMatrix());
        TestShape* moved = append(kind.draw, kSmall, kToSurvey);
        handOver();
        expectMoved(boundsOf(moved), boundsOf(small), shift);
    }
}

TEST_F(SurveyPrecisionTest, LabelsMarkersAndSolidsFarFromTheSceneOriginKeepTheirPlace)
{
    // The scene origin fixed at survey coordinates by a model drawn there;
    // another model draws in its own small frame, moved to the same place
    // by its matrix. What stands on a transform at a point of that frame
    // lands where the same drawn at survey coordinates lands.
    appendRectangle(500000, 3500000, 10, 1, 1, VyDbCmColor(0, 0, 0));
    handOver();
    for (const Kind& kind : placedKinds()) {
        SCOPED_TRACE(kind.what);
        TestShape* there = append(kind.draw, kSurvey, QnGeMatrix());
        TestShape* moved = append(kind.draw, kSmall, kToSurvey);
        handOver();
        expectMoved(boundsOf(moved), boundsOf(there), osg::Vec3d());
    }
}

// Model files keep the coordinates of their files: a box at survey
// coordinates written to a file stands where the file puts it, read from
// the file or its stream or handed back, whether the scene origin was fixed
// before it or by it.
class SurveyModelFileTest : public SurveyPrecisionTest {
protected:
    void drawModels(bool originFirst)
    {
        TempFolder temp("lumevar_survey_models");
        osg::ref_ptr<osg::Geode> model = new osg::Geode;
        model->addDrawable(new osg::ShapeDrawable(
            new osg::Box(osg::Vec3(500000.5f, 3500001.0f, 11.5f), 1.0f, 2.0f, 3.0f)));
        const std::string file = (temp.path() / "box.osgb").string();
        ASSERT_TRUE(osgDB::writeNodeFile(*model, file));
        const std::wstring wide(file.begin(), file.end());
        if (originFirst) {
            appendRectangle(499950, 3499950, 0, 1, 1, VyDbCmColor(0, 0, 0));
            handOver();
        }
        void* handedOut = nullptr;
        std::vector<unsigned char> stream;
        TestShape* read = appendShape(
            [&](QnGiWorldGeometry* g) {
                handedOut = g->loadModelFile(wide.c_str());
                size_t length = 0;
                unsigned char* bytes = g->saveModelToBuffer(handedOut, length);
                if (bytes)
                    stream.assign(bytes, bytes + length);
                g->freeBufferArray(&bytes, 1);
                return handedOut ? 1 : 0;
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        ASSERT_NE(handedOut, nullptr);
        ASSERT_FALSE(stream.empty());
        appendRectangle(500100, 3500100, 0, 1, 1, VyDbCmColor(0, 0, 0));
        TestShape* fromStream = appendShape(
            [&](QnGiWorldGeometry* g) {
                return g->loadModelFromBuffer(stream.data(), stream.size()) ? 1 : 0;
            },
            VyDbCmColor(0, 0, 0));
        TestShape* again = appendShape(
            [&](QnGiWorldGeometry* g) { return g->addModelNode(handedOut); }, VyDbCmColor(0, 0, 0));
        TestShape* posed = appendShape(
            [&](QnGiWorldGeometry* g) {
                return g->loadIveAxisAngle(wide.c_str(), QnGePoint(-500000, -3500000, 0),
                                           QnGeVector(0, 0, 1), 0.0, 1.0) != nullptr;
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        osg::BoundingBoxd written;
        written.expandBy(osg::Vec3d(500000, 3500000, 10));
        written.expandBy(osg::Vec3d(500001, 3500002, 13));
        for (TestShape* shape : {read, fromStream, again}) {
            SCOPED_TRACE(shape == read ? "read" : shape == again ? "handed back" : "stream");
            expectMoved(boundsOf(shape), written, osg::Vec3d());
        }
        // A pose places the file's coordinates, from where they are.
        expectMoved(boundsOf(posed), written, osg::Vec3d(-500000, -3500000, 0));
    }
};

TEST_F(SurveyModelFileTest, ModelFilesStandAtTheirFilesCoordinatesWithAnOriginFixedBefore)
{
    drawModels(true);
}

TEST_F(SurveyModelFileTest, ModelFilesStandAtTheirFilesCoordinatesWhenTheyFixTheOrigin)
{
    drawModels(false);
}

class SurveyPrecisionRenderTest : public LumevarRenderTest {};

TEST_F(SurveyPrecisionRenderTest, MarkerMovedFromItsOwnFrameRendersInPlaceWithoutJitter)
{
    // The scene origin at survey coordinates; the marker drawn in a small
    // frame of its own and moved there. Seen from above over 6.4 m (40
    // pixels a metre), the red parts of the marker are centred on its
    // survey point.
    appendRectangle(499990, 3499990, 0, 1, 1, VyDbCmColor(0, 0, 0));
    TestShape* marker =
        appendShape([](QnGiWorldGeometry* g) { return g->cylinderMarker(kSmall, 0.5); },
                    VyDbCmColor(200, 20, 20));
    marker->SetVyDbShapeEntityMartix(kToSurvey);
    handOver();

    const osg::Vec3d centre(kSurvey.x, kSurvey.y, kSurvey.z);
    const auto red = [this](int x, int y) {
        const osg::Vec3i p = view.pixel(x, y);
        return p.x() > 200 && p.y() < 60 && p.z() < 60;
    };
    view.frame(centre, 6.4);
    view.save("survey_marker.png");
    int left = kSize, right = -1, bottom = kSize, top = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (red(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    ASSERT_GE(right, left);
    // The widest red ring (0.5 m across its radius) spans 40 pixels around
    // the picture's centre (a decimetre off would be 4 pixels).
    EXPECT_NEAR((left + right) / 2.0, kSize / 2.0, 1.0);
    EXPECT_NEAR((bottom + top) / 2.0, kSize / 2.0, 1.0);
    EXPECT_NEAR(right - left, 40, 2);

    const std::vector<unsigned char> first(view.image->data(),
                                           view.image->data() + view.image->getTotalSizeInBytes());
    for (const osg::Vec3d step : {osg::Vec3d(0.0004, 0, 0), osg::Vec3d(0, -0.0006, 0)}) {
        view.frame(centre + step, 6.4);
        const std::vector<unsigned char> next(
            view.image->data(), view.image->data() + view.image->getTotalSizeInBytes());
        EXPECT_EQ(first, next) << step.x() << " " << step.y();
    }
}
