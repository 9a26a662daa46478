#pragma once
// The geometry object of a draw context: turns points, meshes, model files,
// images, lights and text into scene geometry under the node of the entity
// being drawn. The framework declares the operations (all pure, in this
// order); the graphics module implements them.
//
// Conventions of the argument lists: point lists are (pointer, count);
// triangle indices are flat Int32 triples; scene nodes and other objects of
// the graphics module travel as opaque pointers; texts and paths are wide
// strings. Operations answer 1 (or a non-null pointer) when they built
// something and 0 (null) otherwise unless said otherwise.
// The triangle builders take a trailing wireframe flag: when it is non-zero
// the geometry they add draws both faces as lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "VyDbCmColor.h"
#include "VyRxObject.h"

class QnDbEntity;
class QnGeMatrix;
class QnGePoint;
class QnGePoint2d;
class QnGeVector;

// A light source as the light entity describes it.
struct QnGiLightRecord {
    int32_t type; // 0 directional, 1 spot, 2 point
    double ambient[4];
    double diffuse[4];
    double specular[4];
    double position[4];
    double direction[3];
    double spotCutoff;
    double spotExponent;
    double constantAttenuation;
    double linearAttenuation;
    double quadraticAttenuation;
};

// One triangle by its three corners.
struct QnGiTriangleRecord {
    double p1[3];
    double p2[3];
    double p3[3];
};

// A screen-facing sign: position, box size and caption.
struct QnGiSignRecord {
    double position[3];
    double size[3];
    const wchar_t* caption;
};

class ORVANDELIX_API QnGiGeometry : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnGiGeometry);
    ~QnGiGeometry() override;

    // Prepares the material and texture state of the entity (its
    // material-texture record) for its geometry.
    virtual int applyEntityMaterial(QnDbEntity* entity, QnDbEntity* parentEntity) = 0;
    // Stores the host object used by drawGraph (null is ignored).
    virtual void setDrawGraphObject(void* hostObject) = 0;
    // Runs the host-supplied draw-graph callback on the stored host object
    // and the current entity node.
    virtual int drawGraph() = 0;
    virtual int cylinder(const QnGePoint& base, const QnGeVector& axis, double radius,
                         double height) = 0;
    // Sweeps a closed section along a 3D path.
    virtual int sweepSection(const QnGePoint* section, int32_t sectionCount, const QnGePoint* path,
                             int32_t pathCount) = 0;
    virtual int box(const QnGePoint& centre, double length, double width, double height) = 0;
    // Answers 1 and does nothing.
    virtual int reserved12() = 0;
    // Screen-facing text at the position. The text and the font file are
    // narrow texts in the ANSI code page (as entity labels hold them); with
    // autoScale the text keeps its size on screen, within the two scales.
    virtual int autoTransformText(const QnGePoint& position, const char* text, VyDbCmColor color,
                                  double size, int alignment, bool autoScale, const char* fontFile,
                                  float minScale, float maxScale) = 0;
    // Strips coloured by value through the shared colour scale, with an
    // outline. The points are three corners per face; the values are one
    // per face, or one per corner (valueCount == pointCount) for colours
    // that blend across a face.
    virtual int valueColoredStrips(const QnGePoint* points, int32_t pointCount,
                                   const double* values, int32_t valueCount,
                                   const int32_t* stripSizes, int32_t stripCount) = 0;
    // Reads a model file and adds it under the entity node; the node.
    virtual void* loadModelFile(const wchar_t* path) = 0;
    // Reads a node from an in-memory model stream; the node.
    virtual void* loadModelFromBuffer(const unsigned char* data, size_t length) = 0;
    // Writes a node into an in-memory model stream; the bytes (allocated by
    // the graphics module, released with freeBufferArray) and their length.
    virtual unsigned char* saveModelToBuffer(void* node, size_t& length) = 0;
    // Adds an already loaded model node under the entity's parent group.
    virtual int addModelNode(void* node) = 0;
    virtual void* load3dsStream(const wchar_t* path, const unsigned char* data, size_t length) = 0;
    // Model file with smoothed normals under a position/attitude transform.
    virtual void* loadModelFileAt(const wchar_t* path, const QnGePoint& position,
                                  const QnGeVector& rotation, const QnGeVector& scale) = 0;
    // Reads a whole file into the caller's buffer; length in: capacity, out:
    // bytes read.
    virtual int readFileToBuffer(const wchar_t* path, size_t& length, unsigned char* buffer) = 0;
    virtual void* loadSmoothedModelFile(const wchar_t* path) = 0;
    virtual void* load3dsFromBuffer(const wchar_t* path, size_t length, const unsigned char* bytes,
                                    unsigned char** textureData, const size_t* textureSizes,
                                    const wchar_t** textureNames, int32_t textureCount) = 0;
    virtual int getFileSize(const wchar_t* path, size_t& length) = 0;
    // The texture images of the model loaded last travel as RGBA pixels (four
    // bytes each, rows from the bottom): how many and the largest width and
    // height; the pixels (allocated by the graphics module, released with
    // freeBufferArray) with their sizes; pixels put back on the model.
    virtual int getTextureInfo(int32_t& count, int32_t& width, int32_t& height) = 0;
    virtual int getTextureImages(unsigned char** images, size_t* sizes, int32_t* widths,
                                 int32_t* heights) = 0;
    virtual int setTextureImages(unsigned char* const* images, const size_t* sizes,
                                 const int32_t* widths, const int32_t* heights, int32_t count) = 0;
    // Reads every texture file the loaded model names (names without
    // folder); buffers from the database allocator.
    virtual int collectTextureFiles(int32_t& count, unsigned char** fileData, size_t* dataSizes,
                                    wchar_t** fileNames, size_t* nameSizes) = 0;
    // Frees every buffer of the array and empties it.
    virtual void freeBufferArray(unsigned char** buffers, int32_t count) = 0;
    virtual void* animationManager() = 0;
    virtual void* loadModelFileWithPose(const wchar_t* path, const QnGePoint& position,
                                        const QnGeVector& rotation, const QnGeVector& scale) = 0;
    virtual void* loadModelFileBounded(const wchar_t* path) = 0;
    virtual void* loadDxfWithPose(const wchar_t* path, const QnGePoint& position,
                                  const QnGeVector& direction, const QnGeVector& scale) = 0;
    virtual void* loadDxf(const wchar_t* path) = 0;
    virtual int clipBox(const QnGePoint& minPoint, const QnGePoint& maxPoint,
                        const QnGeMatrix& matrix) = 0;
    // Replaces the clip planes by one plane that keeps x <= *h (a millimetre
    // more) of the matrix's frame.
    virtual int clipPlane(const double* h, const QnGeMatrix& matrix) = 0;
    virtual int removeClip() = 0;
    virtual void* loadIveWithPose(const wchar_t* path, const QnGePoint& position,
                                  const QnGeVector& direction, const QnGeVector& scale) = 0;
    virtual void* loadIve(const wchar_t* path) = 0;
    // One mesh; 1-based triangle indices; vertex and normal counts agree.
    virtual int indexedMeshWithNormals(const QnGePoint* vertices, int32_t vertexCount,
                                       const QnGeVector* normals, int32_t normalCount,
                                       const int32_t* indices, int32_t indexCount) = 0;
    // Reads a line-oriented geometry text file into the arrays and builds a
    // textured mesh.
    virtual int texturedMeshFromFile(const wchar_t* path, QnGePoint* vertices, QnGeVector* normals,
                                     int32_t* indices, int32_t capacity) = 0;
    // One part; appends the vertex count to the part counts.
    virtual int meshWithNormals(const QnGePoint* vertices, int32_t vertexCount, int32_t* partCounts,
                                int32_t& partCount, const QnGeVector* normals) = 0;
    virtual int partMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                           const int32_t* partVertexCounts, int32_t partCount) = 0;
    virtual int instancedMeshFromFile(const wchar_t* path, QnGePoint* vertices, QnGeVector* normals,
                                      int32_t* parts, QnGeMatrix* matrices, int32_t capacity) = 0;
    // Parts under per-part transforms; equal matrices share one transform.
    virtual int instancedPartMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                                    const int32_t* partCounts, int32_t partCount,
                                    const QnGeMatrix* partMatrices) = 0;
    // Answers 1 and does nothing.
    virtual int ctmMesh(const wchar_t* modelName) = 0;
    virtual int polygonFace(const QnGePoint* outline, int32_t count) = 0;
    virtual int arcFace(const QnGePoint& centre, double angle, double radius, double height,
                        const wchar_t* imagePath) = 0;
    // Line strip or loop with per-vertex colours.
    virtual int polyline(const QnGePoint* points, int32_t count, double lineWidth, bool closed,
                         int32_t lineMode) = 0;
    virtual int polygonOutline(const QnGePoint* points, int32_t count, int32_t flags) = 0;
    // Chainage marks and labels under level-of-detail ranges.
    virtual int mileageLabels(const QnGePoint* polyline, int32_t count,
                              const VyDbCmColor& markColor, const VyDbCmColor& textColor,
                              const wchar_t* text, double interval, double startMileage) = 0;
    virtual int points(const QnGePoint* points, int32_t count) = 0;
    virtual int arc(const QnGePoint& centre, double startAngle, double endAngle, double radius,
                    const QnGeVector& normal) = 0;
    virtual int circle(const QnGePoint& centre, const QnGeVector& normal, double radius,
                       bool filled, int32_t segments) = 0;
    virtual int ellipse(const QnGePoint& centre, const QnGeVector& normal, double radius,
                        double secondRadius, bool filled, int32_t segments) = 0;
    virtual int ellipsoid(const QnGeVector& axis, const QnGePoint& centre, double radiusX,
                          double radiusY, double radiusZ) = 0;
    virtual int cone(const QnGePoint& base, const QnGeVector& axis, double radius,
                     double height) = 0;
    virtual int cylinderMarker(const QnGePoint& point, double size) = 0;
    virtual int sphere(const QnGePoint& centre, double radius) = 0;
    virtual int constrainedTriangles(const QnGePoint* points, int32_t pointCount,
                                     const int32_t* triangles, int32_t triangleCount,
                                     const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual void freeTriangleArrays(QnGePoint** points, int32_t** triangles) = 0;
    // Triangle mesh; value colouring through the shared colour scale.
    virtual int TriMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                        int32_t indexCount, int32_t colorMode, const double* fieldValues,
                        int32_t fieldCount) = 0;
    virtual int texturedTriMesh(const QnGePoint* points, int32_t pointCount,
                                const QnGePoint2d* texturePoints, const int32_t* indices,
                                int32_t indexCount, double scale, const VyDbCmColor& color) = 0;
    virtual int indexedTriangles(const QnGePoint* points, int32_t pointCount,
                                 const int32_t* indices, int32_t indexCount,
                                 const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual int constrainedMesh(const QnGePoint* points, int32_t pointCount,
                                const int32_t* constraints, int32_t constraintCount,
                                const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    // Delaunay triangulation with constraint loops (loop sizes given).
    virtual int delaunayMesh(const QnGePoint* points, int32_t pointCount, const int32_t* loopSizes,
                             int32_t loopCount, const VyDbCmColor& color,
                             int32_t wireframe = 0) = 0;
    virtual int delaunayTriangulate(const QnGePoint* points, int32_t pointCount,
                                    const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    // Reuses a pooled geometry for the entity when the pool has it.
    virtual int useGeometryPool(const std::string& poolKey, int32_t poolIndex) = 0;
    // True while an entity node is being built.
    virtual bool hasNode() = 0;
    virtual int indexedMesh(const QnGePoint* points, int32_t pointCount, const int32_t* indices,
                            int32_t indexCount, const VyDbCmColor& color,
                            int32_t wireframe = 0) = 0;
    // Triangles, three points each.
    virtual int trianglesFromPointers(const QnGePoint* const* points, int32_t count,
                                      const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual int trianglesFromPoints(const QnGePoint* points, int32_t count,
                                    const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual int drapeImage(const wchar_t* imagePath) = 0;
    virtual int setTextureImage(const wchar_t* imagePath) = 0;
    virtual int drapeImageAlong(const wchar_t* imagePath, const QnGeVector& direction,
                                const QnGePoint& origin) = 0;
    // Cube-map box around the scene; six images.
    virtual int skyBoxFromImages(const wchar_t* const images[6]) = 0;
    virtual int cubeMapTexture(const wchar_t* const imagePaths[6]) = 0;
    virtual int cubeMapTextureInBin(const wchar_t* const imagePaths[6]) = 0;
    // Composed texture image: 0 when the image cannot be read.
    virtual int beginComposedImage(const wchar_t* imagePath) = 0;
    virtual int beginComposedImageSized(const wchar_t* imagePath, int32_t width,
                                        int32_t height) = 0;
    virtual int beginComposedImageScaled(const wchar_t* imagePath, double xScale,
                                         double yScale) = 0;
    virtual int pasteImage(const wchar_t* imagePath, int32_t x, int32_t y, int32_t flag) = 0;
    virtual int repeatImageDown(const wchar_t* imagePath, int32_t x, int32_t start, int32_t spacing,
                                int32_t end) = 0;
    virtual int repeatImageAcross(const wchar_t* imagePath, int32_t y, int32_t start,
                                  int32_t spacing, int32_t end) = 0;
    virtual int triangle(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                         const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual int triangleBack(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3,
                             const VyDbCmColor& color, int32_t wireframe = 0) = 0;
    virtual int triangleRecord(const QnGiTriangleRecord& triangle, const VyDbCmColor& color,
                               int32_t wireframe = 0) = 0;
    virtual int roadSegment(const QnGePoint* points, int32_t count, const QnGePoint& origin,
                            double width, const wchar_t* roadImage,
                            const wchar_t* railingImage) = 0;
    virtual int road(const QnGePoint* centreLine, int32_t count, double width,
                     const wchar_t* roadImage, const wchar_t* mainRailingImage,
                     const wchar_t* sideRailingImage) = 0;
    virtual int light(const QnGiLightRecord& light, const QnGeMatrix& matrix) = 0;
    virtual int lightMarker(const QnGePoint& position, int32_t type, int32_t flag,
                            double markerSize) = 0;
    virtual int shadowScene() = 0;
    virtual int text(const QnGePoint& position, double size, const wchar_t* text, double value,
                     const VyDbCmColor& color) = 0;
    // A transform over the shared node of the referenced block record.
    virtual int blockReference(const QnGeMatrix& transform, const QnGePoint& position,
                               const DbObjectId& blockRecord) = 0;
    virtual int signBase(const QnGiSignRecord& sign) = 0;
    // Answers 1 and does nothing.
    virtual int reserved96() = 0;
    // Removes the entity node from its parent group.
    virtual int removeNode() = 0;
    // Entity geometry under the transform "QnTransForm".
    virtual int setTransform(const QnGeMatrix& matrix) = 0;
    // Entity node under the transform "QnTransEntity".
    virtual int setEntityTransform(const QnGeMatrix& first, const QnGeMatrix& second) = 0;
    // After the entity's subWorldDraw: flags, extents, node bookkeeping.
    virtual int endEntity() = 0;
    // Hands the outline and operation geometry built for the object over
    // (only mesh-model entities take them; any other object is passed by).
    virtual int storeOperationGeometry(VyRxObject* object) = 0;
    virtual int storeOperationGeometryMap(VyRxObject* object) = 0;
    // Outline geometry from the entity's geometry info.
    virtual int buildOutline(int32_t geometryNumber, QnDbEntity* parentEntity,
                             int32_t geometryCount) = 0;
    // Answers 1 and does nothing.
    virtual int reserved104() = 0;

    // ---- operations with every value the shapes hand over -----------------
    // Each one falls back on the shorter operation above when an
    // implementation does not override it.

    // A chainage line along the path with tick marks and labels: the line's
    // colour and width, the labels' colour, size (metres) and pattern, the
    // ticks counted before the first point and the chainage there (metres).
    // Falls back on mileageLabels.
    virtual int mileageLine(const QnGePoint* path, int32_t count, const VyDbCmColor& lineColor,
                            double lineWidth, const VyDbCmColor& labelColor, double labelSize,
                            const wchar_t* pattern, double interval, int32_t startCount,
                            double startValue);
    // A piece of a cylinder wall around the centre from the start to the end
    // angle (radians, counter-clockwise from +X) by the step, height above
    // the centre; textured with the composed image when imagePath is given.
    // Falls back on arcFace with the swept angle.
    virtual int arcFaceStepped(const QnGePoint& centre, double startAngle, double endAngle,
                               double radius, double height, double step, const wchar_t* imagePath);
    // An arc in the centre's horizontal plane from the start to the end angle
    // (radians, counter-clockwise from +X) by the step: its line when
    // lineMode is non-zero, else the figure it closes, filled. Falls back on
    // arc about +Z.
    virtual int arcStepped(const QnGePoint& centre, double startAngle, double endAngle,
                           double radius, double step, int32_t lineMode);
    // An ellipsoid with its line mode and tessellation precision (bands are
    // 40 x precision). Falls back on ellipsoid.
    virtual int ellipsoidDetailed(const QnGeVector& axis, const QnGePoint& centre, double radiusX,
                                  double radiusY, double radiusZ, int32_t lineMode,
                                  double precision);
    // A DXF or IVE model file under a transform: the position, a rotation by
    // the angle (radians) about the axis and a uniform scale. Fall back on
    // loadDxfWithPose / loadIveWithPose with axis x angle and the scale on
    // every axis.
    virtual void* loadDxfAxisAngle(const wchar_t* path, const QnGePoint& position,
                                   const QnGeVector& axis, double angle, double scale);
    virtual void* loadIveAxisAngle(const wchar_t* path, const QnGePoint& position,
                                   const QnGeVector& axis, double angle, double scale);
    // A scene light with its number and the show flag of its symbol. The
    // number is in/out: -1 has the graphics module assign the next free one
    // and write it back. Falls back on light and lightMarker.
    virtual int numberedLight(const QnGiLightRecord& light, const QnGeMatrix& matrix,
                              int32_t* lightNumber, int32_t showGeometry);
    // collectTextureFiles into arrays of `capacity` entries: at most that
    // many files are collected. Falls back on collectTextureFiles.
    virtual int collectTextureFilesBounded(int32_t capacity, int32_t& count,
                                           unsigned char** fileData, size_t* dataSizes,
                                           wchar_t** fileNames, size_t* nameSizes);

protected:
    QnGiGeometry();
};

class ORVANDELIX_API QnGiWorldGeometry : public QnGiGeometry {
public:
    VYRX_DECLARE_MEMBERS(QnGiWorldGeometry);
    ~QnGiWorldGeometry() override;

protected:
    QnGiWorldGeometry();
};
