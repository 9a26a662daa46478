#pragma once
// What the model keeps while it hands pending changes over, so that the
// appearance steps of 10^4 entities cost little more than drawing them:
//
// - the entity groups whose subtrees a colour change has swept clean of
//   foreign materials. Every entity's own colour steps sweep its group
//   (twice), and a layer's colour step sweeps the whole layer after them:
//   a sweep passes over a group already swept clean, so each entity group
//   is walked once per hand-over instead of three times. A group is
//   recorded only when its sweep met no hidden node (a hidden subtree is
//   left unswept and may be shown later), and the model forgets a group
//   before anything is drawn into it again.
//
// - the state sets shared between nodes of the same appearance (material
//   colour and mode, transparency). A shared state set carries a mark with
//   its appearance and is never changed: inside a hand-over a node that
//   changes its appearance takes the shared state set of the new
//   appearance; outside one it takes a copy of its own first, so its
//   neighbours keep theirs.
//
// - what every entity's appearance steps read of the client and of its
//   layer: the client's id sets and each layer record's colour,
//   transparency, lock and scribe group, read once per pass (nothing
//   changes them while the model hands over).
//
// - the entries and removals of ids in the client's id sets, applied in
//   their order when the pass ends: nothing reads the sets meanwhile, and
//   as the ids come in ascending order each entry finds its place next to
//   the one before instead of searching the whole set.
//
// - the entity passes of the framework's hand-overs. An appended entity is
//   handed over twice in one hand-over (it is listed as appended and as
//   closed after write): the second update finds what the first one left
//   when neither the entity, its layer nor its group changed in between,
//   and then leaves the look as it is (see EntityAppearance.cpp).
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <osg/Group>
#include <osg/Node>
#include <osg/StateSet>
#include <osg/ref_ptr>

#include "DbObjectId.h"
#include "LumevarClientSets.h"
#include "VyDbCmColor.h"

class QnDbEntity;
class QnGsOsgNode;

// The record is a pass number kept in each swept group's node object: a new
// pass number makes every earlier mark stale at once.
class MaterialSweepRecord {
public:
    // Starts a record in which no group counts as swept.
    void restart();
    bool isClean(osg::Node& node) const;
    void markClean(osg::Node& node) const;
    // The node object's group counts as swept in this record too when the
    // sweep given holds it as clean.
    void carryOver(QnGsOsgNode* node, uint64_t sweep) const;
    // Drawn anew, the node object's group is not swept.
    static void forget(QnGsOsgNode* node);

private:
    uint64_t m_pass = 0;
};

// Shared state sets by their appearance key.
class SharedAppearanceStates {
public:
    osg::StateSet* find(uint64_t key) const
    {
        const auto found = m_states.find(key);
        return found == m_states.end() ? nullptr : found->second.get();
    }
    void keep(uint64_t key, osg::StateSet* state) { m_states[key] = state; }
    // Lets go of the state sets no node holds any more.
    void prune()
    {
        for (auto it = m_states.begin(); it != m_states.end();)
            it = it->second->referenceCount() == 1 ? m_states.erase(it) : std::next(it);
    }
    void clear() { m_states.clear(); }

private:
    std::unordered_map<uint64_t, osg::ref_ptr<osg::StateSet>> m_states;
};

// What the appearance steps read of a layer record.
struct LayerLook {
    bool isLayer = false; // the id opened for read as a layer record
    VyDbCmColor colour;
    int trans = 0;
    bool locked = false;
    osg::Node* scribe = nullptr; // child 0 of the layer's group
};

// A layer's scene groups as the model files entities under them.
struct FiledLayer {
    osg::ref_ptr<osg::Group> group;
    osg::Group* scribe = nullptr; // child 0 of the group
    osg::Group* second = nullptr; // child 1 of the group
    // Whether the layer's groups still stand so, the layer hanging in the
    // scene.
    bool stands() const
    {
        return group->getNumParents() > 0 && group->getNumChildren() >= 2 &&
               group->getChild(0) == scribe && group->getChild(1) == second;
    }
    // Whether the entity group hangs only below this layer, as it stands.
    bool holds(const osg::Group* entityGroup) const
    {
        if (!stands() || entityGroup->getNumParents() == 0)
            return false;
        for (const osg::Group* parent : entityGroup->getParents())
            if (parent != second && parent != scribe)
                return false;
        return true;
    }
};

// The layers new entity groups were filed under while the framework
// announced its added objects (one hand-over serial): the entities of one
// announcement mostly share a few layers, whose records are opened once.
struct AnnouncedLayers {
    uint64_t serial = 0;
    std::unordered_map<long, FiledLayer> layers;
};

// Look-ups that stand for one pass.
struct PassLookups {
    bool setsKnown = false;
    LumevarClientSets sets;
    std::unordered_map<long, LayerLook> layers;
    std::unordered_map<long, FiledLayer> filedLayers;
    // The layer looked at and the layer filed under last (entries of
    // `layers` and `filedLayers`, which stay where they are while others
    // come in): entities of one layer mostly come together.
    long lastLayerKey = 0;
    const LayerLook* lastLayer = nullptr;
    long lastFiledKey = 0;
    FiledLayer* lastFiled = nullptr;
};

// Changes of the client's id sets, kept until the pass ends. A change
// keeps what an id holds (its number and object) as plain values: the id
// itself is made again only when the change is applied.
class DeferredIdSets {
public:
    void enter(std::set<DbObjectId>* set, const DbObjectId& id) { keep(set, id, true); }
    void leave(std::set<DbObjectId>* set, const DbObjectId& id) { keep(set, id, false); }
    void reserve(size_t count) { m_changes.reserve(count); }
    // Applies the changes in their order and forgets them.
    void apply();

private:
    struct Change {
        std::set<DbObjectId>* set;
        int32_t intId;
        bool enter;
        VyRxObject* object;
    };
    void keep(std::set<DbObjectId>* set, const DbObjectId& id, bool enter)
    {
        const DbStub* stub = id.asDbStub();
        m_changes.push_back({set, stub->intId(), enter, stub->object()});
    }
    std::vector<Change> m_changes;
};

// The entity passes: each gets a number of its own; an update in one may
// rely on what an update in the pass before it left only when both passes
// belong to one hand-over of the framework.
class EntityPasses {
public:
    // A pass of the hand-over numbered so (0: none of the framework's).
    void begin(uint64_t handOverSerial);
    void end() { m_running = false; }
    // The pass under way, 0 outside an entity pass of a framework hand-over.
    uint64_t current() const { return m_running ? m_current : 0; }
    // The pass before it in the same hand-over, 0 when there is none.
    uint64_t previous() const { return m_running ? m_previous : 0; }

private:
    uint64_t m_current = 0;
    uint64_t m_previous = 0;
    uint64_t m_serial = 0;
    bool m_running = false;
};

// Ends the entity pass when it goes.
class EntityPassScope {
public:
    EntityPassScope(EntityPasses& passes, uint64_t handOverSerial) : m_passes(passes)
    {
        passes.begin(handOverSerial);
    }
    ~EntityPassScope() { m_passes.end(); }
    EntityPassScope(const EntityPassScope&) = delete;
    EntityPassScope& operator=(const EntityPassScope&) = delete;

private:
    EntityPasses& m_passes;
};

struct HandOverAppearance {
    AnnouncedLayers announced;
    EntityPasses passes;
    MaterialSweepRecord sweeps;
    SharedAppearanceStates states;
    PassLookups lookups;
    DeferredIdSets idSets;
};

// While a scope is alive, appearance changes on this thread read and fill
// its record and share its state sets; scopes nest, the innermost counts.
class HandOverAppearanceScope {
public:
    explicit HandOverAppearanceScope(HandOverAppearance& appearance);
    ~HandOverAppearanceScope();
    HandOverAppearanceScope(const HandOverAppearanceScope&) = delete;
    HandOverAppearanceScope& operator=(const HandOverAppearanceScope&) = delete;

private:
    HandOverAppearance* m_previous;
};

// The appearance a shared state set stands for; false for a state set of
// a node's own (or none).
bool sharedAppearanceKey(const osg::StateSet* state, uint64_t& key);

// The node's state set to change in place: made when it has none, and a
// copy of its own when it holds a shared one.
osg::StateSet* ownStateSet(osg::Node* node);

// setNodeColor and then setNodeTransparency: inside a hand-over, where a
// node without a state set of its own takes the shared state set of its
// look, at one step to the look after both (true then); elsewhere only the
// colour is set and false tells the caller to set the transparency.
bool setNodeColorAndTransparency(osg::Node* node, int red, int green, int blue, int mode,
                                 unsigned percent);

// The hand-over in scope on this thread, or null.
HandOverAppearance* currentHandOver();

// Puts the id into the set, or takes it out: at the end of the pass inside
// a hand-over, at once elsewhere.
void enterId(std::set<DbObjectId>* set, const DbObjectId& id);
void leaveId(std::set<DbObjectId>* set, const DbObjectId& id);
// The same for a caller that holds the hand-over in scope (currentHandOver,
// null outside one), which is then not looked up again for every id.
inline void enterId(HandOverAppearance* handOver, std::set<DbObjectId>* set, const DbObjectId& id)
{
    if (handOver)
        handOver->idSets.enter(set, id);
    else
        set->insert(set->end(), id);
}
inline void leaveId(HandOverAppearance* handOver, std::set<DbObjectId>* set, const DbObjectId& id)
{
    if (handOver)
        handOver->idSets.leave(set, id);
    else
        set->erase(id);
}

// restoreEntityNodeColor for a node whose user data leads to the node
// object given, bound to the entity given, whose display colour
// (entityDisplayColor) is known. `shown`: the caller has just given the
// node that colour (setNodeColor, mode 1) and changed nothing since, so it
// is not set again. `sets`: the client's id sets when the caller has them
// at hand (else they are asked for).
bool restoreBoundEntityNodeColor(osg::Node* node, QnGsOsgNode* gsNode, QnDbEntity* entity,
                                 const VyDbCmColor& displayColour, bool shown = false,
                                 const LumevarClientSets* sets = nullptr);

// The layer record's look: read once per pass inside a hand-over, at every
// call elsewhere. isLayer false for a null id, an id that does not open or
// a record of another kind.
LayerLook lookAtLayer(const DbObjectId& layerId);
// The same look without a copy: the one kept for the pass inside a
// hand-over, else the one made in `scratch`.
const LayerLook& lookAtLayer(const DbObjectId& layerId, std::optional<LayerLook>& scratch);
