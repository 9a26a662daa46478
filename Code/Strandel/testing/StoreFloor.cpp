/*
 * Triangulates points in plan with CGAL, then copies the result into the engine's vertex, triangle
 * and edge records. run() sizes the three blocks from the triangulation's counts; fillRecords()
 * makes the vertices first and leaves their addresses in CGAL's info fields, where the pass over
 * the faces picks them up to link corners and shared edges. The records point only at each other,
 * so they outlive dropTriangulation() and can still be counted and checked.
 */
#include "StoreFloor.h"

#include "CGeoTol.h"
#include "CQnMeshData.h"
#include "MeshPrimitives.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Projection_traits_xy_3.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <utility>

namespace strandeltest {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using KH = CGAL::Projection_traits_xy_3<K>;
using P3 = KH::Point_2;

// CGAL's triangulation for the floor: each vertex and face keeps the store
// record made for it.
struct FaceRecord {
    // Null until fillRecords() reaches the face, and for good on CGAL's infinite faces; the
    // neighbour test there relies on it.
    QmdTriMesh::MeshTriangle* triangle = nullptr;
};
using FloorVb = CGAL::Triangulation_vertex_base_with_info_2<QmdTriMesh::MeshVertex*, KH>;
using FloorFb = CGAL::Constrained_triangulation_face_base_2<
    KH, CGAL::Triangulation_face_base_with_info_2<FaceRecord, KH>>;
using CDTF = CGAL::Constrained_Delaunay_triangulation_2<
    KH, CGAL::Triangulation_data_structure_2<FloorVb, FloorFb>, CGAL::Exact_predicates_tag>;

// Records of one kind in one block of a known size, backed when made.
template <class T> class RecordBlock {
public:
    // Only raw memory is taken here; make() constructs the records one by one. The block never
    // grows, so a record's address holds for the block's life and records may point at each other.
    explicit RecordBlock(size_t count)
        : m_items(static_cast<T*>(QmdTriMesh::storeAllocate(count * sizeof(T)))),
          m_count(count)
    {
    }
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;
    ~RecordBlock()
    {
        // Only the records made are destroyed, but the whole block is released, with the byte
        // count it was allocated with.
        for (size_t i = 0; i < m_used; ++i)
            m_items[i].~T();
        QmdTriMesh::storeRelease(m_items, m_count * sizeof(T));
    }
    // Null when the block is full.
    T* make() { return m_used < m_count ? new (m_items + m_used++) T() : nullptr; }
    size_t size() const { return m_used; }
    const T& operator[](size_t i) const { return m_items[i]; }

private:
    T* m_items;
    size_t m_count;
    size_t m_used = 0;
};

struct FloorRecords {
    FloorRecords(size_t vertices, size_t triangles, size_t edges)
        : vertices(vertices),
          triangles(triangles),
          edges(edges)
    {
    }
    RecordBlock<QmdTriMesh::MeshVertex> vertices;
    RecordBlock<QmdTriMesh::MeshTriangle> triangles;
    RecordBlock<QmdTriMesh::MeshEdge> edges;
};

// Fills the store's records from CGAL's triangulation (a triangulated disc:
// edges = vertices + faces - 1). False when a block runs out.
bool fillRecords(CDTF& cdt, std::unique_ptr<FloorRecords>& out)
{
    using namespace QmdTriMesh;
    const size_t v = cdt.number_of_vertices(), f = cdt.number_of_faces();
    // A square cut into two triangles has 4 + 2 - 1 = 5 edges. Points at the same plan position
    // share one CGAL vertex, so v can be less than the number of points given.
    out = std::make_unique<FloorRecords>(v, f, v + f - 1);
    FloorRecords& r = *out;
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    for (auto it = cdt.finite_vertices_begin(); it != cdt.finite_vertices_end(); ++it) {
        MeshVertex* m = r.vertices.make();
        if (!m)
            return false;
        m->x = it->point().x();
        m->y = it->point().y();
        m->z = it->point().z();
        it->info() = m;
    }
    for (auto it = cdt.finite_faces_begin(); it != cdt.finite_faces_end(); ++it) {
        MeshTriangle* t = r.triangles.make();
        if (!t)
            return false;
        for (int i = 0; i < 3; ++i)
            t->v[i] = it->vertex(i)->info();
        it->info().triangle = t;
        for (int i = 0; i < 3; ++i)
            t->v[i]->triangles.insert(t);
        // Edge i joins corners i and i + 1: CGAL's edge opposite corner i + 2.
        for (int i = 0; i < 3; ++i) {
            const auto n = it->neighbor((i + 2) % 3);
            MeshEdge* e;
            // The first of two neighbouring faces makes their edge and the second joins it as t1;
            // a border edge's neighbour is infinite and has no record, so its t1 is not set. The
            // edge opposite the neighbour's corner j is its edge j + 1: index 2 gives (2 + 1) % 3
            // = 0, the edge from corner 0 to corner 1.
            if (const MeshTriangle* done = n->info().triangle) {
                e = done->e[(n->index(it) + 1) % 3];
                e->t1 = t;
            } else {
                e = r.edges.make();
                if (!e)
                    return false;
                MeshVertex *p = t->v[i], *q = t->v[(i + 1) % 3];
                if (!tolerantPointLess(p->x, p->y, p->z, q->x, q->y, q->z, eq))
                    std::swap(p, q);
                e->end0 = p;
                e->end1 = q;
                e->t0 = t;
            }
            t->e[i] = e;
        }
    }
    return true;
}

// The filled records are linked as the store links them: every triangle is
// in its corners' triangle sets and named by each of its edges, which join
// its corners in the tolerant order; every edge is used.
bool floorLinksHold(const FloorRecords& r)
{
    using namespace QmdTriMesh;
    for (size_t k = 0; k < r.triangles.size(); ++k) {
        const MeshTriangle* t = &r.triangles[k];
        for (int i = 0; i < 3; ++i) {
            const MeshEdge* e = t->e[i];
            const MeshVertex *p = t->v[i], *q = t->v[(i + 1) % 3];
            if (!t->v[i]->triangles.contains(const_cast<MeshTriangle*>(t)) || !e ||
                (e->t0 != t && e->t1 != t) ||
                !((e->end0 == p && e->end1 == q) || (e->end0 == q && e->end1 == p)) ||
                tolerantPointLess(e->end1->point(), e->end0->point()))
                return false;
        }
    }
    // The loop above found three edges naming each triangle, so a larger total means a link left
    // over. Two triangles sharing an edge: 4 edges with one end and 1 with two give 6 = 3 * 2.
    size_t ends = 0;
    for (size_t k = 0; k < r.edges.size(); ++k)
        ends += (r.edges[k].t0 ? 1 : 0) + (r.edges[k].t1 ? 1 : 0);
    return ends == 3 * r.triangles.size();
}

} // namespace

struct StoreFloor::Impl {
    std::vector<P3> in;
    std::unique_ptr<CDTF> cdt;
    std::unique_ptr<FloorRecords> records;
};

StoreFloor::StoreFloor() : m(std::make_unique<Impl>()) {}

StoreFloor::~StoreFloor() = default;

bool StoreFloor::run(const std::vector<Vask::CGeoPoint3d>& points,
                     const std::function<void()>& filling)
{
    m->in.clear();
    m->in.reserve(points.size());
    for (const Vask::CGeoPoint3d& p : points)
        m->in.emplace_back(p.x, p.y, p.z);
    m->cdt = std::make_unique<CDTF>();
    m->cdt->insert(m->in.begin(), m->in.end());
    // Called unchecked: an empty function would throw here, before any new record is made.
    filling();
    // On failure the partly filled records stay, and the counts report them.
    return fillRecords(*m->cdt, m->records);
}

void StoreFloor::dropTriangulation()
{
    m->cdt.reset();
    // Assigning a fresh vector gives the memory back; clear() would keep the capacity.
    m->in = std::vector<P3>();
}

size_t StoreFloor::vertices() const { return m->records ? m->records->vertices.size() : 0; }

size_t StoreFloor::triangles() const { return m->records ? m->records->triangles.size() : 0; }

size_t StoreFloor::edges() const { return m->records ? m->records->edges.size() : 0; }

bool StoreFloor::linksHold() const { return m->records && floorLinksHold(*m->records); }

} // namespace strandeltest
