#include "QnGsOsgModel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <osg/CopyOp>
#include <osg/Material>

#include "EntityAppearance.h"
#include "ExactCast.h"
#include "HandOverAppearance.h"
#include "NodeAppearance.h"
#include "QnDbEntity.h"
#include "QnDbObject.h"
#include "QnGsOsgNode.h"
#include "QnGsOsgUtils.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "ReadAhead.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"

namespace {

int (*gWorkModeProvider)() = nullptr;

int currentWorkMode() { return gWorkModeProvider ? gWorkModeProvider() : 3; }

// Takes the node out of every group that holds it.
void detachFromParents(osg::Node* node)
{
    if (!node)
        return;
    osg::ref_ptr<osg::Node> keep = node;
    while (node->getNumParents() > 0)
        node->getParent(0)->removeChild(node);
}

// The geometries an entity (and each of its sub-entities) addresses for
// later operations live in its scene group: once the group is emptied or
// gone they are freed, so the entity must not keep pointing at them.
void forgetOperationGeometries(QnDbEntity* entity)
{
    auto forget = [](VyDbEntity* mesh) {
        mesh->SetEntityOperGeom(nullptr);
        mesh->SetEntityOperOutLineGeom(nullptr);
        for (void* entry : *mesh->GetEntityOperGeomMap())
            if (entry)
                static_cast<OperGeoRecord*>(entry)->extra = nullptr;
    };
    VyDbEntity* mesh = VyDbEntity::cast(entity);
    if (!mesh)
        return;
    forget(mesh);
    WqArray<QnDbEntity*> subs;
    mesh->GetSubEnts(&subs);
    for (int i = 0; i < subs.length(); ++i)
        if (VyDbEntity* sub = VyDbEntity::cast(subs[i]))
            forget(sub);
}

osg::Group* childGroup(osg::Group* group, unsigned index)
{
    return group && group->getNumChildren() > index ? group->getChild(index)->asGroup() : nullptr;
}

} // namespace

void QnGsOsgModel::setWorkModeProvider(int (*provider)()) { gWorkModeProvider = provider; }

void applyScribeState(osg::Node* node)
{
    if (!node)
        return;
    osg::StateSet* state = ownStateSet(node);
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setName(kLumevarMaterialName);
    const osg::Vec4 colour(15.0f / 255.0f, 25.0f / 255.0f, 71.0f / 255.0f, 1.0f);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setSpecular(osg::Material::FRONT_AND_BACK, colour);
    material->setShininess(osg::Material::FRONT_AND_BACK, 20.0f);
    state->setAttributeAndModes(material, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
}

QnGsOsgModel::QnGsOsgModel() : m_draw(new QnLumevarDraw), m_appearance(new HandOverAppearance) {}

QnGsOsgModel::~QnGsOsgModel()
{
    eraseSceneGraphRoot();
    m_draw->lumevarGeometry()->applyEntityMaterial(nullptr, nullptr);
    m_draw->lumevarGeometry()->releaseLastNode();
    delete m_draw;
    m_draw = nullptr;
    m_appearance->states.clear();
}

QnGsOsgNode* QnGsOsgModel::nodeOf(QnGiDrawable* drawable) const
{
    return drawable ? lumevar::exactCast<QnGsOsgNode>(drawable->gsNode()) : nullptr;
}

QnGsOsgNode* QnGsOsgModel::makeNode(QnGiDrawable* drawable, QnDbObject* object) const
{
    if (!object)
        object = QnDbObject::cast(drawable);
    VyDbDatabase* db = object ? object->database() : nullptr;
    return new QnGsOsgNode(db ? lumevar::exactCast<QnGsOsgUtils>(db->gsUtil()) : nullptr);
}

QnGsOsgNode* QnGsOsgModel::giveNewNode(QnGiDrawable* drawable, QnDbObject* object) const
{
    QnGsOsgNode* node = makeNode(drawable, object);
    drawable->setGsNode(node);
    if (drawable->gsNode() != node) {
        delete node;
        return nullptr;
    }
    return node;
}

osg::MatrixTransform* QnGsOsgModel::sceneOriginNode()
{
    if (!m_root)
        return nullptr;
    if (!m_origin) {
        m_origin = new osg::MatrixTransform;
        m_origin->setName("QnSceneOrigin");
        syncOrigin();
    }
    if (!m_root->containsNode(m_origin.get()))
        m_root->addChild(m_origin);
    if (m_draw)
        m_draw->setSceneNode(m_origin.get());
    return m_origin.get();
}

void QnGsOsgModel::syncOrigin()
{
    if (m_origin && m_draw && m_draw->hasOrigin())
        m_origin->setMatrix(osg::Matrixd::translate(m_draw->origin()));
}

// ---- roots -----------------------------------------------------------------------------

bool QnGsOsgModel::addSceneGraphRoot(QnGiDrawable*) { return false; }

bool QnGsOsgModel::addSceneGraphRoot(osg::Group* root)
{
    eraseSceneGraphRoot();
    m_root = root;
    m_origin = nullptr;
    return true;
}

bool QnGsOsgModel::eraseSceneGraphRoot()
{
    if (!m_root || m_root->getNumChildren() == 0)
        return false;
    m_root->removeChildren(0, m_root->getNumChildren());
    m_origin = nullptr;
    return true;
}

bool QnGsOsgModel::eraseSceneGraphRoot(QnGiDrawable*) { return false; }

bool QnGsOsgModel::eraseSceneGraphRoot(osg::Group*)
{
    m_root = nullptr;
    m_origin = nullptr;
    return true;
}

bool QnGsOsgModel::EndingMySelf()
{
    eraseSceneGraphRoot();
    m_draw->lumevarGeometry()->applyEntityMaterial(nullptr, nullptr);
    return true;
}

QnGiWorldDraw* QnGsOsgModel::GiWorldDraw() { return m_draw; }

bool QnGsOsgModel::createGsNode(QnGiDrawable* drawable)
{
    if (!QnDbEntity::cast(drawable) || drawable->gsNode())
        return false;
    // A drawable outside any database keeps no node: nothing was given.
    QnGsOsgNode* node = giveNewNode(drawable);
    if (!node)
        return false;
    node->bindDrawable(drawable);
    return true;
}

// ---- drawing -------------------------------------------------------------------------------

void QnGsOsgModel::drawInto(QnDbEntity* entity, osg::Group* group, osg::Geode* geode, bool mesh)
{
    QnLumevarGeometry* geometry = m_draw->lumevarGeometry();
    geometry->setEntityGroup(group);
    geometry->setGeode(geode, mesh);
    geometry->beginEntity(entity);
    entity->worldDraw(m_draw);
    syncOrigin();
}

bool QnGsOsgModel::add(QnGiDrawable* drawable)
{
    if (!m_root || !m_draw || !drawable)
        return false;
    osg::MatrixTransform* container = sceneOriginNode();
    // A drawable drawn again loses its old group and node first.
    if (nodeOf(drawable))
        erase(drawable);
    // A drawable outside any database keeps no node: nothing is drawn.
    QnGsOsgNode* node = giveNewNode(drawable);
    if (!node)
        return false;
    // Laid out as a filed entity's group: the drawing goes into its
    // "Entitydeletegate", so a later redraw finds it where it looks. The
    // group and geode kept from before are taken only while no scene holds
    // them: a hand-over leaves the last entity's own ones here.
    if (!m_currentGroup || m_currentGroup->getNumParents() > 0)
        m_currentGroup = new osg::Group;
    if (!m_currentGeode || m_currentGeode->getNumParents() > 0)
        m_currentGeode = new osg::Geode;
    osg::ref_ptr<osg::Group> delegate = new osg::Group;
    delegate->setName("Entitydeletegate");
    m_currentGroup->addChild(delegate);
    QnLumevarGeometry* geometry = m_draw->lumevarGeometry();
    QnDbEntity* entity = QnDbEntity::cast(drawable);
    geometry->setEntityGroup(delegate.get());
    geometry->setGeode(m_currentGeode.get());
    geometry->applyEntityMaterial(entity, nullptr);
    geometry->beginEntity(entity);
    drawable->worldDraw(m_draw);
    syncOrigin();
    if (delegate->getNumChildren() == 1 && m_currentGeode->getNumDrawables() == 0) {
        m_currentGroup->removeChildren(0, m_currentGroup->getNumChildren());
        return false;
    }
    if (m_currentGeode->getNumDrawables() == 0)
        delegate->removeChild(m_currentGeode.get());
    node->setWorkMode(currentWorkMode());
    // Filed under its layer and block record as an entity appended live, so
    // that its layer's state shows and hides it; one that cannot be filed
    // hangs below the scene origin.
    if (!entity || !fileAddedEntity(entity, m_currentGroup.get()))
        container->addChild(m_currentGroup);
    osg::ref_ptr<OsgNodeUserData> data = new OsgNodeUserData(node);
    // Binding places it as the appearance update places a filed entity.
    data->setRelObj(m_currentGroup.get(), drawable);
    geometry->releaseLastNode();
    m_currentGroup = new osg::Group;
    m_currentGeode = new osg::Geode;
    return true;
}

bool QnGsOsgModel::fileAddedEntity(QnDbEntity* entity, osg::Group* group)
{
    DbObjectId layerId = entity->layerId();
    osg::Group* layerGroup = nullptr;
    if (!DealEntityLayerId(group, layerGroup, layerId) || !layerGroup ||
        group->getNumParents() == 0)
        return false;
    if (layerGroup->getNumParents() == 0) {
        DbObjectId ownerId = entity->ownerId();
        if (!DealEntityOwerId(layerGroup, ownerId) || layerGroup->getNumParents() == 0) {
            detachFromParents(group);
            return false;
        }
        // A layer group made now shows its layer's state (on or off, colour,
        // transparency) from the start, as the layer stands in the file.
        QnDbObject* record = nullptr;
        if (vydbOpenQnDbObject(record, layerId, WqDb::kForRead) == Ncad::eOk && record) {
            updateOsgNode(nodeOf(record));
            record->close();
        }
    }
    return true;
}

bool QnGsOsgModel::modi(QnGiDrawable* drawable)
{
    if (!m_root || !m_draw)
        return false;
    erase(drawable);
    return add(drawable);
}

bool QnGsOsgModel::erase(QnGiDrawable* drawable)
{
    if (!m_root || !m_draw)
        return false;
    QnGsOsgNode* node = nodeOf(drawable);
    if (!node)
        return true;
    if (osg::Node* scene = node->osgNode()) {
        // Out of every group (layer group and selection scribe alike), so
        // nothing shows it; its user data must not lead to the node deleted
        // below.
        detachFromParents(scene);
        if (auto* data = lumevar::exactCast<OsgNodeUserData>(scene->getUserData()))
            data->detach();
        scene->setUserData(nullptr);
    }
    forgetOperationGeometries(QnDbEntity::cast(drawable));
    drawable->setGsNode(nullptr);
    delete node;
    return true;
}

bool QnGsOsgModel::onadd(QnGiDrawable* drawable)
{
    // Mostly an entity: the record kinds are asked only for other drawables.
    QnDbEntity* entity = QnDbEntity::cast(drawable);
    if (!entity && !VyDbBlockTableRecord::cast(drawable) && !VyDbLayerTableRecord::cast(drawable))
        return false;
    const int workMode = currentWorkMode();
    QnGsOsgNode* node = nodeOf(drawable);
    if (node && node->workMode() == workMode && node->osgNode())
        return false;
    if (!node) {
        if (drawable->gsNode())
            return false; // a node of another graphics system
        // Outside any database it keeps no node: nothing is filed.
        node = giveNewNode(drawable, entity);
        if (!node)
            return false;
        node->bindDrawable(drawable);
        // Nothing is drawn for a new node yet: its entity is drawn at the
        // hand-over whether or not it was marked changed.
        if (entity)
            node->setGeometryChanged(1);
    }
    node->setWorkMode(workMode);
    if (entity) {
        // Filed again (another work mode): the old group leaves the scene.
        detachFromParents(node->osgNode());
        m_currentGroup = new osg::Group;
        osg::ref_ptr<osg::Group> delegate = new osg::Group;
        // Named from one kept text: a name this long is copied to the heap,
        // once instead of twice.
        static const std::string kDelegateName("Entitydeletegate");
        delegate->setName(kDelegateName);
        m_currentGroup->addChild(delegate);
        node->setSceneNode(m_currentGroup.get());
        DbObjectId layerId = entity->layerId();
        // Inside one announcement a layer that took an entity group before
        // takes the next one as its record would give it.
        AnnouncedLayers& announced = m_appearance->announced;
        const uint64_t serial = currentHandOverSerial();
        if (serial != announced.serial) {
            announced.layers.clear();
            announced.serial = serial;
        }
        const long key = layerId.asIntId();
        if (serial != 0) {
            const auto known = announced.layers.find(key);
            if (known != announced.layers.end() && known->second.stands()) {
                known->second.second->addChild(m_currentGroup.get());
                return true;
            }
        }
        osg::Group* layerGroup = nullptr;
        if (DealEntityLayerId(m_currentGroup.get(), layerGroup, layerId) && layerGroup &&
            layerGroup->getNumParents() > 0) {
            osg::Group* scribe = childGroup(layerGroup, 0);
            osg::Group* second = childGroup(layerGroup, 1);
            if (serial != 0 && scribe && second && m_currentGroup->getNumParents() == 1 &&
                m_currentGroup->getParent(0) == second)
                announced.layers[key] = FiledLayer{layerGroup, scribe, second};
            return true;
        }
        DbObjectId ownerId = entity->ownerId();
        return DealEntityOwerId(layerGroup, ownerId);
    }
    node->setSceneNode(nullptr);
    return false;
}

QnGsOsgNode* QnGsOsgModel::openRecordNode(const DbObjectId& id, QnDbObject*& record)
{
    record = nullptr;
    if (vydbOpenQnDbObject(record, id, WqDb::kForRead) != Ncad::eOk || !record) {
        record = nullptr;
        return nullptr;
    }
    QnGsOsgNode* node = nodeOf(record);
    if (!node) {
        onadd(record);
        node = nodeOf(record);
    }
    return node;
}

bool QnGsOsgModel::DealEntityLayerId(osg::Group* entityGroup, osg::Group*& layerGroup,
                                     DbObjectId& layerId)
{
    QnDbObject* record = nullptr;
    QnGsOsgNode* node = openRecordNode(layerId, record);
    if (!record)
        return false;
    if (!node) {
        record->close();
        return true;
    }
    osg::Group* group = node->osgNode() ? node->osgNode()->asGroup() : nullptr;
    if (!group) {
        osg::ref_ptr<osg::Group> made = new osg::Group;
        made->setName("layerRd");
        osg::ref_ptr<osg::Group> scribe = new osg::Group;
        scribe->setName("layerRdscribe");
        applyScribeState(scribe.get());
        osg::ref_ptr<osg::Group> second = new osg::Group;
        second->setName("layerSecondGroup");
        made->addChild(scribe);
        made->addChild(second);
        node->setSceneNode(made.get());
        group = made.get();
    }
    layerGroup = group;
    osg::Group* second = childGroup(group, 1);
    osg::Group* scribe = childGroup(group, 0);
    if (!second || !scribe) {
        record->close();
        return false;
    }
    // Filed here already (the usual case at a hand-over): nothing moves.
    bool here = entityGroup && entityGroup->getNumParents() > 0;
    for (unsigned i = 0; here && i < entityGroup->getNumParents(); ++i)
        here = entityGroup->getParent(i) == second || entityGroup->getParent(i) == scribe;
    if (here) {
        record->close();
        return true;
    }
    if (entityGroup && entityGroup->getNumParents() > 0) {
        osg::ref_ptr<osg::Group> keep = entityGroup;
        const osg::Node::ParentList parents = entityGroup->getParents();
        for (osg::Group* parent : parents) {
            if (parent->getName() == "layerSecondGroup" && parent != second) {
                second->addChild(entityGroup);
                parent->removeChild(entityGroup);
            } else if (parent->getName() == "layerRdscribe" && parent != scribe) {
                scribe->addChild(entityGroup);
                parent->removeChild(entityGroup);
            }
        }
    } else if (entityGroup) {
        second->addChild(entityGroup);
    }
    record->close();
    return true;
}

bool QnGsOsgModel::DealEntityOwerId(osg::Group*& layerGroup, DbObjectId& ownerId)
{
    if (!layerGroup)
        return false;
    QnDbObject* record = nullptr;
    QnGsOsgNode* node = openRecordNode(ownerId, record);
    if (!record)
        return false;
    if (!node) {
        record->close();
        return false;
    }
    osg::Group* blockGroup = node->osgNode() ? node->osgNode()->asGroup() : nullptr;
    if (!blockGroup) {
        osg::MatrixTransform* container = sceneOriginNode();
        if (!container) {
            record->close();
            return false;
        }
        osg::ref_ptr<osg::Group> made = new osg::Group;
        made->setName("BlockRd");
        node->setSceneNode(made.get());
        container->addChild(made);
        blockGroup = made.get();
    }
    if (layerGroup->getNumParents() == 0)
        blockGroup->addChild(layerGroup);
    record->close();
    return true;
}

void QnGsOsgModel::clearErased(osg::Group* group)
{
    osg::ref_ptr<osg::Node> delegate = group->getChild(0);
    detachFromParents(delegate.get());
    group->removeChildren(0, group->getNumChildren());
}

void QnGsOsgModel::bindUserData(QnGsOsgNode* node, osg::Group* group, QnDbEntity* entity)
{
    osg::ref_ptr<OsgNodeUserData> data = lumevar::exactCast<OsgNodeUserData>(group->getUserData());
    if (!data || data->GetQnGsOsgNode() != node)
        data = new OsgNodeUserData(node);
    data->setRelObj(group, entity);
}

void QnGsOsgModel::fileEntity(QnDbEntity* entity, osg::Group* group)
{
    DbObjectId layerId = entity->layerId();
    // Inside a hand-over each layer's groups are looked up once per pass: a
    // group filed under a layer already filed itself stays as it is, which
    // is what the look-up through the layer record finds too.
    HandOverAppearance* handOver = currentHandOver();
    PassLookups* lookups = handOver == m_appearance.get() ? &handOver->lookups : nullptr;
    const long key = layerId.asDbStub()->intId();
    if (lookups) {
        FiledLayer* known = lookups->lastFiled;
        if (!known || lookups->lastFiledKey != key) {
            const auto found = lookups->filedLayers.find(key);
            known = found != lookups->filedLayers.end() ? &found->second : nullptr;
        }
        if (known && known->holds(group)) {
            lookups->lastFiledKey = key;
            lookups->lastFiled = known;
            return;
        }
    }
    osg::Group* layerGroup = nullptr;
    DealEntityLayerId(group, layerGroup, layerId);
    if (layerGroup && layerGroup->getNumParents() == 0) {
        DbObjectId ownerId = entity->ownerId();
        DealEntityOwerId(layerGroup, ownerId);
    }
    osg::Group* scribe = childGroup(layerGroup, 0);
    osg::Group* second = childGroup(layerGroup, 1);
    if (lookups && scribe && second) {
        FiledLayer& filed = lookups->filedLayers[key];
        filed = FiledLayer{layerGroup, scribe, second};
        lookups->lastFiledKey = key;
        lookups->lastFiled = &filed;
    }
}

void QnGsOsgModel::drawAnew(QnDbEntity* entity, QnGsOsgNode* node, osg::Group* delegate,
                            VyDbEntity* mesh)
{
    if (mesh) {
        WqArray<QnDbEntity*> subs;
        mesh->GetSubEnts(&subs);
        for (int i = 0; i < subs.length(); ++i) {
            VyDbEntity* sub = VyDbEntity::cast(subs[i]);
            if (!sub)
                continue;
            sub->SetIsCalcRegenedTri(mesh->GetIsCalcRegenedTri());
            sub->SetEntityOperGeom(nullptr);
            sub->SetEntityOperOutLineGeom(nullptr);
            sub->SetParentEntity(entity);
        }
    }
    // Drawn anew: what it draws has not been swept yet, nor does it show
    // the look applied before.
    MaterialSweepRecord::forget(node);
    node->forgetAppliedLook();
    m_currentGeode = new osg::Geode;
    m_draw->lumevarGeometry()->setDrawGraphObject(entity->GetDrawGraphBase());
    drawInto(entity, delegate, m_currentGeode.get(), mesh != nullptr);
}

void QnGsOsgModel::bindStep(QnDbEntity* entity, QnGsOsgNode* node, osg::Group* group)
{
    bindUserData(node, group, entity);
    // Binding passes the entity's change state to the node: it is drawn now,
    // and the entity no longer counts as changed (else a node given to it
    // later would take the old change and draw it again).
    node->setGeometryChanged(0);
    entity->ChangeAttribute(0);
}

bool QnGsOsgModel::updateEntity(QnDbEntity* entity, QnGsOsgNode* node)
{
    osg::Group* group = node->osgNode() ? node->osgNode()->asGroup() : nullptr;
    osg::Group* delegate = childGroup(group, 0);
    if (!delegate)
        return false;
    if (entity->isErase()) {
        clearErased(group);
        forgetOperationGeometries(entity);
        return false;
    }
    fileEntity(entity, group);
    if (node->isGeometryChanged())
        drawAnew(entity, node, delegate, VyDbEntity::cast(entity));
    bindStep(entity, node, group);
    m_draw->lumevarGeometry()->releaseLastNode();
    return m_currentGeode.valid();
}

bool QnGsOsgModel::DealSingleEntRelation(QnDbEntity* entity)
{
    QnGsOsgNode* node = entity ? nodeOf(entity) : nullptr;
    if (!node)
        return m_currentGeode.valid();
    return updateEntity(entity, node);
}

namespace {

// Whether the entity has sub-entities: its steps read and write theirs.
bool hasSubEntities(VyDbEntity* mesh)
{
    if (!mesh)
        return false;
    WqArray<QnDbEntity*> subs;
    mesh->GetSubEnts(&subs);
    return subs.length() > 0;
}

// Entities drawn in one go before their groups are bound: drawing many
// entities in a row, then binding them in a row, keeps each of the two
// code paths hot in the instruction cache over a whole batch.
constexpr size_t kDrawBatch = 32;

struct DrawnEntity {
    QnDbEntity* entity;
    QnGsOsgNode* node;
    osg::Group* group;
};

// The entities of a pass, their node objects found a few entities ahead.
// An entity handed over a second time in one hand-over was last touched a
// whole pass before: the entity, its record, its node object, its group,
// the group's parts (its lists of children and parents, user data, state
// set), its delegate and the delegate's list of children are read ahead of
// it, each the nearer the further down that chain it lies, so that the
// waits for them overlap. Finding a node early finds the same node: handing
// an entity over changes no other entity's node (see DealEntArrRelation).
template <class FindNode> class EntityReadAhead {
public:
    EntityReadAhead(const std::vector<QnDbEntity*>& entities, FindNode find)
        : m_entities(entities),
          m_find(find)
    {
        for (size_t i = 0; i < kNodeAhead; ++i)
            m_found[i] = {at(i), find(at(i))};
    }

    // The node object of the entity at `i`, or null; the entities after it
    // are read ahead.
    QnGsOsgNode* nodeAt(size_t i)
    {
        // An entity the list did not hold yet when its node was looked for
        // (the list grew) has it found now.
        const Found& mine = m_found[i % kKept];
        QnGsOsgNode* node = mine.entity == at(i) ? mine.node : m_find(at(i));
        // An entity's own part and its record: its flags, colour and node.
        constexpr size_t kEntityBytes = 256;
        if (QnDbEntity* entity = at(i + kEntityAhead))
            lumevar::readAhead(entity, kEntityBytes);
        if (QnDbEntity* entity = at(i + kRecordAhead))
            lumevar::readAhead(entity->ImpObject(), kEntityBytes);
        Found& found = m_found[(i + kNodeAhead) % kKept];
        found.entity = at(i + kNodeAhead);
        found.node = m_find(found.entity);
        if (found.node)
            lumevar::readAhead(found.node);
        if (osg::Node* group = groupAt(i + kGroupAhead))
            lumevar::readAhead(group, sizeof(osg::Group));
        if (osg::Group* group = groupAt(i + kListsAhead)) {
            lumevar::readAhead(lumevar::ChildList::of(*group), 1);
            // The constant form: the other one answers a copy of the list.
            const osg::Node& filed = *group;
            lumevar::readAhead(filed.getParents().data(), 1);
            lumevar::readAhead(group->getUserDataContainer(),
                               sizeof(osg::DefaultUserDataContainer));
        }
        if (osg::Group* group = groupAt(i + kPartsAhead)) {
            // Up to the state set's user data: the mark of a shared one.
            constexpr size_t kStateBytes = 128;
            lumevar::readAhead(group->getStateSet(), kStateBytes);
            if (osg::UserDataContainer* container = group->getUserDataContainer())
                lumevar::readAhead(container->getUserData(), sizeof(OsgNodeUserData));
            if (osg::Node* delegate = firstChild(*group))
                lumevar::readAhead(delegate, sizeof(osg::Group));
        }
        if (osg::Group* group = groupAt(i + kDelegateListAhead))
            if (osg::Node* delegate = firstChild(*group))
                if (osg::Group* holder = delegate->asGroup())
                    lumevar::readAhead(lumevar::ChildList::of(*holder), 1);
        return node;
    }

private:
    static constexpr size_t kEntityAhead = 14;
    static constexpr size_t kRecordAhead = 11;
    static constexpr size_t kNodeAhead = 7;
    static constexpr size_t kGroupAhead = 4;
    static constexpr size_t kListsAhead = 3;
    static constexpr size_t kPartsAhead = 2;
    static constexpr size_t kDelegateListAhead = 1;
    static constexpr size_t kKept = 8;

    QnDbEntity* at(size_t i) const { return i < m_entities.size() ? m_entities[i] : nullptr; }
    // The group of a node found before.
    osg::Group* groupAt(size_t i) const
    {
        QnGsOsgNode* node = i < m_entities.size() ? m_found[i % kKept].node : nullptr;
        osg::Node* group = node ? node->osgNode() : nullptr;
        return group ? group->asGroup() : nullptr;
    }
    // The group's first child, or null.
    static osg::Node* firstChild(const osg::Group& group)
    {
        return group.getNumChildren() > 0 ? lumevar::ChildList::of(group)->get() : nullptr;
    }

    struct Found {
        QnDbEntity* entity = nullptr;
        QnGsOsgNode* node = nullptr;
    };

    const std::vector<QnDbEntity*>& m_entities;
    FindNode m_find;
    Found m_found[kKept];
};

} // namespace

// The pending lists come in pairs, entities first: each entity pass starts
// a new record of swept groups, and the object pass after it (the layers'
// colours) uses it and ends it. Both share the state sets of equal
// appearances.
//
// Entities drawn anew are drawn in batches, each entity of a batch before
// any of them is bound, and the batch's plain triangle meshes are filled
// together between the two (QnLumevarGeometry::deferMeshes). Drawing an entity builds only its own
// group (and may add a pooled geometry it shares), and binding one changes only its own group, node
// and entity (the client's id sets change when the pass ends): neither half of one entity reads
// what the other half of another writes, so the scene comes out as if each entity were drawn and
// bound in turn. Everything else keeps its turn: the batch is bound before an entity that is not
// drawn, is erased, or has sub-entities (whose operation geometries and parent its steps read and
// write) is brought up to date whole.
bool QnGsOsgModel::DealEntArrRelation(std::vector<QnDbEntity*>& entities)
{
    const EntityPassScope pass(m_appearance->passes, currentHandOverSerial());
    m_appearance->sweeps.restart();
    if (entities.empty())
        return false;
    // An entity changes up to six id sets.
    m_appearance->idSets.reserve(6 * entities.size());
    HandOverAppearanceScope appearance(*m_appearance);
    std::vector<DrawnEntity> drawn;
    QnLumevarGeometry* geometry = m_draw->lumevarGeometry();
    const auto bindDrawn = [&] {
        // Binding reads what the batch drew: its meshes are filled first.
        geometry->settleMeshes();
        for (const DrawnEntity& d : drawn)
            bindStep(d.entity, d.node, d.group);
        drawn.clear();
    };
    const auto findNode = [this](QnDbEntity* entity) { return entity ? nodeOf(entity) : nullptr; };
    EntityReadAhead<decltype(findNode)> ahead(entities, findNode);
    for (size_t i = 0; i < entities.size(); ++i) {
        QnDbEntity* entity = entities[i];
        QnGsOsgNode* node = ahead.nodeAt(i);
        if (!node)
            continue;
        osg::Group* group = node->osgNode() ? node->osgNode()->asGroup() : nullptr;
        osg::Group* delegate = childGroup(group, 0);
        VyDbEntity* mesh = nullptr;
        if (!delegate || !node->isGeometryChanged() || entity->isErase() ||
            hasSubEntities(mesh = VyDbEntity::cast(entity))) {
            bindDrawn();
            updateEntity(entity, node);
            continue;
        }
        fileEntity(entity, group);
        // The batch's triangle meshes are placed as they are drawn and
        // filled together before the batch is bound.
        geometry->deferMeshes(true);
        drawAnew(entity, node, delegate, mesh);
        geometry->deferMeshes(false);
        // The drawing is done: the next entity's starts from nothing.
        geometry->releaseLastNode();
        if (drawn.empty())
            drawn.reserve(std::min(kDrawBatch, entities.size()));
        drawn.push_back({entity, node, group});
        if (drawn.size() == kDrawBatch)
            bindDrawn();
    }
    bindDrawn();
    entities.clear();
    return true;
}

void QnGsOsgModel::endObjectPass()
{
    m_appearance->sweeps.restart();
    m_appearance->states.prune();
}

static void updateAndClose(QnDbObject* object)
{
    if (!object)
        return;
    auto* node = lumevar::exactCast<QnGsOsgNode>(object->gsNode());
    if (node && node->osgNode() && node->osgNode()->asGroup())
        node->updateOsgNode();
    // Every handed object is closed, with or without a scene node.
    object->close();
}

bool QnGsOsgModel::DealEntArrRelation(std::vector<QnDbObject*>& objects)
{
    if (objects.empty()) {
        endObjectPass();
        return false;
    }
    // Closing a written object may enter it again in a pending list:
    // work on a copy of the list.
    const std::vector<QnDbObject*> handed = objects;
    objects.clear();
    {
        HandOverAppearanceScope appearance(*m_appearance);
        for (QnDbObject* object : handed)
            updateAndClose(object);
    }
    endObjectPass();
    return true;
}

bool QnGsOsgModel::DealEntArrRelation(WqArray<QnDbObject*>& objects)
{
    if (objects.isEmpty()) {
        endObjectPass();
        return false;
    }
    {
        HandOverAppearanceScope appearance(*m_appearance);
        for (int i = 0; i < objects.length(); ++i)
            updateAndClose(objects[i]);
    }
    objects.setLogicalLength(0);
    endObjectPass();
    return true;
}

bool QnGsOsgModel::DealEntArrRelation(WqArray<QnDbEntity*>& entities)
{
    const EntityPassScope pass(m_appearance->passes, currentHandOverSerial());
    m_appearance->sweeps.restart();
    if (entities.isEmpty())
        return false;
    HandOverAppearanceScope appearance(*m_appearance);
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* entity = entities[i];
        QnGsOsgNode* node = nodeOf(entity);
        osg::Group* group = node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
        osg::Group* delegate = childGroup(group, 0);
        if (!delegate)
            continue;
        if (entity->isErase()) {
            clearErased(group);
            forgetOperationGeometries(entity);
            continue;
        }
        fileEntity(entity, group);
        if (entity->IsChangeAttribute()) {
            MaterialSweepRecord::forget(node);
            node->forgetAppliedLook();
            m_currentGeode = new osg::Geode;
            QnLumevarGeometry* geometry = m_draw->lumevarGeometry();
            geometry->setDrawGraphObject(entity->GetDrawGraphBase());
            geometry->setEntityGroup(delegate);
            geometry->setGeode(m_currentGeode.get());
            geometry->beginEntity(entity);
            geometry->drawGraph();
            entity->worldDraw(m_draw);
            syncOrigin();
            if (m_currentGeode->getNumDrawables() == 0)
                delegate->removeChild(m_currentGeode.get());
            entity->ChangeAttribute(0);
        }
        bindUserData(node, group, entity);
        m_draw->lumevarGeometry()->releaseLastNode();
    }
    entities.setLogicalLength(0);
    return true;
}

bool QnGsOsgModel::changeContextByGsModel(QnGsModel* other)
{
    auto* model = dynamic_cast<QnGsOsgModel*>(other);
    if (!model || !m_root || m_root->getNumParents() == 0 || !model->m_root)
        return true;
    osg::Group* parent = m_root->getParent(0);
    parent->removeChild(m_root.get());
    m_root = static_cast<osg::Group*>(model->m_root->clone(
        osg::CopyOp(osg::CopyOp::SHALLOW_COPY | osg::CopyOp::DEEP_COPY_USERDATA)));
    m_origin = nullptr;
    parent->addChild(m_root);
    return true;
}
