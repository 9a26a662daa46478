#pragma once
// The material of the entity being drawn as scene texture state. An entity
// that names a material-texture record gets, on the geometry its drawing
// produced, texture coordinates computed by the coordinate generator and
// the 2D texture of each texture unit (wrap and filter settings on the
// unit's texture stage); simple shapes (triangles, quads, cylinder sides and
// caps) get fixed coordinate sets fitted and aligned, and units marked for
// projection drape their image over the geometry from above.
//
// The world geometry drives one such object per draw context: beginEntity,
// then the geometry and mesh arrays as the builders make them, the shape
// mappings, and at the entity's end applyMaterialTexture and reset. Points
// and extents are in world coordinates; scene vertices are relative to the
// scene origin the world geometry gives.
#include <memory>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Matrixd>
#include <osg/Texture2D>
#include <osg/Vec3d>
#include <osg/ref_ptr>

#include "LumevarExport.h"
#include "QnDbExtents.h"
#include "QnDbTextureTypes.h"
#include "QnGePoint.h"
#include "VyHeapOperators.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

class QnDbEntity;
class QnDbTextureUnit;
class QnGsMaterialTexOperator;
class QnGsOsgNode;
class VyDbMaterialTextureTableRecord;

class LUMEVAR_API QnGsOsgMaterialTextureDraw : public VyHeapOperators {
public:
    // Mapping modes of a material record.
    static constexpr int kRectangleMapping = 1;
    static constexpr int kMeshMapping = 3;

    QnGsOsgMaterialTextureDraw();
    ~QnGsOsgMaterialTextureDraw();
    QnGsOsgMaterialTextureDraw(const QnGsOsgMaterialTextureDraw&) = delete;
    QnGsOsgMaterialTextureDraw& operator=(const QnGsOsgMaterialTextureDraw&) = delete;

    QnGsMaterialTexOperator* generator() const { return m_generator.get(); }

    // ---- the entity frame -----------------------------------------------------------
    // Stores both; true when the entity names a material-texture record that
    // the material-texture table of its database (else the working one)
    // holds: the record, and the entity's node (else its parent's), become
    // current.
    bool beginEntity(QnDbEntity* entity, QnDbEntity* parentEntity);
    // The material-texture record the entity names, from the table of its
    // database (else the working one); null when there is none.
    static VyDbMaterialTextureTableRecord* recordOf(QnDbEntity* entity);
    // The geode the entity's drawables go into (a unit's serial number
    // indexes them) and the scene origin its vertices are relative to.
    void setEntityGeode(osg::Geode* geode) { m_geode = geode; }
    void setSceneOrigin(const osg::Vec3d& origin) { m_origin = origin; }
    // The geometry later mappings act on; it gets texture coordinates
    // (1, 0) per vertex on stage 0. Null clears the mesh arrays: false.
    // False also for a geometry without vertices.
    bool setGeometry(osg::Geometry* geometry);
    // The mesh the geometry was made from (world points, triangles,
    // normals), not owned; false without points or faces.
    bool setMeshArrays(WqArray<QnGePoint*>* points, WqArray<tagGeIndex3*>* faces,
                       WqArray<QnGePoint*>* normals);
    // The same from flat arrays: the draw keeps copies (base is the number of
    // the first point in the indices); false when nothing valid remains.
    bool setMeshArrays(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                       int32_t indexCount, int32_t base);
    bool clearOutlineGeometry();
    // The record's mapping onto the geometry: rectangle mapping (1) or mesh
    // mapping (3); false without a record.
    bool applyMaterialTexture();
    // Forgets everything of the entity; the generator keeps its settings.
    void reset();
    // The bounds of what the entity has drawn so far into the extents.
    void nodeBounds();
    // False without a record; else the record's unit at the index (null
    // outside the list).
    bool textureUnitAt(int index, QnDbTextureUnit*& unit) const;

    QnDbEntity* entity() const { return m_entity; }
    QnDbEntity* parentEntity() const { return m_parentEntity; }
    VyDbMaterialTextureTableRecord* record() const { return m_record; }
    QnGsOsgNode* node() const { return m_node; }
    osg::Geometry* geometry() const { return m_geometry.get(); }
    const QnDbExtents& extents() const { return m_extents; }
    osg::Image* currentImage() const { return m_image.get(); }

    // ---- texture state ----------------------------------------------------------------
    // The unit's image on the entity drawable its serial number names (a new
    // 2D texture on the unit's stage, wrap s, t and r as given, mipmapped
    // minification, linear magnification); false for serial number -1 or no
    // such drawable.
    bool applyTextureToPart(QnDbTextureUnit* unit, int wrap);
    // The shared texture of the unit's texture record on the node's stage
    // with wrap s, t and r as given; false for a null node or a unit whose
    // record has no texture.
    bool applyTexture(osg::Node* node, QnDbTextureUnit* unit, int wrap);
    // The unit's image with object-linear coordinates from the planes of
    // its zoom, blended in the transparent bin; false for a null node.
    bool applyProjectedTexture(osg::Node* node, QnDbTextureUnit* unit);

    // ---- mappings -------------------------------------------------------------------
    bool applyRectTexture();
    bool applyMeshTexture();
    // Planar mapping of a flat 1-based index list with texture unit 0: the
    // unit gets one pair per index, the geometry (null: none) one pair per
    // vertex, the pair of a corner naming that vertex, and the unit's
    // texture repeating. False without unit 0 or its image.
    bool applyIndexListTexture(const WqArray<QnGePoint>& points, const WqArray<int>& indices,
                               double scale, osg::Geometry* geometry);
    // The reference rectangle of a flat geometry from its vertex extents
    // (world coordinates): corners 0, 1 and 3; false without vertices.
    bool rectCornersFromGeometry(osg::Geometry* geometry, QnGePoint corners[4]) const;

    // ---- simple shapes ----------------------------------------------------------------
    // Each is false, with nothing applied, without record, unit or image;
    // else the fixed coordinates, fitted and aligned, go to the unit and the
    // geometry, and the unit's texture clamps to its border.
    bool applyTriangleTexture(osg::Geometry* geometry);
    bool applyQuadTexture(osg::Geometry* geometry, int unitIndex);
    bool applyCylinderSideTexture(osg::Geometry* geometry, double radius, double height,
                                  int unitIndex);
    bool applyCircleTexture(osg::Geometry* geometry, double radius, int unitIndex);
    // Every unit of the record on the drawable of the geode its serial
    // number names (a quad each; cylinders: serial number 2 the side, the
    // others a cap). False without a record.
    bool applyQuadTextures(osg::Geode* geode);
    bool applyCylinderTextures(osg::Geode* geode, double radius, double height);
    // |V1 - V2| and |V0 - V1| of the geometry's first three vertices
    // (lengths of at most sqrt(1e-5) count as 0).
    bool quadSides(osg::Geometry* geometry, double& width, double& height) const;
    bool triangleFromGeometry(osg::Geometry* geometry);

    // ---- projected images -------------------------------------------------------------
    // Every unit marked for projection drapes its image over the geometry.
    bool applyProjectedImages(osg::Geometry* geometry);
    void projectUnitImage(osg::Geometry* geometry, QnDbTextureUnit* unit);
    // The image seen from above over width x height model units from the
    // base point (world coordinates), through the matrix, on the stage.
    bool projectImage(osg::Image* image, const QnGePoint& base, double width, double height,
                      osg::Drawable* drawable, int textureUnit, const osg::Matrixd& matrix);

    // ---- helpers --------------------------------------------------------------------
    osg::Image* imageOfUnit(QnDbTextureUnit* unit) const;
    osg::Texture2D* textureOfUnit(QnDbTextureUnit* unit) const;
    // Gives the generator the image's size; false for null.
    bool useImage(osg::Image* image);
    // The coordinates as the geometry's array of the stage: one pair each,
    // or with pad one per vertex when there are more vertices, (0, 0) past
    // the coordinates.
    static void applyCoordinates(osg::Geometry* geometry, const WqArray<vec2d*>* coordinates,
                                 int textureUnit, bool pad);
    void applyUnitCoordinates(osg::Geometry* geometry, QnDbTextureUnit* unit, bool pad);

private:
    void prepareGenerator(QnDbTextureUnit* unit);
    // Makes the owned mesh arrays from the geometry's triangles; false when
    // it has none.
    bool meshArraysFromGeometry();
    void clearOwnedArrays();
    osg::Drawable* drawableAt(osg::Geode* geode, int serial) const;
    // Stage 0 prepared for a shape operation: the unit and its image, or
    // false.
    bool prepareShape(int unitIndex, QnDbTextureUnit*& unit, osg::Image*& image);
    bool finishShape(osg::Geometry* geometry, QnDbTextureUnit* unit);

    std::unique_ptr<QnGsMaterialTexOperator> m_generator;
    QnGsOsgNode* m_node = nullptr;
    VyDbMaterialTextureTableRecord* m_record = nullptr;
    osg::ref_ptr<osg::Image> m_image;
    QnDbExtents m_extents;
    QnDbEntity* m_entity = nullptr;
    QnDbEntity* m_parentEntity = nullptr;
    WqArray<QnGePoint*>* m_normals = nullptr;
    WqArray<QnGePoint*>* m_points = nullptr;
    WqArray<tagGeIndex3*>* m_faces = nullptr;
    osg::ref_ptr<osg::Geometry> m_geometry;
    osg::ref_ptr<osg::Geometry> m_outlineGeometry;
    osg::ref_ptr<osg::Geode> m_geode;
    osg::Vec3d m_origin;
    // Copies of flat arrays handed over by the builders.
    WqArray<QnGePoint*> m_ownPoints;
    WqArray<tagGeIndex3*> m_ownFaces;
};
