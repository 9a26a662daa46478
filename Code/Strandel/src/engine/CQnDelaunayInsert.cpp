// Incremental changes to a triangulation already in the store: one vertex
// inserted where the triangle index finds it, and constraint edges enforced
// by re-triangulating the corridors they cross.
#include "CQnDelaunay.h"

#include "CGeoTol.h"
#include "GeoPredicates.h"
#include "GeoPredicatesExact.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <utility>

namespace QmdTriMesh {

namespace {

using Vask::exact::orient2d;

// Exact sign of the turn a, b, c in plan: positive when c lies left of a to b, 0 when the three
// are collinear.
int orient(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c)
{
    return orient2d(a->x, a->y, b->x, b->y, c->x, c->y);
}

int cornerOf(const MeshTriangle* t, const MeshVertex* v)
{
    for (int i = 0; i < 3; ++i)
        if (t->v[i] == v)
            return i;
    return -1;
}

// v lies exactly on the open segment s-b in plan.
bool onSegment(const MeshVertex* v, const MeshVertex* s, const MeshVertex* b)
{
    if (v == s || v == b || orient(s, b, v) != 0)
        return false;
    // The projection is left undivided and compared with the squared length. With s (0,0), b (4,0)
    // and v (1,0), t is 4 and the limit 16, so v is between the ends; at either end the strict
    // tests fail.
    const double dx = b->x - s->x, dy = b->y - s->y;
    const double t = (v->x - s->x) * dx + (v->y - s->y) * dy;
    return t > 0.0 && t < dx * dx + dy * dy;
}

} // namespace

MeshTriangle* CQnDelaunay::locateByIndex(double x, double y, double tol, int& code) const
{
    // 1 means outside, and stays the answer on each path that finds no triangle.
    code = 1;
    if (!m_store || m_store->triangles().empty())
        return nullptr;
    const BoxOctree* index = m_store->triangleIndex();
    if (!index || !index->root())
        return nullptr;
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    const OctBox& all = index->root()->box();
    std::vector<void*> found;
    // The box spans the index's whole z range, so that height does not exclude a triangle lying
    // over or under the plan position.
    index->queryBox(OctBox(x - eq, y - eq, all.lo[2], x + eq, y + eq, all.hi[2]), found);
    const CGeoPoint3d p(x, y, 0.0);
    for (void* item : found) {
        MeshTriangle* t = static_cast<MeshTriangle*>(item);
        const int c =
            locatePointInTriangle2d(p, t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), tol);
        // Zero and negative codes both count as a hit, so for a point on a shared edge the
        // triangle the query lists first is answered.
        if (c <= 0) {
            code = c;
            return t;
        }
    }
    return nullptr;
}

void CQnDelaunay::splitInsert(MeshTriangle* t, int code, MeshVertex* p)
{
    // The corners are copied first because t is deleted before its replacements are added.
    MeshVertex* v[3] = {t->v[0], t->v[1], t->v[2]};
    if (code == 0) {
        m_store->deleteTriangle(t);
        for (int i = 0; i < 3; ++i)
            m_store->addTriangle(v[i], v[(i + 1) % 3], p);
        return;
    }
    // Codes -1 to -3 become edge 0 to 2: -2 gives i = 1, the edge v[1] v[2]. A corner code of -4
    // would index past the array, so the caller must turn it away beforehand.
    const int i = -code - 1;
    MeshVertex *a = v[i], *b = v[(i + 1) % 3], *c = v[(i + 2) % 3];
    // The neighbour and its far corner d are read while t still exists, as they are reached
    // through t's edge.
    MeshTriangle* n = t->e[i] ? t->e[i]->other(t) : nullptr;
    MeshVertex* d = nullptr;
    if (n)
        for (int k = 0; k < 3; ++k)
            if (n->v[k] != a && n->v[k] != b)
                d = n->v[k];
    m_store->deleteTriangle(t);
    // P replaces b in one half and a in the other, which keeps the turning direction of a, b, c.
    m_store->addTriangle(a, p, c);
    m_store->addTriangle(p, b, c);
    if (n && d) {
        m_store->deleteTriangle(n);
        // The neighbour runs along the shared edge the other way, from b to a, so its halves start
        // b, p and p, a to stay counter-clockwise.
        m_store->addTriangle(b, p, d);
        m_store->addTriangle(p, a, d);
    }
}

bool CQnDelaunay::cavityInsert(MeshTriangle* t, MeshVertex* p)
{
    // The triangles whose circumcircle holds P (or passes through it),
    // reached from t through such triangles.
    auto taken = [p](const MeshTriangle* c) {
        // A point exactly on the circle counts as held, so cocircular neighbours join the cavity
        // too.
        return Vask::inCircle(p->x, p->y, c->v[0]->x, c->v[0]->y, c->v[1]->x, c->v[1]->y,
                              c->v[2]->x, c->v[2]->y) >= 0;
    };
    if (!taken(t))
        return false;
    std::vector<MeshTriangle*> cavity{t}, stack{t};
    while (!stack.empty()) {
        MeshTriangle* c = stack.back();
        stack.pop_back();
        for (int i = 2; i >= 0; --i) {
            MeshTriangle* n = c->e[i] ? c->e[i]->other(c) : nullptr;
            if (n && std::find(cavity.begin(), cavity.end(), n) == cavity.end() && taken(n)) {
                cavity.push_back(n);
                stack.push_back(n);
            }
        }
    }
    // Its border: the directed edges of the cavity's triangles that no other
    // cavity triangle shares.
    std::vector<std::pair<MeshVertex*, MeshVertex*>> border;
    for (const MeshTriangle* c : cavity)
        for (int i = 0; i < 3; ++i) {
            MeshVertex *a = c->v[i], *b = c->v[(i + 1) % 3];
            const MeshTriangle* n = c->e[i] ? c->e[i]->other(c) : nullptr;
            if (!n || std::find(cavity.begin(), cavity.end(), n) == cavity.end())
                border.emplace_back(a, b);
        }
    // A fan from P over that border is only a triangulation when P sees
    // every border edge from inside; else only the triangle at P is split.
    for (const auto& e : border)
        if (orient(e.first, e.second, p) <= 0)
            return false;
    for (MeshTriangle* c : cavity)
        m_store->deleteTriangle(c);
    for (const auto& e : border)
        m_store->addTriangle(e.first, e.second, p);
    return !border.empty();
}

bool CQnDelaunay::insertVertexIndexed(MeshVertex* p, double tol)
{
    if (!m_store || !p)
        return false;
    int code = 1;
    MeshTriangle* t = locateByIndex(p->x, p->y, tol, code);
    // At a corner another vertex already holds the plan position, so P is left unconnected.
    if (!t || code == -4)
        return false;
    // On a hull edge the cavity would keep that edge in its border with P on it, and the fan test
    // would refuse it; the triangle is split directly. An edge with a neighbour goes on to the
    // cavity, which can take in both sides.
    if (code < 0) {
        const MeshEdge* e = t->e[-code - 1];
        if (!e || !e->other(t)) {
            splitInsert(t, code, p);
            return true;
        }
    }
    if (cavityInsert(t, p))
        return true;
    splitInsert(t, code, p);
    return true;
}

MeshTriangle* CQnDelaunay::crossToNeighbour(MeshTriangle* t, MeshVertex* u, MeshVertex* w,
                                            const MeshVertex* s, const MeshVertex* b)
{
    // Tolerance 0 is passed, so no slack widens the crossing test. Null means either no crossing
    // or a hull edge with nothing behind it; cutCorridor treats both as no way on.
    if (!t || !u || !w || !segmentsCross2d(s->point(), b->point(), u->point(), w->point(), 0.0))
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        MeshEdge* e = t->e[i];
        if (e && ((e->end0 == u && e->end1 == w) || (e->end0 == w && e->end1 == u))) {
            return e->other(t);
        }
    }
    return nullptr;
}

// Walks from s towards b and removes the triangles crossed. True means a corridor was cut as far
// as reached and both chains are ready to fill. False with reached set means an existing edge
// already leads from s to that vertex; false with reached null means the walk found no way
// through.
bool CQnDelaunay::cutCorridor(MeshVertex* s, MeshVertex* b, std::vector<MeshVertex*>& right,
                              std::vector<MeshVertex*>& left, MeshVertex*& reached)
{
    reached = nullptr;
    right.assign(1, s);
    left.assign(1, s);
    MeshTriangle* c = nullptr;
    MeshVertex *rb = nullptr, *la = nullptr;
    // The corridor's triangles; they go only once it reaches its end, so a
    // walk that leaves the mesh leaves no gap.
    std::vector<MeshTriangle*> doomed;
    const std::vector<MeshTriangle*> around(s->triangles.begin(), s->triangles.end());
    for (MeshTriangle* t : around) {
        const int k = cornerOf(t, s);
        // With t counter-clockwise and seen from s, nb is on the right of the line to b and na on
        // the left, which decides the chain each one joins.
        MeshVertex* nb = t->v[(k + 1) % 3];
        MeshVertex* na = t->v[(k + 2) % 3];
        if (nb == b || na == b) {
            reached = b;
            return false;
        }
        // A vertex exactly on the line ends this piece early; enforceEdge carries on from there.
        if (onSegment(nb, s, b)) {
            reached = nb;
            return false;
        }
        if (onSegment(na, s, b)) {
            reached = na;
            return false;
        }
        if (MeshTriangle* n = crossToNeighbour(t, nb, na, s, b)) {
            doomed.push_back(t);
            right.push_back(nb);
            left.push_back(na);
            rb = nb;
            la = na;
            c = n;
            break;
        }
    }
    // One step per stored triangle at most, so the walk ends even if it should come back to a
    // triangle.
    for (size_t guard = m_store->triangles().size() + 1; c && guard; --guard) {
        MeshVertex* h = nullptr;
        for (int i = 0; i < 3; ++i)
            if (c->v[i] != rb && c->v[i] != la)
                h = c->v[i];
        if (!h)
            break;
        if (h == b || onSegment(h, s, b)) {
            reached = h;
            // The end vertex goes in front of the right chain, so it reads h, s, r1, r2 and its
            // first edge h to s is the enforced one, the base that triangulatePolygonDelaunay
            // expects.
            right.insert(right.begin(), h);
            left.push_back(h);
            doomed.push_back(c);
            break;
        }
        // If the line leaves between rb and h, then h is on the left and becomes the new left end;
        // otherwise leaving between la and h puts it on the right.
        if (MeshTriangle* n = crossToNeighbour(c, rb, h, s, b)) {
            doomed.push_back(c);
            left.push_back(h);
            la = h;
            c = n;
        } else if (MeshTriangle* n2 = crossToNeighbour(c, la, h, s, b)) {
            doomed.push_back(c);
            right.push_back(h);
            rb = h;
            c = n2;
        } else {
            break;
        }
    }
    // Breaking off without an end vertex lands here before a triangle is deleted, so the mesh is
    // as it was.
    if (!reached || right.size() < 3) {
        right.clear();
        left.clear();
        return false;
    }
    for (MeshTriangle* t : doomed)
        m_store->deleteTriangle(t);
    // Gathered as s, l1, l2, h, the left chain becomes h, l2, l1, s by reversing and s, h, l2, l1
    // by the rotation: counter-clockwise, with the enforced edge s to h first.
    std::reverse(left.begin(), left.end());
    std::rotate(left.begin(), left.end() - 1, left.end());
    return true;
}

// Takes a counter-clockwise chain with the enforced edge first, as cutCorridor leaves it. Three
// vertices need no triangulating and are added directly.
bool CQnDelaunay::fillPolygon(const std::vector<MeshVertex*>& chain)
{
    if (chain.size() < 3)
        return false;
    if (chain.size() == 3)
        return m_store->addTriangle(chain[0], chain[1], chain[2]) != nullptr;
    std::vector<CGeoPoint3d> pts;
    pts.reserve(chain.size());
    for (const MeshVertex* v : chain)
        pts.push_back(v->point());
    std::vector<std::array<int, 3>> tris;
    if (!triangulatePolygonDelaunay(pts, tris))
        return false;
    // The triples are positions in pts, which has the order of chain, so they pick the stored
    // vertices directly.
    for (const std::array<int, 3>& t : tris)
        m_store->addTriangle(chain[t[0]], chain[t[1]], chain[t[2]]);
    return true;
}

void CQnDelaunay::enforceEdge(MeshVertex* a, MeshVertex* b)
{
    MeshVertex* s = a;
    std::vector<MeshVertex*> right, left;
    // Each pass moves s on to a vertex further along the line, so the vertex count bounds the
    // passes.
    for (size_t guard = m_store->vertices().size() + 1; guard; --guard) {
        MeshVertex* reached = nullptr;
        if (cutCorridor(s, b, right, left, reached)) {
            if (!fillPolygon(right))
                ++m_report.failedCorridors;
            if (!fillPolygon(left))
                ++m_report.failedCorridors;
        }
        // A null reached means the walk was stuck, and the rest of the edge is given up without
        // counting a failed corridor.
        if (!reached || reached == b)
            return;
        s = reached;
    }
}

void CQnDelaunay::recoverConstraint(const ConstraintEdge& edge)
{
    MeshVertex *a = edge.start, *b = edge.end;
    if (!m_store || !a || !b || a == b)
        return;
    // The stored vertices on the edge, in 3D within the point tolerance, in
    // order from a to b.
    std::vector<std::pair<double, MeshVertex*>> on;
    if (const BoxOctree* index = m_store->vertexIndex(); index && index->root()) {
        const OctBox& all = index->root()->box();
        std::vector<void*> found;
        index->queryBox(OctBox(std::min(a->x, b->x), std::min(a->y, b->y), all.lo[2],
                               std::max(a->x, b->x), std::max(a->y, b->y), all.hi[2]),
                        found);
        // Sorting by address only serves to bring repeated hits together, so that a vertex is
        // taken once; the order along the edge comes later from t.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        const double eq = Vask::CGeoContext::gTol.equalPoint();
        const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
        const double len2 = dx * dx + dy * dy + dz * dz;
        for (void* item : found) {
            MeshVertex* v = static_cast<MeshVertex*>(item);
            // The length test also keeps the division below from dividing by zero.
            if (v == a || v == b || !(len2 > 0.0))
                continue;
            // Position of v's foot along the edge as a fraction: for a (0,0,0), b (10,0,0) and v
            // (4,0,0) it is 40 / 100 = 0.4. The ends themselves are excluded.
            const double t = ((v->x - a->x) * dx + (v->y - a->y) * dy + (v->z - a->z) * dz) / len2;
            if (!(t > 0.0 && t < 1.0))
                continue;
            const double ox = a->x + t * dx - v->x, oy = a->y + t * dy - v->y,
                         oz = a->z + t * dz - v->z;
            // Measured in 3D, so a vertex well above or below the edge is not a split point here,
            // though cutCorridor, working in plan, still stops at one exactly on the line.
            if (ox * ox + oy * oy + oz * oz <= eq * eq)
                on.emplace_back(t, v);
        }
        std::sort(on.begin(), on.end());
    }
    MeshVertex* prev = a;
    for (const auto& o : on) {
        if (o.second != prev)
            enforceEdge(prev, o.second);
        prev = o.second;
    }
    // The last piece, or the whole edge when no vertex lies on it.
    if (prev != b)
        enforceEdge(prev, b);
}

} // namespace QmdTriMesh
