// The material-texture record of the entity being drawn as texture state:
// the entity frame, the rectangle and mesh mappings and the texture state of
// a unit.
#include "QnGsOsgMaterialTextureDraw.h"

#include <algorithm>
#include <cmath>

#include <osg/BlendFunc>
#include <osg/ComputeBoundsVisitor>
#include <osg/TexGen>
#include <osg/TriangleIndexFunctor>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbTextureUnit.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGsOsgModel.h"
#include "QnGsMaterialTexOperator.h"
#include "QnGsOsgNode.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

namespace {

constexpr int kRepeat = GL_REPEAT;

// Collects the triangles of a geometry as index triples.
struct TriangleCollector {
    std::vector<tagGeIndex3> triangles;
    // The functor template breaks strips, fans and quads into triangles and calls this once for
    // each.
    void operator()(unsigned a, unsigned b, unsigned c)
    {
        triangles.push_back(tagGeIndex3{int32_t(a), int32_t(b), int32_t(c)});
    }
};

void setWrap(osg::Texture* texture, int wrap)
{
    const auto mode = static_cast<osg::Texture::WrapMode>(wrap);
    texture->setWrap(osg::Texture::WRAP_S, mode);
    texture->setWrap(osg::Texture::WRAP_T, mode);
    texture->setWrap(osg::Texture::WRAP_R, mode);
}

// Gives null also for vertices of another type, such as double precision; callers then take
// another way or give up.
const osg::Vec3Array* vertexArrayOf(const osg::Geometry* geometry)
{
    return geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
}

} // namespace

// The extents start with a minimum above the maximum, the same empty box that reset() puts back.
QnGsOsgMaterialTextureDraw::QnGsOsgMaterialTextureDraw()
    : m_generator(new QnGsMaterialTexOperator),
      m_extents(QnGePoint(0, 0, 0), QnGePoint(-1, -1, -1))
{
}

QnGsOsgMaterialTextureDraw::~QnGsOsgMaterialTextureDraw() { clearOwnedArrays(); }

// ---- the entity frame -------------------------------------------------------------------

VyDbMaterialTextureTableRecord* QnGsOsgMaterialTextureDraw::recordOf(QnDbEntity* entity)
{
    if (!entity)
        return nullptr;
    const DbObjectId id = entity->MaterialTextureTableRecordId();
    if (id.isNull())
        return nullptr;
    // An entity that is not in a database yet is looked up in the working one.
    VyDbDatabase* db = entity->database();
    if (!db)
        db = dbHostApplicationServices()->workingDatabase();
    VyDbMaterialTextureTable* table = nullptr;
    if (!db || db->getSymbolTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return nullptr;
    VyDbMaterialTextureTableIterator* it = nullptr;
    table->newIterator(it);
    if (!it)
        return nullptr;
    VyDbMaterialTextureTableRecord* record = nullptr;
    // The record is fetched after a successful seek and otherwise stays null, which callers read
    // as no material.
    if (it->seek(id) == Ncad::eOk)
        it->getRecord(record, WqDb::kForRead);
    delete it;
    return record;
}

// Looks up the material record and the scene node for the entity about to be drawn. False means
// there is no record; applyMaterialTexture() and the mappings then do nothing. Call it before the
// mesh copies are set, because the copying setMeshArrays() depends on the record.
bool QnGsOsgMaterialTextureDraw::beginEntity(QnDbEntity* entity, QnDbEntity* parentEntity)
{
    m_entity = entity;
    m_parentEntity = parentEntity;
    // Cleared before the lookup, so a failed start cannot leave the record or node of the previous
    // entity in use.
    m_record = nullptr;
    m_node = nullptr;
    VyDbMaterialTextureTableRecord* record = recordOf(entity);
    if (!record)
        return false;
    // recordOf() has just succeeded with the same choice of database, so db can be used below
    // without a test.
    VyDbDatabase* db = entity->database();
    if (!db)
        db = dbHostApplicationServices()->workingDatabase();
    m_record = record;
    m_node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    if (!m_node) {
        // A sub-entity draws into the node of the entity it belongs to.
        QnDbEntity* parent = parentEntity;
        auto* model = dynamic_cast<QnGsOsgModel*>(db->gsModel());
        // A parent given by the caller goes first; the drawing traits are asked when there is
        // none.
        if (!parent && model)
            if (QnGiWorldDraw* draw = model->GiWorldDraw())
                if (auto* traits = dynamic_cast<QnGiNonEntityTraits*>(draw->subEntityTraits())) {
                    int number = 0, count = 0;
                    traits->getGeomNumAndparentEntity(number, parent, count);
                }
        if (parent)
            m_node = dynamic_cast<QnGsOsgNode*>(parent->gsNode());
    }
    nodeBounds();
    return true;
}

// Gives the geometry a default pair (1,0) for each vertex in stage 0, which a mapping for that
// stage replaces later. A null geometry also drops the mesh arrays, since they described the
// previous one.
bool QnGsOsgMaterialTextureDraw::setGeometry(osg::Geometry* geometry)
{
    m_geometry = geometry;
    if (!geometry) {
        m_points = nullptr;
        m_faces = nullptr;
        m_normals = nullptr;
        return false;
    }
    const osg::Array* vertices = geometry->getVertexArray();
    if (!vertices)
        return false;
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
    coordinates->resize(vertices->getNumElements(), osg::Vec2(1.0f, 0.0f));
    geometry->setTexCoordArray(0, coordinates, osg::Array::BIND_PER_VERTEX);
    return true;
}

// Keeps the pointers and copies nothing, so the arrays must live until the texture has been
// applied. The normals may be null.
bool QnGsOsgMaterialTextureDraw::setMeshArrays(WqArray<QnGePoint*>* points,
                                               WqArray<tagGeIndex3*>* faces,
                                               WqArray<QnGePoint*>* normals)
{
    if (!points || !faces)
        return false;
    m_points = points;
    m_faces = faces;
    m_normals = normals;
    return true;
}

// Makes its own copies of the points and triangles, so the caller's buffers may go after the call.
// base is the number of the first point: with base 1, index 1 names point 0.
bool QnGsOsgMaterialTextureDraw::setMeshArrays(const QnGePoint* points, int32_t pointCount,
                                               const int32_t* indices, int32_t indexCount,
                                               int32_t base)
{
    clearOwnedArrays();
    if (!points || pointCount <= 0 || !indices || indexCount < 3)
        return false;
    // Only a material's mesh mapping reads the arrays, before the entity
    // ends: without a material nothing is copied.
    if (!m_record)
        return false;
    for (int32_t i = 0; i < pointCount; ++i)
        m_ownPoints.append(new QnGePoint(points[i]));
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        // Subtracting in 64 bits keeps an extreme index or base from overflowing before the range
        // check.
        const int64_t a = int64_t(indices[i]) - base, b = int64_t(indices[i + 1]) - base,
                      c = int64_t(indices[i + 2]) - base;
        // One bad index drops the whole triangle; the others are kept.
        if (a < 0 || b < 0 || c < 0 || a >= pointCount || b >= pointCount || c >= pointCount)
            continue;
        m_ownFaces.append(new tagGeIndex3{int32_t(a), int32_t(b), int32_t(c)});
    }
    if (m_ownFaces.isEmpty()) {
        clearOwnedArrays();
        return false;
    }
    return setMeshArrays(&m_ownPoints, &m_ownFaces, nullptr);
}

// Deletes the copies made for a mesh. If the mesh pointers refer to them they are cleared first,
// so that they do not dangle; arrays borrowed from a caller stay set.
void QnGsOsgMaterialTextureDraw::clearOwnedArrays()
{
    if (m_points == &m_ownPoints) {
        m_points = nullptr;
        m_faces = nullptr;
        m_normals = nullptr;
    }
    for (int i = 0; i < m_ownPoints.length(); ++i)
        delete m_ownPoints[i];
    for (int i = 0; i < m_ownFaces.length(); ++i)
        delete m_ownFaces[i];
    m_ownPoints.setLogicalLength(0);
    m_ownFaces.setLogicalLength(0);
}

bool QnGsOsgMaterialTextureDraw::clearOutlineGeometry()
{
    m_outlineGeometry = nullptr;
    return false;
}

// True means that the entity has a material record, not that a texture was applied: another face
// type or a mapping that gives up returns true as well.
bool QnGsOsgMaterialTextureDraw::applyMaterialTexture()
{
    if (!m_record)
        return false;
    const int face = m_record->TextureFace();
    if (face == kRectangleMapping)
        applyRectTexture();
    else if (face == kMeshMapping)
        applyMeshTexture();
    return true;
}

// Drops everything tied to the entity, the copied mesh included. The geode, the origin and the
// image are not touched here.
void QnGsOsgMaterialTextureDraw::reset()
{
    m_entity = nullptr;
    m_parentEntity = nullptr;
    m_record = nullptr;
    m_node = nullptr;
    m_extents.set(QnGePoint(0, 0, 0), QnGePoint(-1, -1, -1));
    m_geometry = nullptr;
    m_points = nullptr;
    m_faces = nullptr;
    m_normals = nullptr;
    m_outlineGeometry = nullptr;
    clearOwnedArrays();
}

// Updates the extents that the box mapping uses. What has been drawn counts first and the node's
// own bounds second; with neither, the extents keep their value.
void QnGsOsgMaterialTextureDraw::nodeBounds()
{
    // While the entity is drawn its node has no scene group yet: the group
    // its geode sits in is what it has drawn so far.
    osg::Node* drawn = m_geode.get();
    if (drawn && drawn->getNumParents() > 0)
        drawn = drawn->getParent(0);
    if (drawn) {
        osg::ComputeBoundsVisitor visitor;
        drawn->accept(visitor);
        const osg::BoundingBox& box = visitor.getBoundingBox();
        if (box.valid()) {
            // Vertices are stored relative to m_origin. The sum is formed in double, because float
            // would lose digits at large coordinates.
            const osg::Vec3d lo = osg::Vec3d(box._min) + m_origin;
            const osg::Vec3d hi = osg::Vec3d(box._max) + m_origin;
            m_extents.set(QnGePoint(lo.x(), lo.y(), lo.z()), QnGePoint(hi.x(), hi.y(), hi.z()));
            return;
        }
    }
    if (m_node)
        m_node->bounds(m_extents);
}

// True can come with a null unit when the record has none at that index. Without a record the unit
// is not written at all.
bool QnGsOsgMaterialTextureDraw::textureUnitAt(int index, QnDbTextureUnit*& unit) const
{
    if (!m_record)
        return false;
    unit = m_record->getTextureUnit(index);
    return true;
}

// ---- helpers --------------------------------------------------------------------------

void QnGsOsgMaterialTextureDraw::prepareGenerator(QnDbTextureUnit* unit)
{
    // The generator refuses a null unit and keeps its previous one, so callers test the unit
    // before they map anything.
    m_generator->setTextureUnit(unit);
    if (!unit)
        return;
    m_generator->setFitMode(unit->USE_MODE());
    m_generator->setAlignment(unit->LOCATION_X(), unit->LOCATION_Y());
}

namespace {

// The picture of the unit's texture record (opened for read, not closed).
QnImage* pictureOfUnit(QnDbTextureUnit* unit)
{
    if (!unit)
        return nullptr;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, unit->GetTextureTdId(), WqDb::kForRead, false) != Ncad::eOk)
        return nullptr;
    // The cast gives null when the object is of another class, and then there is no picture.
    VyDbTextureTableRecord* record = VyDbTextureTableRecord::cast(object);
    return record ? record->LoadTexResource() : nullptr;
}

} // namespace

osg::Image* QnGsOsgMaterialTextureDraw::imageOfUnit(QnDbTextureUnit* unit) const
{
    QnImage* image = pictureOfUnit(unit);
    return image ? static_cast<osg::Image*>(image->GetImage()) : nullptr;
}

osg::Texture2D* QnGsOsgMaterialTextureDraw::textureOfUnit(QnDbTextureUnit* unit) const
{
    QnImage* image = pictureOfUnit(unit);
    void* texture = image ? image->GetTexture2D() : nullptr;
    // A void pointer cannot be cast dynamically, so it goes through osg::Object first; the dynamic
    // cast then turns away textures that are not 2D.
    return texture ? dynamic_cast<osg::Texture2D*>(static_cast<osg::Object*>(texture)) : nullptr;
}

// Passes the pixel size to the generator. This has to happen before a planar mapping, which
// multiplies by the inverse sizes.
bool QnGsOsgMaterialTextureDraw::useImage(osg::Image* image)
{
    if (!image)
        return false;
    m_generator->setImageSize(image->s(), image->t(), image->r());
    return true;
}

// Copies the pairs into a new array for the given stage. With 5 vertices and 3 pairs, pad gives 5
// entries, the last two (0,0), and without it there are 3. With 8 pairs for 5 vertices there are 8
// entries, and the last three stay (0,0).
void QnGsOsgMaterialTextureDraw::applyCoordinates(osg::Geometry* geometry,
                                                  const WqArray<vec2d*>* coordinates,
                                                  int textureUnit, bool pad)
{
    if (!geometry || !coordinates || coordinates->isEmpty())
        return;
    const int count = coordinates->length();
    osg::ref_ptr<osg::Vec2Array> array = new osg::Vec2Array;
    const osg::Array* vertices = geometry->getVertexArray();
    if (vertices) {
        const int vertexCount = int(vertices->getNumElements());
        // The array is bound per vertex, so one shorter than the vertex array would be read past
        // its end; padding prevents that.
        const int pairs = pad && vertexCount > count ? vertexCount : count;
        array->resize(size_t(pairs), osg::Vec2(0.0f, 0.0f));
        for (int i = 0; i < pairs; ++i)
            if (i < count && i < vertexCount && (*coordinates)[i])
                (*array)[size_t(i)] =
                    osg::Vec2(float((*coordinates)[i]->x), float((*coordinates)[i]->y));
    } else {
        for (int i = 0; i < count; ++i) {
            const vec2d* p = (*coordinates)[i];
            array->push_back(p ? osg::Vec2(float(p->x), float(p->y)) : osg::Vec2());
        }
    }
    geometry->setTexCoordArray(unsigned(textureUnit), array, osg::Array::BIND_PER_VERTEX);
}

void QnGsOsgMaterialTextureDraw::applyUnitCoordinates(osg::Geometry* geometry,
                                                      QnDbTextureUnit* unit, bool pad)
{
    // Without pairs in the unit the geometry keeps the coordinates it has, such as the default
    // from setGeometry().
    if (!geometry || !unit || unit->TextureCoordArrayNum() == 0)
        return;
    applyCoordinates(geometry, unit->TextureCoordArray(), unit->State_nId(), pad);
}

osg::Drawable* QnGsOsgMaterialTextureDraw::drawableAt(osg::Geode* geode, int serial) const
{
    // The negative test comes first, since the cast would turn -1 into a very large number.
    if (!geode || serial < 0 || unsigned(serial) >= geode->getNumDrawables())
        return nullptr;
    return geode->getDrawable(unsigned(serial));
}

// ---- texture state --------------------------------------------------------------------------

bool QnGsOsgMaterialTextureDraw::applyTextureToPart(QnDbTextureUnit* unit, int wrap)
{
    // The serial number is the position of the part among the drawables of the geode, and -1 means
    // that there is none.
    if (!unit || unit->SerialNumber() == -1)
        return false;
    osg::Drawable* drawable = drawableAt(m_geode.get(), unit->SerialNumber());
    osg::Geometry* geometry = drawable ? drawable->asGeometry() : nullptr;
    if (!geometry)
        return false;
    // A new texture around the current image, so its wrap mode and filters concern this part
    // alone. m_image has to be set by then.
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(m_image.get());
    setWrap(texture.get(), wrap);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(
        unsigned(unit->State_nId()), texture.get(), osg::StateAttribute::ON);
    return true;
}

// Uses the record's own texture instead of a new one. False leaves the state of the node
// unchanged.
bool QnGsOsgMaterialTextureDraw::applyTexture(osg::Node* node, QnDbTextureUnit* unit, int wrap)
{
    if (!node || !unit)
        return false;
    // The texture of the record is shared by every entity that uses it.
    osg::Texture2D* texture = textureOfUnit(unit);
    if (!texture)
        return false;
    node->getOrCreateStateSet()->setTextureAttributeAndModes(unsigned(unit->State_nId()), texture,
                                                             osg::StateAttribute::ON);
    // As the texture is shared, the wrap mode and filters set here apply wherever else it is
    // shown.
    setWrap(texture, wrap);
    // Magnification has no mipmaps: it filters linearly.
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    return true;
}

// Lets OpenGL derive the coordinates from the vertex positions, so the geometry needs no
// coordinate array. The texture is new, so the shared one of the record keeps its settings.
bool QnGsOsgMaterialTextureDraw::applyProjectedTexture(osg::Node* node, QnDbTextureUnit* unit)
{
    if (!node || !unit)
        return false;
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    if (osg::Image* image = imageOfUnit(unit))
        texture->setImage(image);
    const unsigned stage = unsigned(unit->State_nId());
    osg::StateSet* state = node->getOrCreateStateSet();
    state->setTextureAttributeAndModes(stage, texture.get(), osg::StateAttribute::ON);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    // Puts the node among the transparent ones, drawn after the opaque ones so that blending finds
    // their colours.
    state->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    setWrap(texture.get(), kRepeat);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    osg::ref_ptr<osg::TexGen> generation = new osg::TexGen;
    generation->setMode(osg::TexGen::OBJECT_LINEAR);
    const vec2d zoom = unit->Zoom();
    if (!unit->IsUseZoom()) {
        // Each plane is multiplied with the vertex: s = y + z and t = x - z, so (3,1,2) gives
        // (3,1).
        generation->setPlane(osg::TexGen::S, osg::Plane(0, 1, 1, 0));
        generation->setPlane(osg::TexGen::T, osg::Plane(1, 0, -1, 0));
    } else if (zoom.x != 0) {
        // A zoom of 4 makes k = 0.25, and the vertex (3,1,2) gives (0.75,0.25). The sign is
        // dropped so that the image is not mirrored, and x serves both directions. With a zoom of
        // 0 the planes keep their defaults.
        const double k = 1.0 / std::fabs(zoom.x);
        generation->setPlane(osg::TexGen::S, osg::Plane(0, k, k, 0));
        generation->setPlane(osg::TexGen::T, osg::Plane(k, 0, -k, 0));
    }
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    state->setTextureAttribute(stage, generation.get(), osg::StateAttribute::OVERRIDE);
    // The modes are set one by one so that just S and T are generated. The override keeps state
    // further down from switching them off.
    state->setTextureMode(stage, GL_TEXTURE_GEN_S, onOverride);
    state->setTextureMode(stage, GL_TEXTURE_GEN_T, onOverride);
    return true;
}

// ---- mappings ---------------------------------------------------------------------------

bool QnGsOsgMaterialTextureDraw::rectCornersFromGeometry(osg::Geometry* geometry,
                                                         QnGePoint corners[4]) const
{
    // Derives a rectangle from the bounding box of the vertices: corner 0 is the minimum, and
    // corners 1 and 3 are the ends of the two edges that leave it.
    const osg::Vec3Array* vertices = vertexArrayOf(geometry);
    if (!vertices || vertices->empty())
        return false;
    osg::BoundingBoxd box;
    for (const osg::Vec3f& v : *vertices)
        box.expandBy(osg::Vec3d(v) + m_origin);
    const osg::Vec3d m = box._min;
    const double dx = box.xMax() - m.x(), dy = box.yMax() - m.y(), dz = box.zMax() - m.z();
    corners[0] = QnGePoint(m.x(), m.y(), m.z());
    const auto at = [&](double x, double y, double z) {
        return QnGePoint(m.x() + x, m.y() + y, m.z() + z);
    };
    // A flat direction is left out and the other two span the rectangle. A line along z is flat in
    // x and y, so corner 1 falls on corner 0, which the generator's distance function allows for.
    if (dx < 1e-4) {
        corners[3] = at(0, 0, dz);
        corners[1] = at(0, dy, 0);
    } else if (dy < 1e-4) {
        corners[3] = at(0, 0, dz);
        corners[1] = at(dx, 0, 0);
    } else if (dz < 1e-4) {
        corners[3] = at(0, dy, 0);
        corners[1] = at(dx, 0, 0);
    } else {
        // Extending in all three directions: the plane of the two largest.
        if (dz <= dx && dz <= dy) {
            corners[3] = at(0, dy, 0);
            corners[1] = at(dx, 0, 0);
        } else if (dy <= dx) {
            // Extents of 5, 1 and 3 come here: y is the smallest, so x and z span the plane.
            corners[3] = at(0, 0, dz);
            corners[1] = at(dx, 0, 0);
        } else {
            corners[3] = at(0, 0, dz);
            corners[1] = at(0, dy, 0);
        }
    }
    // Corner 2 is just a copy; applyRectTexture() hands on corners 0, 1 and 3.
    corners[2] = corners[0];
    return true;
}

// Maps the current geometry as one rectangle with the first unit of the record. False is returned
// before the geometry is changed, so it then keeps its default coordinates.
bool QnGsOsgMaterialTextureDraw::applyRectTexture()
{
    QnDbTextureUnit* unit = m_record ? m_record->getTextureUnit(0) : nullptr;
    if (!m_geometry || !unit)
        return false;
    prepareGenerator(unit);
    m_image = imageOfUnit(unit);
    if (!useImage(m_image.get()))
        return false;
    QnGePoint c[4];
    // A rectangle stored in the unit goes first; the geometry's own box is used when there is
    // none.
    if (!unit->GetExtendsRectData(c[0], c[1], c[2], c[3]) &&
        !rectCornersFromGeometry(m_geometry.get(), c))
        return false;
    // The vertices are relative to m_origin and the corners are not, so the origin goes along. The
    // mesh points are passed on as they are.
    if (const osg::Vec3Array* vertices = vertexArrayOf(m_geometry.get()))
        m_generator->rectCoords(vertices, m_origin, c[0], c[1], c[3]);
    else
        m_generator->rectCoords(m_points, c[0], c[1], c[3]);
    applyUnitCoordinates(m_geometry.get(), unit, m_faces != nullptr);
    applyTexture(m_geometry.get(), unit, kRepeat);
    return true;
}

// Builds the mesh arrays from the geometry's own triangles. Points keep the order of the vertices,
// so pair i belongs to vertex i.
bool QnGsOsgMaterialTextureDraw::meshArraysFromGeometry()
{
    const osg::Vec3Array* vertices = vertexArrayOf(m_geometry.get());
    if (!vertices)
        return false;
    osg::TriangleIndexFunctor<TriangleCollector> collector;
    m_geometry->accept(collector);
    if (collector.triangles.empty())
        return false;
    // The old copies go after the triangles have been found, so a geometry without triangles
    // leaves the arrays as they were.
    clearOwnedArrays();
    for (const osg::Vec3f& v : *vertices) {
        const osg::Vec3d w = osg::Vec3d(v) + m_origin;
        m_ownPoints.append(new QnGePoint(w.x(), w.y(), w.z()));
    }
    for (const tagGeIndex3& t : collector.triangles)
        m_ownFaces.append(new tagGeIndex3(t));
    return setMeshArrays(&m_ownPoints, &m_ownFaces, nullptr);
}

// Maps the mesh by the type in the record, from 0 to 4. False means that the geometry or mesh is
// not ready; a type out of range, a missing unit or a missing image returns true and applies
// nothing.
bool QnGsOsgMaterialTextureDraw::applyMeshTexture()
{
    if (!m_record || m_record->TextureFace() != kMeshMapping || !m_geometry || !m_points ||
        !m_faces)
        return false;
    // A geometry handed over without its mesh is mapped through its own
    // triangles.
    if (m_points->isEmpty() && !meshArraysFromGeometry())
        return false;
    QnDbTextureUnit* unit = m_record->getTextureUnit(0);
    osg::Image* image = nullptr;
    const int type = m_record->TriMeshTyp();
    if (type < 0 || type > 4)
        return true;
    if (!unit)
        return true;
    prepareGenerator(unit);
    m_image = image = imageOfUnit(unit);
    if (!image)
        return true;
    switch (type) {
    case 0:
        useImage(image);
        // With scale 40 an edge of length 5 on an image 200 pixels wide covers 5 / 200 * 40 = 1,
        // one full image.
        m_generator->planarTriangleCoords(*m_points, m_faces, 40.0);
        break;
    case 1:
        useImage(image);
        m_generator->triangleBoundsCoords(*m_points, m_faces);
        break;
    case 2:
        // The bounds are taken again because more may have been drawn since beginEntity(). Without
        // valid ones the mapping cannot divide by the box, and the entity stays without texture.
        nodeBounds();
        if (!m_extents.isValidExtends())
            return true;
        useImage(image);
        m_generator->boxCoords(*m_points, m_faces, m_extents);
        break;
    case 3:
        useImage(image);
        m_generator->imageExtentsCoords(*m_points, m_faces, unit);
        break;
    // Type 4 computes no pairs here; applyProjectedTexture() below has them generated.
    default:
        useImage(image);
        break;
    }
    applyUnitCoordinates(m_geometry.get(), unit, true);
    if (type == 4)
        applyProjectedTexture(m_geometry.get(), unit);
    else
        applyTexture(m_geometry.get(), unit, kRepeat);
    return true;
}

// Textures a mesh given by an index list that counts from 1. If the unit already holds pairs they
// are used as they are, and the scale has no effect.
bool QnGsOsgMaterialTextureDraw::applyIndexListTexture(const WqArray<QnGePoint>& points,
                                                       const WqArray<int>& indices, double scale,
                                                       osg::Geometry* geometry)
{
    QnDbTextureUnit* unit = m_record ? m_record->getTextureUnit(0) : nullptr;
    if (!unit)
        return false;
    prepareGenerator(unit);
    m_image = imageOfUnit(unit);
    if (!m_image)
        return false;
    useImage(m_image.get());
    m_generator->planarCoordsFromIndexList(points, indices, scale);
    // The unit holds one pair per index; the geometry's vertices are the
    // points, so each vertex takes the pair of a corner that names it (the
    // later triangle's where triangles share it).
    const WqArray<vec2d*>* pairs = unit->TextureCoordArray();
    const osg::Array* vertices = geometry ? geometry->getVertexArray() : nullptr;
    if (vertices && pairs && !pairs->isEmpty()) {
        const int vertexCount = int(vertices->getNumElements());
        osg::ref_ptr<osg::Vec2Array> array = new osg::Vec2Array(size_t(vertexCount));
        // For the indices 1, 2, 3, 1, 3, 4 vertex 0 takes pair 0 and then pair 3, and vertex 2
        // ends with pair 4. A vertex that no index names stays at (0,0).
        for (int i = 0; i < indices.length() && i < pairs->length(); ++i) {
            const int vertex = indices[i] - 1;
            if (vertex >= 0 && vertex < vertexCount && (*pairs)[i])
                (*array)[size_t(vertex)] = osg::Vec2(float((*pairs)[i]->x), float((*pairs)[i]->y));
        }
        geometry->setTexCoordArray(unsigned(unit->State_nId()), array.get(),
                                   osg::Array::BIND_PER_VERTEX);
    }
    // A null geometry is turned away inside, so the call then just leaves the pairs in the unit
    // and still returns true.
    applyTexture(geometry, unit, kRepeat);
    return true;
}
