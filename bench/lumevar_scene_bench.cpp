// The graphics model's share of a redraw: 10^4 appended entities handed
// over (filing under block and layer groups, drawing, appearance), and the
// scene node of one mesh entity of 10^6 triangles, each against building the
// same osg::Geometry directly, with the same smooth normals computed in one
// plain pass (the ratio of the two, per iteration, is the model's overhead); and the value mesh
// (TriMesh) of 10^6 triangles coloured by the ramp, in gradient and in band mode, against building
// the same coloured osg::Geometry directly. LUMEVAR_BENCH_SMOKE (the CTest smoke run) takes small
// meshes. The hand-over and the bare node layout of its entities also count
// the heap allocations of each side per entity (this program's own malloc
// family counts them while asked to). Two environment variables make the
// program do one job and leave: LUMEVAR_HANDOVER_COUNT runs the hand-over,
// the direct geometries, the hand-over's plain floor and the bare layout
// for an instruction counter,
// LUMEVAR_HANDOVER_DUMP writes the scene of a hand-over to a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osgDB/WriteFile>

#include "DbHostApplicationServices.h"
#include "LumevarClientSets.h"
#include "NodeAppearance.h"
#include "QnDbDictionary.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgNode.h"
#include "QnGsOsgUtils.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbGouJian.h"
#include "VyDbLayerTable.h"
#include "OrvPending.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VydbRibbonColor.h"
#include "bench_pairs.h"

// The allocator's calls, counted while `gCountAllocations` is set, in every
// thread and every library of the process: these definitions take the place
// of the C library's for the whole program, and hand each call on to it.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<uint64_t> gAllocations{0};

inline void countAllocation()
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// The allocations made by `work`.
template <class Work> uint64_t allocationsOf(Work&& work)
{
    gAllocations.store(0);
    gCountAllocations.store(true);
    work();
    gCountAllocations.store(false);
    return gAllocations.load();
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    countAllocation();
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

class BenchMesh : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(BenchMesh);
    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        return draw->worldGeometry()->indexedMesh(points.asArrayPtr(), points.length(),
                                                  indices.asArrayPtr(), indices.length(), color());
    }
    WqArray<QnGePoint> points;
    WqArray<int32_t> indices;
};

VYRX_DEFINE_FULL_MEMBERS(BenchMesh, VyDbGouJian, 1u);

// A mesh with a value per point, drawn as the ramp colours it.
class BenchValueMesh : public BenchMesh {
public:
    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        return draw->worldGeometry()->TriMesh(points.asArrayPtr(), points.length(),
                                              indices.asArrayPtr(), indices.length(), 5,
                                              values.data(), points.length());
    }
    std::vector<double> values;
};

bool smokeRun() { return std::getenv("LUMEVAR_BENCH_SMOKE") != nullptr; }

class Link : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

Link gLink;

// An n x n vertex grid at survey coordinates: 2 (n-1)^2 triangles.
void fillGrid(BenchMesh& mesh, int n, double x0, double y0)
{
    mesh.points.setPhysicalLength(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh.points.append(
                QnGePoint(x0 + i * 0.5, y0 + j * 0.5, 0.01 * ((i * 7 + j * 3) % 11)));
    mesh.indices.setPhysicalLength(6 * (n - 1) * (n - 1));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            for (int v : {a, a + 1, a + n + 1, a, a + n + 1, a + n})
                mesh.indices.append(v);
        }
}

struct Scene {
    Scene()
    {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        static bool registered = false;
        if (!registered) {
            QnDbFiler::rxInit();
            QnDbFileMemFiler::rxInit();
            vydbRxInitObjectModel();
            VyDbDictionary::rxInit();
            BenchMesh::rxInit();
            vydbSetDocumentLink(&gLink);
            registered = true;
        }
        db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        utils = new QnGsOsgUtils;
        db->setGsUtil(utils);
        model = new QnGsOsgModel;
        db->setGsModel(model);
        root = new osg::Group;
        model->addSceneGraphRoot(root.get());
    }
    ~Scene()
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        delete model;
        delete utils;
    }
    void handOver() { orvtest::handOverPending(db); }
    VyDbDatabase* db;
    QnGsOsgUtils* utils;
    QnGsOsgModel* model;
    osg::ref_ptr<osg::Group> root;
};

constexpr int kHandedEntities = 10000;

// The normals the view gives an indexed mesh whose points are all apart:
// each triangle's (area-weighted) normal added to its three corners in
// triangle order, then normalised, in the same float arithmetic.
osg::ref_ptr<osg::Vec3Array> cornerNormals(const osg::Vec3Array& v, const osg::DrawElementsUInt& e)
{
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(v.size());
    for (size_t t = 0; t + 2 < e.size(); t += 3) {
        const unsigned a = e[t], b = e[t + 1], c = e[t + 2];
        const osg::Vec3f normal = (v[b] - v[a]) ^ (v[c] - v[a]);
        (*normals)[a] += normal;
        (*normals)[b] += normal;
        (*normals)[c] += normal;
    }
    for (osg::Vec3f& n : *normals)
        n.normalize();
    return normals;
}

// The peer: the same geometry built directly from the same points, with
// the same per-vertex normals computed in one pass over the triangles.
osg::ref_ptr<osg::Geode> buildDirect(const BenchMesh& mesh, const osg::Vec3d& origin)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(mesh.points.length());
    for (int i = 0; i < mesh.points.length(); ++i) {
        const QnGePoint& p = mesh.points[i];
        vertices->push_back(osg::Vec3(osg::Vec3d(p.x, p.y, p.z) - origin));
    }
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    elements->reserve(mesh.indices.length());
    for (int i = 0; i < mesh.indices.length(); ++i)
        elements->push_back(static_cast<unsigned>(mesh.indices[i]));
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(elements);
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    colors->push_back(osg::Vec4(1, 1, 1, 1));
    geometry->setColorArray(colors, osg::Array::BIND_OVERALL);
    geometry->setNormalArray(cornerNormals(*vertices, *elements), osg::Array::BIND_PER_VERTEX);
    geode->addDrawable(geometry);
    return geode;
}

// The triangle geometry with the most vertices under a node.
class LargestGeometry : public osg::NodeVisitor {
public:
    LargestGeometry() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override
    {
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
            osg::Geometry* g = geode.getDrawable(i)->asGeometry();
            const osg::Array* v = g ? g->getVertexArray() : nullptr;
            if (v && (!found || v->getNumElements() > found->getVertexArray()->getNumElements()))
                found = g;
        }
    }
    osg::Geometry* found = nullptr;
};

// Whether the model's geometry holds the peer's: the same triangles, the
// same points (apart from where each puts its origin) and the same normals.
std::string differenceOf(osg::Node* modelNode, osg::Node* peerNode)
{
    LargestGeometry ours, peer;
    modelNode->accept(ours);
    peerNode->accept(peer);
    if (!ours.found || !peer.found)
        return "no geometry";
    const auto* ov = dynamic_cast<const osg::Vec3Array*>(ours.found->getVertexArray());
    const auto* pv = dynamic_cast<const osg::Vec3Array*>(peer.found->getVertexArray());
    const auto* on = dynamic_cast<const osg::Vec3Array*>(ours.found->getNormalArray());
    const auto* pn = dynamic_cast<const osg::Vec3Array*>(peer.found->getNormalArray());
    if (!ov || !pv || !on || !pn || ov->size() != pv->size() || on->size() != ov->size() ||
        pn->size() != pv->size() || ov->empty())
        return "vertex or normal counts differ";
    const auto* oe = dynamic_cast<const osg::DrawElementsUInt*>(ours.found->getPrimitiveSet(0));
    const auto* pe = dynamic_cast<const osg::DrawElementsUInt*>(peer.found->getPrimitiveSet(0));
    if (!oe || !pe || *oe != *pe)
        return "triangles differ";
    for (size_t i = 0; i < ov->size(); ++i) {
        const osg::Vec3f od = (*ov)[i] - (*ov)[0], pd = (*pv)[i] - (*pv)[0];
        if ((od - pd).length() > 1e-3f)
            return "point " + std::to_string(i) + " differs";
        if (((*on)[i] - (*pn)[i]).length() > 1e-4f)
            return "normal " + std::to_string(i) + " differs";
    }
    return {};
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The nodes every drawn entity has in the scene, built with plain calls
// around the direct geometry: its group holding a node object as user data,
// "Entitydeletegate", "QnTransEntity", the geode and an empty "OutLineGp",
// each entity group filed under one layer group. No database, no drawing
// protocol and no appearance at all.
osg::ref_ptr<osg::Group> buildLayout(const std::vector<BenchMesh*>& meshes,
                                     const osg::Vec3d& origin)
{
    osg::ref_ptr<osg::Group> layer = new osg::Group;
    for (const BenchMesh* mesh : meshes) {
        osg::ref_ptr<osg::Group> entity = new osg::Group;
        entity->setUserData(new osg::Referenced);
        osg::ref_ptr<osg::Group> delegate = new osg::Group;
        delegate->setName("Entitydeletegate");
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
        transform->setName("QnTransEntity");
        osg::ref_ptr<osg::Group> outline = new osg::Group;
        outline->setName("OutLineGp");
        transform->addChild(buildDirect(*mesh, origin));
        transform->addChild(outline);
        delegate->addChild(transform);
        entity->addChild(delegate);
        layer->addChild(entity);
    }
    return layer;
}

osg::ref_ptr<osg::Group> buildDirectGroup(const std::vector<BenchMesh*>& meshes,
                                          const osg::Vec3d& origin)
{
    osg::ref_ptr<osg::Group> peer = new osg::Group;
    for (const BenchMesh* mesh : meshes)
        peer->addChild(buildDirect(*mesh, origin));
    return peer;
}

// The floor of the whole hand-over: everything the hand-over must leave in
// the scene and in the client's id sets, done with plain loops over the
// entities and no framework machinery. Three passes as the framework makes
// them: announcing every entity (its node object, its group with
// "Entitydeletegate", filed under its layer's "layerSecondGroup", the layer's
// groups made and coloured the first time), then the closed entities (drawn,
// user data, appearance and id sets) and the appended ones again (filing
// checked, appearance found unchanged). It covers the looks the benchmark
// gives its entities: own or layer colour and transparency, hidden or shown;
// highlighted, winking and on-top entities stop the run.

// What the floor keeps per entity: its group and what its last update
// applied.
struct FloorNode {
    osg::Group* group = nullptr;
    int workMode = 0;
    int selected = 0;
    unsigned char stored[3] = {0, 0, 0};
    bool updated = false;
    // The inputs of the last update.
    unsigned char own[3] = {0, 0, 0};
    uint16_t colourIndex = 0;
    uint16_t transparency = 0;
    uint8_t visibility = 0;
};

// The user data tying an entity group to its node.
class FloorUserData : public osg::Referenced {
public:
    explicit FloorUserData(FloorNode* node) : node(node) {}
    FloorNode* const node;
};

struct FloorLayer {
    osg::ref_ptr<osg::Group> group;
    osg::Group* second = nullptr;
    unsigned char colour[3] = {0, 0, 0};
    int trans = 0;
};

// The client's six id sets, kept for the floor's runs as the model's are
// kept for its own.
struct FloorSets {
    std::set<DbObjectId> selection, unselection, hide, unhide, wink, unwink;
};

FloorSets& floorSets()
{
    static FloorSets sets;
    return sets;
}

// Where the next id goes in each set an update puts ids into: the ids come
// in ascending order, so each finds its place next to the one before.
struct FloorPlaces {
    explicit FloorPlaces(FloorSets& sets)
        : unselection(sets.unselection.begin()),
          hide(sets.hide.begin()),
          unhide(sets.unhide.begin()),
          unwink(sets.unwink.begin())
    {
    }
    std::set<DbObjectId>::iterator unselection, hide, unhide, unwink;
};

void enterAfter(std::set<DbObjectId>& set, std::set<DbObjectId>::iterator& place,
                const DbObjectId& id)
{
    if (place != set.end() && *place < id)
        place = set.lower_bound(id);
    place = std::next(set.insert(place, id));
}

void leaveAt(std::set<DbObjectId>& set, std::set<DbObjectId>::iterator& place, const DbObjectId& id)
{
    if (place != set.end() && *place == id)
        place = set.erase(place);
    else
        set.erase(id);
}

struct FloorScene {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> origin;
    std::unordered_map<long, osg::ref_ptr<osg::Group>> blocks;
    std::unordered_map<long, FloorLayer> layers;
    // The layer met last: entities of one layer mostly come together.
    long lastLayerKey = 0;
    FloorLayer* lastLayer = nullptr;
    std::vector<FloorNode> nodes;
    // One state set per look: colour, and transparency when the entity has
    // its own.
    std::unordered_map<uint64_t, osg::ref_ptr<osg::StateSet>> looks;
    osg::ref_ptr<osg::Callback> translucent = new osg::Callback;
};

void colourLook(osg::StateSet& state, const unsigned char rgb[3])
{
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setName(kLumevarMaterialName);
    state.setAttributeAndModes(material, osg::StateAttribute::ON);
    state.setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    const osg::Vec4 colour(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, 128.0f);
}

void transparencyLook(osg::StateSet& state, unsigned percent)
{
    state.setMode(GL_BLEND, osg::StateAttribute::ON);
    state.setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
    state.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    state.setAttributeAndModes(
        new osg::BlendColor(osg::Vec4(1.0f, 1.0f, 1.0f, float(1.0 - percent / 100.0))),
        osg::StateAttribute::ON);
    state.setAttributeAndModes(new osg::BlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA,
                                                  GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA),
                               osg::StateAttribute::ON);
    if (percent == 0)
        state.setRenderBinDetails(0, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    else
        state.setRenderBinDetails(5, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
}

// Takes every material not named as the module's own off the state sets of
// the subtree, passing hidden nodes over, as colouring a node does first.
void floorSweep(osg::Node& node)
{
    if (node.getNodeMask() == 0)
        return;
    if (osg::StateSet* state = node.getStateSet()) {
        const osg::StateAttribute* material = state->getAttribute(osg::StateAttribute::MATERIAL);
        if (material && material->getName() != kLumevarMaterialName)
            state->removeAttribute(osg::StateAttribute::MATERIAL);
    }
    if (osg::Group* group = node.asGroup())
        for (unsigned i = 0, n = group->getNumChildren(); i < n; ++i)
            floorSweep(*group->getChild(i));
}

// The layer's groups, made, filed under the owner's "BlockRd" and given the
// layer's look the first time the layer is met.
FloorLayer& floorLayer(FloorScene& scene, const QnDbEntity& entity)
{
    const long key = entity.layerId().asIntId();
    if (scene.lastLayer && scene.lastLayerKey == key)
        return *scene.lastLayer;
    const auto found = scene.layers.find(key);
    if (found != scene.layers.end()) {
        scene.lastLayerKey = key;
        return *(scene.lastLayer = &found->second);
    }
    FloorLayer& layer = scene.layers[key];
    scene.lastLayerKey = key;
    scene.lastLayer = &layer;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, entity.layerId(), WqDb::kForRead) != Ncad::eOk)
        vybench::failLoudly("the floor cannot open an entity's layer");
    auto* record = VyDbLayerTableRecord::cast(object);
    if (!record)
        vybench::failLoudly("an entity's layer is no layer record");
    const VyDbCmColor& c = record->color();
    layer.colour[0] = c.red();
    layer.colour[1] = c.green();
    layer.colour[2] = c.blue();
    layer.trans = record->trans();
    const bool off = record->isOff();
    object->close();
    layer.group = new osg::Group;
    layer.group->setName("layerRd");
    layer.group->setNodeMask(off ? 0u : 1u);
    osg::ref_ptr<osg::Group> scribe = new osg::Group;
    scribe->setName("layerRdscribe");
    applyScribeState(scribe.get());
    osg::ref_ptr<osg::Group> second = new osg::Group;
    second->setName("layerSecondGroup");
    second->setDataVariance(osg::Object::DYNAMIC);
    osg::StateSet* state = second->getOrCreateStateSet();
    transparencyLook(*state, unsigned(layer.trans));
    colourLook(*state, layer.colour);
    if (layer.trans != 0)
        second->addCullCallback(scene.translucent.get());
    layer.group->addChild(scribe);
    layer.group->addChild(second);
    layer.second = second.get();
    osg::ref_ptr<osg::Group>& block = scene.blocks[entity.ownerId().asIntId()];
    if (!block) {
        block = new osg::Group;
        block->setName("BlockRd");
        scene.origin->addChild(block);
    }
    block->addChild(layer.group);
    return layer;
}

// The appearance update of one entity, or what is left of it when it looks
// as its last update left it.
void floorLook(FloorScene& scene, FloorNode& node, const QnDbEntity& entity,
               const FloorLayer& layer, FloorSets& sets, FloorPlaces& places)
{
    if (entity.isHighlight() || entity.isWink() || entity.IsRenderPre())
        vybench::failLoudly("the floor has no look for highlighted, winking or on-top entities");
    const VyDbCmColor& own = entity.color();
    const uint16_t index = entity.colorIndex();
    const uint16_t transparency = entity.transparency();
    const uint8_t visibility = entity.visibility();
    osg::Group* group = node.group;
    if (node.updated && node.own[0] == own.red() && node.own[1] == own.green() &&
        node.own[2] == own.blue() && node.colourIndex == index &&
        node.transparency == transparency && node.visibility == visibility)
        return;
    const bool byLayer =
        index == VyDbCmColor::kByLayer || transparency == QnDbEntity::kTransparencyByLayer;
    const unsigned char ownRgb[3] = {own.red(), own.green(), own.blue()};
    const unsigned char* colour = byLayer ? layer.colour : ownRgb;
    // The colour that shows: the display colour the highlight is taken off
    // with, unless the reserved colour is set again after it.
    const unsigned char* shown = index == VyDbCmColor::kByLayer ? layer.colour : ownRgb;
    if (colour[0] == 15 && colour[1] == 25 && colour[2] == 71)
        shown = colour;
    const bool ownTransparency = transparency != QnDbEntity::kTransparencyByLayer;
    const uint64_t key = uint64_t(shown[0]) | uint64_t(shown[1]) << 8 | uint64_t(shown[2]) << 16 |
                         uint64_t(ownTransparency) << 24 | uint64_t(transparency) << 25;
    osg::ref_ptr<osg::StateSet>& look = scene.looks[key];
    if (!look) {
        look = new osg::StateSet;
        colourLook(*look, shown);
        if (ownTransparency)
            transparencyLook(*look, transparency);
    }
    group->setDataVariance(osg::Object::DYNAMIC);
    group->setStateSet(look.get());
    std::memcpy(node.stored, colour, 3);
    node.selected = 0;
    const DbObjectId id = entity.objectId();
    sets.selection.erase(id);
    enterAfter(sets.unselection, places.unselection, id);
    const bool invisible = visibility != 0;
    group->setNodeMask(invisible ? 0u : 1u);
    if (invisible) {
        enterAfter(sets.hide, places.hide, id);
        leaveAt(sets.unhide, places.unhide, id);
    } else {
        enterAfter(sets.unhide, places.unhide, id);
        leaveAt(sets.hide, places.hide, id);
    }
    if (ownTransparency && transparency != 0)
        group->addCullCallback(scene.translucent.get());
    enterAfter(sets.unwink, places.unwink, id);
    sets.wink.erase(id);
    node.updated = true;
    std::memcpy(node.own, ownRgb, 3);
    node.colourIndex = index;
    node.transparency = transparency;
    node.visibility = visibility;
}

// The whole hand-over of the meshes the plainest way.
std::unique_ptr<FloorScene> buildFloor(const std::vector<BenchMesh*>& meshes,
                                       const osg::Vec3d& origin)
{
    auto scene = std::make_unique<FloorScene>();
    scene->origin = new osg::MatrixTransform(osg::Matrixd::translate(origin));
    scene->origin->setName("QnSceneOrigin");
    scene->root->addChild(scene->origin);
    scene->nodes.resize(meshes.size());
    FloorSets& sets = floorSets();
    // A name this long lives on the heap: copied from one kept text.
    static const std::string kDelegateName("Entitydeletegate");
    // Announcing: node objects and filed entity groups.
    for (size_t k = 0; k < meshes.size(); ++k) {
        FloorNode& node = scene->nodes[k];
        node.workMode = 3;
        osg::ref_ptr<osg::Group> group = new osg::Group;
        osg::ref_ptr<osg::Group> delegate = new osg::Group;
        delegate->setName(kDelegateName);
        group->addChild(delegate);
        node.group = group.get();
        floorLayer(*scene, *meshes[k]).second->addChild(group);
    }
    // The closed entities: filing checked, drawn, bound and updated.
    FloorPlaces places(sets);
    for (size_t k = 0; k < meshes.size(); ++k) {
        FloorNode& node = scene->nodes[k];
        const FloorLayer& layer = floorLayer(*scene, *meshes[k]);
        osg::Group* group = node.group;
        if (group->getNumParents() != 1 || group->getParent(0) != layer.second)
            vybench::failLoudly("the floor filed an entity elsewhere");
        osg::Group* delegate = group->getChild(0)->asGroup();
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
        transform->setName("QnTransEntity");
        osg::ref_ptr<osg::Group> outline = new osg::Group;
        outline->setName("OutLineGp");
        transform->addChild(buildDirect(*meshes[k], origin));
        transform->addChild(outline);
        delegate->addChild(transform);
        group->setUserData(new FloorUserData(&node));
        // Drawn anew, the subtree is swept once: nothing else puts a
        // material into it during the hand-over.
        floorSweep(*group);
        floorLook(*scene, node, *meshes[k], layer, sets, places);
    }
    // The appended entities: the same entities again.
    places = FloorPlaces(sets);
    for (size_t k = 0; k < meshes.size(); ++k) {
        FloorNode& node = scene->nodes[k];
        const FloorLayer& layer = floorLayer(*scene, *meshes[k]);
        osg::Group* group = node.group;
        if (group->getNumParents() != 1 || group->getParent(0) != layer.second ||
            group->getNumChildren() == 0 || !group->getChild(0)->asGroup() || !group->getUserData())
            vybench::failLoudly("the floor lost an entity's group");
        floorLook(*scene, node, *meshes[k], layer, sets, places);
    }
    return scene;
}

// Where two scenes differ in what the hand-over leaves: node kinds, names,
// masks, data variance, user data, state sets (modes, attributes and their
// values, bins), cull callbacks, transforms and the drawn geometry; empty
// when they agree.
std::string sceneDifference(osg::Node& ours, osg::Node& floor, const std::string& path)
{
    const std::string here = path + "/" + ours.className() + "\"" + ours.getName() + "\"";
    if (std::strcmp(ours.className(), floor.className()) != 0 || ours.getName() != floor.getName())
        return here + ": the floor has " + floor.className() + " \"" + floor.getName() + "\"";
    if (ours.getNodeMask() != floor.getNodeMask())
        return here + ": node masks differ";
    if (ours.getDataVariance() != floor.getDataVariance())
        return here + ": data variances differ";
    if ((ours.getUserData() == nullptr) != (floor.getUserData() == nullptr))
        return here + ": one has user data, the other none";
    if ((ours.getCullCallback() == nullptr) != (floor.getCullCallback() == nullptr))
        return here + ": one has a cull callback, the other none";
    const osg::StateSet* a = ours.getStateSet();
    const osg::StateSet* b = floor.getStateSet();
    if ((a == nullptr) != (b == nullptr) || (a && a->compare(*b, true) != 0))
        return here + ": state sets differ";
    if (const osg::MatrixTransform* t =
            ours.asTransform() ? ours.asTransform()->asMatrixTransform() : nullptr)
        if (t->getMatrix() != floor.asTransform()->asMatrixTransform()->getMatrix())
            return here + ": matrices differ";
    if (osg::Geode* geode = ours.asGeode()) {
        osg::Geode* other = floor.asGeode();
        if (geode->getNumDrawables() != other->getNumDrawables())
            return here + ": drawable counts differ";
        const std::string difference = differenceOf(geode, other);
        return difference.empty() ? std::string() : here + ": " + difference;
    }
    osg::Group* group = ours.asGroup();
    if (!group)
        return {};
    osg::Group* other = floor.asGroup();
    if (group->getNumChildren() != other->getNumChildren())
        return here + ": child counts differ";
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        std::string difference = sceneDifference(*group->getChild(i), *other->getChild(i),
                                                 here + "[" + std::to_string(i) + "]");
        if (!difference.empty())
            return difference;
    }
    return {};
}

// Stops the run unless the floor left the scene and the id sets the model
// left.
void checkFloor(const std::vector<BenchMesh*>& meshes, Scene& scene, FloorScene& floor)
{
    const std::string difference = sceneDifference(*scene.root, *floor.root, "");
    if (!difference.empty())
        vybench::failLoudly("the hand-over's scene and the floor's: " + difference);
    const LumevarClientSets ours = lumevarClientSets();
    const FloorSets& sets = floorSets();
    const std::pair<const std::set<DbObjectId>*, const std::set<DbObjectId>*> pairs[] = {
        {ours.selection, &sets.selection}, {ours.unselection, &sets.unselection},
        {ours.hide, &sets.hide},           {ours.unhide, &sets.unhide},
        {ours.wink, &sets.wink},           {ours.unwink, &sets.unwink}};
    for (const BenchMesh* mesh : meshes)
        for (const auto& [model, plain] : pairs)
            if (!model || model->count(mesh->objectId()) != plain->count(mesh->objectId()))
                vybench::failLoudly("the hand-over's id sets and the floor's differ for entity " +
                                    std::to_string(mesh->objectId().asIntId()));
}

// 10^4 small meshes appended to the scene's database, not yet handed over.
std::vector<BenchMesh*> appendMeshes(Scene& scene)
{
    std::vector<BenchMesh*> meshes;
    meshes.reserve(kHandedEntities);
    for (int k = 0; k < kHandedEntities; ++k) {
        auto* mesh = new BenchMesh;
        fillGrid(*mesh, 3, 500000.0 + (k % 100) * 2.0, 3500000.0 + (k / 100) * 2.0);
        mesh->setColor(VyDbCmColor(k % 256, 100, 50));
        scene.db->addWqDbEntity(mesh);
        meshes.push_back(mesh);
    }
    return meshes;
}

// Some meshes coloured or made translucent by their layer, some translucent
// of their own and some hidden.
void varyLooks(const std::vector<BenchMesh*>& meshes)
{
    for (size_t k = 0; k < meshes.size(); ++k) {
        if (k % 3 == 0)
            meshes[k]->setColorIndex(VyDbCmColor::kByLayer);
        if (k % 5 == 0)
            meshes[k]->setTransparency(QnDbEntity::kTransparencyByLayer);
        else if (k % 7 == 0)
            meshes[k]->setTransparency(30);
        if (k % 11 == 0)
            meshes[k]->setVisibility(WqDb::kInvisible);
    }
}

// Stops the run unless every mesh's scene group holds the geometry the
// peer built for it (points, triangles, normals).
void checkHandedOver(const std::vector<BenchMesh*>& meshes, osg::Group* peer)
{
    if (peer->getNumChildren() != meshes.size())
        vybench::failLoudly("the direct side built another number of geometries");
    for (size_t k = 0; k < meshes.size(); ++k) {
        auto* node = dynamic_cast<QnGsOsgNode*>(meshes[k]->gsNode());
        if (!node || !node->osgNode())
            vybench::failLoudly("entity " + std::to_string(k) + " has no scene group");
        const std::string difference = differenceOf(node->osgNode(), peer->getChild(unsigned(k)));
        if (!difference.empty())
            vybench::failLoudly("entity " + std::to_string(k) +
                                " and its direct geometry: " + difference);
    }
}

// Each iteration hands 10^4 appended entities over to the model (filing,
// drawing, appearance), builds the same geometries directly under one group
// and does the whole hand-over's floor (buildFloor) for the same entities,
// the three sides taking turns going first; "ratio" is the model's time over
// the direct time, "floor_ratio" the floor's over the direct time and
// "over_floor" the model's over the floor's. Untimed first passes count each
// side's heap allocations per entity ("model_allocs", "direct_allocs",
// "floor_allocs") and check that the floor leaves the scene and the id sets
// the model leaves, for these entities and for entities of varied looks.
void BM_HandOver10k(benchmark::State& state)
{
    const osg::Vec3d origin(500000.0, 3500000.0, 0.0);
    vybench::Pairs pairs, floorPairs, overFloor;
    std::vector<BenchMesh*> meshes;
    // Entities appended to a fresh scene, not yet handed over.
    auto freshScene = [&] {
        auto* scene = new Scene;
        meshes = appendMeshes(*scene);
        return scene;
    };
    auto buildPeer = [&] { return buildDirectGroup(meshes, origin); };
    {
        Scene* scene = freshScene();
        varyLooks(meshes);
        scene->handOver();
        checkFloor(meshes, *scene, *buildFloor(meshes, origin));
        delete scene;
    }
    {
        Scene* scene = freshScene();
        const uint64_t ours = allocationsOf([&] { scene->handOver(); });
        osg::ref_ptr<osg::Group> peer;
        const uint64_t direct = allocationsOf([&] { peer = buildPeer(); });
        std::unique_ptr<FloorScene> floor;
        const uint64_t plain = allocationsOf([&] { floor = buildFloor(meshes, origin); });
        state.counters["model_allocs"] = double(ours) / kHandedEntities;
        state.counters["direct_allocs"] = double(direct) / kHandedEntities;
        state.counters["floor_allocs"] = double(plain) / kHandedEntities;
        checkHandedOver(meshes, peer.get());
        checkFloor(meshes, *scene, *floor);
        peer = nullptr;
        floor.reset();
        delete scene;
    }
    int rep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene* scene = freshScene();
        state.ResumeTiming();
        struct Times {
            double model = 0, direct = 0, floor = 0;
        } times;
        osg::ref_ptr<osg::Group> peer;
        std::unique_ptr<FloorScene> floor;
        using Side = std::function<void(Times&)>;
        const std::vector<Side> sides = {
            [&](Times& t) {
                const auto t0 = std::chrono::steady_clock::now();
                scene->handOver();
                t.model = seconds(std::chrono::steady_clock::now() - t0);
            },
            [&](Times& t) {
                const auto t0 = std::chrono::steady_clock::now();
                peer = buildPeer();
                t.direct = seconds(std::chrono::steady_clock::now() - t0);
            },
            [&](Times& t) {
                const auto t0 = std::chrono::steady_clock::now();
                floor = buildFloor(meshes, origin);
                t.floor = seconds(std::chrono::steady_clock::now() - t0);
            }};
        // Each side goes first, second and last in turn.
        std::vector<Side> order(sides.begin() + rep % 3, sides.end());
        order.insert(order.end(), sides.begin(), sides.begin() + rep % 3);
        vybench::runInTurns(order, rep / 3, times);
        ++rep;
        state.PauseTiming();
        pairs.add(times.model, times.direct);
        floorPairs.add(times.floor, times.direct);
        overFloor.add(times.model, times.floor);
        benchmark::DoNotOptimize(scene->root->getNumChildren());
        peer = nullptr;
        floor.reset();
        delete scene;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kHandedEntities);
    pairs.report(state, "model", "direct");
    floorPairs.report(state, "floor", "direct", "floor_ratio");
    state.counters["over_floor_min"] = overFloor.ratioMin();
    state.counters["over_floor_median"] = overFloor.ratioMedian();
}
VY_PAIRED_BENCHMARK(BM_HandOver10k, ->Unit(benchmark::kMillisecond)->Iterations(12));

// The floor the entity's node layout sets on the hand-over: the same direct
// geometries, each under the nodes every drawn entity has in the scene
// (buildLayout). "ratio" is that time over the direct time: what a
// hand-over could reach if everything but the layout were free.
void BM_NodeLayoutFloor10k(benchmark::State& state)
{
    const osg::Vec3d origin(500000.0, 3500000.0, 0.0);
    std::vector<BenchMesh*> meshes;
    for (int k = 0; k < kHandedEntities; ++k) {
        auto* mesh = new BenchMesh;
        fillGrid(*mesh, 3, 500000.0 + (k % 100) * 2.0, 3500000.0 + (k / 100) * 2.0);
        meshes.push_back(mesh);
    }
    {
        // Heap allocations per entity of each side, counted in an untimed
        // first pass.
        osg::ref_ptr<osg::Group> layer, peer;
        const uint64_t layoutCount = allocationsOf([&] { layer = buildLayout(meshes, origin); });
        const uint64_t directCount =
            allocationsOf([&] { peer = buildDirectGroup(meshes, origin); });
        state.counters["layout_allocs"] = double(layoutCount) / kHandedEntities;
        state.counters["direct_allocs"] = double(directCount) / kHandedEntities;
    }
    vybench::Pairs pairs;
    bool layoutFirst = true;
    for (auto _ : state) {
        double layoutTime = 0, directTime = 0;
        osg::ref_ptr<osg::Group> layer, peer;
        for (int side = 0; side < 2; ++side) {
            const auto t0 = std::chrono::steady_clock::now();
            if ((side == 0) == layoutFirst) {
                layer = buildLayout(meshes, origin);
                layoutTime = seconds(std::chrono::steady_clock::now() - t0);
            } else {
                peer = buildDirectGroup(meshes, origin);
                directTime = seconds(std::chrono::steady_clock::now() - t0);
            }
        }
        layoutFirst = !layoutFirst;
        pairs.add(layoutTime, directTime);
        state.PauseTiming();
        layer = nullptr;
        peer = nullptr;
        state.ResumeTiming();
    }
    for (BenchMesh* mesh : meshes)
        delete mesh;
    state.SetItemsProcessed(state.iterations() * kHandedEntities);
    pairs.report(state, "layout", "direct");
}
VY_PAIRED_BENCHMARK(BM_NodeLayoutFloor10k, ->Unit(benchmark::kMillisecond)->Iterations(5));

// The three sides, kept out of line under names of their own so that an
// instruction counter can be told to count inside each of them only.
__attribute__((noipa)) void countedHandOver(Scene& scene) { scene.handOver(); }
__attribute__((noipa)) osg::ref_ptr<osg::Group> countedDirect(const std::vector<BenchMesh*>& meshes,
                                                              const osg::Vec3d& origin)
{
    return buildDirectGroup(meshes, origin);
}
__attribute__((noipa)) std::unique_ptr<FloorScene>
countedFloor(const std::vector<BenchMesh*>& meshes, const osg::Vec3d& origin)
{
    return buildFloor(meshes, origin);
}
__attribute__((noipa)) osg::ref_ptr<osg::Group> countedLayout(const std::vector<BenchMesh*>& meshes,
                                                              const osg::Vec3d& origin)
{
    return buildLayout(meshes, origin);
}

// With LUMEVAR_HANDOVER_COUNT=N this program runs N rounds and leaves: each
// hands 10^4 appended entities over, builds the same geometries directly,
// in the hand-over's plain floor and in the bare node layout, the four
// taking turns going first, and checks the hand-over against the direct
// geometries and the floor. Under valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='*counted*' the four functions'
// inclusive counts are the instructions of each side, the same under any
// load.
int runHandOverCount(int rounds)
{
    const osg::Vec3d origin(500000.0, 3500000.0, 0.0);
    for (int round = 0; round < rounds; ++round) {
        Scene scene;
        const std::vector<BenchMesh*> meshes = appendMeshes(scene);
        osg::ref_ptr<osg::Group> direct, layout;
        std::unique_ptr<FloorScene> floor;
        for (int turn = 0; turn < 4; ++turn) {
            switch ((turn + round) % 4) {
            case 0:
                countedHandOver(scene);
                break;
            case 1:
                direct = countedDirect(meshes, origin);
                break;
            case 2:
                floor = countedFloor(meshes, origin);
                break;
            default:
                layout = countedLayout(meshes, origin);
                break;
            }
        }
        checkHandedOver(meshes, direct.get());
        checkFloor(meshes, scene, *floor);
    }
    return 0;
}

// With LUMEVAR_HANDOVER_DUMP=<file> this program hands 10^4 entities over,
// some of them coloured or made translucent by their layer, some
// translucent of their own and some hidden, writes the scene to the file
// (.osgt: names, node masks, state sets, geometry arrays) and leaves: two
// builds that make the same scene write the same file.
int runHandOverDump(const char* path)
{
    Scene scene;
    const std::vector<BenchMesh*> meshes = appendMeshes(scene);
    varyLooks(meshes);
    scene.handOver();
    return osgDB::writeNodeFile(*scene.root, path) ? 0 : 4;
}

const bool gHandOverDumpProcess = [] {
    if (const char* path = std::getenv("LUMEVAR_HANDOVER_DUMP")) {
        std::fflush(stdout);
        std::_Exit(runHandOverDump(path));
    }
    return false;
}();

const bool gHandOverCountProcess = [] {
    if (const char* rounds = std::getenv("LUMEVAR_HANDOVER_COUNT")) {
        std::fflush(stdout);
        std::_Exit(runHandOverCount(std::max(1, std::atoi(rounds))));
    }
    return false;
}();

// Each iteration draws the entity through the model again (the old node
// and group are replaced) and builds the same geometry directly; "ratio" is
// the model's time over the direct time: the median of the iterations'
// ratios and the ratio of the best times (bench_pairs.h).
// `check` compares the model's node with the peer's once after the timing.
template <class Mesh, class Direct, class Check>
void redrawAgainstDirect(benchmark::State& state, Scene& scene, Mesh* mesh, Direct buildPeer,
                         Check check)
{
    scene.db->addWqDbEntity(mesh);
    scene.db->ClearArray();
    const osg::Vec3d origin(500000.0, 3500000.0, 0.0);
    vybench::Pairs pairs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.model->modi(mesh));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(buildPeer(*mesh, origin).get());
        const auto t2 = std::chrono::steady_clock::now();
        pairs.add(seconds(t1 - t0), seconds(t2 - t1));
    }
    const std::string difference = check(scene.root.get(), buildPeer(*mesh, origin).get());
    if (!difference.empty())
        vybench::failLoudly(std::string("the model's mesh node and the direct geometry: ") +
                            difference);
    state.counters["triangles"] = mesh->indices.length() / 3;
    pairs.report(state, "model", "direct");
}

constexpr int kGrid = 708; // 2 * 707^2 = 999 698 triangles
int gridSize() { return smokeRun() ? 30 : kGrid; }

// Each iteration draws the entity through the model and builds the same
// geometry (points, triangles and smooth normals) directly; the model's node
// is checked against the direct one.
void BM_MeshEntityNode(benchmark::State& state)
{
    Scene scene;
    auto* mesh = new BenchMesh;
    fillGrid(*mesh, gridSize(), 500000.0, 3500000.0);
    redrawAgainstDirect(
        state, scene, mesh,
        [](const BenchMesh& m, const osg::Vec3d& origin) { return buildDirect(m, origin); },
        differenceOf);
}
BENCHMARK(BM_MeshEntityNode)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The ramp of the value meshes: eleven stops 0, 1, ..., 10.
void fillRamp(bool gradient)
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->ClearColor();
    for (int i = 0; i <= 10; ++i)
        ramp->AddToColorMap(double(i), VyDbCmColor(25 * i, 120, 250 - 25 * i));
    ramp->SetGradient(gradient);
    ramp->SetDrawGradientLine(false);
    ramp->SetSpaceBtn(1.0);
}

// The ramp's stops as a table: values ascending and their colours.
struct StopTable {
    std::vector<double> values;
    std::vector<osg::Vec4> colours;
    bool gradient = false;

    explicit StopTable(const VydbRibbonColor& ramp) : gradient(ramp.GetGradient())
    {
        WqArray<double> list;
        ramp.GetValueList(list);
        for (int i = 0; i < list.length(); ++i) {
            VyDbCmColor c;
            ramp.FinfFromColorMap(list[i], c);
            values.push_back(list[i]);
            colours.emplace_back(c.red(), c.green(), c.blue(), 255.0f);
        }
    }
    // As the ramp colours a value: interpolated between stops (components
    // truncated) with gradient, else the lower stop's colour.
    osg::Vec4 colour(double v) const
    {
        const size_t above =
            size_t(std::upper_bound(values.begin(), values.end(), v) - values.begin());
        osg::Vec4 c;
        if (above == 0)
            c = colours.front();
        else if (above == values.size())
            c = colours.back();
        else if (!gradient)
            c = colours[above - 1];
        else {
            const double t = (v - values[above - 1]) / (values[above] - values[above - 1]);
            for (int k = 0; k < 3; ++k)
                c[k] = std::trunc(colours[above - 1][k] +
                                  float(t) * (colours[above][k] - colours[above - 1][k]));
            c[3] = 255.0f;
        }
        return c / 255.0f;
    }
};

// The peer of the value mesh: the triangles with their corners apart, each
// corner in the ramp's colour of its value, unlit, as one would build the
// coloured geometry directly.
osg::ref_ptr<osg::Geode> buildColouredDirect(const BenchValueMesh& mesh, const osg::Vec3d& origin)
{
    const StopTable stops(*vygsGetOrCreateRibbonColorData());
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    const int n = mesh.indices.length();
    vertices->reserve(size_t(n));
    colours->reserve(size_t(n));
    elements->reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const int i = mesh.indices[k];
        const QnGePoint& p = mesh.points[i];
        vertices->push_back(osg::Vec3(osg::Vec3d(p.x, p.y, p.z) - origin));
        colours->push_back(stops.colour(mesh.values[size_t(i)]));
        elements->push_back(unsigned(k));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(elements);
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// Each iteration draws the value mesh through the model (state.range(0): 1
// gradient, 0 bands) and builds the coloured geometry directly; "ratio" is
// the model's time over the direct time.
void BM_ValueMeshNode(benchmark::State& state)
{
    const bool gradient = state.range(0) != 0;
    fillRamp(gradient);
    Scene scene;
    auto* mesh = new BenchValueMesh;
    const int n = gridSize();
    fillGrid(*mesh, n, 500000.0, 3500000.0);
    // Values 0 .. 10 across the grid, with a ripple: every band is crossed.
    mesh->values.resize(size_t(mesh->points.length()));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mesh->values[size_t(j * n + i)] = 10.0 * i / (n - 1) * (0.8 + 0.2 * std::sin(j * 0.05));
    redrawAgainstDirect(
        state, scene, mesh,
        [](const BenchValueMesh& m, const osg::Vec3d& origin) {
            return buildColouredDirect(m, origin);
        },
        [](osg::Node*, osg::Node*) { return std::string(); });
    vygsGetOrCreateRibbonColorData()->ClearColor();
    state.SetLabel(gradient ? "gradient" : "bands");
}
BENCHMARK(BM_ValueMeshNode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
