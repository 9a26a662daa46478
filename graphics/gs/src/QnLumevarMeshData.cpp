/*
 * Keeps a mesh as heap-allocated points, normals and index triples, and turns it into OSG geometry
 * that can be hung under scene nodes. setData replaces the stored arrays with copies,
 * createMeshGeometry and createOutlineGeometry build the triangles and the outline segments from
 * them, and attachTo puts the built mesh under a node. Both geometries are stored relative to an
 * origin, which is remembered so that mesh and outline can be kept in step. Changing the data does
 * not touch geometry already built, so a create call has to follow setData before the new data can
 * be drawn.
 */
#include "QnLumevarMeshData.h"
#include "QnGsOsgNode.h"
#include "SmoothNormals.h"

#include <osg/LineWidth>

QnGiMeshData::~QnGiMeshData() = default;

QnLumevarMeshData::QnLumevarMeshData() = default;

QnLumevarMeshData::~QnLumevarMeshData() { clear(); }

void QnLumevarMeshData::clear()
{
    for (int i = 0; i < m_points.length(); ++i)
        delete m_points[i];
    for (int i = 0; i < m_normals.length(); ++i)
        delete m_normals[i];
    for (int i = 0; i < m_triangles.length(); ++i)
        delete m_triangles[i];
    // The lengths drop to zero along with the deletes, so a second call, such as the destructor's,
    // finds nothing left to delete.
    m_points.setLogicalLength(0);
    m_normals.setLogicalLength(0);
    m_triangles.setLogicalLength(0);
    // The outline points refer to the points just deleted.
    m_outlinePoints.setLogicalLength(0);
}

void QnLumevarMeshData::setData(const WqArray<QnGePoint>& points, const WqArray<QnGePoint>& normals,
                                const WqArray<int>& indices)
{
    clear();
    // The old data is already gone here, so one empty input leaves the whole object empty.
    if (points.isEmpty() || normals.isEmpty() || indices.isEmpty())
        return;
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGePoint(points[i]));
    for (int i = 0; i < normals.length(); ++i)
        m_normals.append(new QnGePoint(normals[i]));
    // Indices left over after the last whole triple are dropped: 8 indices give two triangles.
    for (int i = 0; i + 2 < indices.length(); i += 3)
        m_triangles.append(new tagGeIndex3{indices[i], indices[i + 1], indices[i + 2]});
}

void QnLumevarMeshData::setData(const WqArray<QnGePoint*>& points,
                                const WqArray<QnGePoint*>& normals,
                                const WqArray<tagGeIndex3*>& triangles)
{
    clear();
    if (points.isEmpty() || normals.isEmpty() || triangles.isEmpty())
        return;
    // A null entry keeps its place as null, since skipping it would shift the later points away
    // from the indices that name them.
    for (int i = 0; i < points.length(); ++i)
        m_points.append(points[i] ? new QnGePoint(*points[i]) : nullptr);
    for (int i = 0; i < normals.length(); ++i)
        m_normals.append(normals[i] ? new QnGePoint(*normals[i]) : nullptr);
    for (int i = 0; i < triangles.length(); ++i)
        m_triangles.append(triangles[i] ? new tagGeIndex3(*triangles[i]) : nullptr);
}

static osg::Vec3 toVec3(const QnGePoint* p)
{
    return p ? osg::Vec3(static_cast<float>(p->x), static_cast<float>(p->y),
                         static_cast<float>(p->z))
             : osg::Vec3();
}

static osg::Vec3 toVec3(const QnGePoint* p, const osg::Vec3d& origin)
{
    // The subtraction is done in double and only the small difference is narrowed to float. Near
    // 1000000 floats are 0.0625 apart, so x = 1000000.1 would lose its fraction, while relative to
    // an origin of 1000000 it stays close to 0.1.
    return p ? osg::Vec3(osg::Vec3d(p->x, p->y, p->z) - origin) : osg::Vec3();
}

void QnLumevarMeshData::createMeshGeometry() { createMeshGeometry(osg::Vec3d()); }

void QnLumevarMeshData::createMeshGeometry(const osg::Vec3d& origin)
{
    // With fewer than two points nothing is built, and the earlier mesh and its origin stay as
    // they were.
    osg::ref_ptr<osg::Geometry> geometry = meshGeometryAt(origin);
    if (!geometry)
        return;
    m_meshGeometry = geometry;
    m_meshOrigin = origin;
    // An outline built for another origin would be drawn displaced from the new mesh, so it is
    // rebuilt to match.
    if (m_outlineGeometry && m_outlineOrigin != origin)
        createOutlineGeometry(origin);
}

osg::ref_ptr<osg::Geometry> QnLumevarMeshData::meshGeometryAt(const osg::Vec3d& origin) const
{
    if (m_points.length() < 2)
        return nullptr;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(static_cast<size_t>(m_points.length()));
    for (int i = 0; i < m_points.length(); ++i)
        vertices->push_back(toVec3(m_points[i], origin));
    geometry->setVertexArray(vertices);
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    elements->reserve(static_cast<size_t>(m_triangles.length()) * 3);
    // Compared as unsigned, a negative index also fails the range test: -1 becomes 4294967295.
    const unsigned count = static_cast<unsigned>(m_points.length());
    for (int i = 0; i < m_triangles.length(); ++i) {
        const tagGeIndex3* t = m_triangles[i];
        // A triple that names a missing point would make the draw read
        // outside the vertex array: such triples are left out.
        if (!t || static_cast<unsigned>(t->a) >= count || static_cast<unsigned>(t->b) >= count ||
            static_cast<unsigned>(t->c) >= count)
            continue;
        elements->push_back(static_cast<unsigned>(t->a));
        elements->push_back(static_cast<unsigned>(t->b));
        elements->push_back(static_cast<unsigned>(t->c));
    }
    geometry->addPrimitiveSet(elements);
    if (!m_normals.isEmpty()) {
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        normals->reserve(static_cast<size_t>(m_normals.length()));
        // Normals are directions, so the origin is not subtracted from them.
        for (int i = 0; i < m_normals.length(); ++i)
            normals->push_back(toVec3(m_normals[i]));
        geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    } else {
        // Smoothing reads the vertex array and the triangles from the geometry, so both must be
        // set before this call.
        lumevar::smoothNormals(*geometry);
    }
    return geometry;
}

void QnLumevarMeshData::createOutlineGeometry() { createOutlineGeometry(m_meshOrigin); }

void QnLumevarMeshData::createOutlineGeometry(const osg::Vec3d& origin)
{
    m_outlinePoints.setLogicalLength(0);
    const int count = m_points.length();
    for (int i = 0; i < m_triangles.length(); ++i) {
        const tagGeIndex3* t = m_triangles[i];
        // A triple whose last two indices are equal stands for an outline segment: {4, 7, 7} gives
        // the line from point 4 to point 7.
        if (!t || t->b != t->c)
            continue;
        if (t->a < 0 || t->a >= count || t->b < 0 || t->b >= count)
            continue;
        // These pointers are borrowed from m_points, which remains their owner; they are never
        // deleted through this list.
        m_outlinePoints.append(m_points[t->a]);
        m_outlinePoints.append(m_points[t->b]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setName("LineOutGeo");
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (int i = 0; i < m_outlinePoints.length(); ++i)
        vertices->push_back(toVec3(m_outlinePoints[i], origin));
    geometry->setVertexArray(vertices);
    osg::StateSet* state = geometry->getOrCreateStateSet();
    state->setAttribute(new osg::LineWidth(2.0f));
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Each pair of points is a separate line: three segments give draws starting at vertices 0, 2
    // and 4.
    for (int k = 0; k + 1 < m_outlinePoints.length(); k += 2)
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, k, 2));
    m_outlineGeometry = geometry;
    m_outlineOrigin = origin;
}

// Type 1 is the mesh and 2 the outline. The raw pointer carries no reference, so a caller that
// keeps it past the next rebuild must take its own.
void* QnLumevarMeshData::geometry(int type)
{
    if (type == 1)
        return m_meshGeometry.get();
    if (type == 2)
        return m_outlineGeometry.get();
    return nullptr;
}

unsigned QnLumevarMeshData::setId(unsigned& id)
{
    m_id = id;
    return m_id;
}

// Needs a mesh built beforehand and a node that is a QnGsOsgNode. One geode serves every node, and
// its drawable is exchanged only here, so a rebuilt mesh appears after the next call.
bool QnLumevarMeshData::attachTo(QnGsNode* node)
{
    auto* target = dynamic_cast<QnGsOsgNode*>(node);
    if (!target || !m_meshGeometry)
        return false;
    if (!m_attached) {
        m_attached = new osg::Geode;
        m_attached->setName("QnMeshData");
    }
    // The geometry built last is the one drawn wherever the geode hangs.
    if (m_attached->getNumDrawables() != 1 || m_attached->getDrawable(0) != m_meshGeometry.get()) {
        m_attached->removeDrawables(0, m_attached->getNumDrawables());
        m_attached->addDrawable(m_meshGeometry.get());
    }
    return target->attachChild(m_attached.get());
}

// The geode itself is kept, so a later attachTo can use it again.
bool QnLumevarMeshData::detachFrom(QnGsNode* node)
{
    auto* target = dynamic_cast<QnGsOsgNode*>(node);
    return target && m_attached && target->detachChild(m_attached.get());
}
