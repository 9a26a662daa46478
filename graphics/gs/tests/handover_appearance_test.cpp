// What a hand-over leaves in the entity groups' state: foreign materials
// swept out by every colour change that covers them, however often a group
// was swept before; state sets shared by entities of one appearance, which
// a change of one entity never carries over to the others; the symbol of
// an invisible light hidden while the light goes on shining.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <osg/BlendColor>
#include <osg/Geode>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Transform>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "entity_group.h"
#include "LumevarClientSets.h"
#include "NodeAppearance.h"
#include "QnGsModel.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

// An entity of the light shapes' class name that draws as they do: a point
// light under the entity's shape-entity matrix with its symbol. A light
// shows or hides its symbol, never its group.
class VySpLight : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(VySpLight);

    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        QnGiWorldGeometry* g = draw->worldGeometry();
        if (!g)
            return 1;
        QnGiLightRecord record{};
        record.type = 2;
        for (double* c : {record.ambient, record.diffuse, record.specular})
            c[0] = c[1] = c[2] = c[3] = 1.0;
        record.position[3] = 1.0;
        record.linearAttenuation = 0.1;
        g->numberedLight(record, GetVyDbShapeEntityMartix(), &number, 1);
        return 1;
    }

    int32_t number = -1;
};

VYRX_DEFINE_FULL_MEMBERS(VySpLight, VyDbGouJian, 1u);

namespace {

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

VyDbCmColor shownColour(osg::Node* node)
{
    VyDbCmColor c(0, 0, 0);
    getNodeColor(node, c);
    return c;
}

void expectSame(const VyDbCmColor& got, const VyDbCmColor& want)
{
    EXPECT_EQ(got.red(), want.red());
    EXPECT_EQ(got.green(), want.green());
    EXPECT_EQ(got.blue(), want.blue());
}

float constantAlpha(osg::Node* node)
{
    const osg::StateSet* state = node->getStateSet();
    auto* blend = state ? dynamic_cast<const osg::BlendColor*>(
                              state->getAttribute(osg::StateAttribute::BLENDCOLOR))
                        : nullptr;
    return blend ? blend->getConstantColor().a() : -1.0f;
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

// A layer's colour change sweeps every child of the layer's group, however
// many there are and whatever they carry: nodes without user data, with
// user data of another kind or with a user data container that holds none
// are swept as entity groups are, a hidden one is passed over.
TEST_F(LumevarSceneTest, ALayersSweepCoversEveryKindOfChildInALongRow)
{
    std::vector<TestMesh*> meshes;
    for (int k = 0; k < 20; ++k)
        meshes.push_back(appendRectangle(2.0 * k, 0, 0, 1, 1, VyDbCmColor(10, 20, 30)));
    handOver();
    osg::Group* first = groupOf(meshes.front());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getNumParents(), 1u);
    osg::Group* layerGroup = first->getParent(0);

    enum Kind { kPlain, kOtherUserData, kEmptyContainer, kHidden, kGeode };
    struct Case {
        Kind kind;
        unsigned at; // where it goes among the layer group's children
        bool swept;
    };
    const unsigned last = layerGroup->getNumChildren();
    const std::vector<Case> cases = {
        {kPlain, 0, true},      {kOtherUserData, 1, true},
        {kHidden, 2, false},    {kEmptyContainer, 9, true},
        {kGeode, 10, true},     {kOtherUserData, last, true},
        {kHidden, last, false}, {kEmptyContainer, last, true},
        {kPlain, last, true},
    };
    std::vector<osg::ref_ptr<osg::Node>> added;
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Node> node;
        if (c.kind == kGeode)
            node = new osg::Geode;
        else
            node = new osg::Group;
        if (c.kind == kOtherUserData)
            node->setUserData(new osg::Group);
        if (c.kind == kEmptyContainer)
            node->setUserValue("note", 1);
        if (c.kind == kHidden)
            node->setNodeMask(0);
        node->getOrCreateStateSet()->setAttributeAndModes(foreignMaterial());
        layerGroup->insertChild(std::min(c.at, layerGroup->getNumChildren()), node);
        added.push_back(node);
    }
    for (TestMesh* m : meshes)
        firstGeode(groupOf(m))->getOrCreateStateSet()->setAttributeAndModes(foreignMaterial());

    QnDbObject* object = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(object, meshes.front()->layerId(), WqDb::kForWrite), Ncad::eOk);
    VyDbLayerTableRecord::cast(object)->setColor(VyDbCmColor(1, 2, 3));
    object->close();
    handOver();

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(foreignMaterialsBelow(added[i].get()), cases[i].swept ? 0 : 1) << "case " << i;
    for (TestMesh* m : meshes)
        EXPECT_EQ(foreignMaterialsBelow(groupOf(m)), 0);
    for (size_t i = 0; i < cases.size(); ++i)
        layerGroup->removeChild(added[i].get());
}

TEST_F(LumevarSceneTest, IdSetsFollowEveryHandedEntity)
{
    std::vector<TestMesh*> meshes;
    for (int i = 0; i < 5; ++i)
        meshes.push_back(appendRectangle(2.0 * i, 0, 0, 1, 1, VyDbCmColor(10, 20, 30)));
    const auto ids = [&](std::initializer_list<int> which) {
        std::set<DbObjectId> out;
        for (int i : which)
            out.insert(meshes[i]->objectId());
        return out;
    };
    // The sets order ids by their number alone: each id in them must also
    // carry its entity's object, as the entity's own id does.
    const auto carryTheirObjects = [&](const std::set<DbObjectId>& set) {
        for (const DbObjectId& id : set) {
            const auto mine = std::find_if(meshes.begin(), meshes.end(),
                                           [&](TestMesh* m) { return m->objectId() == id; });
            if (mine == meshes.end() || id.objectPtr() != (*mine)->objectId().objectPtr() ||
                id.objectPtr() == nullptr)
                return false;
        }
        return true;
    };
    const LumevarClientSets sets = lumevarClientSets();
    handOver();
    EXPECT_EQ(*sets.unhide, ids({0, 1, 2, 3, 4}));
    EXPECT_TRUE(sets.hide->empty());
    EXPECT_EQ(*sets.unwink, ids({0, 1, 2, 3, 4}));
    EXPECT_EQ(*sets.unselection, ids({0, 1, 2, 3, 4}));
    EXPECT_TRUE(carryTheirObjects(*sets.unhide));
    EXPECT_TRUE(carryTheirObjects(*sets.unwink));
    EXPECT_TRUE(carryTheirObjects(*sets.unselection));

    // Hidden and winking entities move between the sets; handed over once
    // more unchanged, every set stays as it is.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            QnDbEntity* opened = nullptr;
            ASSERT_EQ(vydbOpenQnDbEntity(opened, meshes[i]->objectId(), WqDb::kForWrite),
                      Ncad::eOk);
            if (round == 0 && (i == 1 || i == 3))
                meshes[i]->setVisibility(WqDb::kInvisible);
            if (round == 0 && i == 2)
                meshes[i]->wink();
            meshes[i]->close();
        }
        handOver();
        EXPECT_EQ(*sets.hide, ids({1, 3}));
        EXPECT_EQ(*sets.unhide, ids({0, 2, 4}));
        EXPECT_EQ(*sets.wink, ids({2}));
        EXPECT_EQ(*sets.unwink, ids({0, 1, 3, 4}));
        EXPECT_TRUE(sets.selection->empty());
        EXPECT_EQ(*sets.unselection, ids({0, 1, 2, 3, 4}));
        EXPECT_TRUE(carryTheirObjects(*sets.hide));
        EXPECT_TRUE(carryTheirObjects(*sets.wink));
    }
    // Shown again and winking no more, they come back.
    for (int i : {1, 2, 3}) {
        QnDbEntity* opened = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(opened, meshes[i]->objectId(), WqDb::kForWrite), Ncad::eOk);
        meshes[i]->setVisibility(WqDb::kVisible);
        meshes[i]->unwink();
        meshes[i]->close();
    }
    handOver();
    EXPECT_TRUE(sets.hide->empty());
    EXPECT_EQ(*sets.unhide, ids({0, 1, 2, 3, 4}));
    EXPECT_TRUE(sets.wink->empty());
    EXPECT_EQ(*sets.unwink, ids({0, 1, 2, 3, 4}));
}

// An entity with a colour and a transparency of its own ends a hand-over
// with the state a plain node gets from the colour and then the
// transparency, shared with the entities of the same look; recoloured or
// made opaque later, it keeps the other half of its look.
TEST_F(LumevarSceneTest, OwnColourAndTransparencyGiveTheStateOfBothChanges)
{
    struct Look {
        VyDbCmColor colour;
        uint16_t transparency;
    };
    const Look looks[] = {{VyDbCmColor(200, 60, 30), 40},
                          {VyDbCmColor(200, 60, 30), 40},
                          {VyDbCmColor(200, 60, 30), 0},
                          {VyDbCmColor(15, 25, 71), 70},
                          {VyDbCmColor(10, 20, 30), 100}};
    std::vector<TestMesh*> meshes;
    for (size_t i = 0; i < std::size(looks); ++i) {
        meshes.push_back(appendRectangle(2.0 * i, 0, 0, 1, 1, looks[i].colour));
        meshes.back()->setTransparency(looks[i].transparency);
    }
    handOver();
    // The state a node of its own gets from the two changes.
    const auto expectLook = [&](TestMesh* mesh, const VyDbCmColor& colour, unsigned percent) {
        osg::ref_ptr<osg::Group> plain = new osg::Group;
        setNodeColor(plain.get(), colour.red(), colour.green(), colour.blue(), 1);
        setNodeTransparency(plain.get(), percent);
        osg::Group* group = groupOf(mesh);
        ASSERT_NE(group->getStateSet(), nullptr);
        EXPECT_EQ(group->getStateSet()->compare(*plain->getStateSet(), true), 0)
            << "colour " << int(colour.red()) << " transparency " << percent;
        EXPECT_EQ(group->getCullCallback() != nullptr, percent != 0);
        EXPECT_FLOAT_EQ(constantAlpha(group), 1.0f - percent / 100.0f);
    };
    for (size_t i = 0; i < meshes.size(); ++i)
        expectLook(meshes[i], looks[i].colour, looks[i].transparency);
    EXPECT_EQ(groupOf(meshes[0])->getStateSet(), groupOf(meshes[1])->getStateSet());
    EXPECT_NE(groupOf(meshes[0])->getStateSet(), groupOf(meshes[2])->getStateSet());

    // One recoloured keeps its transparency, the other made opaque keeps
    // its colour.
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, meshes[0]->objectId(), WqDb::kForWrite), Ncad::eOk);
    meshes[0]->setColor(VyDbCmColor(10, 20, 30));
    meshes[0]->close();
    ASSERT_EQ(vydbOpenQnDbEntity(opened, meshes[1]->objectId(), WqDb::kForWrite), Ncad::eOk);
    meshes[1]->setTransparency(0);
    meshes[1]->close();
    handOver();
    expectLook(meshes[0], VyDbCmColor(10, 20, 30), 40);
    expectLook(meshes[1], VyDbCmColor(200, 60, 30), 0);
    EXPECT_EQ(groupOf(meshes[1])->getStateSet(), groupOf(meshes[2])->getStateSet());
}

// An appended entity is handed over twice in one hand-over (as appended
// and as closed after write); the second update must still show what
// changed after the first one, in the entity or in its scene group. The
// change comes from drawing an entity appended after it, which the first
// pass hands over after it: right after it, or on its own (an entity with
// sub-entities is drawn only once the entities before it are bound, so the
// change surely falls between the two updates).
TEST_F(LumevarSceneTest, ChangesBetweenTheTwoPassesOfAHandOverShow)
{
    const VyDbCmColor red(200, 30, 40), blue(20, 40, 210);
    struct Case {
        const char* name;
        std::function<void(TestMesh*, osg::Group*)> change;
    };
    const Case cases[] = {
        {"nothing", [](TestMesh*, osg::Group*) {}},
        {"entity colour", [&](TestMesh* e, osg::Group*) { e->setColor(blue); }},
        {"group colour", [](TestMesh*, osg::Group* g) { setNodeColor(g, 1, 2, 3, 1); }},
        {"group transparency", [](TestMesh*, osg::Group* g) { setNodeTransparency(g, 50); }},
        {"group mask", [](TestMesh*, osg::Group* g) { g->setNodeMask(0); }},
        {"node transform",
         [](TestMesh* e, osg::Group*) {
             QnGeMatrix moved;
             moved(3, 0) = 5.0;
             dynamic_cast<QnGsOsgNode*>(e->gsNode())->setEntityTransform(moved);
         }},
    };
    TestMesh sub;
    float alpha = 0.0f;
    bool alphaKnown = false;
    for (const bool alone : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (alone ? ", changed on its own" : ""));
            TestMesh* e = appendRectangle(0, 0, 0, 1, 1, red);
            bool changed = false;
            bool boundBefore = false;
            TestShape* changer = appendShape(
                [&](QnGiWorldGeometry*) {
                    if (!changed && currentHandOverSerial() != 0) {
                        boundBefore = groupOf(e) && groupOf(e)->getUserData();
                        c.change(e, groupOf(e));
                        changed = true;
                    }
                    return 1;
                },
                red);
            if (alone)
                changer->subEntities.push_back(&sub);
            handOver();
            ASSERT_TRUE(changed);
            if (alone) {
                EXPECT_TRUE(boundBefore);
            }
            osg::Group* group = groupOf(e);
            ASSERT_NE(group, nullptr);
            expectSame(shownColour(group), e->color());
            EXPECT_EQ(group->getNodeMask(), 1u);
            if (!alphaKnown) {
                alpha = constantAlpha(group);
                alphaKnown = true;
            }
            EXPECT_EQ(constantAlpha(group), alpha);
            auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
            ASSERT_NE(node, nullptr);
            expectSame(node->storedColor(), e->color());
            // The entity itself stays where it was drawn.
            const std::vector<osg::MatrixTransform*> transforms =
                nodesOf<osg::MatrixTransform>(group);
            ASSERT_EQ(transforms.size(), 1u);
            EXPECT_EQ(transforms.front()->getName(), "QnTransEntity");
            EXPECT_TRUE(transforms.front()->getMatrix().isIdentity());
        }
    }
}

// Many entities handed over at once are drawn several at a time before
// their groups are bound: every group must still end up bound to its own
// entity, holding that entity's drawing in its colour, shown or hidden as
// the entity is; an entity with sub-entities among them keeps its turn
// (everything before it is bound when it draws, nothing after it is drawn).
TEST_F(LumevarSceneTest, EveryEntityOfALargeHandOverGetsItsOwnGroupAndLook)
{
    constexpr int kCount = 150;
    constexpr int kAlone = 70;
    std::vector<QnDbEntity*> entities;
    TestMesh sub;
    int boundWhenAloneDrew = 0;
    int drawnWhenAloneDrew = 0;
    for (int k = 0; k < kCount; ++k) {
        const VyDbCmColor colour(k, 255 - k, (7 * k) % 256);
        if (k == kAlone) {
            TestShape* alone = appendShape(
                [&](QnGiWorldGeometry* g) {
                    for (QnDbEntity* e : entities) {
                        osg::Group* group = e == entities[kAlone] ? nullptr : groupOf(e);
                        boundWhenAloneDrew += group && group->getUserData() ? 1 : 0;
                        drawnWhenAloneDrew += group && firstGeode(group) ? 1 : 0;
                    }
                    const QnGePoint corners[3] = {QnGePoint(2.0 * kAlone, 0, 0),
                                                  QnGePoint(2.0 * kAlone + 1, 0, 0),
                                                  QnGePoint(2.0 * kAlone, 1, 0)};
                    const int32_t triangle[3] = {0, 1, 2};
                    return g->indexedMesh(corners, 3, triangle, 3, VyDbCmColor(1, 2, 3));
                },
                colour);
            alone->subEntities.push_back(&sub);
            entities.push_back(alone);
            continue;
        }
        TestMesh* mesh = appendRectangle(2.0 * k, 0, 0, 1, 1, colour);
        if (k % 9 == 4)
            mesh->setVisibility(WqDb::kInvisible);
        if (k % 7 == 3)
            mesh->setTransparency(40);
        entities.push_back(mesh);
    }
    handOver();
    // Drawn only after all before it were drawn and bound, and before any
    // after it: groups made by announcing have no drawing and no user data.
    EXPECT_EQ(boundWhenAloneDrew, kAlone);
    EXPECT_EQ(drawnWhenAloneDrew, kAlone);
    for (int k = 0; k < kCount; ++k) {
        SCOPED_TRACE("entity " + std::to_string(k));
        QnDbEntity* e = entities[size_t(k)];
        auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
        ASSERT_NE(node, nullptr);
        osg::Group* group = groupOf(e);
        ASSERT_NE(group, nullptr);
        auto* data = dynamic_cast<OsgNodeUserData*>(group->getUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetQnGsOsgNode(), node);
        EXPECT_EQ(node->drawable(), e);
        expectSame(shownColour(group), e->color());
        expectSame(node->storedColor(), e->color());
        const unsigned mask = group->getNodeMask();
        EXPECT_EQ(mask, k % 9 == 4 && k != kAlone ? 0u : 1u);
        // Its own drawing: the geometry lies where this entity was put
        // (looked for with the group shown).
        group->setNodeMask(1u);
        const std::vector<osg::Geometry*> geometries = nodesOf<osg::Geometry>(group);
        EXPECT_EQ(nodesOf<osg::MatrixTransform>(group).size(), 1u);
        group->setNodeMask(mask);
        ASSERT_EQ(geometries.size(), 1u);
        const osg::BoundingBoxd bounds = worldBoundsOf(geometries.front());
        EXPECT_NEAR(bounds.xMin(), 2.0 * k, 1e-6);
        EXPECT_NEAR(bounds.xMax(), 2.0 * k + 1, 1e-6);
    }
    // Translucent entities show their own transparency, the others none.
    const float opaque = constantAlpha(groupOf(entities[0]));
    const float translucent = constantAlpha(groupOf(entities[3]));
    EXPECT_NE(opaque, translucent);
    for (int k = 0; k < kCount; ++k)
        if (k != kAlone) {
            EXPECT_EQ(constantAlpha(groupOf(entities[size_t(k)])),
                      k % 7 == 3 ? translucent : opaque)
                << "entity " << k;
        }
}

namespace {

// The light's symbol: what sits beside its light source.
std::vector<osg::Node*> lightSymbols(osg::Node* group)
{
    std::vector<osg::Node*> symbols;
    for (osg::LightSource* source : nodesOf<osg::LightSource>(group))
        for (osg::Group* parent : source->getParents())
            for (unsigned i = 0; i < parent->getNumChildren(); ++i)
                if (parent->getChild(i) != source)
                    symbols.push_back(parent->getChild(i));
    return symbols;
}

void setVisible(QnDbEntity* entity, bool visible)
{
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, entity->objectId(), WqDb::kForWrite), Ncad::eOk);
    entity->setVisibility(visible ? WqDb::kVisible : WqDb::kInvisible);
    entity->close();
}

} // namespace

TEST_F(LumevarSceneTest, AnInvisibleLightHidesItsSymbolAndKeepsItsGroupAndLight)
{
    VySpLight::rxInit();
    auto* light = new VySpLight;
    light->setVisibility(WqDb::kInvisible);
    db->addWqDbEntity(light);
    TestMesh* plain = appendRectangle(3, 0, 0, 1, 1, VyDbCmColor(10, 20, 30));
    setVisible(plain, false);
    handOver();
    ASSERT_NE(groupOf(light), nullptr);
    ASSERT_EQ(lightSymbols(groupOf(light)).size(), 1u);
    ASSERT_EQ(nodesOf<osg::LightSource>(groupOf(light)).size(), 1u);
    const auto expectLight = [&](bool symbolShown) {
        osg::Group* group = groupOf(light);
        EXPECT_NE(group->getNodeMask(), 0u);
        for (osg::Node* symbol : lightSymbols(group))
            EXPECT_EQ(symbol->getNodeMask(), symbolShown ? 1u : 0u);
        // The light itself goes on lighting the scene.
        for (osg::LightSource* source : nodesOf<osg::LightSource>(group))
            EXPECT_NE(source->getNodeMask(), 0u);
        ASSERT_GE(light->number, 0);
        EXPECT_TRUE(model->sceneOriginNode()->getStateSet()->getMode(GL_LIGHT0 + light->number) &
                    osg::StateAttribute::ON);
    };
    {
        SCOPED_TRACE("handed over invisible");
        expectLight(false);
    }
    EXPECT_EQ(groupOf(plain)->getNodeMask(), 0u);
    // Both are hidden as far as the client knows.
    EXPECT_EQ(lumevarClientSets().hide->count(light->objectId()), 1u);
    EXPECT_EQ(lumevarClientSets().hide->count(plain->objectId()), 1u);

    setVisible(light, true);
    handOver();
    {
        SCOPED_TRACE("shown again");
        expectLight(true);
    }
    EXPECT_EQ(lumevarClientSets().unhide->count(light->objectId()), 1u);

    // Hidden and then redrawn from the entity list, as a change of its
    // attributes is: the empty geode goes and the light's transform moves up
    // a place; still the symbol is what is hidden, not the light source.
    setVisible(light, false);
    handOver();
    light->ChangeAttribute(1);
    WqArray<QnDbEntity*> redrawn;
    redrawn.append(light);
    ASSERT_TRUE(model->DealEntArrRelation(redrawn));
    {
        SCOPED_TRACE("redrawn invisible");
        ASSERT_EQ(lightSymbols(groupOf(light)).size(), 1u);
        osg::Group* lightTransform = nodesOf<osg::LightSource>(groupOf(light))[0]->getParent(0);
        osg::Group* holder = lightTransform->getParent(0);
        EXPECT_EQ(holder->getName(), "QnTransEntity");
        EXPECT_EQ(holder->getChildIndex(lightTransform), 1u); // after "OutLineGp" alone
        expectLight(false);
    }
}

namespace {

// Where a node's own origin lies in the world: through every transform on
// its path, the scene origin and the entity transform included.
osg::Vec3d worldOrigin(osg::Node* node)
{
    const osg::NodePathList paths = node->getParentalNodePaths();
    return paths.empty() ? osg::Vec3d(std::nan(""), 0, 0)
                         : osg::Vec3d() * osg::computeLocalToWorld(paths.front());
}

void expectNear(const osg::Vec3d& got, const osg::Vec3d& want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-6);
    EXPECT_NEAR(got.y(), want.y(), 1e-6);
    EXPECT_NEAR(got.z(), want.z(), 1e-6);
}

// The world positions of a light's symbol and of its light source.
void expectLightAt(QnDbEntity* light, const osg::Vec3d& want)
{
    osg::Group* group = groupOf(light);
    ASSERT_NE(group, nullptr);
    const std::vector<osg::Node*> symbols = lightSymbols(group);
    const std::vector<osg::LightSource*> sources = nodesOf<osg::LightSource>(group);
    ASSERT_EQ(symbols.size(), 1u);
    ASSERT_EQ(sources.size(), 1u);
    {
        SCOPED_TRACE("symbol");
        expectNear(worldOrigin(symbols[0]), want);
    }
    {
        SCOPED_TRACE("light source");
        const osg::Vec4& p = sources[0]->getLight()->getPosition();
        ASSERT_EQ(p.w(), 1.0f);
        expectNear(osg::Vec3d(p.x(), p.y(), p.z()) + worldOrigin(sources[0]), want);
    }
}

} // namespace

TEST_F(LumevarSceneTest, ALightStandsWhereItsShapeMatrixPutsItOnce)
{
    // Drawn under its own shape-entity matrix, a light is placed by that
    // matrix once: the entity transform above it must not move it again.
    VySpLight::rxInit();
    QnGeMatrix turnedFar = translation(500000.0, 3500000.0, 10.0);
    turnedFar(0, 0) = turnedFar(1, 1) = 0.0; // a quarter turn about z
    turnedFar(0, 1) = 1.0;
    turnedFar(1, 0) = -1.0;
    const struct {
        const char* name;
        QnGeMatrix matrix;
        osg::Vec3d at;
    } cases[] = {
        {"unmoved", QnGeMatrix::kIdentity, osg::Vec3d(0, 0, 0)},
        {"moved", translation(100, 0, 0), osg::Vec3d(100, 0, 0)},
        {"turned and far", turnedFar, osg::Vec3d(500000.0, 3500000.0, 10.0)},
    };
    std::vector<VySpLight*> lights;
    for (const auto& c : cases) {
        auto* light = new VySpLight;
        light->SetVyDbShapeEntityMartix(c.matrix);
        db->addWqDbEntity(light);
        lights.push_back(light);
    }
    handOver();
    for (size_t i = 0; i < lights.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        expectLightAt(lights[i], cases[i].at);
    }

    // Moved on after it was drawn, the light follows the move once, and an
    // appearance update on its own leaves it there.
    VySpLight* moved = lights[1];
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, moved->objectId(), WqDb::kForWrite), Ncad::eOk);
    moved->transformBy(translation(0, 40, 0));
    moved->close();
    handOver();
    {
        SCOPED_TRACE("moved on after drawing");
        expectLightAt(moved, osg::Vec3d(100, 40, 0));
    }
    setVisible(moved, true);
    handOver();
    {
        SCOPED_TRACE("updated");
        expectLightAt(moved, osg::Vec3d(100, 40, 0));
    }
}

TEST_F(LumevarRenderTest, AnInvisibleLightsSymbolIsNotDrawn)
{
    VySpLight::rxInit();
    auto* light = new VySpLight;
    light->SetVyDbShapeEntityMartix(translation(1, 1, 0));
    db->addWqDbEntity(light);
    handOver();
    // The symbol is drawn unlit in its own colour at the light.
    const VyDbCmColor symbol(255, 229, 51);
    const VyDbCmColor background(255, 255, 255);
    view.frame(osg::Vec3d(1, 1, 0), 2.0);
    view.save("light_shown.png");
    expectColour(view.pixel(kSize / 2, kSize / 2), symbol);
    expectColour(view.pixel(4, 4), background);

    setVisible(light, false);
    handOver();
    view.frame(osg::Vec3d(1, 1, 0), 2.0);
    view.save("light_hidden.png");
    expectColour(view.pixel(kSize / 2, kSize / 2), background);

    setVisible(light, true);
    handOver();
    view.frame(osg::Vec3d(1, 1, 0), 2.0);
    expectColour(view.pixel(kSize / 2, kSize / 2), symbol);
}

TEST_F(LumevarRenderTest, EntitiesOfOneAppearanceShareStateThatAChangeOfOneLeaves)
{
    const VyDbCmColor colour(200, 60, 30);
    TestMesh* left = appendRectangle(-2, -1, 0, 2, 2, colour);
    TestMesh* right = appendRectangle(1, -1, 0, 2, 2, colour);
    TestMesh* other = appendRectangle(5, -1, 0, 1, 1, VyDbCmColor(10, 20, 30));
    handOver();
    osg::Group* a = groupOf(left);
    osg::Group* b = groupOf(right);
    ASSERT_NE(a->getStateSet(), nullptr);
    EXPECT_EQ(a->getStateSet(), b->getStateSet());
    EXPECT_NE(a->getStateSet(), groupOf(other)->getStateSet());
    expectSame(shownColour(groupOf(other)), VyDbCmColor(10, 20, 30));

    // Selected by a pick, one of them shows the highlight; its neighbour
    // keeps the colour, on the node and on the screen.
    ASSERT_TRUE(selectEntityNode(a, gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), false));
    VyDbCmColor blended;
    blendHighlightColor(blended, colour, gHighlightColor);
    expectSame(shownColour(a), blended);
    expectSame(shownColour(b), colour);
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("shared_state_selected.png");
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), blended);
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), colour);

    // Made translucent, the neighbour leaves the selected one opaque.
    setNodeTransparency(b, 50);
    EXPECT_FLOAT_EQ(constantAlpha(b), 0.5f);
    EXPECT_FLOAT_EQ(constantAlpha(a), 1.0f);
    setNodeTransparency(b, 0);

    // Deselected, it shows its colour again; the next hand-over of a new
    // colour for the other one leaves it so.
    ASSERT_TRUE(selectEntityNode(a, gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), true));
    expectSame(shownColour(a), colour);
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, right->objectId(), WqDb::kForWrite), Ncad::eOk);
    right->setColor(VyDbCmColor(0, 0, 0));
    right->close();
    handOver();
    expectSame(shownColour(a), colour);
    expectSame(shownColour(b), VyDbCmColor(0, 0, 0));
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), colour);
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), VyDbCmColor(0, 0, 0));

    // Recoloured in a hand-over, an entity moves to the state it now shares
    // with a new entity of that colour.
    ASSERT_EQ(vydbOpenQnDbEntity(opened, other->objectId(), WqDb::kForWrite), Ncad::eOk);
    other->setColor(VyDbCmColor(90, 90, 90));
    other->close();
    TestMesh* fresh = appendRectangle(8, -1, 0, 1, 1, VyDbCmColor(90, 90, 90));
    handOver();
    EXPECT_EQ(groupOf(other)->getStateSet(), groupOf(fresh)->getStateSet());
    expectSame(shownColour(groupOf(other)), VyDbCmColor(90, 90, 90));
    expectSame(shownColour(b), VyDbCmColor(0, 0, 0));

    // A shared state is written with the group and read back as a plain one.
    TempFolder folder("shared_state_export");
    const std::filesystem::path file = folder.path() / "entity.osgb";
    auto* node = dynamic_cast<QnGsOsgNode*>(fresh->gsNode());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->exportNode(file.wstring().c_str()));
    osg::ref_ptr<osg::Node> back = osgDB::readNodeFile(file.string());
    ASSERT_NE(back, nullptr);
    expectSame(shownColour(back.get()), VyDbCmColor(90, 90, 90));
}
