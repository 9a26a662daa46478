#pragma once
// The world geometry of a draw context: turns what an entity's subWorldDraw
// asks for into scene geometry under the entity's group. Vertices are kept
// relative to the scene origin of the draw context (double precision), so
// that survey coordinates survive the single-precision vertex arrays.
// Meshes, triangles, points, lines, solids, curves, labels, signs, lights and
// model files are built here, with the entity's material textures, draped
// and composed images and cube maps, and so are Delaunay meshes,
// building-model parts, roads, block references, the shadowed scene and the
// scene's clip box or plane.
#include <set>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/Matrixd>
#include <osg/PositionAttitudeTransform>
#include <osg/Quat>
#include <osg/Shape>
#include <osg/ref_ptr>

#include "LumevarExport.h"
#include "QnGiWorldGeometry.h"
#include "VyHeapOperators.h"

class QnDbEntity;
class QnGsAnimationManager;
class QnGsOsgMaterialTextureDraw;
class QnLumevarDraw;
namespace osg {
class Camera;
}
namespace osgText {
class TextBase;
}
struct OperGeoRecord;
struct ValueMeshInput;
class VydbRibbonColor;
namespace Vask {
class CGeoTriangleTopology;
}

class LUMEVAR_API QnLumevarGeometry : public QnGiWorldGeometry, public VyHeapOperators {
public:
    explicit QnLumevarGeometry(QnLumevarDraw* draw);
    ~QnLumevarGeometry() override;
    QnLumevarGeometry(const QnLumevarGeometry&) = delete;
    QnLumevarGeometry& operator=(const QnLumevarGeometry&) = delete;

    // Takes the group as the entity group and empties it.
    void setEntityGroup(osg::Group* group);
    // Adds the geode to the entity group, followed by a new "OutLineGp".
    // For an entity the node update places, both go into the entity
    // transform ("QnTransEntity") made ahead in the entity group, where the
    // placement would move them: whatever is drawn straight into the entity
    // group first gives them back to it, so the group comes out as without
    // the transform made ahead.
    void setGeode(osg::Geode* geode, bool underEntityTransform = false);
    // The entity now being drawn (its database leads to the geometry pool).
    void beginEntity(QnDbEntity* entity) { m_entity = entity; }
    // The entity group and geode with every mesh drawn into them filled.
    osg::Group* entityGroup()
    {
        settleMeshes();
        return m_group.get();
    }
    osg::Geode* geode()
    {
        settleMeshes();
        return m_geode.get();
    }
    // While on, a triangle mesh drawn through indexedMesh (no wireframe,
    // no material texture on the entity) has its geometry placed in the
    // geode at once and filled later by settleMeshes, with the meshes of
    // every entity drawn meanwhile: drawing many entities first and then
    // filling all their meshes keeps each of the two code paths hot. What
    // reads a geode's drawables while an entity is drawn settles them
    // first.
    void deferMeshes(bool on) { m_deferMeshes = on; }
    // Fills every mesh placed but not filled yet.
    void settleMeshes()
    {
        if (!m_pendingMeshes.empty())
            fillPendingMeshes();
    }
    // Releases the references to the last entity's group and geode.
    void releaseLastNode();
    // A point relative to the scene origin (fixing the origin on first use),
    // for vertex arrays.
    osg::Vec3 toLocal(const QnGePoint& point);
    // The same in double precision, for the positions and matrices of
    // transforms: a point drawn in an entity's own frame may lie far from
    // an origin fixed in another frame, where single precision would round
    // it to centimetres before the entity transform moves it back.
    osg::Vec3d localPoint(const QnGePoint& point);

    int applyEntityMaterial(QnDbEntity* entity, QnDbEntity* parentEntity) override;
    void setDrawGraphObject(void* hostObject) override;
    int drawGraph() override;
    int cylinder(const QnGePoint& base, const QnGeVector& axis, double radius,
                 double height) override;
    int sweepSection(const QnGePoint* section, int32_t sectionCount, const QnGePoint* path,
                     int32_t pathCount) override;
    int box(const QnGePoint& centre, double length, double width, double height) override;
    int reserved12() override;
    int autoTransformText(const QnGePoint& position, const char* text, VyDbCmColor color,
                          double size, int alignment, bool autoScale, const char* fontFile,
                          float minScale, float maxScale) override;
    int valueColoredStrips(const QnGePoint* points, int32_t pointCount, const double* values,
                           int32_t valueCount, const int32_t* stripSizes,
                           int32_t stripCount) override;
    void* loadModelFile(const wchar_t* path) override;
    void* loadModelFromBuffer(const unsigned char* data, size_t length) override;
    unsigned char* saveModelToBuffer(void* node, size_t& length) override;
    int addModelNode(void* node) override;
    void* load3dsStream(const wchar_t* path, const unsigned char* data, size_t length) override;
    void* loadModelFileAt(const wchar_t* path, const QnGePoint& position,
                          const QnGeVector& rotation, const QnGeVector& scale) override;
    int readFileToBuffer(const wchar_t* path, size_t& length, unsigned char* buffer) override;
    void* loadSmoothedModelFile(const wchar_t* path) override;
    void* load3dsFromBuffer(const wchar_t* path, size_t length, const unsigned char* bytes,
                            unsigned char** textureData, const size_t* textureSizes,
                            const wchar_t** textureNames, int32_t textureCount) override;
    int getFileSize(const wchar_t* path, size_t& length) override;
    int getTextureInfo(int32_t& count, int32_t& width, int32_t& height) override;
    int getTextureImages(unsigned char** images, size_t* sizes, int32_t* widths,
                         int32_t* heights) override;
    int setTextureImages(unsigned char* const* images, const size_t* sizes, const int32_t* widths,
                         const int32_t* heights, int32_t count) override;
    int collectTextureFiles(int32_t& count, unsigned char** fileData, size_t* dataSizes,
                            wchar_t** fileNames, size_t* nameSizes) override;
    void freeBufferArray(unsigned char** buffers, int32_t count) override;
    // The entities' animation bindings (a QnGsAnimationManagerBase): an
    // entity whose model file brings animations is bound when it is drawn.
    void* animationManager() override;
    void* loadModelFileWithPose(const wchar_t* path, const QnGePoint& position,
                                const QnGeVector& rotation, const QnGeVector& scale) override;
    void* loadModelFileBounded(const wchar_t* path) override;
    void* loadDxfWithPose(const wchar_t* path, const QnGePoint& position,
                          const QnGeVector& direction, const QnGeVector& scale) override;
    void* loadDxf(const wchar_t* path) override;
    int clipBox(const QnGePoint& minPoint, const QnGePoint& maxPoint,
                const QnGeMatrix& matrix) override;
    int clipPlane(const double* h, const QnGeMatrix& matrix) override;
    int removeClip() override;
    void* loadIveWithPose(const wchar_t* path, const QnGePoint& position,
                          const QnGeVector& direction, const QnGeVector& scale) override;
    void* loadIve(const wchar_t* path) override;
    int indexedMeshWithNormals(const QnGePoint* vertices, int32_t vertexCount,
                               const QnGeVector* normals, int32_t normalCount,
                               const int32_t* indices, int32_t indexCount) override;
    int texturedMeshFromFile(const wchar_t* path, QnGePoint* vertices, QnGeVector* normals,
                             int32_t* indices, int32_t capacity) override;
    int meshWithNormals(const QnGePoint* vertices, int32_t vertexCount, int32_t* partCounts,
                        int32_t& partCount, const QnGeVector* normals) override;
    int partMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                   const int32_t* partVertexCounts, int32_t partCount) override;
    int instancedMeshFromFile(const wchar_t* path, QnGePoint* vertices, QnGeVector* normals,
                              int32_t* parts, QnGeMatrix* matrices, int32_t capacity) override;
    int instancedPartMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                            const int32_t* partCounts, int32_t partCount,
                            const QnGeMatrix* partMatrices) override;
    int ctmMesh(const wchar_t* modelName) override;
    int polygonFace(const QnGePoint* outline, int32_t count) override;
    int arcFace(const QnGePoint& centre, double angle, double radius, double height,
                const wchar_t* imagePath) override;
    int polyline(const QnGePoint* points, int32_t count, double lineWidth, bool closed,
                 int32_t lineMode) override;
    int polygonOutline(const QnGePoint* points, int32_t count, int32_t flags) override;
    int mileageLabels(const QnGePoint* polyline, int32_t count, const VyDbCmColor& markColor,
                      const VyDbCmColor& textColor, const wchar_t* text, double interval,
                      double startMileage) override;
    int points(const QnGePoint* points, int32_t count) override;
    int arc(const QnGePoint& centre, double startAngle, double endAngle, double radius,
            const QnGeVector& normal) override;
    int circle(const QnGePoint& centre, const QnGeVector& normal, double radius, bool filled,
               int32_t segments) override;
    int ellipse(const QnGePoint& centre, const QnGeVector& normal, double radius,
                double secondRadius, bool filled, int32_t segments) override;
    int ellipsoid(const QnGeVector& axis, const QnGePoint& centre, double radiusX, double radiusY,
                  double radiusZ) override;
    int cone(const QnGePoint& base, const QnGeVector& axis, double radius, double height) override;
    int cylinderMarker(const QnGePoint& point, double size) override;
    int sphere(const QnGePoint& centre, double radius) override;
    int constrainedTriangles(const QnGePoint* points, int32_t pointCount, const int32_t* triangles,
                             int32_t triangleCount, const VyDbCmColor& color,
                             int32_t wireframe = 0) override;
    void freeTriangleArrays(QnGePoint** points, int32_t** triangles) override;
    int TriMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                int32_t indexCount, int32_t colorMode, const double* fieldValues,
                int32_t fieldCount) override;
    int texturedTriMesh(const QnGePoint* points, int32_t pointCount,
                        const QnGePoint2d* texturePoints, const int32_t* indices,
                        int32_t indexCount, double scale, const VyDbCmColor& color) override;
    int indexedTriangles(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                         int32_t indexCount, const VyDbCmColor& color,
                         int32_t wireframe = 0) override;
    int constrainedMesh(const QnGePoint* points, int32_t pointCount, const int32_t* constraints,
                        int32_t constraintCount, const VyDbCmColor& color,
                        int32_t wireframe = 0) override;
    int delaunayMesh(const QnGePoint* points, int32_t pointCount, const int32_t* loopSizes,
                     int32_t loopCount, const VyDbCmColor& color, int32_t wireframe = 0) override;
    int delaunayTriangulate(const QnGePoint* points, int32_t pointCount, const VyDbCmColor& color,
                            int32_t wireframe = 0) override;
    int useGeometryPool(const std::string& poolKey, int32_t poolIndex) override;
    bool hasNode() override;
    int indexedMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                    int32_t indexCount, const VyDbCmColor& color, int32_t wireframe = 0) override;
    int trianglesFromPointers(const QnGePoint* const* points, int32_t count,
                              const VyDbCmColor& color, int32_t wireframe = 0) override;
    int trianglesFromPoints(const QnGePoint* points, int32_t count, const VyDbCmColor& color,
                            int32_t wireframe = 0) override;
    int drapeImage(const wchar_t* imagePath) override;
    int setTextureImage(const wchar_t* imagePath) override;
    int drapeImageAlong(const wchar_t* imagePath, const QnGeVector& direction,
                        const QnGePoint& origin) override;
    int skyBoxFromImages(const wchar_t* const images[6]) override;
    int cubeMapTexture(const wchar_t* const imagePaths[6]) override;
    int cubeMapTextureInBin(const wchar_t* const imagePaths[6]) override;
    int beginComposedImage(const wchar_t* imagePath) override;
    int beginComposedImageSized(const wchar_t* imagePath, int32_t width, int32_t height) override;
    int beginComposedImageScaled(const wchar_t* imagePath, double xScale, double yScale) override;
    int pasteImage(const wchar_t* imagePath, int32_t x, int32_t y, int32_t flag) override;
    int repeatImageDown(const wchar_t* imagePath, int32_t x, int32_t start, int32_t spacing,
                        int32_t end) override;
    int repeatImageAcross(const wchar_t* imagePath, int32_t y, int32_t start, int32_t spacing,
                          int32_t end) override;
    int triangle(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                 const VyDbCmColor& color, int32_t wireframe = 0) override;
    int triangleBack(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                     const VyDbCmColor& color, int32_t wireframe = 0) override;
    int triangleRecord(const QnGiTriangleRecord& triangle, const VyDbCmColor& color,
                       int32_t wireframe = 0) override;
    int roadSegment(const QnGePoint* points, int32_t count, const QnGePoint& origin, double width,
                    const wchar_t* roadImage, const wchar_t* railingImage) override;
    int road(const QnGePoint* centreLine, int32_t count, double width, const wchar_t* roadImage,
             const wchar_t* mainRailingImage, const wchar_t* sideRailingImage) override;
    int light(const QnGiLightRecord& light, const QnGeMatrix& matrix) override;
    int lightMarker(const QnGePoint& position, int32_t type, int32_t flag,
                    double markerSize) override;
    int shadowScene() override;
    int text(const QnGePoint& position, double size, const wchar_t* text, double value,
             const VyDbCmColor& color) override;
    int blockReference(const QnGeMatrix& transform, const QnGePoint& position,
                       const DbObjectId& blockRecord) override;
    int signBase(const QnGiSignRecord& sign) override;
    int reserved96() override;
    int removeNode() override;
    int setTransform(const QnGeMatrix& matrix) override;
    int setEntityTransform(const QnGeMatrix& first, const QnGeMatrix& second) override;
    int endEntity() override;
    int storeOperationGeometry(VyRxObject* object) override;
    int storeOperationGeometryMap(VyRxObject* object) override;
    int buildOutline(int32_t geometryNumber, QnDbEntity* parentEntity,
                     int32_t geometryCount) override;
    int reserved104() override;

    int mileageLine(const QnGePoint* path, int32_t count, const VyDbCmColor& lineColor,
                    double lineWidth, const VyDbCmColor& labelColor, double labelSize,
                    const wchar_t* pattern, double interval, int32_t startCount,
                    double startValue) override;
    int arcFaceStepped(const QnGePoint& centre, double startAngle, double endAngle, double radius,
                       double height, double step, const wchar_t* imagePath) override;
    int arcStepped(const QnGePoint& centre, double startAngle, double endAngle, double radius,
                   double step, int32_t lineMode) override;
    int ellipsoidDetailed(const QnGeVector& axis, const QnGePoint& centre, double radiusX,
                          double radiusY, double radiusZ, int32_t lineMode,
                          double precision) override;
    void* loadDxfAxisAngle(const wchar_t* path, const QnGePoint& position, const QnGeVector& axis,
                           double angle, double scale) override;
    void* loadIveAxisAngle(const wchar_t* path, const QnGePoint& position, const QnGeVector& axis,
                           double angle, double scale) override;
    int numberedLight(const QnGiLightRecord& light, const QnGeMatrix& matrix, int32_t* lightNumber,
                      int32_t showGeometry) override;
    int collectTextureFilesBounded(int32_t capacity, int32_t& count, unsigned char** fileData,
                                   size_t* dataSizes, wchar_t** fileNames,
                                   size_t* nameSizes) override;

    // A text entity's text: the font read from its file, shown by hudText
    // in opaque red; the size passes as a 16-bit value. 1.
    int text(const wchar_t* fontFile, int size, const wchar_t* string, int alignment,
             const double position[3]);
    // Heads-up text: the text with the string, colour (red, green, blue,
    // alpha in 0..1), character size in pixels and alignment, at the
    // position in pixels of the device's window (origin bottom-left),
    // above the scene whatever the camera does. The window size is taken
    // once, now; without a graphics device of this module nothing is
    // shown.
    void hudText(osgText::TextBase* text, const double position[3], const double colour[4],
                 const wchar_t* string, int size, int alignment);
    // The post-render camera of a heads-up text on a window of w x h pixels.
    static osg::ref_ptr<osg::Camera> hudTextCamera(osgText::TextBase* text,
                                                   const double position[3], const double colour[4],
                                                   const wchar_t* string, int size, int alignment,
                                                   int width, int height);
    // A light of the next free number at the position (a positional
    // light) under a group of its own: type 0 and 2 give white diffuse
    // light, type 1 none, type 2 takes the spot values; specular white, no
    // ambient part. With `animate` the light follows the sun through the
    // day (the group's update callback). 1, or 0 without an entity being
    // drawn or a free light number.
    int lightMarker(const double position[3], int type, int animate, double spotCutoff,
                    double spotExponent, const double spotDirection[3]);

    // box() about the base with the height up to the second point.
    int boxWithTexture(const QnGePoint& base, const QnGePoint& second, double length, double width);
    // The points in order as vertices of one triangle list (0-based
    // indices; triangles naming no point are left out), with the normals
    // when there is one per point; the arrays and the geometry become the
    // entity's operation arrays and geometry. 0 without a geode, with fewer
    // than two points or without a triangle.
    int meshFromArrays(const QnGePoint* points, int32_t pointCount, const QnGeVector* normals,
                       int32_t normalCount, const int32_t* indices, int32_t indexCount);

    // Triangles of the value-coloured meshes' gradient chunks.
    static constexpr size_t kGradientChunkTriangles = 64999;
    // The mesh cut into the colour bands of the client's ramp (one value per
    // point), each band part in the colour of its band (or of its corners'
    // values when the ramp blends), with contour lines at every ramp value,
    // heavier at multiples of five contour intervals. 0 without an entity
    // geode or when the value count is not the point count.
    int isolineMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                    int32_t indexCount, const double* values, int32_t valueCount);

    // The model node the last model-file operation built (null when none).
    osg::Node* lastModel() const { return m_lastModel.get(); }
    // The material-texture state of the entity being drawn.
    QnGsOsgMaterialTextureDraw* materialTextureDraw();
    // The image the composed-image operations build (null before the first).
    osg::Image* composedImage() const { return m_composedImage.get(); }

    // Record kinds of the geometry text file, by the line's first letters.
    enum GeometryTextRecord {
        kTriangleRecord = 1,  // "tr": three corners
        kNormalRecord = 2,    // "n": read, not used
        kColourRecord = 3,    // "c": no numbers
        kTextureRecord = 4,   // "te": no numbers
        kMatrixRowRecord = 5, // "m": four elements of a matrix
        kVertexRecord = 6,    // "v": x y z
        kFaceRecord = 7,      // "f": three 1-based vertex numbers
    };
    static constexpr int kMaxLineNumbers = 10;
    // The record kind of a line (-1: none) and its numbers: tokens after the
    // keyword, each begun right after one space or comma, made only of
    // "-.0123456789Ee"; other tokens are dropped. count: numbers stored.
    static int parseGeometryTextLine(const char* line, double values[kMaxLineNumbers],
                                     int* count = nullptr);
    // The number the longest leading part of the token forms (0 for none).
    static double parseDecimal(const char* token);
    // A new state set of one polygon mode, both faces drawn as lines, as the
    // geometry's state set in place of any it had.
    static void makeWireframeStateSet(osg::Geometry* geometry);

    // The operation geometry as indexed triangle lists in ranges of at most
    // the given number of triangles (0: one range of all), each recorded for
    // the entity: the first range keeps the geometry, the others are new
    // geometries beside it with its state. A range takes the vertices its
    // corners name with their per-vertex normals and coordinates (one range
    // of all keeps the arrays); stage 0 takes the pairs of texture unit 0 of
    // the entity's material when it holds any. The ranges are filled side
    // by side. False without a geometry of triangles (or, for several
    // ranges, without its geode).
    bool splitOperationGeometry(int32_t trianglesPerRange);

private:
    // The points in the local frame and the triangles that name points of
    // the mesh; false without a geode or with one value per point missing.
    bool prepareValueMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                          int32_t indexCount, const double* values, int32_t valueCount,
                          ValueMeshInput& mesh);
    // Heavy contours, light contours and the band fill (empty unless
    // filled), added in that order.
    void addValueBands(const ValueMeshInput& mesh, const VydbRibbonColor& ramp, bool fill,
                       bool lines);
    // The triangles in chunks of at most the given count, every corner in
    // the colour of its value.
    void addGradientChunks(const ValueMeshInput& mesh, const VydbRibbonColor& ramp,
                           size_t chunkTriangles);
    // Makes the geometry the one later operations and the material act on.
    void setOperationGeometry(osg::Geometry* geometry);
    // One triangle textured with unit 0 of the entity's material.
    int texturedTriangle(const QnGePoint corners[3], const VyDbCmColor& color, int32_t wireframe);
    unsigned drawableCount() const;
    // After a builder that takes a wireframe flag: a non-zero flag gives the
    // drawable it added at the index the wireframe state set; its result.
    int wired(int built, unsigned drawable, int32_t wireframe);
    // After a builder: the material's units marked for projection drape
    // their images over the drawable it added at the index; its result.
    int withProjectedImages(int built, unsigned drawable);
    // The entity group to draw into straight, without the entity transform
    // made ahead (its children back in its place).
    osg::Group* drawnGroup();
    // Adds the node under the entity group; 0 with no entity node.
    int addNode(osg::Node* node);
    // The node under a transform by the scene-local matrix, added under the
    // entity group; 0 with no entity node.
    int addTransformed(osg::Node* node, const osg::Matrixd& local);
    // The shape built along +Z from the base, turned onto the axis.
    int upright(osg::Shape* shape, const QnGePoint& base, const QnGeVector& axis);
    // A model node read from the file (null when unreadable), added under
    // the entity group at the coordinates of its file (or, posed, as the
    // pose places it) and kept as the last model.
    void* addModel(osg::ref_ptr<osg::Node> node, const wchar_t* path, bool atFileFrame = true);
    // The model under a transform that takes the scene origin off again.
    osg::ref_ptr<osg::Node> atFileCoordinates(osg::Node* model);
    void* loadPosed(const wchar_t* path, const QnGePoint& position, const osg::Quat& rotation,
                    const osg::Vec3d& scale);
    // A triangle fan (filled) or line loop of the points around the centre,
    // turned from +Z onto the normal.
    int planarOutline(const QnGePoint& centre, const QnGeVector& normal,
                      const std::vector<osg::Vec3>& ring, bool filled);

    // Adds a triangle geometry of local vertices and 0-based indices; 0
    // when nothing valid remains.
    int addTriangles(osg::Vec3Array* vertices, osg::DrawElementsUInt* elements,
                     const VyDbCmColor* color, osg::Vec3Array* normals = nullptr);
    int addIndexedMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                       int32_t indexCount, int base, const VyDbCmColor* color);
    int addDrawable(osg::Drawable* drawable);
    // The corners of the triangles that name points of the list (0-based,
    // less the base), appended; how many.
    static size_t appendCorners(std::vector<GLuint>& corners, const int32_t* indices,
                                int32_t indexCount, int base, int32_t pointCount);
    // indexedMesh while meshes are deferred: the geometry placed, its
    // vertices, corners and colour kept; 0 when no triangle is left.
    int deferIndexedMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                         int32_t indexCount, const VyDbCmColor& color);
    void fillPendingMeshes();
    // Settles the meshes of the geode now drawn into, if any wait.
    void settleCurrentGeode();
    // Gives a triangle geometry its arrays, colour and normals.
    static void fillTriangles(osg::Geometry& geometry, osg::Vec3Array* vertices,
                              osg::DrawElementsUInt* elements, const VyDbCmColor* color,
                              osg::Vec3Array* normals);
    // A world matrix (row vectors) as the matrix of a transform below the
    // scene origin.
    osg::Matrixd localMatrix(const osg::Matrixd& world) const;

    // The clip node's frame (relative to the scene origin) placed by the
    // world matrix.
    osg::Matrixd clipFrame(const QnGeMatrix& matrix) const;
    // A transform placing a part whose vertices are relative to `base` by
    // the world matrix, below the scene origin.
    osg::PositionAttitudeTransform* placedPart(osg::Node* child, const osg::Matrixd& world,
                                               const osg::Vec3d& base);
    // Adds a part's node under the entity group; 0 with no entity node.
    int addPartNode(osg::Node* node);
    // The indexed mesh of a geometry text file's vertices and 1-based faces
    // with averaged normals (also written to the entity's normals as far as
    // room reaches); null without an entity node or a valid face.
    osg::Geometry* fileMesh(const std::vector<osg::Vec3d>& read, const std::vector<int64_t>& faces,
                            QnGeVector* normals, size_t room);
    // Unit 0 of the entity's material on the file's points and faces, and on
    // the mesh when there is one.
    void textureFileMesh(const std::vector<osg::Vec3d>& read, const std::vector<int64_t>& faces,
                         osg::Geometry* mesh);
    static constexpr double kFileMeshTextureScale = 10.0;
    // At the end of an entity: splits its operation geometry when the
    // entity asks for it, or on its first draw when it has no triangle
    // ranges to fill again.
    void finishSlicing();
    void dropOperationRecords();
    // Adds the kernel's triangles in the colour; 0 when none is left.
    int addTopology(const Vask::CGeoTriangleTopology& mesh, const VyDbCmColor& color);

    QnLumevarDraw* m_draw = nullptr; // the owning draw context
    QnDbEntity* m_entity = nullptr;
    void* m_drawGraphObject = nullptr;
    osg::ref_ptr<osg::Group> m_group;
    osg::ref_ptr<osg::Geode> m_geode;
    // The entity transform made ahead with the geode, until the entity's
    // own transform call takes it over.
    osg::ref_ptr<osg::MatrixTransform> m_entityTransform;
    osg::ref_ptr<osg::Node> m_lastModel;
    // The geometry the entity now drawn hands over as its operation geometry
    // (the pooled one it shares); cleared at the end of the entity.
    osg::ref_ptr<osg::Geometry> m_operationGeometry;
    // Triangle ranges of the split operation geometry, until the entity
    // takes them.
    std::vector<OperGeoRecord*> m_operationRecords;
    // Every model node handed out to an entity stays alive here, so that an
    // entity can hand it back (addModelNode) after its old group is gone;
    // pointers not handed out are refused.
    std::set<osg::ref_ptr<osg::Node>> m_handedOut;
    QnGsOsgMaterialTextureDraw* m_textureDraw = nullptr; // owned
    QnGsAnimationManager* m_animations = nullptr;        // owned
    osg::ref_ptr<osg::Image> m_composedImage;
    // Meshes placed but not filled (deferMeshes): each one's geometry and
    // geode, and its stretch of the kept vertices and corners.
    struct PendingMesh {
        osg::ref_ptr<osg::Geometry> geometry;
        osg::Geode* geode = nullptr;
        size_t firstVertex = 0, vertexCount = 0;
        size_t firstCorner = 0, cornerCount = 0;
        VyDbCmColor color;
    };
    std::vector<PendingMesh> m_pendingMeshes;
    std::vector<osg::Vec3f> m_pendingVertices;
    std::vector<GLuint> m_pendingCorners;
    bool m_deferMeshes = false;
};
