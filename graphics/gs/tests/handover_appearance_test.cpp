// What a hand-over leaves in the entity groups' state: foreign materials
// swept out by every colour change that covers them, however often a group
// was swept before.
#include <string>

#include <osg/Geode>
#include <osg/Material>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include "NodeAppearance.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"

namespace {

osg::Group* groupOf(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    return node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
}

osg::ref_ptr<osg::Material> foreignMaterial()
{
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setName("imported");
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0.1f, 0.9f, 0.1f, 1.0f));
    return material;
}

// Materials of another name anywhere below the node, drawables included.
int foreignMaterialsBelow(osg::Node* node)
{
    if (!node)
        return 0;
    int count = 0;
    if (const osg::StateSet* state = node->getStateSet()) {
        auto* material =
            dynamic_cast<const osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
        if (material && material->getName() != kLumevarMaterialName)
            ++count;
    }
    if (osg::Group* group = node->asGroup())
        for (unsigned i = 0; i < group->getNumChildren(); ++i)
            count += foreignMaterialsBelow(group->getChild(i));
    return count;
}

// The first geode below the node.
osg::Geode* firstGeode(osg::Node* node)
{
    if (!node)
        return nullptr;
    if (osg::Geode* geode = node->asGeode())
        return geode;
    if (osg::Group* group = node->asGroup())
        for (unsigned i = 0; i < group->getNumChildren(); ++i)
            if (osg::Geode* geode = firstGeode(group->getChild(i)))
                return geode;
    return nullptr;
}

} // namespace

TEST_F(LumevarSceneTest, ForeignMaterialsAreSweptAtEveryHandOverThatColoursThem)
{
    // A model file whose box carries a material of its own.
    TempFolder temp("lumevar_sweeps");
    osg::ref_ptr<osg::Geode> model = new osg::Geode;
    model->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
    model->getOrCreateStateSet()->setAttributeAndModes(foreignMaterial());
    const std::string file = (temp.path() / "box.osgt").string();
    ASSERT_TRUE(osgDB::writeNodeFile(*model, file));
    const std::wstring wideFile(file.begin(), file.end());
    TestShape* boxed = appendShape(
        [&](QnGiWorldGeometry* g) { return g->loadModelFile(wideFile.c_str()) ? 1 : 0; },
        VyDbCmColor(200, 30, 40));
    TestMesh* plain = appendRectangle(3, 0, 0, 1, 1, VyDbCmColor(10, 20, 30));
    handOver();
    osg::Group* group = groupOf(boxed);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(firstGeode(group), nullptr);
    EXPECT_EQ(foreignMaterialsBelow(group), 0);

    // A foreign material put in after that hand-over is swept out by the
    // next change of the layer's colour, which covers every entity of the
    // layer: no earlier sweep counts for it.
    for (QnDbEntity* e : {static_cast<QnDbEntity*>(boxed), static_cast<QnDbEntity*>(plain)})
        firstGeode(groupOf(e))->getOrCreateStateSet()->setAttributeAndModes(foreignMaterial());
    QnDbObject* object = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(object, boxed->layerId(), WqDb::kForWrite), Ncad::eOk);
    VyDbLayerTableRecord::cast(object)->setColor(VyDbCmColor(1, 2, 3));
    object->close();
    handOver();
    EXPECT_EQ(foreignMaterialsBelow(groupOf(boxed)), 0);
    EXPECT_EQ(foreignMaterialsBelow(groupOf(plain)), 0);
    // The entities keep their own colours below the layer's.
    VyDbCmColor shown;
    ASSERT_TRUE(getNodeColor(groupOf(plain), shown));
    EXPECT_EQ(shown.red(), 10);
    EXPECT_EQ(shown.blue(), 30);

    // Redrawn in a later hand-over, the model's material comes back and is
    // swept again.
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, boxed->objectId(), WqDb::kForWrite), Ncad::eOk);
    boxed->setColor(VyDbCmColor(90, 90, 90));
    boxed->close();
    handOver();
    ASSERT_NE(firstGeode(groupOf(boxed)), nullptr);
    EXPECT_EQ(foreignMaterialsBelow(groupOf(boxed)), 0);
}
