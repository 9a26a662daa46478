#include "EntityAppearance.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <osg/Depth>
#include <osg/Geode>
#include <osg/MatrixTransform>

#include "ExactCast.h"
#include "HandOverAppearance.h"
#include "LumevarClientSets.h"
#include "NodeAppearance.h"
#include "SmoothNormals.h"
#include "QnDbEntity.h"
#include "QnDbTextureUnit.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnGsOsgNode.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"

// Whether the node bears the name: the lengths are compared first, so the
// names of the nodes an update passes are not measured each time.
template <size_t N> static bool named(const osg::Node* node, const char (&name)[N])
{
    const std::string& own = node->getName();
    return own.size() == N - 1 && std::memcmp(own.data(), name, N - 1) == 0;
}

osg::Matrixd sceneLocalMatrix(osg::Node* group, const QnGeMatrix& world)
{
    const osg::Matrixd m(static_cast<const double*>(world));
    // No move in the world is no move in the scene either.
    if (!group || m.isIdentity())
        return m;
    const osg::MatrixList worlds = group->getWorldMatrices();
    if (worlds.empty())
        return m;
    // local = W * M * W^-1 (row vectors): moves a point from the scene's
    // local frame to the world, applies M there and moves it back, all in
    // double precision.
    const osg::Matrixd& w = worlds.front();
    return w * m * osg::Matrixd::inverse(w);
}

void updateOsgNode(QnGsOsgNode* node)
{
    if (node)
        updateOsgNode(node, node->drawable(), node->osgNode());
}

static void applyEntityState(QnGsOsgNode* node, QnDbEntity* entity, VyDbEntity* mesh,
                             osg::Node* groupNode);

void updateOsgNode(QnGsOsgNode* node, VyRxObject* object, osg::Node* sceneNode)
{
    if (!node || !object || !sceneNode)
        return;
    // QnDbEntity::cast and then VyDbEntity::cast, asking the object for its
    // class once for both.
    VyRxClass* entityClass = QnDbEntity::desc();
    VyRxClass* cls = object->isA();
    if (cls && cls->isDerivedFrom(entityClass)) {
        auto* entity = static_cast<QnDbEntity*>(object);
        VyRxClass* meshClass = VyDbEntity::desc();
        auto* mesh = cls->isDerivedFrom(meshClass) ? static_cast<VyDbEntity*>(object) : nullptr;
        applyEntityState(node, entity, mesh, sceneNode);
    } else if (VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(object)) {
        applyLayerState(layer, sceneNode);
    }
}

void applyLayerState(VyDbLayerTableRecord* layer, osg::Node* layerGroup)
{
    osg::Group* group = layerGroup ? layerGroup->asGroup() : nullptr;
    if (!layer || !group)
        return;
    osg::Node* second = group->getNumChildren() > 1 ? group->getChild(1) : nullptr;
    if (second && layer->trans() >= 0)
        setNodeTransparency(second, static_cast<unsigned>(layer->trans()));
    group->setNodeMask(layer->isOff() ? 0u : 1u);
    if (second) {
        const VyDbCmColor c = layer->color();
        setNodeColor(second, c.red(), c.green(), c.blue(), 1);
    }
}

// Exactly the identity: a product with it gives the other matrix (most
// entities stand where they were drawn, so no product is formed for them).
static bool isExactIdentity(const QnGeMatrix& m)
{
    static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return std::memcmp(static_cast<const double*>(m), kIdentity, sizeof kIdentity) == 0;
}

static QnGeMatrix placementOf(const QnGeMatrix& shapeEntity, const QnGeMatrix& combined)
{
    if (isExactIdentity(combined))
        return shapeEntity;
    if (isExactIdentity(shapeEntity))
        return combined;
    QnGeMatrix target = shapeEntity;
    target.postMultBy(combined);
    return target;
}

static QnGeMatrix combinedOf(const VyDbEntity& entity)
{
    const QnGeMatrix& placeHolder = entity.GetVyDbPlaceHolderEntityMartix();
    if (isExactIdentity(placeHolder))
        return entity.GetVyDbHeftEntityMartix();
    QnGeMatrix combined = entity.GetVyDbHeftEntityMartix();
    if (isExactIdentity(combined))
        return placeHolder;
    combined.preMultBy(placeHolder);
    return combined;
}

// Whether the entity stands where it was drawn: its three matrices are all
// exactly the identity, and so is its placement.
static bool placedAsDrawn(const VyDbEntity& entity)
{
    // Most entities never kept a matrix: none is formed and compared.
    return entity.placementMatricesUnset() ||
           (isExactIdentity(entity.GetVyDbShapeEntityMartix()) &&
            isExactIdentity(entity.GetVyDbPlaceHolderEntityMartix()) &&
            isExactIdentity(entity.GetVyDbHeftEntityMartix()));
}

QnGeMatrix entityPlacement(const VyDbEntity& entity)
{
    return placementOf(entity.GetVyDbShapeEntityMartix(), combinedOf(entity));
}

// An entity drawn straight into its group (no "Entitydeletegate" below it)
// holds its drawn children, or the one "QnTransEntity" over them, right
// below its group: they follow the entity's matrices there. An unmoved one
// keeps its plain group.
static int placeDirectlyAddedGroup(osg::Group* group, const QnGeMatrix& target)
{
    if (!lumevar::exactCast<OsgNodeUserData>(group->getUserData()) || group->getNumChildren() == 0)
        return 0;
    const bool placedBefore = named(group->getChild(0), "QnTransEntity");
    if (!placedBefore && target == QnGeMatrix::kIdentity)
        return 0;
    return moveUnderEntityTransform(group, sceneLocalMatrix(group, target));
}

static int placeEntity(osg::Node* group, const QnGeMatrix& target)
{
    osg::Group* g = group ? group->asGroup() : nullptr;
    if (!g)
        return 0;
    osg::Group* delegate = nullptr;
    if (named(g, "Entitydeletegate"))
        delegate = g;
    else if (g->getNumChildren() > 0 && named(g->getChild(0), "Entitydeletegate"))
        delegate = g->getChild(0)->asGroup();
    else if (g->getNumChildren() > 0 && g->getChild(0)->asGroup() &&
             g->getChild(0)->asGroup()->getNumChildren() > 0 &&
             named(g->getChild(0)->asGroup()->getChild(0), "Entitydeletegate"))
        delegate = g->getChild(0)->asGroup()->getChild(0)->asGroup();
    if (!delegate)
        return placeDirectlyAddedGroup(g, target);
    return moveUnderEntityTransform(delegate, sceneLocalMatrix(delegate, target));
}

int setEntityTransformMatrix(osg::Node* group, const QnGeMatrix& shapeEntity,
                             const QnGeMatrix& combined)
{
    return placeEntity(group, placementOf(shapeEntity, combined));
}

// The entity transform of a group laid out as the model draws it (child 0
// "Entitydeletegate" holding only "QnTransEntity"), or null.
static osg::Node* drawnEntityTransform(osg::Node* groupNode)
{
    osg::Group* group = groupNode->asGroup();
    osg::Group* delegate =
        group && group->getNumChildren() > 0 ? group->getChild(0)->asGroup() : nullptr;
    if (!delegate || delegate->getNumChildren() != 1 || !named(delegate, "Entitydeletegate"))
        return nullptr;
    osg::Transform* transform = delegate->getChild(0)->asTransform();
    if (!transform || !transform->asMatrixTransform() || !named(transform, "QnTransEntity"))
        return nullptr;
    return transform;
}

// The group's children from `from` on move, in their order, to the end of
// `to`. Each leaves the group before it joins `to`, so that it never has
// two parents at once.
static void moveChildren(osg::Group* group, unsigned from, osg::Group* to)
{
    const unsigned count = group->getNumChildren();
    if (count <= from)
        return;
    const unsigned n = count - from;
    // An entity's group mostly holds its geode and outline group.
    constexpr unsigned kInPlace = 8;
    osg::ref_ptr<osg::Node> inPlace[kInPlace];
    std::vector<osg::ref_ptr<osg::Node>> more(n > kInPlace ? n : 0);
    osg::ref_ptr<osg::Node>* moved = n > kInPlace ? more.data() : inPlace;
    for (unsigned i = 0; i < n; ++i)
        moved[i] = group->getChild(from + i);
    group->removeChildren(from, n);
    for (unsigned i = 0; i < n; ++i)
        to->addChild(moved[i]);
}

int moveUnderEntityTransform(osg::Group* group, const osg::Matrixd& local)
{
    if (!group || group->getNumChildren() == 0)
        return 0;
    osg::Transform* first = group->getChild(0)->asTransform();
    osg::ref_ptr<osg::MatrixTransform> transform = first ? first->asMatrixTransform() : nullptr;
    if (transform) {
        // Drawn before: only what was added since moves in.
        if (!named(transform, "QnTransEntity"))
            return 0;
        moveChildren(group, 1, transform.get());
    } else {
        transform = new osg::MatrixTransform;
        transform->setName("QnTransEntity");
        moveChildren(group, 0, transform.get());
        group->addChild(transform);
    }
    transform->setMatrix(local);
    return 1;
}

osg::MatrixTransform* addOperationTransform(osg::Geode* geode)
{
    if (!geode || geode->getNumParents() == 0)
        return nullptr;
    osg::ref_ptr<osg::MatrixTransform> made = new osg::MatrixTransform;
    made->setName("QnTransForm");
    osg::ref_ptr<osg::Geode> moved = new osg::Geode;
    moved->setName("QnTransGeo");
    made->addChild(moved);
    geode->getParent(0)->addChild(made);
    return made.get();
}

bool applyOperationGeometryChange(osg::Geometry* geometry, VyDbEntity* setOwner,
                                  osg::Geometry* outline, const OperationGeometryChange& change)
{
    if (!geometry || !setOwner)
        return false;
    if (geometry->getNumParents() == 0)
        return false;
    osg::Geode* geode = geometry->getParent(geometry->getNumParents() - 1)->asGeode();
    if (!geode)
        return false;
    osg::MatrixTransform* transform = nullptr;
    if (!named(geode, "QnTransGeo")) {
        osg::MatrixTransform* made = addOperationTransform(geode);
        if (!made)
            return false;
        osg::Geode* moved = made->getChild(0)->asGeode();
        for (void* entry : *setOwner->GetEntityOperGeomMap()) {
            auto* record = static_cast<OperGeoRecord*>(entry);
            auto* drawable = record ? static_cast<osg::Geometry*>(record->extra) : nullptr;
            if (!drawable)
                continue;
            osg::ref_ptr<osg::Geometry> keep = drawable;
            moved->addDrawable(drawable);
            geode->removeDrawable(drawable);
        }
        if (outline && outline->getNumParents() > 0 && outline->getParent(0) == geode) {
            osg::ref_ptr<osg::Geometry> keep = outline;
            moved->addDrawable(outline);
            geode->removeDrawable(outline);
        }
        transform = made;
    } else {
        transform = geode->getNumParents() > 0
                        ? dynamic_cast<osg::MatrixTransform*>(geode->getParent(0))
                        : nullptr;
        if (!transform || !named(transform, "QnTransForm"))
            return false;
    }
    switch (change.kind) {
    case OperationGeometryChange::kMatrix:
        transform->setMatrix(sceneLocalMatrix(transform, change.matrix));
        break;
    case OperationGeometryChange::kColor:
        setNodeColor(transform, change.color.red(), change.color.green(), change.color.blue(), 1);
        break;
    case OperationGeometryChange::kTransparency:
        setNodeTransparency(transform, change.transparency);
        break;
    }
    return true;
}

// ---- operation geometries rebuilt from the entity's triangles ----------------------------

// The scene origin the node hangs below (the translation of
// "QnSceneOrigin"); zero below none.
static osg::Vec3d sceneOriginAbove(osg::Node* node)
{
    if (!node)
        return osg::Vec3d();
    for (const osg::NodePath& path : node->getParentalNodePaths())
        for (osg::Node* above : path)
            if (named(above, "QnSceneOrigin"))
                if (auto* t = dynamic_cast<osg::MatrixTransform*>(above))
                    return t->getMatrix().getTrans();
    return osg::Vec3d();
}

// Whether the drawable is a geometry that draws triangles.
static osg::Geometry* triangleGeometry(osg::Drawable* drawable)
{
    osg::Geometry* geometry = drawable ? drawable->asGeometry() : nullptr;
    if (!geometry)
        return nullptr;
    for (unsigned i = 0; i < geometry->getNumPrimitiveSets(); ++i) {
        const GLenum mode = geometry->getPrimitiveSet(i)->getMode();
        if (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN)
            return geometry;
    }
    return nullptr;
}

// The geometries given to triangle ranges in one rebuild, and the geodes
// whose drawn triangles the ranges stand in for.
struct RangeGeometries {
    std::set<osg::Geometry*> taken;
    std::set<osg::Geode*> geodes;
};

// The entity's drawn triangles hold the same triangles the ranges are filled
// from: a range takes over the first drawn triangle geometry of the geode
// that no range holds yet, and makes a new one only when none is left.
static osg::ref_ptr<osg::Geometry> rangeGeometryIn(osg::Geode* geode, RangeGeometries& ranges)
{
    ranges.geodes.insert(geode);
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
        osg::Geometry* drawn = triangleGeometry(geode->getDrawable(i));
        if (drawn && !ranges.taken.count(drawn)) {
            ranges.taken.insert(drawn);
            return drawn;
        }
    }
    osg::ref_ptr<osg::Geometry> made = new osg::Geometry;
    geode->addDrawable(made);
    ranges.taken.insert(made.get());
    return made;
}

// Drawn triangles no range took over would be drawn a second time beside
// the ranges: they leave the geode.
static void dropDrawnTriangles(const RangeGeometries& ranges)
{
    for (osg::Geode* geode : ranges.geodes)
        for (unsigned i = geode->getNumDrawables(); i-- > 0;) {
            osg::Geometry* drawn = triangleGeometry(geode->getDrawable(i));
            if (drawn && !ranges.taken.count(drawn))
                geode->removeDrawables(i);
        }
}

bool rangeTextureUnit(QnDbEntity* entity, QnDbTextureUnit*& unit)
{
    unit = nullptr;
    VyDbMaterialTextureTableRecord* record = QnGsOsgMaterialTextureDraw::recordOf(entity);
    if (!record || record->GetProceduralModel() == ProceduralModelType(4))
        return false;
    unit = record->getTextureUnit(0);
    return true;
}

static bool rebuildFor(QnGsOsgNode* node, VyDbEntity* entity, RangeGeometries& ranges)
{
    std::vector<void*>& records = *entity->GetEntityOperGeomMap();
    if (records.empty())
        return false;
    VyDbPointPtrArray& vertices = *entity->Get3dPtrArrayOriginal();
    VyDbIndexPtrArray& triangles = *entity->GetGeFaceIndexArray();
    VyDbPointPtrArray& normals = *entity->GetGeNormal3dPtrArray();
    VyDbIndexPtrArray& normalTriangles = *entity->GetGeNormaIndexArray();
    QnDbTextureUnit* unit = nullptr;
    WqArray<vec2d*>* pairs =
        rangeTextureUnit(entity, unit) && unit ? unit->TextureCoordArray() : nullptr;
    constexpr unsigned kNone = ~0u;
    std::vector<unsigned> firstVertex;
    std::vector<int> firstNormal;
    for (void* entry : records) {
        auto* record = static_cast<OperGeoRecord*>(entry);
        if (!record)
            continue;
        osg::ref_ptr<osg::Geometry> geometry =
            static_cast<osg::Geometry*>(entity->GetEntityOperGeom());
        if (!geometry) {
            // A range's geometry lives only in the scene: without a geode of
            // the entity to hold it, the record keeps none (it would point at
            // a freed geometry).
            osg::Group* g0 = node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
            osg::Group* g1 = g0 && g0->getNumChildren() > 0 ? g0->getChild(0)->asGroup() : nullptr;
            osg::Geode* geode =
                g1 && g1->getNumChildren() > 0 ? g1->getChild(0)->asGeode() : nullptr;
            if (!geode) {
                record->extra = nullptr;
                continue;
            }
            geometry = rangeGeometryIn(geode, ranges);
        }
        record->extra = geometry.get();
        // The entity's points are world coordinates; the geometry's are
        // relative to the scene origin above it.
        const osg::Vec3d origin = sceneOriginAbove(geometry.get());
        osg::ref_ptr<osg::Vec3Array> out = new osg::Vec3Array;
        osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
        bool normalsUsable = !normals.isEmpty() && !normalTriangles.isEmpty();
        osg::ref_ptr<osg::Vec3Array> outNormals = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec2Array> outCoords = pairs ? new osg::Vec2Array : nullptr;
        const int vertexCount = vertices.length();
        std::size_t listed = 0;
        for (int r = 0; r + 1 < record->first.length(); r += 2)
            if (record->first[r + 1] > 0)
                listed += static_cast<std::size_t>(record->first[r + 1]);
        listed = std::min(listed, static_cast<std::size_t>(triangles.length()));
        elements->reserve(3 * listed);
        // Drawn indexed: a corner shares the vertex of an earlier corner that
        // names the same point with the same normal, so the triangles keep
        // their positions and normals (and creases stay) with each shared
        // corner stored once. The vertex of a point's first corner is kept
        // by point; a corner of the point with another normal is looked up
        // by point and normal.
        // The look-up of the points' first vertices is made once and emptied
        // again after each range.
        if (firstVertex.size() != static_cast<std::size_t>(std::max(vertexCount, 0))) {
            firstVertex.assign(static_cast<std::size_t>(std::max(vertexCount, 0)), kNone);
            firstNormal.assign(firstVertex.size(), -1);
        }
        std::vector<int> madeFrom;
        std::unordered_map<uint64_t, unsigned> otherNormals;
        const auto vertexOf = [&](int c, int n) {
            unsigned& first = firstVertex[static_cast<std::size_t>(c)];
            if (first != kNone && firstNormal[static_cast<std::size_t>(c)] == n)
                return first;
            const uint64_t key = uint64_t(uint32_t(c)) << 32 | uint32_t(n);
            if (first != kNone) {
                const auto found = otherNormals.find(key);
                if (found != otherNormals.end())
                    return found->second;
            }
            const unsigned made = static_cast<unsigned>(out->size());
            const QnGePoint& p = *vertices[c];
            out->push_back(osg::Vec3(osg::Vec3d(p.x, p.y, p.z) - origin));
            if (outCoords) {
                // A vertex without a pair gets (0, 0): the pairs after it
                // stay with their own vertices.
                const vec2d* st = c < pairs->length() ? (*pairs)[c] : nullptr;
                outCoords->push_back(st ? osg::Vec2(float(st->x), float(st->y)) : osg::Vec2());
            }
            if (normalsUsable && n >= 0)
                outNormals->push_back(
                    osg::Vec3(float(normals[n]->x), float(normals[n]->y), float(normals[n]->z)));
            if (first == kNone) {
                first = made;
                firstNormal[static_cast<std::size_t>(c)] = n;
                madeFrom.push_back(c);
            } else {
                otherNormals.emplace(key, made);
            }
            return made;
        };
        // A triangle drawn (its corners name points) and the normals of its
        // corners, or -1 when the stored normals are not used.
        const auto drawnTriangle = [&](int t, int corners[3]) {
            if (t < 0 || t >= triangles.length() || !triangles[t])
                return false;
            corners[0] = triangles[t]->a;
            corners[1] = triangles[t]->b;
            corners[2] = triangles[t]->c;
            for (int k = 0; k < 3; ++k)
                if (corners[k] < 0 || corners[k] >= vertexCount || !vertices[corners[k]])
                    return false;
            return true;
        };
        const auto storedNormals = [&](int t, int ncs[3]) {
            const tagGeIndex3* nt = t < normalTriangles.length() ? normalTriangles[t] : nullptr;
            const int given[3] = {nt ? nt->a : -1, nt ? nt->b : -1, nt ? nt->c : -1};
            for (int k = 0; k < 3; ++k) {
                if (given[k] < 0 || given[k] >= normals.length() || !normals[given[k]])
                    return false;
                ncs[k] = given[k];
            }
            return true;
        };
        // The stored normals are used only when every triangle drawn has all
        // three: the vertices are told apart by them only then.
        for (int r = 0; normalsUsable && r + 1 < record->first.length(); r += 2)
            for (int t = record->first[r];
                 normalsUsable && t < record->first[r] + record->first[r + 1]; ++t) {
                int corners[3], ncs[3];
                normalsUsable = !drawnTriangle(t, corners) || storedNormals(t, ncs);
            }
        for (int r = 0; r + 1 < record->first.length(); r += 2) {
            const int start = record->first[r];
            const int count = record->first[r + 1];
            for (int t = start; t < start + count; ++t) {
                int corners[3];
                if (!drawnTriangle(t, corners))
                    continue;
                int ncs[3] = {-1, -1, -1};
                if (normalsUsable)
                    storedNormals(t, ncs);
                for (int k = 0; k < 3; ++k)
                    elements->push_back(vertexOf(corners[k], ncs[k]));
            }
        }
        for (int c : madeFrom)
            firstVertex[static_cast<std::size_t>(c)] = kNone;
        geometry->setVertexArray(out);
        if (outCoords)
            geometry->setTexCoordArray(0, outCoords, osg::Array::BIND_PER_VERTEX);
        // Per-vertex arrays of what the geometry drew before no longer match.
        for (unsigned unit = 0; unit < geometry->getNumTexCoordArrays(); ++unit)
            if (geometry->getTexCoordArray(unit) &&
                geometry->getTexCoordArray(unit)->getNumElements() != out->size())
                geometry->setTexCoordArray(unit, nullptr);
        if (geometry->getColorArray() &&
            geometry->getColorArray()->getBinding() == osg::Array::BIND_PER_VERTEX &&
            geometry->getColorArray()->getNumElements() != out->size())
            geometry->setColorArray(nullptr);
        if (geometry->getNumPrimitiveSets() > 0)
            geometry->setPrimitiveSet(0, elements);
        else
            geometry->addPrimitiveSet(elements);
        if (normalsUsable && outNormals->size() == out->size())
            geometry->setNormalArray(outNormals, osg::Array::BIND_PER_VERTEX);
        else
            lumevar::smoothNormals(*geometry);
    }
    return true;
}

// Whether the kept triangle ranges still cover the entity's triangles one
// after the other from the first to the last. Ranges kept from a draw before
// its mesh changed (more or fewer triangles) would fill the geometry with a
// part of the new mesh only.
static bool rangesFitTriangles(VyDbEntity* entity)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (void* entry : *entity->GetEntityOperGeomMap()) {
        const auto* record = static_cast<const OperGeoRecord*>(entry);
        if (!record)
            continue;
        for (int r = 0; r + 1 < record->first.length(); r += 2)
            spans.emplace_back(record->first[r], record->first[r + 1]);
    }
    std::sort(spans.begin(), spans.end());
    int64_t next = 0;
    for (const auto& span : spans) {
        if (span.first != next || span.second <= 0)
            return false;
        next += span.second;
    }
    return next == entity->GetGeFaceIndexArray()->length();
}

static bool rebuildKeptRanges(QnGsOsgNode* node, VyDbEntity* entity, RangeGeometries& ranges)
{
    if (!entity->GetEntityOperGeomMap()->empty() && !rangesFitTriangles(entity)) {
        // Split anew from what was just drawn.
        entity->clearOperGeoTommap();
        return false;
    }
    return rebuildFor(node, entity, ranges);
}

bool rebuildOperationGeometries(QnGsOsgNode* node, VyDbEntity* entity)
{
    if (!entity)
        return false;
    RangeGeometries ranges;
    bool result = false;
    if (!entity->Get3dPtrArrayOriginal()->isEmpty()) {
        result = rebuildKeptRanges(node, entity, ranges);
    } else {
        WqArray<QnDbEntity*> subs;
        entity->GetSubEnts(&subs);
        for (int i = 0; i < subs.length(); ++i)
            if (VyDbEntity* sub = VyDbEntity::cast(subs[i]))
                result = rebuildKeptRanges(node, sub, ranges);
    }
    dropDrawnTriangles(ranges);
    return result;
}

namespace {

// What the look steps (4.-15. below) read and what they leave on the scene
// group, in the form the node keeps it.
struct LookInputs {
    const VyDbCmColor& colour;
    int colourIndex;
    unsigned transparency;
    bool invisible;
    bool outlineShown;
    const LayerLook& layer;
};

void putColour(uint8_t out[3], const VyDbCmColor& c)
{
    out[0] = c.red();
    out[1] = c.green();
    out[2] = c.blue();
}

// The look as it stands; false when the group's state is not one the record
// can stand for (a state set of the group's own may change in place, so may
// one under the group's first child).
bool currentLook(QnGsOsgNode* node, osg::Node* group, const LookInputs& in,
                 QnGsOsgNode::AppliedLook& look)
{
    look.state = group->getStateSet();
    if (!sharedAppearanceKey(look.state, look.stateKey))
        return false;
    osg::Group* g = group->asGroup();
    look.delegate = g && g->getNumChildren() > 0 ? g->getChild(0) : nullptr;
    if (look.delegate && look.delegate->getStateSet())
        return false;
    look.scribe = in.layer.scribe;
    look.transparency = in.transparency;
    look.colourIndex = in.colourIndex;
    look.layerTrans = in.layer.trans;
    look.mask = group->getNodeMask();
    look.selected = node->selected();
    putColour(look.colour, in.colour);
    putColour(look.layerColour, in.layer.colour);
    putColour(look.stored, node->storedColor());
    look.flags =
        uint8_t((in.invisible ? 1 : 0) | (in.layer.isLayer ? 2 : 0) | (in.outlineShown ? 4 : 0));
    return true;
}

bool sameLook(const QnGsOsgNode::AppliedLook& a, const QnGsOsgNode::AppliedLook& b)
{
    const auto sameBytes = [](const uint8_t x[3], const uint8_t y[3]) {
        return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
    };
    return a.state == b.state && a.stateKey == b.stateKey && a.delegate == b.delegate &&
           a.scribe == b.scribe && a.transparency == b.transparency &&
           a.colourIndex == b.colourIndex && a.layerTrans == b.layerTrans && a.mask == b.mask &&
           a.selected == b.selected && sameBytes(a.colour, b.colour) &&
           sameBytes(a.layerColour, b.layerColour) && sameBytes(a.stored, b.stored) &&
           a.flags == b.flags;
}

} // namespace

// Whether the group's user data leads to the node object, bound to the
// entity: what the selection functions would find behind the group.
static bool boundTo(osg::Node& group, QnGsOsgNode* node, QnDbEntity* entity)
{
    auto* data = lumevar::exactCast<OsgNodeUserData>(group.getUserData());
    return data && data->GetQnGsOsgNode() == node && node->drawable() == entity;
}

static bool isLightEntity(QnDbEntity* entity)
{
    VyRxClass* cls = entity->isA();
    const wchar_t* name = cls ? cls->name() : nullptr;
    if (!name)
        return false;
    // Compared in place, character by character up to the first that
    // differs: no text is built and no string function is called for
    // every entity handed over.
    static constexpr wchar_t kLight[] = L"VySpLight";
    for (size_t i = 0; i < sizeof kLight / sizeof kLight[0]; ++i)
        if (name[i] != kLight[i])
            return false;
    return true;
}

void applyEntityState(QnGsOsgNode* node, QnDbEntity* entity, osg::Node* groupNode)
{
    if (!node || !entity || !groupNode)
        return;
    applyEntityState(node, entity, VyDbEntity::cast(entity), groupNode);
}

// The update of an entity whose VyDbEntity::cast the caller has made.
static void applyEntityState(QnGsOsgNode* node, QnDbEntity* entity, VyDbEntity* mesh,
                             osg::Node* groupNode)
{
    if (!node || !entity || !groupNode)
        return;
    // The update of the pass before in the same hand-over, when there is one.
    HandOverAppearance* handOver = currentHandOver();
    const uint64_t pass = handOver ? handOver->passes.current() : 0;
    QnGsOsgNode::AppliedLook& applied = node->appliedLook();
    const bool updatedBefore =
        pass != 0 && applied.pass != 0 && applied.pass == handOver->passes.previous();

    // 1. Operation geometries of the sub-entities.
    if (mesh) {
        WqArray<QnDbEntity*> subs;
        mesh->GetSubEnts(&subs);
        for (int i = 0; i < subs.length(); ++i) {
            VyDbEntity* sub = VyDbEntity::cast(subs[i]);
            auto* geometry = sub ? static_cast<osg::Geometry*>(sub->GetEntityOperGeom()) : nullptr;
            if (!geometry)
                continue;
            auto* outline = static_cast<osg::Geometry*>(sub->GetEntityOperOutLineGeom());
            OperationGeometryChange change;
            change.matrix = sub->GetVyDbShapeMartix();
            applyOperationGeometryChange(geometry, sub, outline, change);
            if (sub->GetEntityApply()) {
                change.kind = OperationGeometryChange::kColor;
                change.color = sub->color();
                applyOperationGeometryChange(geometry, sub, outline, change);
                change.kind = OperationGeometryChange::kTransparency;
                change.transparency = sub->transparency();
                applyOperationGeometryChange(geometry, sub, outline, change);
            }
        }
    }
    // 2. Entity transform. An entity placed where it stood (no move) keeps
    // the transform the update before gave it: only drawing the group anew
    // or the node's own transform calls change it, and both make the node
    // forget that update.
    osg::Node* unmoved = nullptr;
    if (mesh) {
        // Most entities stand where they were drawn: no placement is formed.
        const bool asDrawn = placedAsDrawn(*mesh);
        std::optional<QnGeMatrix> placed;
        if (!asDrawn)
            placed = entityPlacement(*mesh);
        const QnGeMatrix& target = asDrawn ? QnGeMatrix::kIdentity : *placed;
        const bool stays = asDrawn || isExactIdentity(target) || target == QnGeMatrix::kIdentity;
        osg::Group* group = groupNode->asGroup();
        osg::Group* delegate = updatedBefore && stays && applied.transform && group &&
                                       group->getNumChildren() > 0 &&
                                       group->getChild(0) == applied.delegate
                                   ? group->getChild(0)->asGroup()
                                   : nullptr;
        if (delegate && delegate->getNumChildren() == 1 &&
            delegate->getChild(0) == applied.transform) {
            unmoved = delegate->getChild(0);
        } else {
            placeEntity(groupNode, target);
            if (stays)
                unmoved = drawnEntityTransform(groupNode);
        }
    }
    // 3. Geometry kept, triangles regrouped.
    if (entity->GetRegenButNoAllCreateGeometry()) {
        rebuildOperationGeometries(node, mesh);
        entity->SetRegenButNoAllCreateGeometry(false);
    }
    // 4. The client's id sets, as a hand-over keeps them for its pass.
    const LumevarClientSets sets =
        handOver && handOver->lookups.setsKnown ? handOver->lookups.sets : lumevarClientSets();
    if (!sets.hide || !sets.unhide || !sets.wink)
        return;
    // 5.-6. Colour and transparency, by layer where asked.
    const int highlighted = entity->isHighlight();
    const int winking = entity->isWink();
    const bool invisible = entity->visibility() != 0;
    const VyDbCmColor& ownColour = entity->color();
    // Its own colour or its layer's, pointed at: nothing is copied.
    const VyDbCmColor* colour = &ownColour;
    unsigned transparency = entity->transparency();
    bool applyColour = true;
    bool applyTransparency = true;
    std::optional<LayerLook> layerScratch;
    const LayerLook& layer = lookAtLayer(entity->layerId(), layerScratch);
    // Told by its class name, once per update.
    const bool light = isLightEntity(entity);

    // An update in the pass after another one of the same hand-over finds
    // the look that one left when nothing it reads changed: these steps
    // would apply the same colour, mask and sets again. Highlight and wink
    // alternate at every update, drawing on top copies a state set, and a
    // light hides part of its group: those are always applied.
    const bool recordable =
        pass != 0 && !highlighted && !winking && !entity->IsRenderPre() && !light;
    const LookInputs inputs{ownColour, entity->colorIndex(),          transparency,
                            invisible, mesh && mesh->IsShowOutLine(), layer};
    QnGsOsgNode::AppliedLook now;
    if (recordable && updatedBefore && currentLook(node, groupNode, inputs, now) &&
        sameLook(now, applied)) {
        applied.pass = pass;
        // Swept clean by the update that left this look, and drawn no more
        // since: the sweeps of this pass (a layer's colour) pass it over as
        // they would after sweeping it again.
        handOver->sweeps.carryOver(node, applied.swept);
        applied.swept = node->sweptIn();
        applied.transform = unmoved;
        return;
    }
    if (layer.isLayer) {
        if (entity->colorIndex() == VyDbCmColor::kByLayer ||
            entity->transparency() == QnDbEntity::kTransparencyByLayer) {
            colour = &layer.colour;
            applyColour = false;
        }
        if (entity->transparency() == QnDbEntity::kTransparencyByLayer) {
            transparency = static_cast<unsigned>(layer.trans);
            applyTransparency = false;
        }
    }
    osg::Node* scribe = layer.scribe;
    // 7.-8. Where the transparency is the entity's own too, the group takes
    // the look after step 12 at once: nothing in between reads it, and
    // colouring it again in between keeps the transparency.
    bool transparencySet = false;
    if (applyColour && applyTransparency)
        transparencySet = setNodeColorAndTransparency(groupNode, colour->red(), colour->green(),
                                                      colour->blue(), 1, transparency);
    else if (applyColour)
        setNodeColor(groupNode, colour->red(), colour->green(), colour->blue(), 1);
    node->setStoredColor(*colour);
    // 9. Highlight.
    if (scribe) {
        if (highlighted)
            selectEntityNode(groupNode, gHighlightColor.red(), gHighlightColor.green(),
                             gHighlightColor.blue(), false);
        else if (boundTo(*groupNode, node, entity))
            // With the colour applied in step 7 the display colour is that
            // colour, and the group already shows it.
            restoreBoundEntityNodeColor(
                groupNode, node, entity,
                layer.isLayer && entity->colorIndex() == VyDbCmColor::kByLayer ? layer.colour
                                                                               : ownColour,
                applyColour, &sets);
        else
            restoreEntityNodeColor(groupNode);
    }
    // 10.-11. Visibility.
    if (light)
        setEntityInnerNodeHidden(groupNode, invisible);
    else
        groupNode->setNodeMask(invisible ? 0u : 1u);
    // Inside a hand-over the sets change when the pass ends.
    const DbObjectId& id = entity->objectId();
    if (invisible) {
        enterId(handOver, sets.hide, id);
        leaveId(handOver, sets.unhide, id);
    } else {
        enterId(handOver, sets.unhide, id);
        leaveId(handOver, sets.hide, id);
    }
    // 12. Transparency.
    if (applyTransparency && !transparencySet)
        setNodeTransparency(groupNode, transparency);
    // 13. Wink.
    const double rgb[3] = {double(colour->red()), double(colour->green()), double(colour->blue())};
    applyNodeColorChoice(groupNode, winking != 0, rgb);
    if (winking) {
        enterId(handOver, sets.wink, id);
        if (sets.unwink)
            leaveId(handOver, sets.unwink, id);
    } else {
        if (sets.unwink)
            enterId(handOver, sets.unwink, id);
        leaveId(handOver, sets.wink, id);
    }
    // 14. Drawing on top.
    if (entity->IsRenderPre())
        setOnTop(groupNode);
    else
        clearOnTop(groupNode);
    // 15. Outline.
    osg::Group* group = groupNode->asGroup();
    if (mesh && group && group->getNumChildren() > 0) {
        osg::Group* child = group->getChild(0)->asGroup();
        osg::Node* candidates[2] = {nullptr, nullptr};
        if (child && child->getNumChildren() == 1 && named(child->getChild(0), "QnTransEntity")) {
            osg::Group* t = child->getChild(0)->asGroup();
            if (t && t->getNumChildren() > 0)
                candidates[0] = t->getChild(0);
            if (t && t->getNumChildren() > 1)
                candidates[1] = t->getChild(1);
        } else if (child && child->getNumChildren() >= 2) {
            candidates[0] = child->getChild(0);
            candidates[1] = child->getChild(1);
        }
        for (osg::Node* c : candidates) {
            if (c && named(c, "OutLineGp")) {
                osg::Group* outline = c->asGroup();
                if (outline && outline->getNumChildren() > 0)
                    outline->setNodeMask(mesh->IsShowOutLine() ? 1u : 0u);
                break;
            }
        }
    }
    if (recordable && currentLook(node, groupNode, inputs, now)) {
        now.pass = pass;
        now.swept = node->sweptIn();
        now.transform = unmoved;
        applied = now;
    } else {
        applied.pass = 0;
    }
}
