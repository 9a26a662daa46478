// The visitors run over loaded models: vertex normals made visible as short
// lines under "IsCheck" groups, and the texture images, texture flag and
// foreign materials of a subtree.
#include <gtest/gtest.h>
#include <osg/Material>
#include <osg/MatrixTransform>

#include "ModelVisitors.h"
#include "NodeAppearance.h"

namespace {

// Builds a geometry from the two arrays alone, without primitive sets. The lengths may differ, and
// empty input gives empty arrays, not null ones. The result has no owner until addDrawable takes
// it.
osg::Geometry* withNormals(const std::vector<osg::Vec3>& points,
                           const std::vector<osg::Vec3>& normals)
{
    auto* g = new osg::Geometry;
    g->setVertexArray(new osg::Vec3Array(points.begin(), points.end()));
    g->setNormalArray(new osg::Vec3Array(normals.begin(), normals.end()),
                      osg::Array::BIND_PER_VERTEX);
    return g;
}

} // namespace

TEST(ModelVisitors, NormalLinesOfAGridStartAtTheVerticesAlongTheirNormals)
{
    // A 2 x 2 grid at survey coordinates, under a transform that places it.
    const osg::Vec3 o(512000.5f, 3400000.25f, 100.0f);
    // Near 3400000 a float moves in steps of 0.25, and near 512000 in steps of 1/32, so adding 1
    // is exact and the line ends can be compared without a tolerance.
    const std::vector<osg::Vec3> grid = {o, o + osg::Vec3(1, 0, 0), o + osg::Vec3(0, 1, 0),
                                         o + osg::Vec3(1, 1, 0)};
    // The length of 2 is deliberate input: a line that ends at z = 102 shows the normal is added
    // as it is, not scaled to unit length.
    const std::vector<osg::Vec3> up(4, osg::Vec3(0, 0, 2));
    osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
    // The visitor overwrites this name with its mark, which is checked below.
    model->setName("model");
    osg::ref_ptr<osg::Geode> first = new osg::Geode, second = new osg::Geode;
    first->addDrawable(withNormals(grid, up));
    // 100 vertices with 99 normals add nothing; empty arrays an empty geode.
    second->addDrawable(withNormals(std::vector<osg::Vec3>(100), std::vector<osg::Vec3>(99)));
    second->addDrawable(withNormals({}, {}));
    model->addChild(first);
    model->addChild(second);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // A new visitor for each run, so the second one can know only from the names in the scene
        // that the work is done.
        NodeSmoothVisitor visitor;
        model->accept(visitor);
        EXPECT_EQ(model->getName(), "IsCheck");
        // A second run finds every group marked and adds nothing.
        ASSERT_EQ(model->getNumChildren(), 3u);
        // The marker group is appended behind the two geodes, hence index 2. It holds one geode of
        // lines for each geode visited, in the same order.
        osg::Group* marker = model->getChild(2)->asGroup();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->getName(), "IsCheck");
        ASSERT_EQ(marker->getNumChildren(), 2u);
        osg::Geode* lines = marker->getChild(0)->asGeode();
        ASSERT_NE(lines, nullptr);
        // Each vertex gets a drawable of its own, so four vertices make four two-point lines.
        ASSERT_EQ(lines->getNumDrawables(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            osg::Geometry* line = lines->getDrawable(i)->asGeometry();
            EXPECT_EQ(line->getName(), "myTestSmooth");
            const auto& ends = *static_cast<const osg::Vec3Array*>(line->getVertexArray());
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_EQ(ends[0], grid[i]);
            EXPECT_EQ(ends[1], grid[i] + osg::Vec3(0, 0, 2));
            ASSERT_EQ(line->getNumPrimitiveSets(), 1u);
            EXPECT_EQ(line->getPrimitiveSet(0)->getMode(), GLenum(GL_LINES));
        }
        // The second geode still gets its counterpart, but neither the mismatched arrays nor the
        // empty ones put a line into it.
        EXPECT_EQ(marker->getChild(1)->asGeode()->getNumDrawables(), 0u);
        // The visited geodes keep their own drawables.
        EXPECT_EQ(first->getNumDrawables(), 1u);
        EXPECT_EQ(second->getNumDrawables(), 2u);
    }
}

TEST(ModelVisitors, TexturesAreCollectedAndForeignMaterialsRemoved)
{
    // A null name leaves the material unnamed, the case of a file that gives none; passing null on
    // to setName would be undefined. The ref_ptr keeps the material alive until a state set takes
    // it.
    const auto material = [](const char* name) {
        osg::ref_ptr<osg::Material> m = new osg::Material;
        if (name)
            m->setName(name);
        return m;
    };
    // Two separate image objects share one file name, so collecting by name and collecting by
    // texture must give different counts.
    osg::ref_ptr<osg::Image> wall = new osg::Image, sameFile = new osg::Image,
                             roof = new osg::Image;
    wall->setFileName("wall.png");
    sameFile->setFileName("wall.png");
    roof->setFileName("roof.png");
    osg::ref_ptr<osg::Texture2D> t1 = new osg::Texture2D(wall), t2 = new osg::Texture2D(sameFile),
                                 t3 = new osg::Texture2D(roof);

    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->getOrCreateStateSet()->setAttribute(material(kLumevarMaterialName));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->getOrCreateStateSet()->setAttribute(material("fromTheFile"));
    // The geode is visited before its drawables, so this texture's image is the first seen under
    // "wall.png".
    geode->getStateSet()->setTextureAttribute(0, t1);
    osg::ref_ptr<osg::Geometry> a = new osg::Geometry, b = new osg::Geometry;
    a->getOrCreateStateSet()->setAttribute(material(nullptr));
    a->getStateSet()->setTextureAttribute(0, t2);
    // A texture on unit 1 checks that the visitor looks beyond unit 0.
    a->getStateSet()->setTextureAttribute(1, t3);
    geode->addDrawable(a);
    geode->addDrawable(b); // no state set
    root->addChild(geode);

    TextureVisitor visitor;
    root->accept(visitor);
    EXPECT_TRUE(visitor.hasTexture());
    // The program's own material stays; the others go.
    EXPECT_NE(root->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    // Only the material attribute is gone; the state set itself remains and can still be asked.
    EXPECT_EQ(geode->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    EXPECT_EQ(a->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    // Two textures from one file: one entry by name (the first seen), two
    // by texture.
    ASSERT_EQ(visitor.imagesByName().size(), 2u);
    // Comparing pointers, not names, proves that the later image of the same name did not replace
    // the first.
    EXPECT_EQ(visitor.imagesByName().at("wall.png"), wall.get());
    EXPECT_EQ(visitor.imagesByName().at("roof.png"), roof.get());
    EXPECT_EQ(visitor.imagesByTexture().size(), 3u);
    // Keyed by texture, the second image survives although its file name is a duplicate.
    EXPECT_EQ(visitor.imagesByTexture().at(t2.get()), sameFile.get());

    // A node without any state set, visited by a fresh visitor so that nothing found above carries
    // over.
    osg::ref_ptr<osg::Geode> bare = new osg::Geode;
    TextureVisitor none;
    bare->accept(none);
    EXPECT_FALSE(none.hasTexture());
    EXPECT_TRUE(none.imagesByName().empty());
}
