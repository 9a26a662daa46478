/*
 * Turns points, indexes and colours of an entity into OpenSceneGraph drawables under a group the
 * caller supplies. The caller sets the group, then the geode, then draws; drawables go into the
 * current geode through addDrawable, and endEntity applies the material and lets go of the
 * operation geometry. Coordinates are stored as floats relative to the scene origin kept by the
 * draw object, which the first point fixes if none is set. Plain indexed meshes may wait in shared
 * pending lists until fillPendingMeshes builds their arrays, so whoever needs their contents has
 * to settle them first.
 */
#include "QnLumevarGeometry.h"

#include <algorithm>
#include <string>

#include <osg/LineWidth>
#include <osg/MatrixTransform>
#include <osg/Point>
#include <osg/ShapeDrawable>

#include "EntityAppearance.h"
#include "FreshGeometry.h"
#include "GuardedRead.h"
#include "QnDbEntity.h"
#include "QnEntityGraphInfo.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGsAnimationManager.h"
#include "QnGePoint2d.h"
#include "QnGeVector.h"
#include "QnGiGeometryPoolMgr.h"
#include "QnGiMeshData.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnGsOsgUtils.h"
#include "QnLumevarDraw.h"
#include "QnLumevarMeshData.h"
#include "SmoothNormals.h"
#include "GuardedRead.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "vyplat/IndexIterator.h"

namespace {

// Room for the first children of an empty group made at once: the geode
// and the outline group an entity is drawn into would otherwise grow their
// holder's list twice.
struct ChildRoom : osg::Group {
    // The child list is a protected member, and a member pointer named through the derived type is
    // what makes it reachable on a plain group. No ChildRoom object is needed for that. A list
    // that already has children is left alone.
    static void reserveFirst(osg::Group& group, size_t count)
    {
        osg::NodeList& children = group.*(&ChildRoom::_children);
        if (children.empty())
            children.reserve(count);
    }
};

} // namespace

QnLumevarGeometry::QnLumevarGeometry(QnLumevarDraw* draw)
    : m_draw(draw),
      m_textureDraw(new QnGsOsgMaterialTextureDraw),
      m_animations(new QnGsAnimationManager)
{
    // Reads the scene graph makes on its own (tiles paged in later) keep to
    // the guarded kinds too.
    lumevar::guardSceneGraphReads();
}

QnLumevarGeometry::~QnLumevarGeometry()
{
    // Meshes placed in the scene are never left empty.
    settleMeshes();
    dropOperationRecords();
    delete m_textureDraw;
    delete m_animations;
}

void QnLumevarGeometry::setEntityGroup(osg::Group* group)
{
    // Taking a group on empties it, so drawing an entity again replaces its earlier nodes. The
    // current geode stays the old one until setGeode is called, so that call has to come before
    // drawing.
    m_group = group;
    m_entityTransform = nullptr;
    if (m_group)
        m_group->removeChildren(0, m_group->getNumChildren());
}

void QnLumevarGeometry::setGeode(osg::Geode* geode, bool underEntityTransform)
{
    m_geode = geode;
    m_entityTransform = nullptr;
    // With no group the geode still becomes the current one and takes drawables; it is just not
    // placed under anything here.
    if (!m_group || !m_geode)
        return;
    // Made where they stay: nothing moves them again when the entity is
    // placed.
    osg::Group* holder = m_group.get();
    if (underEntityTransform) {
        m_entityTransform = new osg::MatrixTransform;
        static const std::string kTransformName("QnTransEntity");
        m_entityTransform->setName(kTransformName);
        m_group->addChild(m_entityTransform);
        holder = m_entityTransform.get();
    }
    ChildRoom::reserveFirst(*holder, 2);
    // The geode goes in first and the outline group second. buildOutline relies on this order: it
    // looks for the outline group at index 1 and checks its name.
    holder->addChild(m_geode);
    osg::ref_ptr<osg::Group> outline = new osg::Group;
    static const std::string kOutlineName("OutLineGp");
    outline->setName(kOutlineName);
    holder->addChild(outline);
}

// Dissolves the transform setGeode made ahead and puts its children in its place, in the same
// order: a group holding the transform, which holds the geode and the outline group, ends up
// holding those two directly. With no such transform the group is returned as it is.
osg::Group* QnLumevarGeometry::drawnGroup()
{
    // This reference keeps the transform alive once the group has let go of it, as its children
    // are still read below.
    const osg::ref_ptr<osg::MatrixTransform> made = m_entityTransform;
    m_entityTransform = nullptr;
    // getChildIndex gives the number of children when the node is not found, so the comparison
    // below also covers a transform that is no longer in the group.
    const unsigned at = made && m_group ? m_group->getChildIndex(made.get()) : 0;
    if (made && m_group && at < m_group->getNumChildren()) {
        m_group->removeChildren(at, 1);
        for (unsigned i = 0; i < made->getNumChildren(); ++i)
            m_group->insertChild(at + i, made->getChild(i));
        // The moved children would otherwise keep the dissolved transform as a second parent until
        // it is destroyed.
        made->removeChildren(0, made->getNumChildren());
    }
    return m_group.get();
}

// Drops this object's own references and nothing more: nodes placed in a scene live on through
// their parents.
void QnLumevarGeometry::releaseLastNode()
{
    m_group = nullptr;
    m_geode = nullptr;
    m_entityTransform = nullptr;
}

osg::Vec3 QnLumevarGeometry::toLocal(const QnGePoint& p) { return osg::Vec3(localPoint(p)); }

osg::Vec3d QnLumevarGeometry::localPoint(const QnGePoint& p)
{
    const osg::Vec3d world(p.x, p.y, p.z);
    if (!m_draw)
        return world;
    // A first point of (500000.3, 200.7, 0) fixes the origin at (500000, 201, 0) and comes back as
    // about (0.3, -0.3, 0). With an origin already set this call changes nothing.
    m_draw->fixOrigin(world);
    return world - m_draw->origin();
}

int QnLumevarGeometry::addDrawable(osg::Drawable* drawable)
{
    // Takes a new drawable over: one that finds no geode goes again.
    const osg::ref_ptr<osg::Drawable> keep = drawable;
    if (!m_geode || !drawable)
        return 0;
    m_geode->addDrawable(drawable);
    return 1;
}

void QnLumevarGeometry::fillTriangles(osg::Geometry& geometry, osg::Vec3Array* vertices,
                                      osg::DrawElementsUInt* elements, const VyDbCmColor* color,
                                      osg::Vec3Array* normals)
{
    lumevar::giveBufferObjects(vertices, elements);
    geometry.setVertexArray(vertices);
    geometry.addPrimitiveSet(elements);
    if (color) {
        osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
        // Channels are scaled from 0..255 to 0..1, so 51 becomes 0.2; alpha is fixed at opaque.
        colors->push_back(osg::Vec4(color->red() / 255.0f, color->green() / 255.0f,
                                    color->blue() / 255.0f, 1.0f));
        geometry.setColorArray(colors, osg::Array::BIND_OVERALL);
    }
    // Normals are used one per vertex, so an array of another length is passed over and
    // smoothNormals runs instead.
    if (normals && normals->size() == vertices->size())
        lumevar::setVertexNormals(geometry, normals);
    else
        lumevar::smoothNormals(geometry);
}

int QnLumevarGeometry::addTriangles(osg::Vec3Array* vertices, osg::DrawElementsUInt* elements,
                                    const VyDbCmColor* color, osg::Vec3Array* normals)
{
    // An empty element list ends here, so a mesh whose triangles were all left out adds no
    // drawable and reports 0.
    if (!m_geode || !vertices || !elements || elements->empty())
        return 0;
    osg::ref_ptr<osg::Geometry> geometry = lumevar::newGeometry();
    fillTriangles(*geometry, vertices, elements, color, normals);
    return addDrawable(geometry.get());
}

// Appends corners as 0-based point numbers and returns how many were added. The base is the number
// the input gives its first point: with base 1 the corners 1, 2, 3 become 0, 1, 2.
size_t QnLumevarGeometry::appendCorners(std::vector<GLuint>& out, const int32_t* indices,
                                        int32_t indexCount, int base, int32_t pointCount)
{
    // Indexes that do not make up a whole triangle are dropped: 8 indexes give 6 corners.
    const size_t corners = size_t(indexCount / 3 * 3);
    // With no base, every corner names a point when the largest as an
    // unsigned number (a negative one is larger than any point) does.
    uint32_t largest = 0;
    for (size_t i = 0; i < corners; ++i)
        largest = std::max(largest, static_cast<uint32_t>(indices[i]));
    // One scan replaces two checks per corner: an index of -1 reads as 4294967295 and fails the
    // comparison, which sends the mesh to the slower loop that sorts out single triangles.
    if (base == 0 && largest < static_cast<uint32_t>(pointCount)) {
        out.insert(out.end(), indices, indices + corners);
        return corners;
    }
    const size_t before = out.size();
    out.reserve(before + corners);
    for (size_t i = 0; i < corners; i += 3) {
        // Widened to 64 bits before the subtraction, so that a very small index minus the base
        // cannot overflow.
        const int64_t a = int64_t(indices[i]) - base;
        const int64_t b = int64_t(indices[i + 1]) - base;
        const int64_t c = int64_t(indices[i + 2]) - base;
        // A triangle naming a point outside the list would make the draw
        // read past the vertex array: it is left out.
        if (a < 0 || b < 0 || c < 0 || a >= pointCount || b >= pointCount || c >= pointCount)
            continue;
        out.push_back(static_cast<GLuint>(a));
        out.push_back(static_cast<GLuint>(b));
        out.push_back(static_cast<GLuint>(c));
    }
    // The list may already hold corners of other meshes, as it does for deferred ones, so the
    // count is the growth and not the size.
    return out.size() - before;
}

int QnLumevarGeometry::addIndexedMesh(const QnGePoint* points, int32_t pointCount,
                                      const int32_t* indices, int32_t indexCount, int base,
                                      const VyDbCmColor* color)
{
    if (!points || pointCount <= 0 || !indices || indexCount < 3)
        return 0;
    // Every point relative to the scene origin, which the first fixes when
    // none is set yet (as toLocal does point by point).
    osg::Vec3d origin;
    // Without a draw object the origin stays at zero and the points keep their world coordinates.
    if (m_draw) {
        m_draw->fixOrigin(osg::Vec3d(points[0].x, points[0].y, points[0].z));
        origin = m_draw->origin();
    }
    // Both arrays are made at their size with each entry written once.
    const auto local = [points, origin](size_t i) {
        // The subtraction is done in double and only the small difference becomes a float. Near
        // 500000 floats lie 0.03125 apart, so 500000.01 stored directly would turn into 500000;
        // relative to an origin of 500000 it is kept as 0.01.
        return osg::Vec3f(osg::Vec3d(points[i].x, points[i].y, points[i].z) - origin);
    };
    // The iterators call the lambda for 0 up to pointCount - 1, which fills the array without
    // first setting it to zeros.
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(
        vyplat::IndexIterator(local, 0), vyplat::IndexIterator(local, size_t(pointCount)));
    const size_t corners = size_t(indexCount / 3 * 3);
    // Corners that all name points are taken as they are (see
    // appendCorners).
    uint32_t largest = 0;
    for (size_t i = 0; i < corners; ++i)
        largest = std::max(largest, static_cast<uint32_t>(indices[i]));
    osg::ref_ptr<osg::DrawElementsUInt> elements;
    if (base == 0 && largest < static_cast<uint32_t>(pointCount)) {
        const auto corner = [indices](size_t i) { return static_cast<GLuint>(indices[i]); };
        elements = new osg::DrawElementsUInt(GL_TRIANGLES, vyplat::IndexIterator(corner, 0),
                                             vyplat::IndexIterator(corner, corners));
    } else {
        std::vector<GLuint> kept;
        appendCorners(kept, indices, indexCount, base, pointCount);
        // The kept list can be empty when no triangle was valid; addTriangles then returns 0.
        elements = new osg::DrawElementsUInt(GL_TRIANGLES, kept.begin(), kept.end());
    }
    return addTriangles(vertices.get(), elements.get(), color);
}

// Puts an empty geometry into the geode now and keeps its points and corners in the shared pending
// lists. fillPendingMeshes later gives the same geometry its arrays, so its place among the
// geode's drawables is settled at once.
int QnLumevarGeometry::deferIndexedMesh(const QnGePoint* points, int32_t pointCount,
                                        const int32_t* indices, int32_t indexCount,
                                        const VyDbCmColor& color)
{
    if (!points || pointCount <= 0 || !indices || indexCount < 3)
        return 0;
    // The same points, relative to the same origin, as addIndexedMesh
    // gives them.
    osg::Vec3d origin;
    if (m_draw) {
        m_draw->fixOrigin(osg::Vec3d(points[0].x, points[0].y, points[0].z));
        origin = m_draw->origin();
    }
    PendingMesh mesh;
    mesh.firstCorner = m_pendingCorners.size();
    // Corners count from the mesh's own first point and not from its place in the shared vertex
    // list, because each mesh later gets a vertex array of its own.
    mesh.cornerCount = appendCorners(m_pendingCorners, indices, indexCount, 0, pointCount);
    // Corners are appended before vertices for this reason: when no triangle is valid, nothing has
    // been added to either list and there is nothing to undo.
    if (mesh.cornerCount == 0)
        return 0;
    mesh.firstVertex = m_pendingVertices.size();
    mesh.vertexCount = size_t(pointCount);
    for (int32_t i = 0; i < pointCount; ++i)
        m_pendingVertices.emplace_back(osg::Vec3d(points[i].x, points[i].y, points[i].z) - origin);
    mesh.geometry = lumevar::newGeometry();
    // Remembered so that settleCurrentGeode can tell whether the current geode still holds a
    // waiting mesh.
    mesh.geode = m_geode.get();
    mesh.color = color;
    addDrawable(mesh.geometry.get());
    m_pendingMeshes.push_back(std::move(mesh));
    return 1;
}

void QnLumevarGeometry::fillPendingMeshes()
{
    // Taken first: filling reads nothing of what waits.
    std::vector<PendingMesh> meshes;
    meshes.swap(m_pendingMeshes);
    for (PendingMesh& mesh : meshes) {
        // Places in the shared lists are kept as offsets because the lists may move in memory
        // while meshes are still being added. If the first mesh has 4 vertices and the second has
        // 3, the second starts at offset 4 and takes entries 4 to 6.
        const auto vertex = m_pendingVertices.begin() + std::ptrdiff_t(mesh.firstVertex);
        const auto corner = m_pendingCorners.begin() + std::ptrdiff_t(mesh.firstCorner);
        osg::ref_ptr<osg::Vec3Array> vertices =
            new osg::Vec3Array(vertex, vertex + std::ptrdiff_t(mesh.vertexCount));
        osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(
            GL_TRIANGLES, corner, corner + std::ptrdiff_t(mesh.cornerCount));
        fillTriangles(*mesh.geometry, vertices.get(), elements.get(), &mesh.color, nullptr);
    }
    // Cleared after the loop, once each mesh has copied its part. Clearing a vector keeps its
    // memory, so the next batch can use the same room.
    m_pendingVertices.clear();
    m_pendingCorners.clear();
    // The list's room is kept for the next meshes.
    meshes.clear();
    if (m_pendingMeshes.empty())
        m_pendingMeshes.swap(meshes);
}

// One waiting mesh in the current geode is enough to fill the whole batch, including meshes of
// other geodes, since they share the same lists.
void QnLumevarGeometry::settleCurrentGeode()
{
    for (const PendingMesh& mesh : m_pendingMeshes)
        if (mesh.geode == m_geode.get()) {
            fillPendingMeshes();
            // Leaving at once is required: filling has emptied the list this loop walks over.
            return;
        }
}

int QnLumevarGeometry::applyEntityMaterial(QnDbEntity* entity, QnDbEntity* parentEntity)
{
    // Kept for later calls: drawGraph and useGeometryPool reach the database, and through it the
    // shared utilities, by way of this entity.
    m_entity = entity;
    return materialTextureDraw()->beginEntity(entity, parentEntity) ? 1 : 0;
}

void QnLumevarGeometry::setDrawGraphObject(void* hostObject)
{
    // A null object does not clear the one set before.
    if (hostObject)
        m_drawGraphObject = hostObject;
}

int QnLumevarGeometry::drawGraph()
{
    // Waiting meshes are filled before the group goes to the callback, which would otherwise be
    // handed empty geometries.
    settleMeshes();
    VyDbDatabase* db = m_entity ? m_entity->database() : nullptr;
    // The cast gives null when the database's utilities are of another type, and the call then
    // returns 0 without drawing.
    auto* utils = db ? dynamic_cast<QnGsOsgUtils*>(db->gsUtil()) : nullptr;
    if (!utils || !m_drawGraphObject)
        return 0;
    // The callback gets the group with the transform made ahead already dissolved, so the geode
    // and the outline group hang directly under it.
    return utils->DrawGraph(m_drawGraphObject, drawnGroup());
}

int QnLumevarGeometry::reserved12() { return 1; }
int QnLumevarGeometry::reserved96() { return 1; }
int QnLumevarGeometry::reserved104() { return 1; }
int QnLumevarGeometry::ctmMesh(const wchar_t*) { return 1; }

int QnLumevarGeometry::indexedMesh(const QnGePoint* points, int32_t pointCount,
                                   const int32_t* indices, int32_t indexCount,
                                   const VyDbCmColor& color, int32_t wireframe)
{
    // A mesh may wait only if nothing is due to work on it straight away: with a wireframe wanted
    // or a material record present, it is built at once.
    if (m_deferMeshes && wireframe == 0 && m_geode && !m_textureDraw->record())
        return deferIndexedMesh(points, pointCount, indices, indexCount, color);
    // Taken before the mesh is added, so the new drawable is the one at this index: with 3
    // drawables present it lands at index 3.
    const unsigned before = drawableCount();
    return wired(addIndexedMesh(points, pointCount, indices, indexCount, 0, &color), before,
                 wireframe);
}

int QnLumevarGeometry::indexedTriangles(const QnGePoint* points, int32_t pointCount,
                                        const int32_t* indices, int32_t indexCount,
                                        const VyDbCmColor& color, int32_t wireframe)
{
    const unsigned before = drawableCount();
    // The wireframe step runs first, as its result is what withProjectedImages receives. Both get
    // the same starting index.
    return withProjectedImages(
        wired(addIndexedMesh(points, pointCount, indices, indexCount, 0, &color), before,
              wireframe),
        before);
}

int QnLumevarGeometry::constrainedTriangles(const QnGePoint* points, int32_t pointCount,
                                            const int32_t* triangles, int32_t triangleCount,
                                            const VyDbCmColor& color, int32_t wireframe)
{
    // Keeps the multiplication by three within 32 bits: the largest count let through is
    // 715827882, which gives 2147483646 indexes.
    if (triangleCount < 0 || triangleCount > INT32_MAX / 3)
        return 0;
    const unsigned before = drawableCount();
    return wired(addIndexedMesh(points, pointCount, triangles, triangleCount * 3, 0, &color),
                 before, wireframe);
}

int QnLumevarGeometry::trianglesFromPointers(const QnGePoint* const* points, int32_t count,
                                             const VyDbCmColor& color, int32_t wireframe)
{
    if (!points || count < 3)
        return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int32_t i = 0; i + 2 < count; i += 3) {
        // A null corner drops its whole triangle. The numbers come from the vertices kept so far,
        // so they stay without gaps: if the first of two triangles is dropped, the second gets 0,
        // 1, 2.
        if (!points[i] || !points[i + 1] || !points[i + 2])
            continue;
        for (int k = 0; k < 3; ++k) {
            // The size is read before the vertex is added, which makes it the number of that
            // vertex.
            elements->push_back(static_cast<unsigned>(vertices->size()));
            vertices->push_back(toLocal(*points[i + k]));
        }
    }
    const unsigned before = drawableCount();
    return wired(addTriangles(vertices.get(), elements.get(), &color), before, wireframe);
}

int QnLumevarGeometry::trianglesFromPoints(const QnGePoint* points, int32_t count,
                                           const VyDbCmColor& color, int32_t wireframe)
{
    if (!points || count < 3)
        return 0;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    // Points left over after the last whole triangle are not used: 7 points give two triangles.
    for (int32_t i = 0; i + 2 < count; i += 3)
        for (int k = 0; k < 3; ++k) {
            elements->push_back(static_cast<unsigned>(vertices->size()));
            vertices->push_back(toLocal(points[i + k]));
        }
    const unsigned before = drawableCount();
    return wired(addTriangles(vertices.get(), elements.get(), &color), before, wireframe);
}

int QnLumevarGeometry::triangle(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                                const VyDbCmColor& color, int32_t wireframe)
{
    const QnGePoint corners[3] = {p1, p2, p3};
    return texturedTriangle(corners, color, wireframe);
}

int QnLumevarGeometry::triangleBack(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                                    const VyDbCmColor& color, int32_t wireframe)
{
    // Swapping the last two corners reverses the winding, so the front of the triangle faces the
    // other way.
    const QnGePoint corners[3] = {p1, p3, p2};
    return texturedTriangle(corners, color, wireframe);
}

int QnLumevarGeometry::triangleRecord(const QnGiTriangleRecord& t, const VyDbCmColor& color,
                                      int32_t wireframe)
{
    const QnGePoint corners[3] = {QnGePoint(t.p1[0], t.p1[1], t.p1[2]),
                                  QnGePoint(t.p2[0], t.p2[1], t.p2[2]),
                                  QnGePoint(t.p3[0], t.p3[1], t.p3[2])};
    return texturedTriangle(corners, color, wireframe);
}

int QnLumevarGeometry::points(const QnGePoint* points, int32_t count)
{
    if (!points || count <= 0)
        return 0;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (int32_t i = 0; i < count; ++i)
        vertices->push_back(toLocal(points[i]));
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, count));
    geometry->getOrCreateStateSet()->setAttribute(new osg::Point(4.0f));
    // Points carry no normals, so lighting has nothing to work with and is turned off.
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return addDrawable(geometry.get());
}

int QnLumevarGeometry::polyline(const QnGePoint* points, int32_t count, double lineWidth,
                                bool closed, int32_t)
{
    if (!points || count < 2)
        return 0;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (int32_t i = 0; i < count; ++i)
        vertices->push_back(toLocal(points[i]));
    geometry->setVertexArray(vertices);
    // A line loop joins the last point to the first by itself, so a closed outline need not repeat
    // its first point.
    geometry->addPrimitiveSet(new osg::DrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, count));
    osg::StateSet* state = geometry->getOrCreateStateSet();
    // A width of zero or less falls back to 1.
    state->setAttribute(new osg::LineWidth(lineWidth > 0 ? float(lineWidth) : 1.0f));
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return addDrawable(geometry.get());
}

// Draws a mesh kept in the database's geometry pool instead of building one from points. Needs an
// entity set by applyEntityMaterial, and returns 0 if the pool, the entry or the geode is missing.
int QnLumevarGeometry::useGeometryPool(const std::string& poolKey, int32_t poolIndex)
{
    // The upper limit is there because the index is narrowed to a short below.
    if (poolKey.empty() || poolIndex < 0 || poolIndex > INT16_MAX || !m_entity)
        return 0;
    VyDbDatabase* db = m_entity->database();
    auto* utils = db ? dynamic_cast<QnGsOsgUtils*>(db->gsUtil()) : nullptr;
    QnGiGeometryPoolMgr* pools = utils ? utils->GetGeometryPoolMgr() : nullptr;
    if (!pools)
        return 0;
    const short index = static_cast<short>(poolIndex);
    QnGiMeshData* mesh = nullptr;
    if (!pools->find(poolKey, &index, mesh) || !mesh)
        return 0;
    osg::ref_ptr<osg::Geometry> shared = static_cast<osg::Geometry*>(mesh->geometry(1));
    if (auto* data = dynamic_cast<QnLumevarMeshData*>(mesh)) {
        // Pooled points are survey coordinates: the shared geometry holds
        // them relative to the scene origin, like every other drawable.
        if (m_draw && !data->points().isEmpty() && data->points()[0]) {
            const QnGePoint& first = *data->points()[0];
            m_draw->fixOrigin(osg::Vec3d(first.x, first.y, first.z));
        }
        const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
        // A geometry without parents is drawn by nobody, so it can be rebuilt in place for this
        // origin. Doing that to one in use would shift the entities that already draw it, hence
        // the separate geometry below. If the origins agree, the shared geometry is used as it is.
        if (!shared || (shared->getNumParents() == 0 && data->meshOrigin() != origin)) {
            data->createMeshGeometry(origin);
            shared = static_cast<osg::Geometry*>(data->geometry(1));
        } else if (data->meshOrigin() != origin) {
            // Entities of another scene draw the shared geometry relative to
            // their own origin: this one gets a geometry of its own.
            shared = data->meshGeometryAt(origin);
        }
    } else if (!shared) {
        // Mesh data of another type builds its geometry without being given a scene origin.
        mesh->createMeshGeometry();
        shared = static_cast<osg::Geometry*>(mesh->geometry(1));
    }
    const int added = addDrawable(shared.get());
    // The shared geometry is what later operations on the entity address.
    if (added) {
        setOperationGeometry(shared.get());
        m_textureDraw->setMeshArrays(&mesh->points(), &mesh->triangles(), &mesh->normals());
    }
    return added;
}

bool QnLumevarGeometry::hasNode() { return m_geode.valid(); }

int QnLumevarGeometry::endEntity()
{
    // The material's texture mapping of the operation geometry, then its
    // slicing; nothing of the entity's material stays. Without a material
    // there is nothing to map (and the meshes drawn may wait).
    if (m_textureDraw->record())
        materialTextureDraw()->applyMaterialTexture();
    finishSlicing();
    m_textureDraw->reset();
    // The operation geometry belonged to the entity just drawn.
    m_operationGeometry = nullptr;
    return 1;
}

// Has to be called before endEntity, which clears the operation geometry; afterwards the entity
// would be given null. An object that is not a VyDbEntity is passed over and still gives 1.
int QnLumevarGeometry::storeOperationGeometry(VyRxObject* object)
{
    VyDbEntity* entity = VyDbEntity::cast(object);
    if (!entity)
        return 1;
    // No builder makes an operation outline of its own yet.
    entity->SetEntityOperOutLineGeom(nullptr);
    entity->SetEntityOperGeom(m_operationGeometry.get());
    return 1;
}

osg::Matrixd QnLumevarGeometry::localMatrix(const osg::Matrixd& world) const
{
    // Row vectors: out of the scene's local frame, the world matrix, back in.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    // With the origin at x = 1000 and a world matrix that doubles x, a local 5 becomes 1005, then
    // 2010, then 1010. A pure translation comes out unchanged.
    return osg::Matrixd::translate(origin) * world * osg::Matrixd::translate(-origin);
}

int QnLumevarGeometry::buildOutline(int32_t geometryNumber, QnDbEntity* parentEntity,
                                    int32_t geometryCount)
{
    // Only the last geometry of a compound entity draws the outlines.
    if (geometryNumber != geometryCount || geometryCount == 0 || !parentEntity)
        return 0;
    VyDbEntity* parent = VyDbEntity::cast(parentEntity);
    QnEntityGraphInfo* info = parent ? parent->GetEntityGeoInfo() : nullptr;
    if (!info)
        return 0;
    const int outlines = info->GetSubOutLineNumGeo();
    if (outlines <= 0 || !m_geode || m_geode->getNumParents() == 0)
        return 0;
    // The holder is either the entity group or the transform made ahead; setGeode gives both the
    // same layout, which the next test checks before using child 1.
    osg::Group* holder = m_geode->getParent(0);
    if (holder->getNumChildren() < 2 || holder->getChild(1)->getName() != "OutLineGp")
        return 0;
    osg::Group* outlineGroup = holder->getChild(1)->asGroup();
    if (!outlineGroup)
        return 0;
    WqArray<QnGePoint> points;
    // Outlines are numbered from 1, so the last one has the number of the count itself.
    for (int d = 1; d <= outlines; ++d) {
        QnGeMatrix matrix;
        info->GetGeoOutLineData(d, points, matrix);
        // Points are taken two by two as separate line segments: 5 points give 2 segments and the
        // last point is unused. Skipping an outline without pairs also keeps points[0] below from
        // reading an empty array.
        const int pairs = points.length() / 2;
        if (pairs == 0)
            continue;
        // The vertices are kept relative to the outline's first point, which
        // moves into the transform together with the outline's own matrix
        // and the scene origin, so survey coordinates keep their precision.
        const QnGePoint& first = points[0];
        const osg::Vec3d base(first.x, first.y, first.z);
        const osg::Matrixd world(static_cast<const double*>(matrix));
        // The origin is fixed from the first point after its matrix is applied, because the origin
        // is a world position.
        if (m_draw)
            m_draw->fixOrigin(base * world);
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setName("LineOutGeo");
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        for (int k = 0; k < 2 * pairs; ++k) {
            const QnGePoint& p = points[k];
            vertices->push_back(osg::Vec3(osg::Vec3d(p.x, p.y, p.z) - base));
        }
        geometry->setVertexArray(vertices);
        osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
        colors->push_back(osg::Vec4(0.15f, 0.15f, 0.15f, 1.0f));
        geometry->setColorArray(colors, osg::Array::BIND_OVERALL);
        for (int k = 0; k < pairs; ++k)
            geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 2 * k, 2));
        osg::StateSet* state = geometry->getOrCreateStateSet();
        state->setAttribute(new osg::LineWidth(2.0f));
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->setName("OutLineGeode");
        geode->addDrawable(geometry);
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
        transform->setName("OutLineTransForm");
        const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
        // Read from left to right: back to the outline's own coordinates, through its matrix, then
        // relative to the scene origin. With base and origin both at x = 1000 and an identity
        // matrix, a point at 1002 is stored as 2, goes to 1002 and is drawn at 2.
        transform->setMatrix(osg::Matrixd::translate(base) * world *
                             osg::Matrixd::translate(-origin));
        transform->addChild(geode);
        outlineGroup->addChild(transform);
    }
    return 1;
}

int QnLumevarGeometry::setEntityTransform(const QnGeMatrix& first, const QnGeMatrix& second)
{
    // The first matrix acts first and the second after it (row vectors), as
    // when the node update places the entity by its shape-entity matrix and
    // then the combined one.
    QnGeMatrix product = first;
    product.postMultBy(second);
    // The transform made ahead is the entity's own transform from now on.
    m_entityTransform = nullptr;
    // The product works on world coordinates while the drawables are relative to the scene origin,
    // so it is converted first.
    return moveUnderEntityTransform(m_group.get(),
                                    localMatrix(osg::Matrixd(static_cast<const double*>(product))));
}

int QnLumevarGeometry::removeNode()
{
    if (!m_group || m_group->getNumParents() == 0)
        return 0;
    // Called for its effect: the transform made ahead is dissolved before the group leaves its
    // parents.
    drawnGroup();
    osg::ref_ptr<osg::Group> keep = m_group;
    // A group can have several parents. Each removal shortens the parent list, so the first entry
    // is taken again until none is left, instead of counting an index upwards.
    while (keep->getNumParents() > 0)
        keep->getParent(0)->removeChild(keep.get());
    return 1;
}

void* QnLumevarGeometry::animationManager()
{
    // A void pointer carries no type, so it is made from the base class pointer; the receiver has
    // to cast it back to that same base.
    return static_cast<QnGsAnimationManagerBase*>(m_animations);
}

// The buffers must come from new[]. Entries are set to null, so a second call finds nothing to
// free; the list of pointers itself stays with the caller.
void QnLumevarGeometry::freeBufferArray(unsigned char** buffers, int32_t count)
{
    if (!buffers)
        return;
    for (int32_t i = 0; i < count; ++i) {
        delete[] buffers[i];
        buffers[i] = nullptr;
    }
}

void QnLumevarGeometry::freeTriangleArrays(QnGePoint** points, int32_t** triangles)
{
    if (points) {
        // Either argument may be null, and each array is then handled without the other.
        delete[] * points;
        *points = nullptr;
    }
    if (triangles) {
        delete[] * triangles;
        *triangles = nullptr;
    }
}

// ---- outlines and textured meshes ------------------------------------------------------

int QnLumevarGeometry::polygonOutline(const QnGePoint* points, int32_t count, int32_t flags)
{
    // Flags: 1 closed (a polygon over the points), 2 drawn as lines.
    if (!m_geode || !points || count < 2)
        return 0;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        vertices->push_back(toLocal(points[i]));
    geometry->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
    // One normal serves the whole outline, so lighting does not vary with the direction of its
    // parts.
    normal->push_back(osg::Vec3(0.0f, -1.0f, 0.0f));
    geometry->setNormalArray(normal, osg::Array::BIND_OVERALL);
    // The two flags are independent: 3 gives a closed polygon drawn as lines, 0 an open line strip
    // without the wireframe state.
    geometry->addPrimitiveSet(
        new osg::DrawArrays((flags & 1) ? GL_POLYGON : GL_LINE_STRIP, 0, count));
    if (flags & 2)
        makeWireframeStateSet(geometry.get());
    return addDrawable(geometry.get());
}

int QnLumevarGeometry::meshFromArrays(const QnGePoint* points, int32_t pointCount,
                                      const QnGeVector* normals, int32_t normalCount,
                                      const int32_t* indices, int32_t indexCount)
{
    if (!m_geode || !points || pointCount < 2)
        return 0;
    // New drawables are appended, so this count is the index of the mesh about to be added.
    // Reading it back below is valid because a failed add returns first.
    const unsigned before = m_geode->getNumDrawables();
    if (!addIndexedMesh(points, pointCount, indices, indexCount, 0, nullptr))
        return 0;
    osg::Geometry* geometry = m_geode->getDrawable(before)->asGeometry();
    // addIndexedMesh has already given the mesh smooth normals. The caller's replace them only
    // when there is one per point; with another count the smooth ones stay.
    if (normals && normalCount == pointCount) {
        osg::ref_ptr<osg::Vec3Array> given = new osg::Vec3Array;
        given->reserve(static_cast<size_t>(pointCount));
        for (int32_t i = 0; i < pointCount; ++i)
            given->push_back(
                osg::Vec3(float(normals[i].x), float(normals[i].y), float(normals[i].z)));
        lumevar::setVertexNormals(*geometry, given.get());
    }
    setOperationGeometry(geometry);
    m_textureDraw->setMeshArrays(points, pointCount, indices, indexCount, 0);
    return 1;
}

int QnLumevarGeometry::texturedTriMesh(const QnGePoint* points, int32_t pointCount,
                                       const QnGePoint2d* /*texturePoints*/, const int32_t* indices,
                                       int32_t indexCount, double /*scale*/,
                                       const VyDbCmColor& /*color*/)
{
    // The mesh's own triangles (0-based point indexes) in the entity's
    // colour; the entity's material maps its texture onto this geometry
    // when the entity ends.
    const unsigned before = m_geode ? m_geode->getNumDrawables() : 0;
    // Also returns 0 when there is no geode, so the geode is known to exist on the next line.
    if (!addIndexedMesh(points, pointCount, indices, indexCount, 0, nullptr))
        return 0;
    setOperationGeometry(m_geode->getDrawable(before)->asGeometry());
    m_textureDraw->setMeshArrays(points, pointCount, indices, indexCount, 0);
    return 1;
}
