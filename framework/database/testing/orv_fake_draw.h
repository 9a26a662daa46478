/*
 * Stands in for the graphics side when an entity is drawn: a test points a FakeWorldDraw at a
 * FakeWorldGeometry and a traits object, and drawing code that asks for a geometry gets that fake
 * back. Nothing is drawn. Most overrides just return 0, null or false; a few store their
 * arguments, write a line of text through note(), or both. The lines form one ordered list, which
 * a test can redirect to its own vector so that steps recorded elsewhere fall into the same
 * sequence.
 */
#pragma once
// Test doubles of the graphics module's draw context: a world geometry that
// records what it is asked and a world draw that hands it out with a traits
// object.
#include <string>
#include <vector>

#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"

// A world geometry that answers 0 to every drawing operation and records
// what the framework side calls on it: material applications, labels, the
// geometry hand-over, and the steps of an entity's drawing in order
// (`calls`).
class FakeWorldGeometry : public QnGiWorldGeometry {
public:
    // Keeps the two pointers of the latest call only, so a test that draws several entities can
    // check the number of calls but just the last pair. It returns 1, unlike the plain stubs
    // below.
    int applyEntityMaterial(QnDbEntity* e, QnDbEntity* p) override
    {
        ++materialCalls;
        lastEntity = e;
        lastParent = p;
        note("applyEntityMaterial");
        return 1;
    }
    void setDrawGraphObject(void*) override {}
    int drawGraph() override { return 0; }
    // This and the other overrides with unnamed parameters leave no trace in `calls`. A test that
    // has to see one of them needs a note() in it, and that line then also shows up wherever the
    // whole list is compared.
    int cylinder(const QnGePoint&, const QnGeVector&, double, double) override { return 0; }
    int sweepSection(const QnGePoint*, int32_t, const QnGePoint*, int32_t) override { return 0; }
    int box(const QnGePoint&, double, double, double) override { return 0; }
    int reserved12() override { return 0; }
    // Keeps the arguments of the latest label and returns 1. It does not call note(), so a label
    // has no place in the order of steps, and a second label replaces the first.
    int autoTransformText(const QnGePoint& position, const char* text, VyDbCmColor color,
                          double size, int alignment, bool autoScale, const char* fontFile,
                          float minScale, float maxScale) override
    {
        // Text and font are copied into strings, so they outlive the caller's buffers. A null
        // pointer becomes an empty string, which a test cannot tell from empty text.
        label = LabelCall{position.x,
                          position.y,
                          position.z,
                          text ? text : "",
                          color.red(),
                          color.green(),
                          color.blue(),
                          size,
                          alignment,
                          autoScale,
                          fontFile ? fontFile : "",
                          minScale,
                          maxScale};
        return 1;
    }
    int valueColoredStrips(const QnGePoint*, int32_t, const double*, int32_t, const int32_t*,
                           int32_t) override
    {
        return 0;
    }
    void* loadModelFile(const wchar_t*) override { return nullptr; }
    void* loadModelFromBuffer(const unsigned char*, size_t) override { return nullptr; }
    unsigned char* saveModelToBuffer(void*, size_t&) override { return nullptr; }
    int addModelNode(void*) override { return 0; }
    void* load3dsStream(const wchar_t*, const unsigned char*, size_t) override { return nullptr; }
    void* loadModelFileAt(const wchar_t*, const QnGePoint&, const QnGeVector&,
                          const QnGeVector&) override
    {
        return nullptr;
    }
    int readFileToBuffer(const wchar_t*, size_t&, unsigned char*) override { return 0; }
    void* loadSmoothedModelFile(const wchar_t*) override { return nullptr; }
    void* load3dsFromBuffer(const wchar_t*, size_t, const unsigned char*, unsigned char**,
                            const size_t*, const wchar_t**, int32_t) override
    {
        return nullptr;
    }
    int getFileSize(const wchar_t*, size_t&) override { return 0; }
    // The three numbers go back unchanged, as do the sizes and buffers of the neighbouring file
    // and texture queries; code that reads them after the call sees its own starting values.
    int getTextureInfo(int32_t&, int32_t&, int32_t&) override { return 0; }
    int getTextureImages(unsigned char**, size_t*, int32_t*, int32_t*) override { return 0; }
    int setTextureImages(unsigned char* const*, const size_t*, const int32_t*, const int32_t*,
                         int32_t) override
    {
        return 0;
    }
    int collectTextureFiles(int32_t&, unsigned char**, size_t*, wchar_t**, size_t*) override
    {
        return 0;
    }
    // There is nothing to release, since the loaders of this fake return null. One changed to
    // return a real buffer would need a matching release here.
    void freeBufferArray(unsigned char**, int32_t) override {}
    void* animationManager() override { return nullptr; }
    void* loadModelFileWithPose(const wchar_t*, const QnGePoint&, const QnGeVector&,
                                const QnGeVector&) override
    {
        return nullptr;
    }
    void* loadModelFileBounded(const wchar_t*) override { return nullptr; }
    void* loadDxfWithPose(const wchar_t*, const QnGePoint&, const QnGeVector&,
                          const QnGeVector&) override
    {
        return nullptr;
    }
    void* loadDxf(const wchar_t*) override { return nullptr; }
    int clipBox(const QnGePoint&, const QnGePoint&, const QnGeMatrix&) override { return 0; }
    int clipPlane(const double*, const QnGeMatrix&) override { return 0; }
    int removeClip() override { return 0; }
    void* loadIveWithPose(const wchar_t*, const QnGePoint&, const QnGeVector&,
                          const QnGeVector&) override
    {
        return nullptr;
    }
    void* loadIve(const wchar_t*) override { return nullptr; }
    int indexedMeshWithNormals(const QnGePoint*, int32_t, const QnGeVector*, int32_t,
                               const int32_t*, int32_t) override
    {
        return 0;
    }
    int texturedMeshFromFile(const wchar_t*, QnGePoint*, QnGeVector*, int32_t*, int32_t) override
    {
        return 0;
    }
    int meshWithNormals(const QnGePoint*, int32_t, int32_t*, int32_t&, const QnGeVector*) override
    {
        return 0;
    }
    int partMeshes(const QnGePoint*, const QnGeVector*, const int32_t*, int32_t) override
    {
        return 0;
    }
    int instancedMeshFromFile(const wchar_t*, QnGePoint*, QnGeVector*, int32_t*, QnGeMatrix*,
                              int32_t) override
    {
        return 0;
    }
    int instancedPartMeshes(const QnGePoint*, const QnGeVector*, const int32_t*, int32_t,
                            const QnGeMatrix*) override
    {
        return 0;
    }
    int ctmMesh(const wchar_t*) override { return 0; }
    int polygonFace(const QnGePoint*, int32_t) override { return 0; }
    int arcFace(const QnGePoint&, double, double, double, const wchar_t*) override { return 0; }
    int polyline(const QnGePoint*, int32_t, double, bool, int32_t) override { return 0; }
    int polygonOutline(const QnGePoint*, int32_t, int32_t) override { return 0; }
    int mileageLabels(const QnGePoint*, int32_t, const VyDbCmColor&, const VyDbCmColor&,
                      const wchar_t*, double, double) override
    {
        return 0;
    }
    int points(const QnGePoint*, int32_t) override { return 0; }
    int arc(const QnGePoint&, double, double, double, const QnGeVector&) override { return 0; }
    int circle(const QnGePoint&, const QnGeVector&, double, bool, int32_t) override { return 0; }
    int ellipse(const QnGePoint&, const QnGeVector&, double, double, bool, int32_t) override
    {
        return 0;
    }
    int ellipsoid(const QnGeVector&, const QnGePoint&, double, double, double) override
    {
        return 0;
    }
    int cone(const QnGePoint&, const QnGeVector&, double, double) override { return 0; }
    int cylinderMarker(const QnGePoint&, double) override { return 0; }
    int sphere(const QnGePoint&, double) override { return 0; }
    int constrainedTriangles(const QnGePoint*, int32_t, const int32_t*, int32_t, const VyDbCmColor&,
                             int32_t) override
    {
        return 0;
    }
    void freeTriangleArrays(QnGePoint**, int32_t**) override {}
    int TriMesh(const QnGePoint*, int32_t, const int32_t*, int32_t, int32_t, const double*,
                int32_t) override
    {
        return 0;
    }
    int texturedTriMesh(const QnGePoint*, int32_t, const QnGePoint2d*, const int32_t*, int32_t,
                        double, const VyDbCmColor&) override
    {
        return 0;
    }
    int indexedTriangles(const QnGePoint*, int32_t, const int32_t*, int32_t, const VyDbCmColor&,
                         int32_t) override
    {
        return 0;
    }
    int constrainedMesh(const QnGePoint*, int32_t, const int32_t*, int32_t, const VyDbCmColor&,
                        int32_t) override
    {
        return 0;
    }
    int delaunayMesh(const QnGePoint*, int32_t, const int32_t*, int32_t, const VyDbCmColor&,
                     int32_t) override
    {
        return 0;
    }
    int delaunayTriangulate(const QnGePoint*, int32_t, const VyDbCmColor&, int32_t) override
    {
        return 0;
    }
    // Key and index go into the text, parted by blanks: key "pipe" with index 2 gives
    // "useGeometryPool pipe 2". The result stays 0, so only the note tells that the call was made.
    int useGeometryPool(const std::string& key, int32_t index) override
    {
        note("useGeometryPool " + key + " " + std::to_string(index));
        return 0;
    }
    bool hasNode() override { return false; }
    int indexedMesh(const QnGePoint*, int32_t, const int32_t*, int32_t, const VyDbCmColor&,
                    int32_t) override
    {
        return 0;
    }
    int trianglesFromPointers(const QnGePoint* const*, int32_t, const VyDbCmColor&,
                              int32_t) override
    {
        return 0;
    }
    int trianglesFromPoints(const QnGePoint*, int32_t, const VyDbCmColor&, int32_t) override
    {
        return 0;
    }
    int drapeImage(const wchar_t*) override { return 0; }
    int setTextureImage(const wchar_t*) override { return 0; }
    int drapeImageAlong(const wchar_t*, const QnGeVector&, const QnGePoint&) override { return 0; }
    int skyBoxFromImages(const wchar_t* const*) override { return 0; }
    int cubeMapTexture(const wchar_t* const*) override { return 0; }
    int cubeMapTextureInBin(const wchar_t* const*) override { return 0; }
    int beginComposedImage(const wchar_t*) override { return 0; }
    int beginComposedImageSized(const wchar_t*, int32_t, int32_t) override { return 0; }
    int beginComposedImageScaled(const wchar_t*, double, double) override { return 0; }
    int pasteImage(const wchar_t*, int32_t, int32_t, int32_t) override { return 0; }
    int repeatImageDown(const wchar_t*, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int repeatImageAcross(const wchar_t*, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int triangle(const QnGePoint&, const QnGePoint&, const QnGePoint&, const VyDbCmColor&,
                 int32_t) override
    {
        return 0;
    }
    int triangleBack(const QnGePoint&, const QnGePoint&, const QnGePoint&, const VyDbCmColor&,
                     int32_t) override
    {
        return 0;
    }
    int triangleRecord(const QnGiTriangleRecord&, const VyDbCmColor&, int32_t) override
    {
        return 0;
    }
    int roadSegment(const QnGePoint*, int32_t, const QnGePoint&, double, const wchar_t*,
                    const wchar_t*) override
    {
        return 0;
    }
    int road(const QnGePoint*, int32_t, double, const wchar_t*, const wchar_t*,
             const wchar_t*) override
    {
        return 0;
    }
    int light(const QnGiLightRecord&, const QnGeMatrix&) override { return 0; }
    int lightMarker(const QnGePoint&, int32_t, int32_t, double) override { return 0; }
    int shadowScene() override { return 0; }
    int text(const QnGePoint&, double, const wchar_t*, double, const VyDbCmColor&) override
    {
        return 0;
    }
    int blockReference(const QnGeMatrix&, const QnGePoint&, const DbObjectId&) override
    {
        return 0;
    }
    int signBase(const QnGiSignRecord&) override { return 0; }
    int reserved96() override { return 0; }
    int removeNode() override { return 0; }
    int setTransform(const QnGeMatrix&) override { return 0; }
    int setEntityTransform(const QnGeMatrix&, const QnGeMatrix&) override { return 0; }
    int endEntity() override
    {
        note("endEntity");
        return 1;
    }
    // Appends the pointer unchecked: null and repeated objects are listed as they come, so the
    // length of `stored` is the number of calls. The list does not own the objects, so a test may
    // read through a pointer only while its object lives.
    int storeOperationGeometry(VyRxObject* o) override
    {
        stored.push_back(o);
        note("storeOperationGeometry");
        return 1;
    }
    // Uses a list of its own, so a test can tell which of the two hand-overs an object came
    // through, while the notes keep the order between them.
    int storeOperationGeometryMap(VyRxObject* o) override
    {
        storedMap.push_back(o);
        note("storeOperationGeometryMap");
        return 1;
    }
    // Number and count go into the note only: number 3 with count 5 gives "buildOutline 3 5". The
    // parent goes into outlineParent only; a pointer value in the text would differ from run to
    // run.
    int buildOutline(int32_t number, QnDbEntity* parent, int32_t count) override
    {
        outlineParent = parent;
        note("buildOutline " + std::to_string(number) + " " + std::to_string(count));
        return 0;
    }
    int reserved104() override { return 0; }

    // An aggregate that autoTransformText() fills by position, so both lists must keep the same
    // order. The compiler would not notice two doubles changed round.
    struct LabelCall {
        double x, y, z;
        std::string text;
        int red, green, blue;
        double size;
        int alignment;
        bool autoScale;
        std::string font;
        float minScale, maxScale;
    };

    // Grows for the life of the fake, and no method sets it back. A test that draws in several
    // rounds compares with an earlier value or takes a new fake.
    int materialCalls = 0;
    QnDbEntity* lastEntity = nullptr;
    QnDbEntity* lastParent = nullptr;
    LabelCall label{};
    std::vector<VyRxObject*> stored, storedMap;
    // Null both before the first buildOutline() call and after one with a null parent; the noted
    // step tells the two apart.
    QnDbEntity* outlineParent = nullptr;
    // Shared with the test's entities, so that their subWorldDraw shows in
    // the same order.
    std::vector<std::string>* calls = &ownCalls;
    // The list `calls` uses until a test points it elsewhere. It may be declared after `calls`,
    // because that initialiser only takes its address. After a redirect it gets no further steps,
    // so a test has to read the vector that `calls` points to.
    std::vector<std::string> ownCalls;

    // Writes through the pointer, so `calls` must not be null and its vector has to outlive the
    // drawing.
    void note(const std::string& what) { calls->push_back(what); }
};

// Returns the same fake from geometry() and worldGeometry(), so steps land in one record whichever
// way drawing code asks. Both pointers are null until the test sets them, are returned unchecked,
// and stay the test's property: nothing here frees them.
class FakeWorldDraw : public QnGiWorldDraw {
public:
    QnGiGeometry* geometry() const override { return geo; }
    QnGiSubEntityTraits* subEntityTraits() const override { return traits; }
    QnGiWorldGeometry* worldGeometry() const override { return geo; }
    FakeWorldGeometry* geo = nullptr;
    QnGiSubEntityTraits* traits = nullptr;
};
