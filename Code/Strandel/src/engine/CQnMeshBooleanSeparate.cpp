// Surface separation: where an inner edge of one open surface lies on a
// chord of another, the triangles along it are split at its lowered
// midpoint, so the first surface no longer runs along the second's chord.
#include "CQnMeshBoolean.h"

#include "BoxOctree.h"

#include <algorithm>

namespace QmdTriMesh {

namespace {

// One triangle of A to be replaced: its split edges, their lowered
// midpoints (same order) and its replacement triangles.
struct SeparationRecord {
    MeshTriangle* triangle = nullptr;
    // An edge and its midpoint share an index, so the two lists must grow together.
    std::vector<MeshEdge*> edges;
    std::vector<CGeoPoint3d> midpoints;
    std::vector<std::array<CGeoPoint3d, 3>> replacements;
};

// A null edge counts as not inner, so callers may pass a triangle's edge slots unchecked.
bool inner(const MeshEdge* e) { return e && e->t0 && e->t1; }

// Border vertices of the store, sorted by identity (membership only).
std::vector<const MeshVertex*> borderVertices(const CQnMeshData& store)
{
    std::vector<const MeshVertex*> out;
    // An edge with no triangle at all is no border either: the test asks for exactly one empty
    // side.
    for (const MeshEdge* e : store.edges())
        if ((e->t0 == nullptr) != (e->t1 == nullptr)) {
            out.push_back(e->end0);
            out.push_back(e->end1);
        }
    // Neighbouring border edges share a vertex, so repeats are expected; unique drops them only
    // because sorting puts them side by side.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The binary search relies on the pointer order that borderVertices leaves.
bool holds(const std::vector<const MeshVertex*>& sorted, const MeshVertex* v)
{
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// In a square made of two triangles the diagonal is a chord: it has a triangle on both sides, and
// its ends are corners of the border.
bool isChord(const MeshEdge* e, const std::vector<const MeshVertex*>& border)
{
    return inner(e) && holds(border, e->end0) && holds(border, e->end1);
}

// Triangles with a chord among their edges, in coordinate order.
std::vector<MeshTriangle*> chordTriangles(const CQnMeshData& store)
{
    const std::vector<const MeshVertex*> border = borderVertices(store);
    std::vector<MeshTriangle*> out;
    for (MeshTriangle* t : store.triangles())
        for (const MeshEdge* e : t->e)
            if (isChord(e, border)) {
                out.push_back(t);
                // One chord is enough; stopping here lists a triangle once even when several of
                // its edges are chords.
                break;
            }
    // Ordering by coordinates keeps the order of the later records independent of the order in the
    // store.
    std::sort(out.begin(), out.end(), [](const MeshTriangle* a, const MeshTriangle* b) {
        return triangleKeyOf(a) < triangleKeyOf(b);
    });
    return out;
}

bool sameEnds(const CGeoPoint3d& p, const CGeoPoint3d& q, const CGeoPoint3d& a,
              const CGeoPoint3d& b, const Vask::CGeoTol& tol)
{
    // The two edges may run in opposite directions, so both pairings of their ends are tried.
    return (p.isEqualTo(a, tol) && q.isEqualTo(b, tol)) ||
           (p.isEqualTo(b, tol) && q.isEqualTo(a, tol));
}

bool hasMatchingChord(const MeshEdge* s, const MeshTriangle* c,
                      const std::vector<const MeshVertex*>& borderB, const Vask::CGeoTol& tol)
{
    for (const MeshEdge* e : c->e)
        if (isChord(e, borderB) &&
            sameEnds(e->end0->point(), e->end1->point(), s->end0->point(), s->end1->point(), tol))
            return true;
    return false;
}

// Lowering is along z only: ends (0,0,0) and (2,0,4) with offset 0.5 give (1,0,1.5). Swapping the
// ends gives the same point.
CGeoPoint3d loweredMidpoint(const CGeoPoint3d& a, const CGeoPoint3d& b, double offset)
{
    return CGeoPoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2 - offset);
}

// Finds the record of t by comparing corner positions in any order, and adds s to it, or starts a
// new record. A triangle thus has one record however many of its edges are split.
void addSplitEdge(std::vector<SeparationRecord>& records, MeshTriangle* t, MeshEdge* s,
                  double offset, const Vask::CGeoTol& tol)
{
    const CGeoPoint3d m = loweredMidpoint(s->end0->point(), s->end1->point(), offset);
    for (size_t k = records.size(); k-- > 0;) {
        SeparationRecord& r = records[k];
        bool same = true;
        for (const MeshVertex* v : t->v) {
            bool found = false;
            for (const MeshVertex* w : r.triangle->v)
                found |= v->point().isEqualTo(w->point(), tol);
            same &= found;
        }
        if (!same)
            continue;
        // An edge between two chord triangles is met from both sides. Counting it twice would make
        // planReplacements, which chooses its case by the number of edges, take one split for two.
        for (const MeshEdge* e : r.edges)
            if (sameEnds(e->end0->point(), e->end1->point(), s->end0->point(), s->end1->point(),
                         tol))
                return;
        r.edges.push_back(s);
        r.midpoints.push_back(m);
        return;
    }
    records.push_back({t, {s}, {m}, {}});
}

// The replacement triangles of a record (its midpoints already lowered).
void planReplacements(SeparationRecord& r, double offset, const Vask::CGeoTol& tol)
{
    const MeshTriangle* t = r.triangle;
    CGeoPoint3d v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = t->v[i]->point();
    // Side i runs from corner i to the next one; the result is the index of its split edge, or -1
    // when that side stays whole.
    auto splitIndex = [&](int i) {
        for (size_t k = 0; k < r.edges.size(); ++k)
            if (sameEnds(r.edges[k]->end0->point(), r.edges[k]->end1->point(), v[i], v[(i + 1) % 3],
                         tol))
                return static_cast<int>(k);
        return -1;
    };
    // One split side: the midpoint is joined to the opposite corner. With side 1 split, the pieces
    // are (m, v2, v0) and (m, v0, v1), which keep the winding of the original.
    if (r.edges.size() == 1) {
        int i = 0;
        while (i < 3 && splitIndex(i) < 0)
            ++i;
        if (i == 3)
            return;
        const CGeoPoint3d& m = r.midpoints[0];
        r.replacements.push_back({m, v[(i + 1) % 3], v[(i + 2) % 3]});
        r.replacements.push_back({m, v[(i + 2) % 3], v[i]});
    } else if (r.edges.size() == 2) {
        // Two split sides: k ends at the whole side, c to d, so h is the corner the split sides
        // share.
        int k = 0;
        while (k < 3 && splitIndex(k) >= 0)
            ++k;
        if (k == 3)
            return;
        const CGeoPoint3d c = v[k], d = v[(k + 1) % 3], h = v[(k + 2) % 3];
        // Edges were recorded in the order they were met, so the midpoint of d-h is recomputed to
        // tell which stored one lies on that side: m1 is on d-h, m2 on h-c.
        const CGeoPoint3d dh = loweredMidpoint(d, h, offset);
        const bool firstIsDH = r.midpoints[0].isEqualTo(dh);
        const CGeoPoint3d m1 = firstIsDH ? r.midpoints[0] : r.midpoints[1];
        const CGeoPoint3d m2 = firstIsDH ? r.midpoints[1] : r.midpoints[0];
        r.replacements.push_back({c, d, m1});
        r.replacements.push_back({m1, h, m2});
        r.replacements.push_back({m2, c, m1});
    } else {
        // All three sides split: midpoints are recomputed from the corners, so record order does
        // not matter. Three corner triangles and a middle one result.
        const CGeoPoint3d m01 = loweredMidpoint(v[0], v[1], offset);
        const CGeoPoint3d m12 = loweredMidpoint(v[1], v[2], offset);
        const CGeoPoint3d m20 = loweredMidpoint(v[2], v[0], offset);
        r.replacements.push_back({m01, v[1], m12});
        r.replacements.push_back({m12, v[2], m20});
        r.replacements.push_back({m20, v[0], m01});
        r.replacements.push_back({m01, m12, m20});
    }
}

} // namespace

// Works in three passes: collect the split edges, plan the replacements, then edit A. The records
// point at A's triangles and edges, so planning must be over before the first deletion.
void CQnMeshBoolean::separate(CQnMeshData& a, CQnMeshData& b, double offset, double tol)
{
    if (a.triangles().empty() || b.triangles().empty())
        return;
    const std::vector<MeshTriangle*> chords = chordTriangles(a);
    if (chords.empty())
        return;
    const Vask::CGeoTol sepTol(tol, 0.01, 0.0019198621771937625);
    const std::vector<const MeshVertex*> borderB = borderVertices(b);
    std::vector<SeparationRecord> records;
    // Without an index there are no candidates, so nothing matches and A stays as it is.
    BoxOctree* index = b.triangleIndex();
    std::vector<void*> near;
    for (MeshTriangle* t : chords)
        for (MeshEdge* s : t->e) {
            // Any inner edge of a chord triangle is tried here, not just the chord that put the
            // triangle on the list.
            if (!inner(s))
                continue;
            near.clear();
            const MeshVertex* p = s->end0;
            const MeshVertex* q = s->end1;
            if (index)
                index->queryBox(OctBox(std::min(p->x, q->x), std::min(p->y, q->y),
                                       std::min(p->z, q->z), std::max(p->x, q->x),
                                       std::max(p->y, q->y), std::max(p->z, q->z)),
                                near);
            // The box query only narrows the choice; a match needs a chord of B with the same ends
            // within tolerance.
            const bool match = std::any_of(near.begin(), near.end(), [&](void* c) {
                return hasMatchingChord(s, static_cast<MeshTriangle*>(c), borderB, sepTol);
            });
            if (!match)
                continue;
            addSplitEdge(records, t, s, offset, sepTol);
            // The neighbour is split at the same lowered point, even if it has no chord itself;
            // otherwise the surface would open along this edge.
            if (MeshTriangle* other = s->other(t))
                addSplitEdge(records, other, s, offset, sepTol);
        }
    for (size_t k = records.size(); k-- > 0;)
        planReplacements(records[k], offset, sepTol);
    for (size_t k = records.size(); k-- > 0;) {
        const SeparationRecord& r = records[k];
        a.deleteTriangle(r.triangle);
        // Replacements hold coordinates, not vertex records, so they stay valid after the
        // deletion; their corners are looked up or added anew.
        for (size_t j = r.replacements.size(); j-- > 0;) {
            const auto& c = r.replacements[j];
            a.addTriangle(a.addVertex(c[0], -1), a.addVertex(c[1], -1), a.addVertex(c[2], -1));
        }
    }
}

} // namespace QmdTriMesh
