#include "CQnMeshData.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using Vask::CGeoPoint3d;

namespace QmdTriMesh {

namespace {

bool pointLess(double ax, double ay, double az, double bx, double by, double bz)
{
    if (ax != bx)
        return ax < bx;
    if (ay != by)
        return ay < by;
    return az < bz;
}

// Corner triple rotated to start at the lowest identity (orientation kept).
void canonicalTriple(const MeshTriangle* t, const MeshVertex* out[3])
{
    int s = 0;
    for (int i = 1; i < 3; ++i)
        if (std::less<const MeshVertex*>()(t->v[i], t->v[s]))
            s = i;
    for (int i = 0; i < 3; ++i)
        out[i] = t->v[(s + i) % 3];
}

void computeCentroid(MeshTriangle* t)
{
    t->centroid[0] = (t->v[0]->x + t->v[1]->x + t->v[2]->x) / 3.0;
    t->centroid[1] = (t->v[0]->y + t->v[1]->y + t->v[2]->y) / 3.0;
    t->centroid[2] = (t->v[0]->z + t->v[1]->z + t->v[2]->z) / 3.0;
}

CQnMeshData::EdgeKey keyOf(const MeshVertex* p, const MeshVertex* q)
{
    if (std::less<const MeshVertex*>()(q, p))
        std::swap(p, q);
    return CQnMeshData::EdgeKey{p, q};
}

void detachFromEdge(MeshEdge* e, MeshTriangle* t)
{
    if (!e)
        return;
    if (e->t0 == t)
        e->t0 = nullptr;
    if (e->t1 == t)
        e->t1 = nullptr;
}

} // namespace

bool TriangleRefSet::insert(MeshTriangle* t)
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), t, std::less<MeshTriangle*>());
    if (it != m_items.end() && *it == t)
        return false;
    m_items.insert(it, t);
    return true;
}

bool TriangleRefSet::erase(MeshTriangle* t)
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), t, std::less<MeshTriangle*>());
    if (it == m_items.end() || *it != t)
        return false;
    m_items.erase(it);
    return true;
}

bool TriangleRefSet::contains(MeshTriangle* t) const
{
    return std::binary_search(m_items.begin(), m_items.end(), t, std::less<MeshTriangle*>());
}

bool VertexLess::operator()(const MeshVertex* a, const MeshVertex* b) const
{
    return pointLess(a->x, a->y, a->z, b->x, b->y, b->z);
}
bool VertexLess::operator()(const MeshVertex* a, const CGeoPoint3d& b) const
{
    return pointLess(a->x, a->y, a->z, b.x, b.y, b.z);
}
bool VertexLess::operator()(const CGeoPoint3d& a, const MeshVertex* b) const
{
    return pointLess(a.x, a.y, a.z, b->x, b->y, b->z);
}

bool TriangleLess::operator()(const MeshTriangle* a, const MeshTriangle* b) const
{
    const double* ca = a->centroid;
    const double* cb = b->centroid;
    if (pointLess(ca[0], ca[1], ca[2], cb[0], cb[1], cb[2]))
        return true;
    if (pointLess(cb[0], cb[1], cb[2], ca[0], ca[1], ca[2]))
        return false;
    const MeshVertex* ta[3];
    const MeshVertex* tb[3];
    canonicalTriple(a, ta);
    canonicalTriple(b, tb);
    return std::lexicographical_compare(ta, ta + 3, tb, tb + 3, std::less<const MeshVertex*>());
}

size_t CQnMeshData::EdgeKeyHash::operator()(const EdgeKey& k) const
{
    const uint64_t a = reinterpret_cast<uintptr_t>(k.a);
    const uint64_t b = reinterpret_cast<uintptr_t>(k.b);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

RefusedList::RefusedList(RefusedList&& o) noexcept : m_pairs(std::move(o.m_pairs))
{
    o.m_pairs.clear();
}

RefusedList& RefusedList::operator=(RefusedList&& o) noexcept
{
    if (this != &o) {
        for (RefusedPair& p : m_pairs)
            delete p.triangle;
        m_pairs = std::move(o.m_pairs);
        o.m_pairs.clear();
    }
    return *this;
}

RefusedList::~RefusedList()
{
    for (RefusedPair& p : m_pairs)
        delete p.triangle;
}

void RefusedList::add(MeshTriangle* t, MeshEdge* e) { m_pairs.push_back(RefusedPair{t, e}); }

CQnMeshData::CQnMeshData() { resetExtents(); }

CQnMeshData::CQnMeshData(const CQnMeshData& other) : CQnMeshData()
{
    if (&other == this)
        return;
    std::vector<Vask::CGeoTriangle3d> list;
    other.getTriangles(list);
    setTriangles(list, true, Vask::CGeoContext::gTol.equalPoint());
}

CQnMeshData::~CQnMeshData()
{
    clear();
    m_vertexIndex.reset();
}

void CQnMeshData::resetExtents()
{
    maxX = maxY = maxZ = -DBL_MAX;
    minX = minY = minZ = DBL_MAX;
}

void CQnMeshData::widenExtents(const MeshVertex* v)
{
    maxX = std::max(maxX, v->x);
    maxY = std::max(maxY, v->y);
    maxZ = std::max(maxZ, v->z);
    minX = std::min(minX, v->x);
    minY = std::min(minY, v->y);
    minZ = std::min(minZ, v->z);
}

void CQnMeshData::clear()
{
    for (MeshVertex* v : m_vertices)
        delete v;
    m_vertices.clear();
    for (auto& kv : m_edges)
        delete kv.second;
    m_edges.clear();
    clearTriangles();
    resetExtents();
}

void CQnMeshData::clearTriangles()
{
    for (MeshTriangle* t : m_triangles)
        delete t;
    m_triangles.clear();
    m_triangleIndex.reset();
}

void CQnMeshData::recomputeExtents()
{
    resetExtents();
    for (const MeshVertex* v : m_vertices)
        widenExtents(v);
}

void CQnMeshData::resetMarks()
{
    for (MeshTriangle* t : m_triangles)
        t->mark = t->mark2 = -1;
    for (auto& kv : m_edges)
        kv.second->mark = 0;
}

void CQnMeshData::widenNarrowExtents()
{
    if (maxX - minX < 100)
        maxX = minX + 100;
    if (maxY - minY < 100)
        maxY = minY + 100;
    if (maxZ - minZ < 100)
        maxZ = minZ + 100;
}

OctBox CQnMeshData::triangleBox(const MeshTriangle* t)
{
    OctBox b(t->v[0]->x, t->v[0]->y, t->v[0]->z, t->v[0]->x, t->v[0]->y, t->v[0]->z);
    for (int i = 1; i < 3; ++i) {
        const double c[3] = {t->v[i]->x, t->v[i]->y, t->v[i]->z};
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min(b.lo[a], c[a]);
            b.hi[a] = std::max(b.hi[a], c[a]);
        }
    }
    return b;
}

void CQnMeshData::buildTriangleIndex()
{
    m_triangleIndex.reset();
    if (m_triangles.empty())
        return;
    widenNarrowExtents();
    auto tree = std::make_unique<BoxOctree>();
    if (!tree->create(minX, minY, minZ, maxX, maxY, maxZ, 0.02))
        return;
    for (MeshTriangle* t : m_triangles)
        tree->insert(t, triangleBox(t));
    m_triangleIndex = std::move(tree);
}

void CQnMeshData::buildVertexIndex()
{
    m_vertexIndex.reset();
    if (m_vertices.empty())
        return;
    widenNarrowExtents();
    auto tree = std::make_unique<BoxOctree>();
    if (!tree->create(minX, minY, minZ, maxX, maxY, maxZ, 0.02))
        return;
    const double w = Vask::CGeoContext::gTol.equalPoint();
    for (MeshVertex* v : m_vertices)
        tree->insert(v, OctBox(v->x - w, v->y - w, v->z - w, v->x + w, v->y + w, v->z + w));
    m_vertexIndex = std::move(tree);
}

MeshVertex* CQnMeshData::addVertex(const CGeoPoint3d& p, int32_t index)
{
    auto it = m_vertices.find(p);
    MeshVertex* v = nullptr;
    if (it != m_vertices.end()) {
        v = *it;
    } else {
        v = new MeshVertex;
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
        v->index = index;
        m_vertices.insert(v);
    }
    widenExtents(v);
    return v;
}

MeshVertex* CQnMeshData::findVertex(const CGeoPoint3d& p, double radius, bool useZ) const
{
    const double w = radius + Vask::CGeoContext::gTol.equalPoint();
    const CGeoPoint3d low(p.x - w, p.y - w, useZ ? p.z - w : -DBL_MAX);
    const CGeoPoint3d high(p.x + w, p.y + w, useZ ? p.z + w : DBL_MAX);
    const double r2 = radius * radius;
    auto end = m_vertices.upper_bound(high);
    for (auto it = m_vertices.lower_bound(low); it != end; ++it) {
        const MeshVertex* v = *it;
        const double dx = v->x - p.x, dy = v->y - p.y, dz = useZ ? v->z - p.z : 0.0;
        if (dx * dx + dy * dy + dz * dz <= r2)
            return *it;
    }
    return nullptr;
}

bool CQnMeshData::moveVertex(MeshVertex* v, const CGeoPoint3d& p)
{
    if (!v)
        return false;
    auto it = m_vertices.find(v->point());
    if (it == m_vertices.end() || *it != v)
        return false;
    if (v->x == p.x && v->y == p.y && v->z == p.z)
        return true;
    if (m_vertices.find(p) != m_vertices.end())
        return false;
    m_vertices.erase(it);
    std::vector<MeshTriangle*> own(v->triangles.begin(), v->triangles.end());
    for (MeshTriangle* t : own)
        unlinkTriangle(t);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    m_vertices.insert(v);
    for (MeshTriangle* t : own) {
        computeCentroid(t);
        if (m_triangles.insert(t).second && m_triangleIndex)
            m_triangleIndex->insert(t, triangleBox(t));
    }
    return true;
}

void CQnMeshData::removeFreeVertices()
{
    for (auto it = m_vertices.begin(); it != m_vertices.end();) {
        if ((*it)->triangles.empty()) {
            delete *it;
            it = m_vertices.erase(it);
        } else {
            ++it;
        }
    }
}

MeshEdge* CQnMeshData::findEdge(const MeshVertex* a, const MeshVertex* b) const
{
    auto it = m_edges.find(keyOf(a, b));
    return it == m_edges.end() ? nullptr : it->second;
}

MeshEdge* CQnMeshData::edgeFor(MeshVertex* p, MeshVertex* q)
{
    auto ins = m_edges.emplace(keyOf(p, q), nullptr);
    if (!ins.second)
        return ins.first->second;
    MeshEdge* e = new MeshEdge;
    if (tolerantPointLess(p->point(), q->point())) {
        e->end0 = p;
        e->end1 = q;
    } else {
        e->end0 = q;
        e->end1 = p;
    }
    ins.first->second = e;
    return e;
}

MeshTriangle* CQnMeshData::newTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    MeshTriangle* t = new MeshTriangle;
    t->v[0] = a;
    t->v[1] = b;
    t->v[2] = c;
    computeCentroid(t);
    return t;
}

MeshTriangle* CQnMeshData::addTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    if (!a || !b || !c || a == b || b == c || a == c)
        return nullptr;
    MeshTriangle* t = newTriangle(a, b, c);
    auto ins = m_triangles.insert(t);
    if (!ins.second) {
        delete t;
        return *ins.first;
    }
    for (int i = 0; i < 3; ++i)
        t->v[i]->triangles.insert(t);
    for (int i = 0; i < 3; ++i) {
        MeshEdge* e = edgeFor(t->v[i], t->v[(i + 1) % 3]);
        if (e->t0 && e->t1) {
            removeTriangle(t);
            return nullptr;
        }
        if (!e->t0)
            e->t0 = t;
        else
            e->t1 = t;
        t->e[i] = e;
    }
    if (m_triangleIndex)
        m_triangleIndex->insert(t, triangleBox(t));
    return t;
}

void CQnMeshData::unlinkTriangle(MeshTriangle* t)
{
    if (m_triangleIndex)
        m_triangleIndex->remove(t, triangleBox(t));
    auto it = m_triangles.find(t);
    if (it != m_triangles.end() && *it == t)
        m_triangles.erase(it);
}

void CQnMeshData::removeTriangle(MeshTriangle* t)
{
    if (!t)
        return;
    unlinkTriangle(t);
    for (int i = 0; i < 3; ++i) {
        t->v[i]->triangles.erase(t);
        detachFromEdge(t->e[i], t);
    }
    delete t;
}

void CQnMeshData::deleteTriangle(MeshTriangle* t)
{
    if (!t)
        return;
    MeshEdge* edges[3] = {t->e[0], t->e[1], t->e[2]};
    removeTriangle(t);
    for (MeshEdge* e : edges)
        if (e && !e->t0 && !e->t1) {
            m_edges.erase(keyOf(e->end0, e->end1));
            delete e;
        }
}

void CQnMeshData::removeFreeEdges()
{
    for (auto it = m_edges.begin(); it != m_edges.end();) {
        if (!it->second->t0 && !it->second->t1) {
            delete it->second;
            it = m_edges.erase(it);
        } else {
            ++it;
        }
    }
}

bool CQnMeshData::swapEdge(MeshEdge* e)
{
    if (!e || !e->t0 || !e->t1)
        return false;
    auto apex = [e](MeshTriangle* t, MeshVertex*& a, MeshVertex*& a2) {
        for (int i = 0; i < 3; ++i)
            if (t->v[i] != e->end0 && t->v[i] != e->end1) {
                a = t->v[i];
                a2 = t->v[(i + 1) % 3];
                return;
            }
    };
    MeshVertex *a = nullptr, *a2 = nullptr, *b = nullptr, *b2 = nullptr;
    apex(e->t0, a, a2);
    apex(e->t1, b, b2);
    if (!a || !b ||
        !segmentsCross2d(a->point(), b->point(), e->end0->point(), e->end1->point(),
                         Vask::CGeoContext::gTol.equalPoint()))
        return false;
    removeTriangle(e->t0);
    removeTriangle(e->t1);
    addTriangle(a, a2, b);
    addTriangle(b, b2, a);
    return true;
}

void CQnMeshData::getBorderVertices(std::vector<MeshVertex*>& out) const
{
    if (m_edges.empty())
        return;
    for (const auto& kv : m_edges)
        if (!kv.second->t0 || !kv.second->t1) {
            out.push_back(kv.second->end0);
            out.push_back(kv.second->end1);
        }
    std::sort(out.begin(), out.end(), std::less<MeshVertex*>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

MeshVertex* CQnMeshData::mapPoint(const CGeoPoint3d& p, double radius)
{
    MeshVertex* v = findVertex(p, radius, true);
    return v ? v : addVertex(p, -1);
}

void CQnMeshData::loadTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c, RefusedList& refused)
{
    if (a == b || b == c || a == c)
        return;
    MeshTriangle* t = newTriangle(a, b, c);
    if (m_triangles.find(t) != m_triangles.end()) {
        delete t;
        return;
    }
    MeshEdge* full = nullptr;
    for (int i = 0; i < 3; ++i) {
        t->e[i] = edgeFor(t->v[i], t->v[(i + 1) % 3]);
        if (!full && t->e[i]->t0 && t->e[i]->t1)
            full = t->e[i];
    }
    if (full) {
        refused.add(t, full);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (!t->e[i]->t0)
            t->e[i]->t0 = t;
        else
            t->e[i]->t1 = t;
        t->v[i]->triangles.insert(t);
    }
    m_triangles.insert(t);
}

RefusedList CQnMeshData::setTriangles(const std::vector<Vask::CGeoTriangle3d>& tris,
                                      bool clearFirst, double radius)
{
    if (clearFirst)
        clear();
    RefusedList refused;
    for (const Vask::CGeoTriangle3d& tri : tris) {
        MeshVertex* a = mapPoint(tri[0], radius);
        MeshVertex* b = mapPoint(tri[1], radius);
        MeshVertex* c = mapPoint(tri[2], radius);
        loadTriangle(a, b, c, refused);
    }
    buildTriangleIndex();
    return refused;
}

RefusedList CQnMeshData::setTopology(const Vask::CGeoTriangleTopology& topo, bool clearFirst,
                                     double radius)
{
    if (clearFirst)
        clear();
    RefusedList refused;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    std::vector<MeshVertex*> map(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        map[i] = mapPoint(pts[i], radius);
    const int64_t n = static_cast<int64_t>(pts.size());
    for (const std::vector<int>& list : topo.indexs()) {
        if (list.size() < 3)
            continue;
        bool named = true;
        for (int k = 0; k < 3; ++k)
            named = named && list[k] >= 0 && list[k] < n;
        if (!named)
            continue;
        loadTriangle(map[list[0]], map[list[1]], map[list[2]], refused);
    }
    buildTriangleIndex();
    return refused;
}

void CQnMeshData::getTriangles(std::vector<Vask::CGeoTriangle3d>& out) const
{
    // The triangle set is already in exact centroid order.
    out.clear();
    out.reserve(m_triangles.size());
    for (const MeshTriangle* t : m_triangles)
        out.emplace_back(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
}

void CQnMeshData::getTopology(Vask::CGeoTriangleTopology& out) const
{
    std::vector<Vask::CGeoTriangle3d> list;
    getTriangles(list);
    out.clear();
    out.set(list);
}

bool CQnMeshData::getMesh(Vask::CGeoMeshTrangular3d& mesh) const
{
    if (m_triangles.empty())
        return false;
    std::vector<Vask::CGeoTriangle3d> list;
    getTriangles(list);
    mesh.setTtransMartix(Vask::CGeoMatrix3d());
    return mesh.set(list, true);
}

bool CQnMeshData::copyTo(CQnMeshData& other)
{
    if (&other == this)
        return true;
    other.clear();
    if (m_vertices.empty() && m_triangles.empty())
        return true;
    other.maxX = maxX;
    other.maxY = maxY;
    other.maxZ = maxZ;
    other.minX = minX;
    other.minY = minY;
    other.minZ = minZ;
    std::vector<MeshVertex*> copies;
    copies.reserve(m_vertices.size());
    int32_t pos = 0;
    for (MeshVertex* v : m_vertices) {
        v->index = pos++;
        MeshVertex* c = new MeshVertex;
        c->x = v->x;
        c->y = v->y;
        c->z = v->z;
        other.m_vertices.insert(other.m_vertices.end(), c);
        copies.push_back(c);
    }
    for (const MeshTriangle* t : m_triangles) {
        MeshTriangle* c = other.newTriangle(copies[t->v[0]->index], copies[t->v[1]->index],
                                            copies[t->v[2]->index]);
        for (int i = 0; i < 3; ++i) {
            c->v[i]->triangles.insert(c);
            MeshEdge* e = other.edgeFor(c->v[i], c->v[(i + 1) % 3]);
            if (!e->t0)
                e->t0 = c;
            else
                e->t1 = c;
            c->e[i] = e;
        }
        other.m_triangles.insert(other.m_triangles.end(), c);
    }
    other.buildTriangleIndex();
    return true;
}

void CQnMeshData::rebuild()
{
    Vask::CGeoTriangleTopology scratch;
    getTopology(scratch);
    clear();
    setTopology(scratch, true, Vask::CGeoContext::gTol.equalPoint());
}

} // namespace QmdTriMesh
