#pragma once
// A database with the module's graphics model and utilities bound to it, and
// a mesh entity that draws one coloured triangle mesh.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>

#include "DbHostApplicationServices.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgNode.h"
#include "QnGsOsgUtils.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbGouJian.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

class TestMesh : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(TestMesh);
    TestMesh() = default;
    ~TestMesh() override = default;

    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        if (points.isEmpty())
            return drawKept(draw);
        if (textured)
            return draw->worldGeometry()->texturedTriMesh(points.asArrayPtr(), points.length(),
                                                          nullptr, indices.asArrayPtr(),
                                                          indices.length(), 0.0, color());
        return draw->worldGeometry()->indexedMesh(points.asArrayPtr(), points.length(),
                                                  indices.asArrayPtr(), indices.length(), color());
    }

    // A w x h rectangle of two triangles at (x, y, z), facing +z.
    void setRectangle(double x, double y, double z, double w, double h)
    {
        points.setLogicalLength(0);
        indices.setLogicalLength(0);
        points.append(QnGePoint(x, y, z));
        points.append(QnGePoint(x + w, y, z));
        points.append(QnGePoint(x + w, y + h, z));
        points.append(QnGePoint(x, y + h, z));
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.append(i);
    }

    // Keeps the rectangle in the entity's own point and triangle lists too,
    // which its record files: read back from a file, the mesh draws them.
    void keepRectangle()
    {
        for (int i = 0; i < points.length(); ++i)
            Get3dPtrArrayOriginal()->append(new QnGePoint(points[i]));
        GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
        GetGeFaceIndexArray()->append(new tagGeIndex3{0, 2, 3});
    }

    WqArray<QnGePoint> points;
    WqArray<int32_t> indices;
    bool textured = false; // drawn as the triangle-mesh shapes draw

private:
    // What the record keeps: the entity's own points and triangles.
    int drawKept(QnGiWorldDraw* draw)
    {
        VyDbPointPtrArray& kept = *Get3dPtrArrayOriginal();
        VyDbIndexPtrArray& faces = *GetGeFaceIndexArray();
        if (kept.isEmpty() || faces.isEmpty())
            return 0;
        WqArray<QnGePoint> corners;
        for (int i = 0; i < kept.length(); ++i)
            corners.append(kept[i] ? *kept[i] : QnGePoint());
        WqArray<int32_t> triangles;
        for (int i = 0; i < faces.length(); ++i)
            if (faces[i])
                for (int32_t index : {faces[i]->a, faces[i]->b, faces[i]->c})
                    triangles.append(index);
        return draw->worldGeometry()->indexedMesh(corners.asArrayPtr(), corners.length(),
                                                  triangles.asArrayPtr(), triangles.length(),
                                                  color());
    }
};

// An entity whose drawing is whatever the test hands the world geometry.
class TestShape : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(TestShape);
    TestShape() = default;
    ~TestShape() override = default;

    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        return drawWith && draw->worldGeometry() ? drawWith(draw->worldGeometry()) : 0;
    }
    Ncad::ErrorStatus GetSubEnts(WqArray<QnDbEntity*>* entities) override
    {
        for (QnDbEntity* sub : subEntities)
            entities->append(sub);
        return Ncad::eOk;
    }

    std::function<int(QnGiWorldGeometry*)> drawWith;
    std::vector<QnDbEntity*> subEntities; // not owned
};

// A folder of the test's own under the temporary folder, removed with all
// it holds.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem)
        : m_path(std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The current client's lock, as a document gives it.
class TestClientLink : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

class LumevarSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Appends a rectangle entity in the colour and hands the pending lists
    // over as a redraw does.
    TestMesh* appendRectangle(double x, double y, double z, double w, double h,
                              const VyDbCmColor& colour);
    // Appends an entity in the colour that draws through the function.
    TestShape* appendShape(std::function<int(QnGiWorldGeometry*)> draw, const VyDbCmColor& colour);
    // What the framework's redraw does with the pending lists.
    void handOver();

    TestClientLink link;
    VyDbDocumentLink* previousLink = nullptr;
    VyDbDatabase* db = nullptr;
    QnGsOsgUtils* utils = nullptr;
    QnGsOsgModel* model = nullptr;
    osg::ref_ptr<osg::Group> root;
};

// A node's bounds in world coordinates (through every transform above it,
// the scene origin included); invalid for no node.
inline osg::BoundingBoxd worldBoundsOf(osg::Node* node)
{
    osg::BoundingBoxd world;
    if (!node)
        return world;
    osg::ComputeBoundsVisitor bounds;
    node->accept(bounds);
    const osg::BoundingBox& local = bounds.getBoundingBox();
    const osg::MatrixList matrices = node->getWorldMatrices();
    const osg::Matrixd m = matrices.empty() ? osg::Matrixd() : matrices.front();
    for (unsigned i = 0; i < 8; ++i)
        world.expandBy(osg::Vec3d(local.corner(i)) * m);
    return world;
}

// Every node or drawable of the type below the node, in traversal order.
template <class T> std::vector<T*> nodesOf(osg::Node* node)
{
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& n) override
        {
            if (auto* t = dynamic_cast<T*>(&n))
                found.push_back(t);
            traverse(n);
        }
        void apply(osg::Drawable& d) override
        {
            if (auto* t = dynamic_cast<T*>(&d))
                found.push_back(t);
        }
        std::vector<T*> found;
    } finder;
    if (node)
        node->accept(finder);
    return finder.found;
}

// The world position of vertex i of a geometry below the root, through
// every transform above it (the scene origin included).
inline osg::Vec3d worldVertex(osg::Geometry* geometry, unsigned i)
{
    const auto* vertices = static_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    const osg::MatrixList matrices = geometry->getWorldMatrices();
    const osg::Matrixd m = matrices.empty() ? osg::Matrixd() : matrices.front();
    return osg::Vec3d((*vertices)[i]) * m;
}

// The vertex at corner k of a geometry's first primitive set.
inline unsigned cornerVertex(osg::Geometry* geometry, unsigned k)
{
    return geometry->getPrimitiveSet(0)->index(k);
}

// The world position of corner k of a geometry's first primitive set.
inline osg::Vec3d worldCorner(osg::Geometry* geometry, unsigned k)
{
    return worldVertex(geometry, cornerVertex(geometry, k));
}

// A move by (x, y, z) (row vectors: the translation in the fourth row).
inline QnGeMatrix translation(double x, double y, double z)
{
    QnGeMatrix m;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}
