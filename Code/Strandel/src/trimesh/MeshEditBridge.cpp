/*
 * Runs mesh edits in coordinates close to zero and carries the results back. An edit takes the
 * mesh's topology, picks a local origin, loads the shifted points into a store, lets CQnMeshTrans
 * work on that store, and adds the same origin again when writing the triangles out. Outlines and
 * points passed in must be shifted by that origin too, and two meshes used together share one.
 * Failures, including standard exceptions, come back as false.
 */
#include "MeshEditBridge.h"

#include "CGeoContext.h"
#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"
#include "CQnMeshTrans.h"
#include "TopologyMerge.h"

#include <array>
#include <cmath>
#include <exception>

using Vask::CGeoPoint3d;
using Vask::CGeoTriangle3d;

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Per axis, a whole-numbered origin near the middle of the range when the
// range lies far from zero, else zero: moving by it and back is exact.
double axisOrigin(double lo, double hi)
{
    // For 500000 to 500100 the extent is 100 and the low end exceeds it, so the origin is 500050.
    // For -10 to 50 the extent is 60, neither test holds, and the origin stays zero.
    const double extent = hi - lo;
    // Written as a negation so that a NaN bound, for which both comparisons are false, also gives
    // zero.
    if (!(lo > extent || hi < -extent))
        return 0.0;
    // Each end is halved before adding, since the sum of two very large ends could overflow.
    const double mid = std::round(lo / 2.0 + hi / 2.0);
    return std::isfinite(mid) ? mid : 0.0;
}

// The box of the points put together, lo..hi (empty while `any` is false).
struct PointBox {
    bool any = false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    void add(const std::vector<CGeoPoint3d>& points)
    {
        for (const CGeoPoint3d& p : points) {
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], c[k]) : c[k];
                hi[k] = any ? std::max(hi[k], c[k]) : c[k];
            }
            // Set only after all three axes, so the first point seeds each of them. Set inside the
            // axis loop, y and z would be compared with the initial zeros.
            any = true;
        }
    }
    CGeoPoint3d origin() const
    {
        // With no points added the bounds are still zero, which gives a zero origin.
        return CGeoPoint3d(axisOrigin(lo[0], hi[0]), axisOrigin(lo[1], hi[1]),
                           axisOrigin(lo[2], hi[2]));
    }
};

// The local origin of the meshes' points together.
CGeoPoint3d localOrigin(const std::vector<const Vask::CGeoTriangleTopology*>& topos)
{
    // One box spans all the meshes, so distance between them counts as extent: x ranges 1000 to
    // 1010 and 5000 to 5010 join to an extent of 4010, and that axis keeps origin zero.
    PointBox box;
    for (const Vask::CGeoTriangleTopology* t : topos)
        box.add(t->points());
    return box.origin();
}

CGeoPoint3d toLocal(const CGeoPoint3d& p, const CGeoPoint3d& o)
{
    return CGeoPoint3d(p.x - o.x, p.y - o.y, p.z - o.z);
}

std::vector<CGeoPoint3d> toLocal(const std::vector<CGeoPoint3d>& pts, const CGeoPoint3d& o)
{
    std::vector<CGeoPoint3d> out;
    out.reserve(pts.size());
    for (const CGeoPoint3d& p : pts)
        out.push_back(toLocal(p, o));
    return out;
}

void loadLocal(CQnMeshData& store, const Vask::CGeoTriangleTopology& topo, const CGeoPoint3d& o)
{
    Vask::CGeoTriangleTopology moved;
    // Only the points move; the index lists pass through as they are, so the faces still name the
    // same points.
    moved.set(toLocal(topo.points(), o), topo.indexs());
    store.setTopology(moved, true, eqPoint());
}

// Undoes the shift made by loadLocal, so `o` must be the origin the store was loaded with. The
// triangles come out as plain corner points, without shared indexes.
std::vector<CGeoTriangle3d> worldTriangles(const CQnMeshData& store, const CGeoPoint3d& o)
{
    std::vector<CGeoTriangle3d> local;
    store.getTriangles(local);
    std::vector<CGeoTriangle3d> out;
    out.reserve(local.size());
    auto back = [&](const CGeoPoint3d& p) { return CGeoPoint3d(p.x + o.x, p.y + o.y, p.z + o.z); };
    for (const CGeoTriangle3d& t : local)
        out.emplace_back(back(t.A()), back(t.B()), back(t.C()));
    return out;
}

// Writes the store into the mesh; an empty store writes nothing (false).
bool writeWorld(const CQnMeshData& store, const CGeoPoint3d& o, Vask::CGeoMeshTrangular3d& mesh)
{
    if (store.triangles().empty())
        return false;
    // The transform the mesh had is replaced by a default one before the new triangles, already
    // shifted back, are set.
    mesh.setTtransMartix(Vask::CGeoMatrix3d());
    return mesh.set(worldTriangles(store, o), true);
}

Vask::CGeoTriangleTopology topologyOf(const Vask::CGeoMeshTrangular3d& mesh)
{
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    return topo;
}

} // namespace

// Cuts the mesh along the outline and hands back the two sides. A failed cut, or one that leaves
// both sides empty, returns before `inner` and `outer` are touched.
bool meshDig(const Vask::CGeoMeshTrangular3d& mesh, const std::vector<CGeoPoint3d>& outline,
             const std::vector<Vask::CGeoPolyline3d>* holes, DigMethod method,
             Vask::CGeoMeshTrangular3d& inner, Vask::CGeoMeshTrangular3d& outer)
{
    try {
        const Vask::CGeoTriangleTopology topo = topologyOf(mesh);
        const CGeoPoint3d o = localOrigin({&topo});
        const std::vector<CGeoPoint3d> ring = toLocal(outline, o);
        CQnMeshData in, out;
        // A non-null list takes this branch even when it is empty. One run on one store fills both
        // sides here, unlike the branch without holes.
        if (holes) {
            std::vector<Vask::CGeoPolyline3d> local;
            for (const Vask::CGeoPolyline3d& h : *holes)
                local.emplace_back(toLocal(h.controlPoints(), o));
            CQnMeshData store;
            loadLocal(store, topo, o);
            CQnMeshTrans trans(&store);
            const bool ok = method == DigMethod::Trace
                                ? trans.digWithHoles(ring, local, in, out)
                                : trans.embedOutlineWithHoles(ring, local, in, out);
            if (!ok)
                return false;
        } else {
            // Two runs on fresh loads: one keeps what lies inside, the
            // other what lies outside.
            for (int mark = 0; mark < 2; ++mark) {
                // The edit changes its store in place, so the second run cannot reuse the first
                // one's. Mark 0 leaves its result in `in`, mark 1 in `out`.
                CQnMeshData& store = mark == 0 ? in : out;
                loadLocal(store, topo, o);
                CQnMeshTrans trans(&store);
                const uint8_t value = static_cast<uint8_t>(mark);
                if (!(method == DigMethod::Trace ? trans.dig(ring, value)
                                                 : trans.embedOutline(ring, value)))
                    return false;
            }
        }
        if (in.triangles().empty() && out.triangles().empty())
            return false;
        // Both are cleared first because writeWorld leaves a mesh alone when its store is empty. A
        // side without triangles thus ends up cleared, and the call still succeeds.
        inner.clear();
        outer.clear();
        writeWorld(in, o, inner);
        writeWorld(out, o, outer);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Splits the mesh into parts, trying the index-based way first and falling back to a store when
// the faces do not reduce to triples or explodeIndexed declines. `parts` is replaced only on
// success.
bool meshExplode(const Vask::CGeoMeshTrangular3d& mesh,
                 std::vector<std::vector<CGeoTriangle3d>>& parts)
{
    try {
        // The merged points and index triples the mesh's topology would
        // hold, without a list per face.
        std::vector<CGeoPoint3d> points;
        std::vector<std::array<int32_t, 3>> faces;
        const bool flat = Vask::mergedFaceTriples(mesh.faces(), eqPoint(), points, faces);
        std::vector<std::vector<CGeoTriangle3d>> out;
        std::vector<std::vector<uint32_t>> found;
        PointBox box;
        box.add(points);
        const CGeoPoint3d o = box.origin();
        if (flat && explodeIndexed(points, faces, o, eqPoint(), found)) {
            // The points as the store would give them back.
            auto held = [&](int32_t i) {
                // Subtracting and adding the origin is not a no-op when a step rounds. Returning
                // the point directly could differ in the last bits from what the store branch
                // gives.
                const CGeoPoint3d l = toLocal(points[static_cast<size_t>(i)], o);
                return CGeoPoint3d(l.x + o.x, l.y + o.y, l.z + o.z);
            };
            for (const std::vector<uint32_t>& part : found) {
                out.emplace_back();
                out.back().reserve(part.size());
                for (uint32_t f : part)
                    out.back().emplace_back(held(faces[f][0]), held(faces[f][1]),
                                            held(faces[f][2]));
            }
        } else {
            // The store decides: loaded from the mesh's topology.
            Vask::CGeoTriangleTopology topo;
            // Triples already merged are reused as index lists; otherwise the mesh builds its own
            // topology.
            if (flat) {
                std::vector<std::vector<int>> lists(faces.size());
                for (size_t f = 0; f < faces.size(); ++f)
                    lists[f] = {faces[f][0], faces[f][1], faces[f][2]};
                topo.set(points, lists);
            } else {
                topo = topologyOf(mesh);
            }
            // Computed again from this topology, whose points need not be the ones boxed above.
            // Every exploded store is shifted back by it.
            const CGeoPoint3d to = localOrigin({&topo});
            CQnMeshData store;
            loadLocal(store, topo, to);
            std::vector<std::unique_ptr<CQnMeshData>> stores;
            CQnMeshTrans(&store).explode(stores);
            for (const std::unique_ptr<CQnMeshData>& s : stores)
                out.push_back(worldTriangles(*s, to));
        }
        if (out.empty())
            return false;
        parts = std::move(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Moves vertices in a shifted copy of the mesh. The write runs only after the edit succeeds, so a
// refused edit, or one that empties the store, leaves the mesh unchanged.
bool meshMoveVertices(Vask::CGeoMeshTrangular3d& mesh, const std::vector<CGeoPoint3d>& points,
                      const std::vector<CGeoPoint3d>& outline)
{
    try {
        const Vask::CGeoTriangleTopology topo = topologyOf(mesh);
        const CGeoPoint3d o = localOrigin({&topo});
        CQnMeshData store;
        loadLocal(store, topo, o);
        return CQnMeshTrans(&store).moveVertices(toLocal(points, o), toLocal(outline, o)) &&
               writeWorld(store, o, mesh);
    } catch (const std::exception&) {
        return false;
    }
}

bool meshMoveVertex(Vask::CGeoMeshTrangular3d& mesh, const CGeoPoint3d& point, double dz,
                    double radius, int mode)
{
    try {
        const Vask::CGeoTriangleTopology topo = topologyOf(mesh);
        const CGeoPoint3d o = localOrigin({&topo});
        CQnMeshData store;
        loadLocal(store, topo, o);
        // Only the point is a position and needs shifting; `dz` and `radius` are lengths, which a
        // shift of origin does not alter.
        return CQnMeshTrans(&store).moveVertex(toLocal(point, o), dz, radius, mode) &&
               writeWorld(store, o, mesh);
    } catch (const std::exception&) {
        return false;
    }
}

bool meshAmendEdge(Vask::CGeoMeshTrangular3d& mesh, double degrees)
{
    try {
        const Vask::CGeoTriangleTopology topo = topologyOf(mesh);
        const CGeoPoint3d o = localOrigin({&topo});
        CQnMeshData store;
        loadLocal(store, topo, o);
        // An angle does not depend on the origin, so `degrees` goes in as given.
        return CQnMeshTrans(&store).amendEdge(degrees) && writeWorld(store, o, mesh);
    } catch (const std::exception&) {
        return false;
    }
}

bool meshMovePart(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoMeshTrangular3d& other,
                  double clearance)
{
    try {
        const Vask::CGeoTriangleTopology ta = topologyOf(mesh), tb = topologyOf(other);
        // Both meshes need the same origin: with one each, their relative position would be lost
        // and the clearance would be measured against a displaced mesh.
        const CGeoPoint3d o = localOrigin({&ta, &tb});
        CQnMeshData a, b;
        loadLocal(a, ta, o);
        loadLocal(b, tb, o);
        // Only the first store is written back; the other mesh just serves as the reference.
        return CQnMeshTrans(&a).movePart(b, clearance) && writeWorld(a, o, mesh);
    } catch (const std::exception&) {
        return false;
    }
}

// Tests two meshes against each other without changing either. False also covers an exception, so
// it does not prove that they are apart.
bool meshIsAcross(const Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoMeshTrangular3d& other)
{
    try {
        const Vask::CGeoTriangleTopology ta = topologyOf(mesh), tb = topologyOf(other);
        const CGeoPoint3d o = localOrigin({&ta, &tb});
        CQnMeshData a, b;
        loadLocal(a, ta, o);
        loadLocal(b, tb, o);
        // Required by the call, but the points it collects are dropped; only the yes or no is
        // returned.
        std::vector<CGeoPoint3d> points;
        return CQnMeshTrans(&a).isAcross(b, points);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace QmdTriMesh
