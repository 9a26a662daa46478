// The mesh engine's store: a triangle mesh held as vertex, edge and triangle
// records that point at each other, with ordered sets for lookup, extents and
// two optional box octrees. Every engine class works on a store its caller
// owns. Records never move while they are stored; their address is their
// identity.
#pragma once

#include "StrandelExport.h"
#include "BoxOctree.h"
#include "CGeoPoint3d.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Vask {
class CGeoTriangle3d;
class CGeoTriangleTopology;
class CGeoMeshTrangular3d;
} // namespace Vask

namespace QmdTriMesh {

struct MeshTriangle;

// The triangles at a vertex, ordered by identity (a small sorted array: a
// vertex has a handful of triangles).
class STRANDEL_API TriangleRefSet {
public:
    using const_iterator = std::vector<MeshTriangle*>::const_iterator;
    bool insert(MeshTriangle* t);
    bool erase(MeshTriangle* t);
    bool contains(MeshTriangle* t) const;
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    void clear() { m_items.clear(); }

private:
    std::vector<MeshTriangle*> m_items;
};

struct STRANDEL_API MeshVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t index = -1;
    TriangleRefSet triangles;

    Vask::CGeoPoint3d point() const { return Vask::CGeoPoint3d(x, y, z); }
};

struct STRANDEL_API MeshEdge {
    MeshVertex* end0 = nullptr;
    MeshVertex* end1 = nullptr;
    MeshTriangle* t0 = nullptr;
    MeshTriangle* t1 = nullptr;
    uint8_t mark = 0;

    // The triangle on the other side of t, or null.
    MeshTriangle* other(const MeshTriangle* t) const
    {
        return t0 == t ? t1 : (t1 == t ? t0 : nullptr);
    }
};

struct STRANDEL_API MeshTriangle {
    MeshVertex* v[3] = {nullptr, nullptr, nullptr};
    MeshEdge* e[3] = {nullptr, nullptr, nullptr}; // e[i] joins v[i] and v[(i+1) % 3]
    int32_t mark = -1;
    int32_t mark2 = -1;
    uint8_t flag = 0;
    double centroid[3] = {0.0, 0.0, 0.0}; // the key the triangle was filed under

    Vask::CGeoPoint3d center() const
    {
        return Vask::CGeoPoint3d(centroid[0], centroid[1], centroid[2]);
    }
};

// Exact lexicographic order of points (x, then y, then z).
struct STRANDEL_API VertexLess {
    using is_transparent = void;
    bool operator()(const MeshVertex* a, const MeshVertex* b) const;
    bool operator()(const MeshVertex* a, const Vask::CGeoPoint3d& b) const;
    bool operator()(const Vask::CGeoPoint3d& a, const MeshVertex* b) const;
};

// Exact centroid order; triangles with the same centroid are told apart by
// their corner triple (rotated to start at the lowest identity), so a face
// and its reverse, or faces of two solids that touch, are both kept.
struct STRANDEL_API TriangleLess {
    bool operator()(const MeshTriangle* a, const MeshTriangle* b) const;
};

// A triangle that a load did not store because `edge` had two triangles. The
// record holds its corners and edges and belongs to no set.
struct STRANDEL_API RefusedPair {
    MeshTriangle* triangle = nullptr;
    MeshEdge* edge = nullptr;
};

// Owns the refused triangle records of one load.
class STRANDEL_API RefusedList {
public:
    RefusedList() = default;
    RefusedList(RefusedList&&) noexcept;
    RefusedList& operator=(RefusedList&&) noexcept;
    RefusedList(const RefusedList&) = delete;
    RefusedList& operator=(const RefusedList&) = delete;
    ~RefusedList();
    const std::vector<RefusedPair>& pairs() const { return m_pairs; }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    void add(MeshTriangle* t, MeshEdge* e);

private:
    std::vector<RefusedPair> m_pairs;
};

class STRANDEL_API CQnMeshData {
public:
    using VertexSet = std::set<MeshVertex*, VertexLess>;
    using TriangleSet = std::set<MeshTriangle*, TriangleLess>;
    struct EdgeKey {
        const MeshVertex* a;
        const MeshVertex* b;
        bool operator==(const EdgeKey& o) const { return a == o.a && b == o.b; }
    };
    struct EdgeKeyHash {
        size_t operator()(const EdgeKey& k) const;
    };
    // Edges by their unordered pair of ends (the order of this set follows
    // record identities and carries no geometric meaning).
    using EdgeMap = std::unordered_map<EdgeKey, MeshEdge*, EdgeKeyHash>;

    CQnMeshData();
    CQnMeshData(const CQnMeshData& other);
    CQnMeshData& operator=(const CQnMeshData&) = delete;
    virtual ~CQnMeshData();

    // Whole store.
    void clear();
    void clearTriangles();
    void recomputeExtents();
    void resetMarks();
    void buildTriangleIndex();
    void buildVertexIndex();
    void releaseVertexIndex() { m_vertexIndex.reset(); }
    // Room for this many edges before a large fill.
    void reserveEdges(size_t n) { m_edges.reserve(n); }

    // Vertices.
    MeshVertex* addVertex(const Vask::CGeoPoint3d& p, int32_t index = -1);
    // The first vertex in vertex order within `radius` of p (in plan when
    // useZ is false), or null.
    MeshVertex* findVertex(const Vask::CGeoPoint3d& p, double radius, bool useZ) const;
    // Moves a stored vertex. Onto the exact position of another stored vertex
    // the move is refused (false, nothing changes): the vertex would leave
    // the vertex set while its triangles still used it.
    bool moveVertex(MeshVertex* v, const Vask::CGeoPoint3d& p);
    void removeFreeVertices();

    // Triangles and edges.
    MeshTriangle* addTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c);
    void removeTriangle(MeshTriangle* t);
    void deleteTriangle(MeshTriangle* t);
    void unlinkTriangle(MeshTriangle* t);
    void removeFreeEdges();
    bool swapEdge(MeshEdge* e);
    void getBorderVertices(std::vector<MeshVertex*>& out) const;
    // The stored edge joining a and b (either direction), or null.
    MeshEdge* findEdge(const MeshVertex* a, const MeshVertex* b) const;

    // Loading and reading back.
    RefusedList setTriangles(const std::vector<Vask::CGeoTriangle3d>& tris, bool clearFirst,
                             double radius);
    // A triangle whose index list is shorter than three or names a point that
    // does not exist is skipped (the load goes on).
    RefusedList setTopology(const Vask::CGeoTriangleTopology& topo, bool clearFirst, double radius);
    void getTriangles(std::vector<Vask::CGeoTriangle3d>& out) const;
    void getTopology(Vask::CGeoTriangleTopology& out) const;
    // Writes the stored triangles into the mesh with an identity transform;
    // an empty store leaves the mesh as it was.
    bool getMesh(Vask::CGeoMeshTrangular3d& mesh) const;
    bool copyTo(CQnMeshData& other);
    void rebuild();

    // Sets and indexes.
    const VertexSet& vertices() const { return m_vertices; }
    const TriangleSet& triangles() const { return m_triangles; }
    const EdgeMap& edges() const { return m_edges; }
    BoxOctree* triangleIndex() const { return m_triangleIndex.get(); }
    BoxOctree* vertexIndex() const { return m_vertexIndex.get(); }

    double maxX = 0, maxY = 0, maxZ = 0, minX = 0, minY = 0, minZ = 0;

    static OctBox triangleBox(const MeshTriangle* t);

private:
    MeshEdge* edgeFor(MeshVertex* p, MeshVertex* q);
    void fileTriangle(MeshTriangle* t);
    void resetExtents();
    void widenExtents(const MeshVertex* v);
    void widenNarrowExtents();
    MeshTriangle* newTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c);
    MeshVertex* mapPoint(const Vask::CGeoPoint3d& p, double radius);
    void loadTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c, RefusedList& refused);

    VertexSet m_vertices;
    std::unique_ptr<BoxOctree> m_triangleIndex;
    TriangleSet m_triangles;
    EdgeMap m_edges;
    std::unique_ptr<BoxOctree> m_vertexIndex;
};

} // namespace QmdTriMesh
