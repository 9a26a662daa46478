// What later operations do with the entity's operation geometry: move it
// under a transform of its own, and split it into a plain triangle list
// whose triangle ranges are handed to the entity at its end.
#include <vector>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/TriangleIndexFunctor>

#include "EntityAppearance.h"
#include "QnDbEntity.h"
#include "QnGeMatrix.h"
#include "QnGsOsgNode.h"
#include "QnLumevarGeometry.h"
#include "VyDbEntity.h"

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

// The entries of a per-vertex array at the corners, in corner order; null
// when the array is not one value per vertex.
template <class ArrayT>
osg::ref_ptr<ArrayT> atCorners(const osg::Array* array, size_t vertexCount,
                               const std::vector<unsigned>& corners)
{
    const auto* values = dynamic_cast<const ArrayT*>(array);
    if (!values || values->size() != vertexCount ||
        (values->getBinding() != osg::Array::BIND_PER_VERTEX &&
         values->getBinding() != osg::Array::BIND_UNDEFINED))
        return nullptr;
    osg::ref_ptr<ArrayT> out = new ArrayT;
    out->reserve(corners.size());
    for (unsigned c : corners)
        out->push_back((*values)[c]);
    out->setBinding(osg::Array::BIND_PER_VERTEX);
    return out;
}

} // namespace

bool QnLumevarGeometry::splitOperationGeometry()
{
    // The operation geometry again as a plain triangle list whose triangles
    // share no vertex, so that ranges of triangles can be addressed: one
    // range over all of them, recorded for the entity.
    osg::Geometry* geometry = m_operationGeometry.get();
    const auto* vertices =
        geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
    if (!vertices || vertices->size() < 2)
        return false;
    osg::TriangleIndexFunctor<TriangleCollector> collect;
    std::vector<unsigned> corners;
    collect.corners = &corners;
    geometry->accept(collect);
    const size_t n = vertices->size();
    for (unsigned c : corners)
        if (c >= n)
            return false;
    if (corners.empty())
        return false;

    osg::ref_ptr<osg::Vec3Array> split = atCorners<osg::Vec3Array>(vertices, n, corners);
    osg::ref_ptr<osg::Vec3Array> normals =
        atCorners<osg::Vec3Array>(geometry->getNormalArray(), n, corners);
    std::vector<osg::ref_ptr<osg::Vec2Array>> coordinates;
    for (unsigned unit = 0; unit < geometry->getNumTexCoordArrays(); ++unit)
        coordinates.push_back(
            atCorners<osg::Vec2Array>(geometry->getTexCoordArray(unit), n, corners));
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    triangles->reserve(corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        triangles->push_back(unsigned(i));

    // Earlier primitive sets index the old vertices: they go.
    geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
    geometry->setVertexArray(split.get());
    if (normals)
        geometry->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    else if (geometry->getNormalArray() &&
             geometry->getNormalArray()->getBinding() == osg::Array::BIND_PER_VERTEX)
        geometry->setNormalArray(nullptr);
    for (unsigned unit = 0; unit < coordinates.size(); ++unit)
        geometry->setTexCoordArray(unit, coordinates[unit].get());
    geometry->addPrimitiveSet(triangles.get());
    geometry->dirtyBound();

    auto* record = new OperGeoRecord;
    record->first.append(0);
    record->first.append(int32_t(corners.size() / 3));
    record->extra = geometry;
    m_operationRecords.push_back(record);
    return true;
}

void QnLumevarGeometry::finishSlicing()
{
    VyDbEntity* entity = VyDbEntity::cast(m_entity);
    if (!entity)
        return;
    if (entity->GetIsSliceGeom()) {
        splitOperationGeometry();
        entity->SetIsSliceGeom(false);
        return;
    }
    if (entity->GetIsCalcRegenedTri())
        return;
    // Triangle ranges the entity kept from an earlier draw are filled again
    // from its own triangles; without any, the geometry is split.
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    QnDbEntity* parent = entity->GetparentEntity();
    if (!node && parent)
        node = dynamic_cast<QnGsOsgNode*>(parent->gsNode());
    if (!rebuildOperationGeometries(node, entity)) {
        splitOperationGeometry();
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
