// The module-wide services: interaction status table, geometry pool, mesh
// data, node appearance functions, the utilities' matrix decomposition and
// the mesh edge record.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include <osg/BlendColor>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/MatrixTransform>

#include "CHandleStatusControl.h"
#include "ImGuiHandler.h"
#include "LumevarModule.h"
#include "MeshEdgeRecord.h"
#include "NodeAppearance.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnGsOsgUtils.h"
#include "QnLumevarGeometryPoolMgr.h"
#include "QnLumevarMeshData.h"

TEST(StatusControl, FreshTableHoldsTheDefaults)
{
    CHandleStatusControl t;
    // Mode and escape action are read through pointers into the table, while the navigation and
    // dragger values come back by value, which is why only some of these checks dereference.
    EXPECT_EQ(*t.operationMode(), 11);
    EXPECT_EQ(t.navigationMode(), 0);
    EXPECT_EQ(t.dragMode(), 0);
    EXPECT_EQ(t.draggerType(), 0);
    EXPECT_EQ(*t.escapeAction(), 8);
    EXPECT_EQ(t.continuousRendering(), 0);
    const float expected[5] = {2.0f, 0.15f, 0.05f, 0.015f, 0.1f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(t.draggerOptions()[i], expected[i]);
}

TEST(StatusControl, PresetsFollowTheOperationGroup)
{
    CHandleStatusControl t;
    t.setFlagA(1);
    t.setOperationGroup(0);
    // Group 0 refuses type 2, and the refusal must leave the table alone: flagA still holds the 1
    // written before the call.
    EXPECT_FALSE(t.setOperationType(2));
    EXPECT_EQ(*t.flagA(), 1);

    // Types 7 and 8 only clear the two flags.
    t.setOperationGroup(2);
    t.setFlagB(1);
    // 18 is neither the default 11 nor a mode that a preset in this test sets, so reading it back
    // shows that type 7 did not touch the mode.
    t.setOperationMode(18);
    EXPECT_TRUE(t.setOperationType(7));
    EXPECT_EQ(*t.flagA(), 0);
    EXPECT_EQ(t.flagB(), 0);
    EXPECT_EQ(*t.operationMode(), 18);

    // Type 0 in group 1 is type 9.
    CHandleStatusControl a, b;
    // Two routes to the same preset: a resolves type 0 through its group, while b asks for type 9
    // directly on a fresh table. The loop then holds both to identical values.
    a.setOperationGroup(1);
    EXPECT_TRUE(a.setOperationType(0));
    EXPECT_TRUE(b.setOperationType(9));
    for (CHandleStatusControl* c : {&a, &b}) {
        EXPECT_EQ(*c->operationMode(), 3);
        EXPECT_EQ(*c->escapeAction(), 12);
        EXPECT_EQ(*c->deleteKeyAction(), 10);
        EXPECT_EQ(c->flagB(), 1);
        EXPECT_EQ(c->flagC(), 1);
    }

    // Each row gives a type and the mode, escape action and flagA it must leave behind. Only type
    // 2 raises flagA, which is what separates it from types 1 and 5. No group is set, yet type 2
    // succeeds here although group 0 refused it above, so a fresh table does not behave like group
    // 0.
    struct Case {
        unsigned type;
        int mode, escape;
        unsigned char flagA;
    } cases[] = {{1, 11, 9, 0}, {2, 11, 9, 1}, {3, 1, 9, 0},
                 {4, 2, 9, 0},  {5, 11, 9, 0}, {6, 5, 9, 0}};
    for (const Case& c : cases) {
        CHandleStatusControl s;
        // Both fields are zeroed first so that the 6 and 7 read back below must have been written
        // by the preset and cannot be leftover defaults.
        s.setOperationCodeC(0);
        s.setRightButtonAction(0);
        EXPECT_TRUE(s.setOperationType(c.type));
        EXPECT_EQ(*s.operationMode(), c.mode) << c.type;
        EXPECT_EQ(*s.escapeAction(), c.escape) << c.type;
        EXPECT_EQ(*s.flagA(), c.flagA) << c.type;
        EXPECT_EQ(*s.operationCodeC(), 6);
        EXPECT_EQ(*s.rightButtonAction(), 7);
    }
}

TEST(StatusControl, AddressesSeeLaterWrites)
{
    CHandleStatusControl t;
    // The pointer is taken before the write on purpose. It must refer to the live field, not to a
    // snapshot, so a caller may fetch it once and keep reading it for as long as the table lives.
    int* mode = t.operationMode();
    t.setOperationMode(15);
    EXPECT_EQ(*mode, 15);
}

// Counts its own deletions.
class CountedMesh : public QnLumevarMeshData {
public:
    // The counter is borrowed, so it has to outlive the mesh, including a mesh that is deleted
    // only when its pool goes away.
    explicit CountedMesh(int* deaths) : m_deaths(deaths) {}
    // Being an override, this also runs when the mesh is deleted through a base class pointer,
    // which lets the test count deletions made by the pool.
    ~CountedMesh() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST(GeometryPool, KeysPoolsAndClear)
{
    // Declared outside the inner block because the pool's destructor still increments it when that
    // block ends.
    int deaths = 0;
    {
        QnLumevarGeometryPoolMgr pool;
        auto* early = new CountedMesh(&deaths);
        // A refused mesh stays with the caller. That is why the test deletes it itself, which
        // accounts for the first of the counted deaths.
        EXPECT_FALSE(pool.add(early)); // no key yet
        delete early;
        EXPECT_FALSE(pool.add(nullptr));

        EXPECT_TRUE(pool.beginKey("wall"));
        // Beginning the same key again succeeds and does not start a second pool or empty the
        // first: both meshes added next are counted under "wall".
        EXPECT_TRUE(pool.beginKey("wall"));
        auto* first = new CountedMesh(&deaths);
        auto* second = new CountedMesh(&deaths);
        EXPECT_TRUE(pool.add(first));
        EXPECT_TRUE(pool.add(second));
        EXPECT_EQ(pool.poolLength("wall"), 2);

        QnGiMeshData* found = nullptr;
        // Positions within a key are zero-based and follow the order of adding, so index 1 is the
        // second mesh.
        short index = 1;
        EXPECT_TRUE(pool.find("wall", &index, found));
        EXPECT_EQ(found, second);
        // Preset to a real mesh so that the null seen after the failed lookup proves find clears
        // its output and does not leave a stale pointer behind.
        found = first;
        EXPECT_FALSE(pool.find("slab", &index, found));
        EXPECT_EQ(found, nullptr);
        // With two meshes pooled the valid positions are 0 and 1, so 2 is the first one out of
        // range.
        index = 2;
        EXPECT_FALSE(pool.find("wall", &index, found)); // beyond the pool

        EXPECT_TRUE(pool.clear());
        // One death from the refused mesh plus the two pooled ones. From here on first and second
        // point to deleted objects and must not be used.
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(pool.poolLength("wall"), 0); // the key keeps an empty pool
        // Even position 0 fails now: a known key is not enough, the pool under it must hold a
        // mesh.
        index = 0;
        EXPECT_FALSE(pool.find("wall", &index, found));

        // This mesh is deliberately left in the pool, so only the pool's destructor can bring the
        // count from 3 to 4.
        pool.beginKey("slab");
        pool.add(new CountedMesh(&deaths));
    }
    EXPECT_EQ(deaths, 4); // the destructor frees what is pooled
}

TEST(MeshData, ValuesFormKeepsWholeTriplesAndEdgesMakeTheOutline)
{
    QnLumevarMeshData mesh;
    EXPECT_EQ(mesh.id(), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.geometry(1), nullptr);
    WqArray<QnGePoint> points, normals;
    for (int i = 0; i < 10; ++i) {
        points.append(QnGePoint(i, i * 2.0, 0));
        normals.append(QnGePoint(0, 0, 1));
    }
    WqArray<int> indices;
    // Seven indices make two whole triples, (0, 1, 2) and (4, 9, 9), and the leftover 7 is
    // dropped. The repeated 9 turns the second triple into an edge from point 4 to point 9.
    for (int v : {0, 1, 2, 4, 9, 9, 7})
        indices.append(v);
    mesh.setData(points, normals, indices);
    ASSERT_EQ(mesh.triangles().length(), 2);
    EXPECT_EQ(mesh.points().length(), 10);

    mesh.createMeshGeometry();
    auto* geometry = static_cast<osg::Geometry*>(mesh.geometry(1));
    ASSERT_NE(geometry, nullptr);
    auto* elements = dynamic_cast<osg::DrawElementsUInt*>(geometry->getPrimitiveSet(0));
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->getMode(), GLenum(GL_TRIANGLES));
    ASSERT_EQ(elements->size(), 6u); // the edge triple stays as a degenerate triangle
    // Element 3 is the first index of the second triple. It is still 4, so the indices keep
    // referring to the original point order, and the points no triangle uses stay in the arrays
    // with their normals.
    EXPECT_EQ((*elements)[3], 4u);
    EXPECT_EQ(geometry->getNormalArray()->getNumElements(), 10u);

    mesh.createOutlineGeometry();
    auto* outline = static_cast<osg::Geometry*>(mesh.geometry(2));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->getName(), "LineOutGeo");
    ASSERT_EQ(mesh.outlinePoints().length(), 2);
    // The lists hold pointers, so this compares addresses: the outline refers to the mesh's own
    // points and has no copies of them. Deleting through both lists would free the same point
    // twice.
    EXPECT_EQ(mesh.outlinePoints()[0], mesh.points()[4]);
    EXPECT_EQ(mesh.outlinePoints()[1], mesh.points()[9]);
    EXPECT_EQ(outline->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(mesh.geometry(3), nullptr);

    unsigned id = 42;
    EXPECT_EQ(mesh.setId(id), 42u);
    EXPECT_EQ(mesh.id(), 42u);
}

TEST(MeshData, PointerFormCopiesAndSmoothsWithoutNormals)
{
    WqArray<QnGePoint*> points, normals;
    WqArray<tagGeIndex3*> triangles;
    // These points live on the stack and are passed by address. The mesh has to copy them, since
    // it must neither delete them nor depend on their lifetime.
    QnGePoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    points.append(&a);
    points.append(&b);
    points.append(&c);
    normals.append(&a);
    tagGeIndex3 t{0, 1, 2};
    triangles.append(&t);
    QnLumevarMeshData mesh;
    mesh.setData(points, normals, triangles);
    ASSERT_EQ(mesh.points().length(), 3);
    EXPECT_NE(mesh.points()[1], &b); // copies
    EXPECT_EQ(mesh.points()[1]->x, 1.0);

    // Without normals the geometry gets smoothed ones: +z for this
    // counter-clockwise triangle.
    for (int i = 0; i < mesh.normals().length(); ++i)
        delete mesh.normals()[i];
    // The loop above freed the mesh's own normals, so the list must be emptied before the geometry
    // is built or it would still hold dangling pointers.
    mesh.normals().setLogicalLength(0);
    mesh.createMeshGeometry();
    auto* geometry = static_cast<osg::Geometry*>(mesh.geometry(1));
    ASSERT_NE(geometry, nullptr);
    auto* n = dynamic_cast<osg::Vec3Array*>(geometry->getNormalArray());
    ASSERT_TRUE(n && n->size() == 3u);
    // The edges from a are (1, 0, 0) and (0, 1, 0), and their cross product is (0, 0, 1). Swapping
    // two indices would flip the sign.
    EXPECT_NEAR((*n)[0].z(), 1.0f, 1e-6f);

    // One point builds nothing.
    QnLumevarMeshData single;
    WqArray<QnGePoint> one, oneNormal;
    one.append(QnGePoint(1, 2, 3));
    oneNormal.append(QnGePoint(0, 0, 1));
    WqArray<int> idx;
    idx.append(0);
    idx.append(0);
    idx.append(0);
    single.setData(one, oneNormal, idx);
    single.createMeshGeometry();
    EXPECT_EQ(single.geometry(1), nullptr);
}

TEST(NodeAppearance, ColourReplacesForeignMaterialsAndIsReused)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Geode> child = new osg::Geode;
    osg::ref_ptr<osg::Material> foreign = new osg::Material;
    foreign->setName("imported");
    child->getOrCreateStateSet()->setAttribute(foreign);
    group->addChild(child);

    setNodeColor(group, 255, 128, 0, 1);
    // The child's own material has to go because in OSG state set lower in the graph normally wins
    // over inherited state, so the imported material would hide the group's new colour.
    EXPECT_EQ(child->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    auto* material = dynamic_cast<osg::Material*>(
        group->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "materialQnLumevar");
    VyDbCmColor c;
    ASSERT_TRUE(getNodeColor(group, c));
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 128);
    EXPECT_EQ(c.blue(), 0);

    setNodeColor(group, 1, 2, 3, 1);
    // The second call changes the existing material in place. The raw pointer taken earlier
    // therefore stays valid and is used again just below.
    EXPECT_EQ(group->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), material);

    // Diffuse 0.5 reads back as 127.
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(getNodeColor(group, c));
    // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up to 128.
    EXPECT_EQ(c.red(), 127);
    osg::ref_ptr<osg::Node> bare = new osg::Group;
    // A node that carries no material has no colour to report, so the result is false.
    EXPECT_FALSE(getNodeColor(bare, c));
}

TEST(NodeAppearance, TransparencyBinsAndAlpha)
{
    osg::ref_ptr<osg::Group> node = new osg::Group;
    setNodeTransparency(node, 100);
    osg::StateSet* s = node->getStateSet();
    auto* blend = dynamic_cast<osg::BlendColor*>(s->getAttribute(osg::StateAttribute::BLENDCOLOR));
    ASSERT_NE(blend, nullptr);
    // The constant alpha is 1 - transparency / 100: 100 gives 0, 0 gives 1 and 40 gives 0.6.
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 0.0f);
    // OSG draws bins in ascending order and sorts this one back to front, so see-through nodes
    // blend over the opaque ones already drawn. Full opacity goes back to bin 0 below.
    EXPECT_EQ(s->getBinNumber(), 5);
    EXPECT_EQ(s->getBinName(), "DepthSortedBin");
    setNodeTransparency(node, 0);
    // The check goes through the pointer fetched after the first call, so it relies on the blend
    // attribute being updated in place and not replaced.
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 1.0f);
    EXPECT_EQ(s->getBinNumber(), 0);
    EXPECT_EQ(s->getBinName(), "RenderBin");
    setNodeTransparency(node, 40);
    // Values above 100 are ignored, not clamped. Both this and -1, which becomes the largest
    // unsigned value, leave the alpha at the 0.6 set by 40.
    setNodeTransparency(node, 101);
    setNodeTransparency(node, static_cast<unsigned>(-1));
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 0.6f);
}

TEST(NodeAppearance, OnTopAndInnerMarker)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Group> first = new osg::Group;
    group->addChild(first);
    // The call is given the group, but the depth state is looked up on its first child. With
    // ALWAYS the child passes the depth test whatever is in front of it.
    setOnTop(group);
    auto* depth =
        dynamic_cast<osg::Depth*>(first->getStateSet()->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    clearOnTop(group);
    // getMode answers INHERIT for a mode that was never set, so OFF shows that clearOnTop wrote to
    // the same child that setOnTop changed.
    EXPECT_EQ(first->getStateSet()->getMode(0x0B74), osg::StateAttribute::OFF);
}

TEST(NodeAppearance, LightMarkerIsFoundByWhatItsTransformHolds)
{
    // entity group > "Entitydeletegate" > ["QnTransEntity" >] geode,
    // "OutLineGp", the light's transform > light source, marker.
    struct Case {
        const char* what;
        // When false, the "QnTransEntity" level is left out and the parts hang directly under the
        // delegate group.
        bool entityTransform;
        bool geode;
        bool source;
        // Whether the marker is expected to be found, and so to have its node mask changed.
        bool found;
    } cases[] = {
        {"as first handed over", true, true, true, true},
        {"redrawn without drawables", true, false, true, true},
        {"not yet placed", false, true, true, true},
        {"a transform without a light source", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        osg::ref_ptr<osg::Group> group = new osg::Group;
        osg::ref_ptr<osg::Group> delegate = new osg::Group;
        delegate->setName("Entitydeletegate");
        group->addChild(delegate);
        // The group that receives the geode, the outline and the light. A raw pointer is enough,
        // as its parent keeps it alive after the local reference ends.
        osg::Group* holder = delegate.get();
        if (c.entityTransform) {
            osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform;
            placed->setName("QnTransEntity");
            delegate->addChild(placed);
            holder = placed.get();
        }
        // Created even when it is not attached, so the list of untouched nodes is the same for
        // every row. Leaving it out of the graph moves the light from child 2 to child 1, so a
        // fixed child position would pick the wrong node.
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        if (c.geode)
            holder->addChild(geode);
        osg::ref_ptr<osg::Group> outline = new osg::Group;
        outline->setName("OutLineGp");
        holder->addChild(outline);
        osg::ref_ptr<osg::MatrixTransform> light = new osg::MatrixTransform;
        osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
        osg::ref_ptr<osg::Geode> marker = new osg::Geode;
        if (c.source)
            light->addChild(source);
        light->addChild(marker);
        holder->addChild(light);

        const unsigned all = ~0u;
        setEntityInnerNodeHidden(group, true);
        EXPECT_EQ(marker->getNodeMask(), c.found ? 0u : all);
        // Everything but the marker must keep its mask. A zero on the light source or its
        // transform would stop traversal there and switch off the light along with its marker.
        const std::vector<osg::Node*> kept = {group.get(), delegate.get(), holder,
                                              geode.get(), outline.get(),  light.get(),
                                              source.get()};
        for (osg::Node* node : kept)
            EXPECT_EQ(node->getNodeMask(), all) << node->className() << " " << node->getName();
        setEntityInnerNodeHidden(group, false);
        // Showing the marker sets its mask to 1 and does not restore the original all-ones value,
        // so only traversals whose mask includes the lowest bit will visit it.
        EXPECT_EQ(marker->getNodeMask(), c.found ? 1u : all);
        EXPECT_EQ(source->getNodeMask(), all);
    }
    // A null group and a group without children are both accepted, and nothing is changed.
    setEntityInnerNodeHidden(nullptr, true);
    osg::ref_ptr<osg::Group> empty = new osg::Group;
    setEntityInnerNodeHidden(empty, true);
    EXPECT_EQ(empty->getNodeMask(), ~0u);
}

TEST(NodeAppearance, HighlightBlendStaysInRange)
{
    struct Case {
        // Against gHighlightColor the node shifts each channel by at most 25. For red that is 117
        // - 25 + node * 25 / 255: a node value of 0 gives 92, 200 gives 111 and 255 gives 117.
        VyDbCmColor node, highlight, expected;
    } cases[] = {
        {VyDbCmColor(0, 0, 0), gHighlightColor, VyDbCmColor(92, 169, 221)},
        {VyDbCmColor(255, 255, 255), gHighlightColor, VyDbCmColor(117, 194, 246)},
        // 200 * 25 / 255 = 19.6: below the highlight it is subtracted.
        {VyDbCmColor(200, 0, 0), gHighlightColor, VyDbCmColor(117 - 25 + 19, 169, 221)},
        // Another highlight would leave the byte range: clamped.
        {VyDbCmColor(255, 0, 255), VyDbCmColor(250, 10, 240), VyDbCmColor(255, 10, 255)},
        {VyDbCmColor(10, 0, 0), VyDbCmColor(0, 0, 0), VyDbCmColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        VyDbCmColor out;
        EXPECT_TRUE(blendHighlightColor(out, c.node, c.highlight));
        EXPECT_EQ(out.red(), c.expected.red());
        EXPECT_EQ(out.green(), c.expected.green());
        EXPECT_EQ(out.blue(), c.expected.blue());
    }
}

TEST(GsUtils, DecomposeFindNamedAndFreshState)
{
    QnGsOsgUtils utils;
    EXPECT_EQ(utils.GetFileVersion(), 0);
    ASSERT_NE(utils.GetGeometryPoolMgr(), nullptr);
    ASSERT_NE(utils.statusControl(), nullptr);
    // No graph can be made before the host has handed over its callbacks.
    EXPECT_EQ(utils.createDrawGraph(), nullptr);

    QnGeMatrix m;
    // The translation sits in the fourth row, as in OSG's row-vector convention. The rest of the
    // matrix is left as constructed and must decompose to unit scale and no rotation.
    m(3, 0) = 1;
    m(3, 1) = 2;
    m(3, 2) = 3;
    QnGePoint t, s;
    // Starts at -1 so that the 0 expected later must have been written by the decomposition. The
    // axis is not checked, since a zero rotation does not determine one.
    double angle = -1;
    QnGeVector axis;
    utils.Qndecompose(m, t, s, angle, axis);
    EXPECT_DOUBLE_EQ(t.x, 1);
    EXPECT_DOUBLE_EQ(t.y, 2);
    EXPECT_DOUBLE_EQ(t.z, 3);
    EXPECT_DOUBLE_EQ(s.x, 1);
    EXPECT_DOUBLE_EQ(s.z, 1);
    EXPECT_DOUBLE_EQ(angle, 0);

    osg::ref_ptr<osg::Group> g = new osg::Group;
    osg::ref_ptr<osg::Group> child = new osg::Group;
    child->setName("OutLineEffect");
    g->addChild(child);
    osg::ref_ptr<osg::Node> out;
    // Names are matched with regard to case, and a failed search leaves the output null.
    EXPECT_FALSE(findNamedObject(g, out, "outlineeffect"));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(findNamedObject(g, out, "OutLineEffect"));
    EXPECT_EQ(out, child);
}

// Plain function pointers cannot capture anything, so the callbacks count in file-level variables.
// The totals run from program start, so another test using these callbacks would shift them.
static int gCreated = 0, gDeleted = 0, gDrawn = 0;
// The address of gCreated merely serves as a recognisable graph handle; the variable itself is
// never incremented.
static void* fakeCreate() { return &gCreated; }
static void fakeDelete(void*) { ++gDeleted; }
static void fakeDraw(void*, void*, void* coords, void* view, void* inverse)
{
    // Counts a draw only if the last three arguments arrive as null, so gDrawn also checks what is
    // passed on.
    if (!coords && !view && !inverse)
        ++gDrawn;
}

TEST(GsUtils, HostDrawGraphCallbacksAreRelayed)
{
    QnGsOsgUtils utils;
    EXPECT_EQ(utils.DrawGraph(&gCreated, nullptr), 0); // no callbacks
    // The callbacks travel as untyped pointers, so the compiler cannot catch a mix-up: the order
    // is create, delete, draw, and each function must have the exact signature expected on the
    // other side.
    utils.SetDrawGraphInterFace(reinterpret_cast<void*>(&fakeCreate),
                                reinterpret_cast<void*>(&fakeDelete),
                                reinterpret_cast<void*>(&fakeDraw), nullptr);
    EXPECT_EQ(utils.createDrawGraph(), &gCreated);
    // A null graph is turned away before the host's callback is reached. That is why gDrawn is 1,
    // not 2, after both calls.
    EXPECT_EQ(utils.DrawGraph(nullptr, nullptr), 0);
    EXPECT_EQ(utils.DrawGraph(&gCreated, nullptr), 1);
    EXPECT_EQ(gDrawn, 1);
    utils.DeleteDrawGraph(nullptr);
    utils.DeleteDrawGraph(&gCreated);
    // Two deletes were requested but one was relayed: the null one never reaches the host.
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(utils.GetDeleteDrawGraphInterFace(), &fakeDelete);
}

class RecordingUi : public CQnGsImguiDrawBase {
public:
    void drawFrame() override {}
    bool eventConsumed() override { return consume; }
    void processEvent(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&,
                      osg::Object*) override
    {
        ++events;
    }
    // The answer the test wants the UI to give; events counts what it was actually sent.
    bool consume = false;
    int events = 0;
};

TEST(ImGuiHandler, EventsGoToTheHostUi)
{
    osg::ref_ptr<ImGuiHandler> handler = new ImGuiHandler;
    osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter;
    struct NoAction : osgGA::GUIActionAdapter {
        void requestRedraw() override {}
        void requestContinuousUpdate(bool) override {}
        void requestWarpPointer(float, float) override {}
    } action;
    // Without a UI the handler reports the event as not handled, which lets it pass on to other
    // handlers.
    EXPECT_FALSE(handler->handle(*event, action, nullptr, nullptr));
    // Declared before utils so that it is destroyed after it, as utils keeps a pointer to it.
    RecordingUi ui;
    QnGsOsgUtils utils;
    utils.SetImguiDrawObject(&ui);
    EXPECT_EQ(utils.imguiHandler()->drawObject(), &ui);
    // The handler inside utils is a separate object, so this one has to be given the UI itself.
    handler->setDrawObject(&ui);
    EXPECT_FALSE(handler->handle(*event, action, nullptr, nullptr));
    ui.consume = true;
    EXPECT_TRUE(handler->handle(*event, action, nullptr, nullptr));
    // Both calls made with a UI attached delivered the event, including the one whose result was
    // false. Consuming decides the return value, not whether the UI sees the event.
    EXPECT_EQ(ui.events, 2);
}

TEST(ClassFactory, MakesAndTakesBackTheDocumentObjects)
{
    QnGsClassFactory* factory = CreateClassFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(GetRunClassView(), nullptr);
    auto* osgFactory = dynamic_cast<QnGsOsgClassFactory*>(factory);
    ASSERT_NE(osgFactory, nullptr);
    EXPECT_EQ(osgFactory->createReserved(), nullptr);
    QnGiMeshData* mesh = osgFactory->createMeshData();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->id(), 0xFFFFFFFFu);
    EXPECT_TRUE(mesh->points().isEmpty());
    EXPECT_TRUE(mesh->triangles().isEmpty());
    // The mesh goes back to the factory that made it instead of being deleted here, as do the
    // utilities, device and view below.
    osgFactory->deleteMeshData(mesh);
    QnGsUtils* utils = factory->createUtils();
    ASSERT_NE(dynamic_cast<QnGsOsgUtils*>(utils), nullptr);
    EXPECT_NE(utils->GetStatusHandlesControl(), nullptr);
    factory->deleteUtils(utils);
    // The viewer registers its makers when the module loads: the factory
    // hands out its views and devices (a windowless one here).
    QnGsView* view = factory->createView();
    EXPECT_NE(view, nullptr);
    QnGsDevice* device = factory->createDevice();
    EXPECT_NE(device, nullptr);
    factory->deleteDevice(device);
    factory->deleteView(view);
    // Null deletes are no-ops.
    factory->deleteModel(nullptr);
    factory->deleteView(nullptr);
    factory->deleteDevice(nullptr);
    factory->deleteUtils(nullptr);
    osgFactory->deleteMeshData(nullptr);
    DeleteClassFactory(factory);
    DeleteClassFactory(nullptr);
}

TEST(MeshEdgeRecord, KeysAndDirectionByHand)
{
    // Keys are written in the C locale even where the process uses commas.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The German locale would print 1,000 for 1.000. The previous name was copied into a string
    // first, because this call may overwrite the text setlocale returned. If the locale is not
    // installed the call changes nothing and the test runs under the current one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        const char* what;
        QnGePoint start, end;
        std::vector<QnGePoint> between;
        // A key is x, y and z with three decimals each, joined without a separator: (1, 2, 3)
        // becomes "1.0002.0003.000". Values are rounded, so 12.3456 ends as 12.346.
        const char* startKey;
        const char* endKey;
        // The end minus the last point between, or minus the start if there is none, and not
        // normalised. The first row gives (4 - 1, 6 - 2, 3 - 3) = (3, 4, 0); the survey row gives
        // (1, 0.5, 0) from its intermediate point.
        QnGeVector direction;
    };
    const Case cases[] = {
        {"no points between",
         {1, 2, 3},
         {4, 6, 3},
         {},
         "1.0002.0003.000",
         "4.0006.0003.000",
         {3, 4, 0}},
        {"negative, from the last point between",
         {-1.5, -2.25, -0.125},
         {0, 0, 0},
         {{-9, -9, -9}, {-1, -1, -1}},
         "-1.500-2.250-0.125",
         "0.0000.0000.000",
         {1, 1, 1}},
        {"survey coordinates",
         {500000.1234, 3500000.5678, 12.3456},
         {500010, 3500005, 12},
         {{500009, 3500004.5, 12}},
         "500000.1233500000.56812.346",
         "500010.0003500005.00012.000",
         {1, 0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record stores only the addresses of its end points, so these copies must stay alive
        // while it is used.
        QnGePoint start = c.start, end = c.end;
        MeshEdgeRecord edge;
        edge.start = &start;
        edge.end = &end;
        for (const QnGePoint& p : c.between)
            edge.points.append(p);
        // Keys and direction are not kept in step with the points. Both updates have to be called
        // after the end points and the points between are set.
        edge.updateKeys();
        edge.updateDirection();
        EXPECT_EQ(edge.startKey, c.startKey);
        EXPECT_EQ(edge.endKey, c.endKey);
        EXPECT_DOUBLE_EQ(edge.direction.x, c.direction.x);
        EXPECT_DOUBLE_EQ(edge.direction.y, c.direction.y);
        EXPECT_DOUBLE_EQ(edge.direction.z, c.direction.z);
    }
    // The locale is process-wide and would leak into later tests. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT would return early and skip this line.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(MeshEdgeRecord, NewAndResetRecordsAreEmpty)
{
    const auto expectEmpty = [](const MeshEdgeRecord& e) {
        EXPECT_TRUE(e.startKey.empty());
        EXPECT_TRUE(e.endKey.empty());
        EXPECT_EQ(e.start, nullptr);
        EXPECT_EQ(e.end, nullptr);
        EXPECT_TRUE(e.points.isEmpty());
        EXPECT_EQ(e.direction.length(), 0.0);
        EXPECT_EQ(e.mark, 0);
    };
    expectEmpty(MeshEdgeRecord());

    QnGePoint a(1, 2, 3), b(2, 2, 3);
    MeshEdgeRecord edge;
    edge.start = &a;
    edge.end = &b;
    edge.points.append(QnGePoint(1.5, 2, 3));
    // Together with the lines around it this gives every field a non-empty value, so reset has
    // something to clear in each of them.
    edge.mark = 4;
    edge.updateKeys();
    edge.updateDirection();
    // A copy holds the same end points and its own points between.
    const MeshEdgeRecord copy = edge;
    edge.reset();
    expectEmpty(edge);
    // The copy is checked after the original was reset: the end point is the same object, while
    // the points between and the key text are its own and survive.
    EXPECT_EQ(copy.end, &b);
    ASSERT_EQ(copy.points.length(), 1);
    EXPECT_EQ(copy.points[0].x, 1.5);
    EXPECT_EQ(copy.endKey, "2.0002.0003.000");

    // Without an end point there is no direction and no end key.
    edge.start = &a;
    // reset cleared both end points and only the start was set again. Each key depends on its own
    // end point, so the start key is still built, and the missing end must not be dereferenced.
    edge.updateKeys();
    edge.updateDirection();
    EXPECT_EQ(edge.startKey, "1.0002.0003.000");
    EXPECT_TRUE(edge.endKey.empty());
    EXPECT_EQ(edge.direction.length(), 0.0);
}
