// What later operations do with the entity's operation geometry: move it
// under a transform of its own, and split it into indexed triangle lists
// whose triangle ranges are handed to the entity at its end.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/TriangleIndexFunctor>

#include "EntityAppearance.h"
#include "QnDbEntity.h"
#include "QnDbTextureUnit.h"
#include "QnGeMatrix.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnGsOsgNode.h"
#include "QnLumevarGeometry.h"
#include "VyDbEntity.h"
#include "WqArray.h"

int QnLumevarGeometry::setTransform(const QnGeMatrix& matrix)
{
    osg::Geometry* geometry = m_operationGeometry.get();
    if (!geometry)
        return 1; // nothing to move
    if (geometry->getNumParents() == 0)
        return 0;
    osg::Geode* geode = geometry->getParent(geometry->getNumParents() - 1)->asGeode();
    if (!geode)
        return 0;
    osg::MatrixTransform* transform = nullptr;
    if (geode->getName() == "QnTransGeo") {
        // Moved before: only the matrix changes.
        transform = geode->getNumParents() > 0
                        ? dynamic_cast<osg::MatrixTransform*>(geode->getParent(0))
                        : nullptr;
        if (!transform || transform->getName() != "QnTransForm")
            return 0;
    } else {
        transform = addOperationTransform(geode);
        if (!transform)
            return 0;
        const osg::ref_ptr<osg::Geometry> keep = geometry;
        transform->getChild(0)->asGeode()->addDrawable(geometry);
        geode->removeDrawable(geometry);
    }
    transform->setMatrix(localMatrix(osg::Matrixd(static_cast<const double*>(matrix))));
    return 1;
}

namespace {

struct TriangleCollector {
    std::vector<unsigned>* corners = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c) const
    {
        corners->push_back(a);
        corners->push_back(b);
        corners->push_back(c);
    }
};

} // namespace

namespace {

// One triangle range of the split: its geometry and the corners it takes.
struct SplitRange {
    osg::Geometry* geometry = nullptr;
    size_t first = 0; // first triangle
    size_t count = 0; // triangles
};

// The entries of a per-vertex array for the vertices listed, in that order;
// null when the array is not one value per vertex. With no list (a range of
// every triangle) the array itself is taken as it is.
template <class ArrayT>
osg::ref_ptr<ArrayT> atVertices(const osg::Array* array, size_t vertexCount,
                                const std::vector<unsigned>* kept)
{
    const auto* values = dynamic_cast<const ArrayT*>(array);
    if (!values || values->size() != vertexCount ||
        (values->getBinding() != osg::Array::BIND_PER_VERTEX &&
         values->getBinding() != osg::Array::BIND_UNDEFINED))
        return nullptr;
    if (!kept) {
        osg::ref_ptr<ArrayT> same = const_cast<ArrayT*>(values);
        same->setBinding(osg::Array::BIND_PER_VERTEX);
        return same;
    }
    osg::ref_ptr<ArrayT> out = new ArrayT;
    out->reserve(kept->size());
    for (unsigned v : *kept)
        out->push_back((*values)[v]);
    out->setBinding(osg::Array::BIND_PER_VERTEX);
    return out;
}

// The range's triangles drawn indexed: corners that name one vertex share
// it, with its position, normal and coordinate stages, so that a corner is
// shared only where all of these agree and the triangles, positions and
// normals are those of the whole geometry. A range of every triangle keeps
// the geometry's arrays (and its triangle list, `whole`, when it has one);
// another range takes the vertices its corners name, in vertex order.
// Stage 0 takes the texture unit's pairs when it has them, one per vertex.
void fillRange(const SplitRange& range, const unsigned* corners, const osg::Vec3Array& vertices,
               const osg::Array* normals, const std::vector<const osg::Array*>& stages,
               const WqArray<vec2d*>* unitPairs, bool everyTriangle,
               const osg::DrawElementsUInt* whole)
{
    const size_t n = vertices.size();
    const unsigned* mine = corners + 3 * range.first;
    const size_t count = 3 * range.count;
    // The vertices the range keeps (all of them for every triangle) and the
    // range's corners as indexes into them.
    std::vector<unsigned> kept;
    osg::ref_ptr<osg::DrawElementsUInt> triangles;
    if (everyTriangle) {
        triangles = whole ? const_cast<osg::DrawElementsUInt*>(whole)
                          : new osg::DrawElementsUInt(GL_TRIANGLES, unsigned(count), mine);
    } else {
        kept.assign(mine, mine + count);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        triangles = new osg::DrawElementsUInt(GL_TRIANGLES, unsigned(count));
        for (size_t k = 0; k < count; ++k)
            (*triangles)[k] =
                unsigned(std::lower_bound(kept.begin(), kept.end(), mine[k]) - kept.begin());
    }
    const std::vector<unsigned>* list = everyTriangle ? nullptr : &kept;
    const size_t keptCount = everyTriangle ? n : kept.size();
    osg::Geometry* geometry = range.geometry;
    // Earlier primitive sets index the old vertices: they go.
    const osg::ref_ptr<osg::DrawElementsUInt> keepTriangles = triangles;
    geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
    geometry->setVertexArray(atVertices<osg::Vec3Array>(&vertices, n, list).get());
    if (osg::ref_ptr<osg::Vec3Array> split = atVertices<osg::Vec3Array>(normals, n, list))
        geometry->setNormalArray(split.get(), osg::Array::BIND_PER_VERTEX);
    else if (geometry->getNormalArray() &&
             geometry->getNormalArray()->getBinding() == osg::Array::BIND_PER_VERTEX)
        geometry->setNormalArray(nullptr);
    for (unsigned stage = 0; stage < stages.size(); ++stage)
        geometry->setTexCoordArray(stage, atVertices<osg::Vec2Array>(stages[stage], n, list).get());
    if (unitPairs && !unitPairs->isEmpty()) {
        // The unit holds one pair per point, and the points are the
        // geometry's vertices: each vertex takes its point's pair.
        osg::ref_ptr<osg::Vec2Array> pairs = new osg::Vec2Array(keptCount);
        for (size_t k = 0; k < keptCount; ++k) {
            const int point = int(list ? kept[k] : k);
            if (point < unitPairs->length() && (*unitPairs)[point])
                (*pairs)[k] =
                    osg::Vec2(float((*unitPairs)[point]->x), float((*unitPairs)[point]->y));
        }
        geometry->setTexCoordArray(0, pairs.get(), osg::Array::BIND_PER_VERTEX);
    }
    geometry->addPrimitiveSet(triangles.get());
    geometry->dirtyBound();
}

} // namespace

bool QnLumevarGeometry::splitOperationGeometry(int32_t trianglesPerRange)
{
    // The operation geometry again as plain triangle lists whose triangles
    // share no vertex, so that ranges of triangles can be addressed.
    osg::Geometry* geometry = m_operationGeometry.get();
    const auto* vertices =
        geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
    if (!vertices || vertices->size() < 2)
        return false;
    // The corners, three per triangle. One list of triangles (most meshes)
    // is read where it stands, held here while the first range replaces
    // the geometry's primitive sets; other forms are gathered.
    std::vector<unsigned> gathered;
    osg::ref_ptr<const osg::DrawElementsUInt> list;
    const osg::PrimitiveSet* only =
        geometry->getNumPrimitiveSets() == 1 ? geometry->getPrimitiveSet(0) : nullptr;
    if (only && only->getMode() == GL_TRIANGLES &&
        only->getType() == osg::PrimitiveSet::DrawElementsUIntPrimitiveType) {
        list = static_cast<const osg::DrawElementsUInt*>(only);
    } else {
        osg::TriangleIndexFunctor<TriangleCollector> collect;
        collect.corners = &gathered;
        geometry->accept(collect);
    }
    const unsigned* corners = list ? (list->empty() ? nullptr : &list->front()) : gathered.data();
    const size_t cornerCount = list ? list->size() / 3 * 3 : gathered.size();
    if (cornerCount == 0)
        return false;
    const size_t n = vertices->size();
    const size_t total = cornerCount / 3;
    const size_t perRange =
        trianglesPerRange > 0 ? std::min(total, size_t(trianglesPerRange)) : total;
    const size_t rangeCount = (total - 1) / perRange + 1;
    // Every corner must name a vertex: the largest as an unsigned number
    // does.
    unsigned largest = 0;
    for (size_t c = 0; c < cornerCount; ++c)
        largest = std::max(largest, corners[c]);
    if (largest >= n)
        return false;
    if (rangeCount > 1 && geometry->getNumParents() == 0)
        return false; // no geode to hold the other ranges

    // The inputs stay as they are while the ranges are filled.
    const osg::ref_ptr<const osg::Vec3Array> keepVertices = vertices;
    const osg::ref_ptr<const osg::Array> normals = geometry->getNormalArray();
    std::vector<osg::ref_ptr<const osg::Array>> keepStages;
    std::vector<const osg::Array*> stages;
    for (unsigned stage = 0; stage < geometry->getNumTexCoordArrays(); ++stage) {
        keepStages.emplace_back(geometry->getTexCoordArray(stage));
        stages.push_back(geometry->getTexCoordArray(stage));
    }
    QnDbTextureUnit* unit = nullptr;
    const WqArray<vec2d*>* unitPairs =
        m_textureDraw->textureUnitAt(0, unit) && unit ? unit->TextureCoordArray() : nullptr;

    // The first range keeps the geometry; every other one is a new geometry
    // beside it with the same state. Geometries and records are made in
    // range order before the ranges are filled side by side, so the scene
    // and the records come out as a serial split makes them.
    std::vector<SplitRange> ranges(rangeCount);
    osg::Group* holder = rangeCount > 1 ? geometry->getParent(0) : nullptr;
    osg::Geode* geode = holder ? holder->asGeode() : nullptr;
    if (rangeCount > 1 && !geode)
        return false;
    for (size_t i = 0; i < rangeCount; ++i) {
        SplitRange& range = ranges[i];
        range.first = i * perRange;
        range.count = std::min(total, (i + 1) * perRange) - range.first;
        if (i == 0) {
            range.geometry = geometry;
        } else {
            range.geometry = new osg::Geometry;
            range.geometry->setStateSet(geometry->getStateSet());
            geode->addDrawable(range.geometry);
        }
        auto* record = new OperGeoRecord;
        record->first.append(int32_t(range.first));
        record->first.append(int32_t(range.count));
        record->extra = range.geometry;
        m_operationRecords.push_back(record);
    }
    if (rangeCount == 1) {
        // One range: filled here, with no team of threads to start.
        fillRange(ranges[0], corners, *keepVertices, normals.get(), stages, unitPairs, true,
                  list && list->size() == cornerCount ? list.get() : nullptr);
        return true;
    }
    const long count = long(rangeCount);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < count; ++i)
        fillRange(ranges[size_t(i)], corners, *keepVertices, normals.get(), stages, unitPairs,
                  false, nullptr);
    return true;
}

void QnLumevarGeometry::finishSlicing()
{
    VyDbEntity* entity = VyDbEntity::cast(m_entity);
    if (!entity)
        return;
    if (entity->GetIsSliceGeom()) {
        splitOperationGeometry(0);
        entity->SetIsSliceGeom(false);
        return;
    }
    if (entity->GetIsCalcRegenedTri())
        return;
    // Triangle ranges the entity kept from an earlier draw are filled again
    // from its own triangles; without any, the geometry is split. Ranges
    // kept by the entity (or, for an entity without points of its own, by
    // its sub-entities) take drawn geometries over: those are filled first.
    bool keepsRanges = !entity->GetEntityOperGeomMap()->empty();
    if (!keepsRanges && entity->Get3dPtrArrayOriginal()->isEmpty()) {
        WqArray<QnDbEntity*> subs;
        entity->GetSubEnts(&subs);
        keepsRanges = subs.length() > 0;
    }
    if (keepsRanges)
        settleMeshes();
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    QnDbEntity* parent = entity->GetparentEntity();
    if (!node && parent)
        node = dynamic_cast<QnGsOsgNode*>(parent->gsNode());
    if (!rebuildOperationGeometries(node, entity)) {
        splitOperationGeometry(0);
        entity->SetIsSliceGeom(false);
    }
    entity->SetIsCalcRegenedTri(true);
}

void QnLumevarGeometry::dropOperationRecords()
{
    for (OperGeoRecord* record : m_operationRecords)
        delete record;
    m_operationRecords.clear();
}

int QnLumevarGeometry::storeOperationGeometryMap(VyRxObject* object)
{
    VyDbEntity* entity = VyDbEntity::cast(object);
    if (!entity) {
        // Records nobody takes would be lost: they end here.
        dropOperationRecords();
        return 1;
    }
    if (m_operationRecords.empty())
        return 1;
    entity->clearOperGeoTommap();
    for (OperGeoRecord* record : m_operationRecords)
        entity->AddEntityOperGeoTommap(record);
    m_operationRecords.clear();
    return 1;
}
