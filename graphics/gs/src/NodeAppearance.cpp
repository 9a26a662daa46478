#include "NodeAppearance.h"

#include <atomic>
#include <cmath>

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Drawable>
#include <osg/Group>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/UserDataContainer>

#include "ExactCast.h"
#include "LumevarClientSets.h"
#include "HandOverAppearance.h"
#include "QnDbEntity.h"
#include "QnGsOsgNode.h"
#include "ReadAhead.h"
#include "TranslucentPasses.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"

const VyDbCmColor gHighlightColor(92, 169, 221);

namespace {

// Takes a material that is not the module's own off the state set.
void stripForeignMaterial(osg::StateSet* state)
{
    if (!state)
        return;
    const osg::Material* material =
        dynamic_cast<const osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
    if (material && material->getName() != kLumevarMaterialName)
        state->removeAttribute(osg::StateAttribute::MATERIAL);
}

thread_local HandOverAppearance* tHandOver = nullptr;

// The mark of a shared state set: the appearance it stands for.
class SharedAppearanceMark : public osg::Referenced {
public:
    explicit SharedAppearanceMark(uint64_t key) : key(key) {}
    const uint64_t key;
};

const SharedAppearanceMark* sharedMark(const osg::StateSet* state)
{
    return state ? lumevar::exactCast<const SharedAppearanceMark>(state->getUserData()) : nullptr;
}

// Appearance keys: bit 0 coloured, then red, green, blue and the material's
// mode value in a byte each (bits 1-32); bit 33 blended, then the
// transparency percent (bits 34-40). Zero is a state set with nothing set.
constexpr uint64_t kColourBits = (uint64_t(1) << 33) - 1;
constexpr uint64_t kBlendBits = uint64_t(0xff) << 33;

bool isByte(int value) { return value >= 0 && value <= 255; }

uint64_t withColour(uint64_t key, int red, int green, int blue, int mode)
{
    return (key & ~kColourBits) | 1u | uint64_t(red) << 1 | uint64_t(green) << 9 |
           uint64_t(blue) << 17 | uint64_t(mode) << 25;
}

uint64_t withTransparency(uint64_t key, unsigned percent)
{
    return (key & ~kBlendBits) | uint64_t(1) << 33 | uint64_t(percent) << 34;
}

// A node holds at most this many others' company on one shared state set:
// the scene graph finds a state set's parent by a linear search when the
// node lets go of it.
constexpr unsigned kSharers = 64;

osg::ref_ptr<osg::StateSet> unsharedCopy(const osg::StateSet& state)
{
    osg::ref_ptr<osg::StateSet> copy =
        new osg::StateSet(state, osg::CopyOp::DEEP_COPY_STATEATTRIBUTES);
    copy->setUserDataContainer(nullptr);
    return copy;
}

// Inside a hand-over, a node without a state set or with a shared one takes
// the shared state set of its appearance after the change (`rekey` of its
// key), made by `change` from the current one the first time; true then.
// False elsewhere: the caller changes the node's own state set.
template <class Rekey, class Change> bool shareChanged(osg::Node& node, Rekey rekey, Change change)
{
    HandOverAppearance* handOver = tHandOver;
    osg::StateSet* state = node.getStateSet();
    const SharedAppearanceMark* mark = sharedMark(state);
    if (!handOver || (state && !mark))
        return false;
    const uint64_t key = rekey(mark ? mark->key : 0);
    if (mark && key == mark->key)
        return true; // shows that appearance already
    osg::StateSet* shared = handOver->states.find(key);
    if (!shared || (shared != state && shared->getNumParents() >= kSharers)) {
        osg::ref_ptr<osg::StateSet> made;
        if (shared) {
            made = unsharedCopy(*shared);
        } else {
            made = state ? unsharedCopy(*state) : osg::ref_ptr<osg::StateSet>(new osg::StateSet);
            change(*made);
        }
        made->setUserData(new SharedAppearanceMark(key));
        handOver->states.keep(key, made.get());
        shared = made.get();
    }
    if (shared != state)
        node.setStateSet(shared);
    return true;
}

void colourState(osg::StateSet& state, int red, int green, int blue, int mode)
{
    auto* material =
        dynamic_cast<osg::Material*>(state.getAttribute(osg::StateAttribute::MATERIAL));
    if (!material) {
        material = new osg::Material;
        material->setName(kLumevarMaterialName);
    }
    state.setAttributeAndModes(material, static_cast<osg::StateAttribute::GLModeValue>(mode));
    state.setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    const osg::Vec4 colour(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                           static_cast<float>(blue) / 255.0f, 1.0f);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, 128.0f);
}

void transparencyState(osg::StateSet& state, unsigned percent)
{
    const double t = percent / 100.0;
    auto* blendColor =
        dynamic_cast<osg::BlendColor*>(state.getAttribute(osg::StateAttribute::BLENDCOLOR));
    if (!blendColor) {
        state.setMode(GL_BLEND, osg::StateAttribute::ON);
        state.setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
        state.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
        blendColor = new osg::BlendColor;
        osg::ref_ptr<osg::BlendFunc> blend =
            new osg::BlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA,
                               GL_ONE_MINUS_CONSTANT_ALPHA);
        state.setAttributeAndModes(blendColor, osg::StateAttribute::ON);
        state.setAttributeAndModes(blend, osg::StateAttribute::ON);
    }
    // After the transparent hint, which would put the node in bin 10; an
    // opaque node goes back to the ordinary bin.
    if (percent == 0)
        state.setRenderBinDetails(0, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    else
        state.setRenderBinDetails(5, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    blendColor->setConstantColor(osg::Vec4(1.0f, 1.0f, 1.0f, static_cast<float>(1.0 - t)));
}

// A group with this many children or more is read ahead as it is swept.
constexpr unsigned kReadAheadFrom = 16;

// Whether a swept group is recorded clean is known four objects deep: the
// group, its user data container, the user data and the node object. A
// layer's sweep passes thousands of entity groups that have long left the
// caches and would wait for the four in turn at every group. Instead the
// reads of the groups ahead are started early, a group the further down
// that chain the nearer it comes, so that the waits overlap. Only reads
// are started: what the sweep does is unchanged.
class SweepReadAhead {
public:
    explicit SweepReadAhead(osg::Group& group) : m_group(group), m_count(group.getNumChildren()) {}
    // Child `i` is about to be swept.
    void before(unsigned i)
    {
        if (osg::Node* node = child(i + kGroupAhead))
            lumevar::readAhead(node, sizeof(osg::Group));
        if (osg::UserDataContainer* container = containerOf(i + kContainerAhead))
            lumevar::readAhead(container, sizeof(osg::DefaultUserDataContainer));
        if (osg::UserDataContainer* container = containerOf(i + kDataAhead)) {
            if (osg::Referenced* data = container->getUserData())
                lumevar::readAhead(data, sizeof(OsgNodeUserData));
        }
        if (osg::UserDataContainer* container = containerOf(i + kNodeAhead)) {
            // User data of another kind has no node object to read ahead.
            osg::Referenced* data = container->getUserData();
            if (data && typeid(*data) == typeid(OsgNodeUserData))
                if (QnGsOsgNode* node = static_cast<OsgNodeUserData*>(data)->GetQnGsOsgNode())
                    lumevar::readAhead(node);
        }
    }

private:
    static constexpr unsigned kGroupAhead = 12;
    static constexpr unsigned kContainerAhead = 8;
    static constexpr unsigned kDataAhead = 5;
    static constexpr unsigned kNodeAhead = 2;

    osg::Node* child(unsigned i) const { return i < m_count ? m_group.getChild(i) : nullptr; }
    osg::UserDataContainer* containerOf(unsigned i) const
    {
        osg::Node* node = child(i);
        return node ? node->getUserDataContainer() : nullptr;
    }

    osg::Group& m_group;
    const unsigned m_count;
};

// Takes every material that is not the module's own off the subtree's state
// sets (drawables included), so that the colour set on the top node is the
// one that shows. A hidden node (mask 0) is passed over with its subtree, as
// a node visitor passes it over; so is a group the record holds as clean.
// False when a hidden node was passed over.
bool stripForeignMaterials(osg::Node& node, const MaterialSweepRecord* record)
{
    if (node.getNodeMask() == 0)
        return false;
    // Only entity groups (which carry user data) are ever recorded; a node
    // without a user data container is told without a call.
    if (record && node.getUserDataContainer() && node.getUserData() && record->isClean(node))
        return true;
    stripForeignMaterial(node.getStateSet());
    bool complete = true;
    osg::Group* group = node.asGroup();
    if (!group)
        return complete;
    const unsigned n = group->getNumChildren();
    if (record && n >= kReadAheadFrom) {
        SweepReadAhead ahead(*group);
        for (unsigned i = 0; i < n; ++i) {
            ahead.before(i);
            complete = stripForeignMaterials(*group->getChild(i), record) && complete;
        }
        return complete;
    }
    for (unsigned i = 0; i < n; ++i)
        complete = stripForeignMaterials(*group->getChild(i), record) && complete;
    return complete;
}

unsigned char channel(double value)
{
    if (value <= 0.0)
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<unsigned char>(value);
}

} // namespace

namespace {

std::atomic<uint64_t> gLastSweepPass{0};

// The node object behind an entity group, when the group is its scene node.
QnGsOsgNode* entityNodeOf(osg::Node& group)
{
    auto* data = lumevar::exactCast<OsgNodeUserData>(group.getUserData());
    QnGsOsgNode* node = data ? data->GetQnGsOsgNode() : nullptr;
    return node && node->osgNode() == &group ? node : nullptr;
}

} // namespace

void MaterialSweepRecord::restart() { m_pass = ++gLastSweepPass; }

bool MaterialSweepRecord::isClean(osg::Node& node) const
{
    const QnGsOsgNode* entity = m_pass ? entityNodeOf(node) : nullptr;
    return entity && entity->sweptIn() == m_pass;
}

void MaterialSweepRecord::markClean(osg::Node& node) const
{
    if (QnGsOsgNode* entity = m_pass ? entityNodeOf(node) : nullptr)
        entity->setSweptIn(m_pass);
}

void MaterialSweepRecord::carryOver(QnGsOsgNode* node, uint64_t sweep) const
{
    if (node && m_pass && sweep != 0 && node->sweptIn() == sweep)
        node->setSweptIn(m_pass);
}

void MaterialSweepRecord::forget(QnGsOsgNode* node)
{
    if (node)
        node->setSweptIn(0);
}

static std::atomic<uint64_t> gLastEntityPass{0};

void EntityPasses::begin(uint64_t handOverSerial)
{
    m_previous = handOverSerial != 0 && handOverSerial == m_serial ? m_current : 0;
    m_current = handOverSerial != 0 ? ++gLastEntityPass : 0;
    m_serial = handOverSerial;
    m_running = true;
}

bool sharedAppearanceKey(const osg::StateSet* state, uint64_t& key)
{
    const SharedAppearanceMark* mark = sharedMark(state);
    if (!mark)
        return false;
    key = mark->key;
    return true;
}

HandOverAppearanceScope::HandOverAppearanceScope(HandOverAppearance& appearance)
    : m_previous(tHandOver)
{
    appearance.lookups = PassLookups();
    tHandOver = &appearance;
}

HandOverAppearance* currentHandOver() { return tHandOver; }

namespace {

LayerLook readLayer(const DbObjectId& layerId)
{
    LayerLook look;
    QnDbObject* object = nullptr;
    if (layerId.isNull() || vydbOpenQnDbObject(object, layerId, WqDb::kForRead) != Ncad::eOk)
        return look;
    if (VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(object)) {
        look.isLayer = true;
        look.colour = layer->color();
        look.trans = layer->trans();
        look.locked = layer->isLocked();
        auto* layerNode = lumevar::exactCast<QnGsOsgNode>(layer->gsNode());
        osg::Group* layerGroup =
            layerNode && layerNode->osgNode() ? layerNode->osgNode()->asGroup() : nullptr;
        if (layerGroup && layerGroup->getNumChildren() > 0)
            look.scribe = layerGroup->getChild(0);
    }
    object->close();
    return look;
}

} // namespace

const LayerLook& lookAtLayer(const DbObjectId& layerId, std::optional<LayerLook>& scratch)
{
    HandOverAppearance* handOver = tHandOver;
    if (!handOver)
        return scratch.emplace(readLayer(layerId));
    // An entry of the map stays where it is while others come in.
    PassLookups& lookups = handOver->lookups;
    const long key = layerId.asDbStub()->intId();
    if (lookups.lastLayer && lookups.lastLayerKey == key)
        return *lookups.lastLayer;
    auto& layers = lookups.layers;
    auto found = layers.find(key);
    if (found == layers.end())
        found = layers.emplace(key, readLayer(layerId)).first;
    lookups.lastLayerKey = key;
    lookups.lastLayer = &found->second;
    return found->second;
}

LayerLook lookAtLayer(const DbObjectId& layerId)
{
    std::optional<LayerLook> scratch;
    return lookAtLayer(layerId, scratch);
}

HandOverAppearanceScope::~HandOverAppearanceScope()
{
    if (tHandOver)
        tHandOver->idSets.apply();
    tHandOver = m_previous;
}

void DeferredIdSets::apply()
{
    // Where the last entry went in each set: the next one usually goes
    // right after it.
    std::vector<std::pair<std::set<DbObjectId>*, std::set<DbObjectId>::iterator>> places;
    const auto placeIn = [&](std::set<DbObjectId>* set) -> std::set<DbObjectId>::iterator& {
        for (auto& place : places)
            if (place.first == set)
                return place.second;
        places.emplace_back(set, set->end());
        return places.back().second;
    };
    // The id of each change, made again from what the change kept.
    DbObjectId id;
    for (const Change& change : m_changes) {
        std::set<DbObjectId>::iterator& place = placeIn(change.set);
        id.bind(change.intId, change.object);
        if (change.enter) {
            const auto entered = change.set->insert(place, id);
            // After the last element the place is the end: found at once,
            // where stepping on from the entry climbs the whole tree.
            place =
                entered == std::prev(change.set->end()) ? change.set->end() : std::next(entered);
        } else if (place != change.set->end() && *place == id) {
            place = change.set->erase(place);
        } else {
            change.set->erase(id);
        }
    }
    m_changes.clear();
}

void enterId(std::set<DbObjectId>* set, const DbObjectId& id) { enterId(tHandOver, set, id); }

void leaveId(std::set<DbObjectId>* set, const DbObjectId& id) { leaveId(tHandOver, set, id); }

osg::StateSet* ownStateSet(osg::Node* node)
{
    osg::StateSet* state = node->getStateSet();
    if (!sharedMark(state))
        return node->getOrCreateStateSet();
    osg::ref_ptr<osg::StateSet> copy = unsharedCopy(*state);
    node->setStateSet(copy.get());
    return copy.get();
}

bool getNodeColor(osg::Node* node, VyDbCmColor& color)
{
    if (!node)
        return false;
    osg::StateSet* state = node->getOrCreateStateSet();
    auto* material =
        dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL));
    if (!material)
        return false;
    const osg::Vec4 diffuse = material->getDiffuse(osg::Material::FRONT_AND_BACK);
    color = VyDbCmColor(channel(diffuse.r() * 255.0f), channel(diffuse.g() * 255.0f),
                        channel(diffuse.b() * 255.0f));
    return true;
}

void setNodeColor(osg::Node* node, int red, int green, int blue, int mode)
{
    if (!node)
        return;
    node->setDataVariance(osg::Object::DYNAMIC);
    MaterialSweepRecord* record = tHandOver ? &tHandOver->sweeps : nullptr;
    if (stripForeignMaterials(*node, record) && record)
        record->markClean(*node);
    const auto change = [&](osg::StateSet& state) { colourState(state, red, green, blue, mode); };
    if (isByte(red) && isByte(green) && isByte(blue) && isByte(mode) &&
        shareChanged(
            *node, [&](uint64_t key) { return withColour(key, red, green, blue, mode); }, change))
        return;
    change(*ownStateSet(node));
}

bool setNodeColorAndTransparency(osg::Node* node, int red, int green, int blue, int mode,
                                 unsigned percent)
{
    if (!node)
        return false;
    if (!tHandOver || percent > 100 || !isByte(red) || !isByte(green) || !isByte(blue) ||
        !isByte(mode)) {
        setNodeColor(node, red, green, blue, mode);
        return false;
    }
    node->setDataVariance(osg::Object::DYNAMIC);
    MaterialSweepRecord* record = &tHandOver->sweeps;
    if (stripForeignMaterials(*node, record))
        record->markClean(*node);
    // The shared state set of the look after both changes, made as the two
    // changes one after the other would make it.
    const auto change = [&](osg::StateSet& state) {
        colourState(state, red, green, blue, mode);
        transparencyState(state, percent);
    };
    if (shareChanged(
            *node,
            [&](uint64_t key) {
                return withTransparency(withColour(key, red, green, blue, mode), percent);
            },
            change)) {
        setDrawnTranslucent(node, percent != 0);
        return true;
    }
    colourState(*ownStateSet(node), red, green, blue, mode);
    return false;
}

void applyNodeColorRgba(osg::Node* node, const double rgb[3])
{
    VyDbCmColor current(0, 0, 0);
    getNodeColor(node, current);
    const int r = static_cast<int>(rgb[0]);
    const int g = static_cast<int>(rgb[1]);
    const int b = static_cast<int>(rgb[2]);
    if (r == current.red() && g == current.green() && b == current.blue())
        setNodeColor(node, gHighlightColor.red(), gHighlightColor.green(), gHighlightColor.blue(),
                     1);
    else
        setNodeColor(node, r, g, b, 1);
}

void applyReservedColor(osg::Node* node, const double rgb[3])
{
    if (rgb[0] == 15.0 && rgb[1] == 25.0 && rgb[2] == 71.0)
        setNodeColor(node, 15, 25, 71, 1);
}

void applyNodeColorChoice(osg::Node* node, bool wink, const double rgb[3])
{
    if (wink)
        applyNodeColorRgba(node, rgb);
    else
        applyReservedColor(node, rgb);
}

void setNodeTransparency(osg::Node* node, unsigned percent)
{
    if (!node || percent > 100)
        return;
    const auto change = [&](osg::StateSet& state) { transparencyState(state, percent); };
    if (!shareChanged(
            *node, [&](uint64_t key) { return withTransparency(key, percent); }, change))
        change(*ownStateSet(node));
    setDrawnTranslucent(node, percent != 0);
}

static osg::Group* firstChildGroup(osg::Node* group)
{
    osg::Group* g = group ? group->asGroup() : nullptr;
    if (!g || g->getNumChildren() == 0)
        return nullptr;
    return g->getChild(0)->asGroup();
}

void setOnTop(osg::Node* group)
{
    osg::Group* child = firstChildGroup(group);
    if (!child)
        return;
    osg::StateSet* state = ownStateSet(child);
    auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    if (!depth)
        depth = new osg::Depth(osg::Depth::ALWAYS, 0.0, 0.0, true);
    state->setMode(0x0B74, osg::StateAttribute::ON);
    state->setAttribute(depth, osg::StateAttribute::ON);
    child->setStateSet(state);
}

void clearOnTop(osg::Node* group)
{
    osg::Group* child = firstChildGroup(group);
    if (!child || !child->getStateSet())
        return;
    if (!child->getStateSet()->getAttribute(osg::StateAttribute::DEPTH))
        return;
    osg::StateSet* state = ownStateSet(child);
    auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    if (!depth)
        return;
    state->setMode(0x0B74, osg::StateAttribute::OFF);
    state->setAttribute(depth, osg::StateAttribute::OFF);
    child->setStateSet(state);
}

void setEntityInnerNodeHidden(osg::Node* group, bool hidden)
{
    // The light's transform is told by what it holds, not by its place:
    // the entity's geode and outline group come before it, and a redraw
    // takes an empty geode out.
    osg::Group* delegate = firstChildGroup(group);
    if (!delegate || delegate->getNumChildren() == 0)
        return;
    osg::Group* holder = delegate;
    auto* entityTransform = dynamic_cast<osg::MatrixTransform*>(delegate->getChild(0));
    if (entityTransform && entityTransform->getName() == "QnTransEntity")
        holder = entityTransform;
    const auto isSource = [](const osg::Node* n) {
        return dynamic_cast<const osg::LightSource*>(n) != nullptr;
    };
    for (unsigned i = 0; i < holder->getNumChildren(); ++i) {
        auto* light = dynamic_cast<osg::MatrixTransform*>(holder->getChild(i));
        bool holdsSource = false;
        for (unsigned j = 0; light && j < light->getNumChildren(); ++j)
            holdsSource = holdsSource || isSource(light->getChild(j));
        if (!holdsSource)
            continue;
        // The marker is all beside the source: an invisible light goes on
        // lighting the scene.
        for (unsigned j = 0; j < light->getNumChildren(); ++j)
            if (!isSource(light->getChild(j)))
                light->getChild(j)->setNodeMask(hidden ? 0u : 1u);
    }
}

bool blendHighlightColor(VyDbCmColor& out, const VyDbCmColor& n, const VyDbCmColor& h)
{
    auto blend = [](unsigned char nc, unsigned char hc) {
        const double delta = nc / 255.0 * 10.0 * 2.5;
        const double value = nc < hc ? hc - delta : hc + delta;
        // Another highlight colour could leave the byte range: clamp.
        return channel(std::trunc(value));
    };
    out = VyDbCmColor(blend(n.red(), h.red()), blend(n.green(), h.green()),
                      blend(n.blue(), h.blue()));
    return true;
}

QnDbEntity* entityOfNode(osg::Node* node)
{
    if (!node)
        return nullptr;
    auto* data = lumevar::exactCast<OsgNodeUserData>(node->getUserData());
    if (!data || !data->GetQnGsOsgNode())
        return nullptr;
    return QnDbEntity::cast(data->GetQnGsOsgNode()->drawable());
}

VyDbCmColor entityDisplayColor(QnDbEntity* entity, bool* locked)
{
    if (locked)
        *locked = false;
    if (!entity)
        return VyDbCmColor(0, 0, 0);
    VyDbCmColor colour = entity->color();
    const LayerLook layer = lookAtLayer(entity->layerId());
    if (!layer.isLayer)
        return colour;
    if (locked)
        *locked = layer.locked;
    if (entity->colorIndex() == VyDbCmColor::kByLayer)
        colour = layer.colour;
    return colour;
}

bool restoreEntityNodeColor(osg::Node* node)
{
    QnDbEntity* entity = entityOfNode(node);
    if (!entity)
        return false;
    auto* data = static_cast<OsgNodeUserData*>(node->getUserData());
    return restoreBoundEntityNodeColor(node, data->GetQnGsOsgNode(), entity,
                                       entityDisplayColor(entity));
}

bool restoreBoundEntityNodeColor(osg::Node* node, QnGsOsgNode* gsNode, QnDbEntity* entity,
                                 const VyDbCmColor& colour, bool shown,
                                 const LumevarClientSets* known)
{
    gsNode->setSelected(0);
    syncHighlight(gsNode, entity);
    const LumevarClientSets sets = known ? *known : lumevarClientSets();
    if (!sets.selection)
        return false;
    const DbObjectId& id = entity->objectId();
    HandOverAppearance* handOver = tHandOver;
    leaveId(handOver, sets.selection, id);
    if (!sets.unselection)
        return false;
    enterId(handOver, sets.unselection, id);
    if (!shown)
        setNodeColor(node, colour.red(), colour.green(), colour.blue(), 1);
    return true;
}

bool selectEntityNode(osg::Node* node, int red, int green, int blue, bool deselect)
{
    if (!node)
        return false;
    const VyDbCmColor highlight(channel(red), channel(green), channel(blue));
    if (!node->getUserData()) {
        VyDbCmColor out;
        blendHighlightColor(out, VyDbCmColor(0, 0, 0), highlight);
        setNodeColor(node, out.red(), out.green(), out.blue(), 2);
        return true;
    }
    QnDbEntity* entity = entityOfNode(node);
    if (!entity)
        return false;
    bool locked = false;
    const VyDbCmColor colour = entityDisplayColor(entity, &locked);
    if (locked)
        return false;
    QnGsOsgNode* gsNode = static_cast<OsgNodeUserData*>(node->getUserData())->GetQnGsOsgNode();
    VyDbCmColor out;
    // The node's selected state says whether the entity is selected; the
    // highlight is always blended from the entity's own colour, so selecting
    // again shows the same colour.
    blendHighlightColor(out, colour, highlight);
    if (gsNode->selected() != 0) {
        if (deselect)
            return restoreEntityNodeColor(node);
        setNodeColor(node, out.red(), out.green(), out.blue(), 1);
        return true;
    }
    gsNode->setSelected(1);
    gsNode->syncHighlight();
    LumevarClientSets sets = lumevarClientSets();
    if (!sets.selection)
        return false;
    enterId(sets.selection, entity->objectId());
    if (!sets.unselection)
        return false;
    leaveId(sets.unselection, entity->objectId());
    setNodeColor(node, out.red(), out.green(), out.blue(), 2);
    return true;
}
