/*
 * Supplies the base mesh engine's behaviour and the process-wide choice of which engine is in use.
 * Border extraction and polyline projection are worked out here, while the other operations answer
 * false or 0 and leave their arguments untouched. Borders come from matching directed edges
 * between triangles; projection cuts faces with vertical planes and hands the pieces to LinkSeg.
 * Callers reach an engine through one atomic pointer, which falls back to the in-house engine
 * while it is null. A separate helper sorts closed lines into one outer ring and its holes by plan
 * area.
 */
#include "GeoMeshEngine.h"

#include "CGeoMeshTrangular3d.h"
#include "GeoSegmentLink.h"
#include "MeshEngineBridge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace Vask {

CGeoMeshEngine::~CGeoMeshEngine() = default;

bool CGeoMeshEngine::triangulatePoints(const std::vector<CGeoPoint3d>&, CGeoTriangleTopology&)
{
    return false;
}

// Collects every directed edge first, then keeps those without a reverse twin and walks them into
// rings. Triangles (0,1,2) and (0,2,3) cancel 2-0 against 0-2, leaving the ring 0,1,2,3,0 with its
// first point repeated at the end. Neighbours must be wound alike: otherwise their shared edge has
// no twin and counts as border from both sides.
bool CGeoMeshEngine::borderLines(const CGeoTriangleTopology& topo,
                                 std::vector<CGeoPolyline3d>& lines)
{
    lines.clear();
    const std::vector<CGeoPoint3d>& pts = topo.points();
    // Directed edges; a border edge has no twin running the other way.
    std::unordered_map<uint64_t, int> count;
    // The start index fills the high 32 bits, so a-b and b-a get different keys.
    auto key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
    for (const std::vector<int>& t : topo.indexs()) {
        if (t.size() < 3)
            continue;
        for (unsigned k = 0; k < 3; ++k)
            ++count[key(static_cast<uint32_t>(t[k]), static_cast<uint32_t>(t[(k + 1) % 3]))];
    }
    // A multimap, because several border edges can leave one vertex where rings touch at a corner.
    std::unordered_multimap<uint32_t, uint32_t> next;
    std::vector<std::pair<uint32_t, uint32_t>> border;
    for (const std::vector<int>& t : topo.indexs()) {
        if (t.size() < 3)
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t[k]);
            const uint32_t b = static_cast<uint32_t>(t[(k + 1) % 3]);
            if (count.find(key(b, a)) == count.end()) {
                next.emplace(a, b);
                border.emplace_back(a, b);
            }
        }
    }
    std::unordered_map<uint64_t, bool> used;
    for (const auto& start : border) {
        // Edges are marked rather than vertices, so a vertex shared by two rings can be passed
        // through more than once.
        if (used[key(start.first, start.second)])
            continue;
        std::vector<CGeoPoint3d> ring{pts[start.first]};
        uint32_t at = start.first;
        uint32_t to = start.second;
        while (true) {
            used[key(at, to)] = true;
            ring.push_back(pts[to]);
            if (to == start.first)
                break;
            bool found = false;
            auto range = next.equal_range(to);
            for (auto it = range.first; it != range.second; ++it) {
                if (!used[key(to, it->second)]) {
                    at = to;
                    to = it->second;
                    found = true;
                    break;
                }
            }
            // No unused edge leads on: the chain is kept open, as far as it got.
            if (!found)
                break;
        }
        lines.emplace_back(ring);
    }
    // False also for a closed mesh, where every edge has its twin.
    return !lines.empty();
}

bool CGeoMeshEngine::borderLinesByPoints(const CGeoTriangleTopology&,
                                         const std::vector<CGeoVertex3d>&,
                                         const std::vector<CGeoPolyline3d>&,
                                         std::vector<CGeoPolyline3d>&,
                                         std::vector<std::vector<CGeoPolyline3d>>&)
{
    return false;
}

int CGeoMeshEngine::ubietyOfPoint(const CGeoTriangleTopology&, const CGeoPoint3d&,
                                  const CGeoVector3d&)
{
    return 0;
}

bool CGeoMeshEngine::isInclusion(const CGeoTriangleTopology&, const CGeoTriangleTopology&)
{
    return false;
}

bool CGeoMeshEngine::refresh(CGeoMeshTrangular3d&, const CGeoPolyline3d&,
                             const std::vector<CGeoPolyline3d>&, const std::vector<CGeoPolyline3d>&,
                             const std::vector<CGeoPoint3d>&)
{
    return false;
}

bool CGeoMeshEngine::swapEdges(CGeoMeshTrangular3d&, const CGeoPolyline3d&) { return false; }

bool CGeoMeshEngine::separate(CGeoMeshTinSurface3d&, const CGeoMeshTinSurface3d&, double, double)
{
    return false;
}

// Each segment cuts the faces under it by the vertical plane through it; the
// pieces within the segment are linked.
bool CGeoMeshEngine::projectPolyline(const CGeoMeshTrangular3d& mesh,
                                     const std::vector<CGeoPoint3d>& points, bool closed,
                                     std::vector<CGeoPolyline3d>& out, double tolerance)
{
    // Built apart from out, so the early return below leaves the caller's lines as they were.
    std::vector<CGeoPolyline3d> result;
    std::vector<CGeoPoint3d> pts = points;
    if (closed && points.size() > 2 && !points.front().isEqualTo(points.back()))
        pts.push_back(points.front());
    const size_t n = pts.size();
    if (n < 2 || mesh.faceCount() == 0)
        return false;
    CGeoTol tol;
    tol.setEqualPoint(tolerance);
    const CGeoExtents3d meshBox = mesh.extents();
    std::vector<CGeoLineSeg3d> pieces;
    std::vector<const CGeoTriangleFace*> faces;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoPoint3d& a3 = pts[k];
        const CGeoPoint3d& b3 = pts[k + 1];
        const double ax = a3.x, ay = a3.y;
        const double dx = b3.x - ax, dy = b3.y - ay;
        const double len2 = dx * dx + dy * dy;
        // A segment without plan length gives the curtain no direction, and len2 is a divisor
        // below; the negated test also drops a NaN.
        if (!(len2 > 0.0))
            continue;
        const double eq = tol.equalPoint();
        // The box spans the mesh's whole height, so the segment's own z plays no part in which
        // faces are found.
        CGeoExtents3d box(std::min(ax, b3.x) - eq, std::min(ay, b3.y) - eq,
                          meshBox.minPoint().z - 10.0, std::max(ax, b3.x) + eq,
                          std::max(ay, b3.y) + eq, meshBox.maxPoint().z + 10.0);
        faces.clear();
        mesh.facesInBox(box, faces);
        for (const CGeoTriangleFace* f : faces) {
            // Signed plan distances of the corners from the curtain's line.
            double s[3];
            CGeoPoint3d v[3];
            for (unsigned i = 0; i < 3; ++i) {
                v[i] = (*f)[i];
                // Scaled by the segment's plan length: with d = (2, 0), a corner 3 to the left
                // gives 6. Only signs and ratios are used, so the scale drops out.
                s[i] = dx * (v[i].y - ay) - dy * (v[i].x - ax);
            }
            // The points where the triangle's edges cross the curtain's plane.
            std::vector<CGeoPoint3d> cut;
            for (unsigned i = 0; i < 3; ++i) {
                const unsigned j = (i + 1) % 3;
                // A corner exactly on the line is added here once; the strict signs below keep its
                // two edges from adding it again.
                if (s[i] == 0.0)
                    cut.push_back(v[i]);
                if ((s[i] < 0.0 && s[j] > 0.0) || (s[i] > 0.0 && s[j] < 0.0)) {
                    // With s of 6 and -2 the crossing lies at 6 / 8 = 0.75 of the edge.
                    const double t = s[i] / (s[i] - s[j]);
                    cut.push_back(v[i] + (v[j] - v[i]) * t);
                }
            }
            // A triangle touching the plane at a single corner leaves no piece.
            if (cut.size() < 2)
                continue;
            // Position along the segment in plan (0 at a, 1 at b), clipped.
            auto param = [&](const CGeoPoint3d& p) {
                return ((p.x - ax) * dx + (p.y - ay) * dy) / len2;
            };
            CGeoPoint3d p = cut[0], q = cut[1];
            for (size_t c = 2; c < cut.size(); ++c)
                if (p.distanceToSqrd(cut[c]) > p.distanceToSqrd(q))
                    q = cut[c];
            double tp = param(p), tq = param(q);
            if (tp > tq) {
                std::swap(p, q);
                std::swap(tp, tq);
            }
            // Requiring tq > tp drops cuts that are vertical in plan and keeps the divisions below
            // from dividing by zero.
            if (tq < 0.0 || tp > 1.0 || !(tq > tp))
                continue;
            // Both clips measure from the unclipped ends, since p may change before q is worked
            // out. For tp = -0.5 and tq = 1.5 they fall at 0.25 and 0.75 of the cut.
            const CGeoPoint3d pp = p, qq = q;
            if (tp < 0.0)
                p = pp + (qq - pp) * ((0.0 - tp) / (tq - tp));
            if (tq > 1.0)
                q = pp + (qq - pp) * ((1.0 - tp) / (tq - tp));
            if (!p.isEqualTo(q, tol))
                pieces.emplace_back(p, q);
        }
    }
    LinkSeg(pieces, result);
    out.swap(result);
    return !out.empty();
}

namespace {

// Null until an engine is set. The pointer isn't owned, so an installed engine must outlive its
// use.
std::atomic<CGeoMeshEngine*> g_engine{nullptr};

double planArea(const std::vector<CGeoPoint3d>& ring)
{
    double a = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    // The closing term is zero when the ring already repeats its first point, so open and closed
    // listings give the same area.
    if (ring.size() > 1)
        a += ring.back().x * ring.front().y - ring.front().x * ring.back().y;
    return std::fabs(0.5 * a);
}

} // namespace

// The in-house engine lives here, beside the installed one, and nowhere in
// the engine's own objects: test programs that link those objects keep
// the process's one instance.
CGeoMeshEngine& inHouseMeshEngine()
{
    // Lives as long as the library, so it outlasts every caller.
    static QmdTriMesh::CQnMeshEngine engine;
    return engine;
}

void installInHouseMeshEngine() { setMeshEngine(&inHouseMeshEngine()); }

CGeoMeshEngine& meshEngine()
{
    CGeoMeshEngine* e = g_engine.load();
    return e ? *e : inHouseMeshEngine();
}

// Setting null brings back the in-house engine.
void setMeshEngine(CGeoMeshEngine* engine) { g_engine.store(engine); }

// The line with the largest plan area becomes outer and the others become holes in their given
// order: areas 2, 9, 3 make the second line outer. A tie goes to the earlier line. With no lines,
// holes is emptied and outer stays as it was.
bool ExplainBjxAndHolds(const std::vector<CGeoPolyline3d>& lines, CGeoPolyline3d& outer,
                        std::vector<CGeoPolyline3d>& holes)
{
    holes.clear();
    if (lines.empty())
        return false;
    size_t best = 0;
    // Below any area, so a line of zero area can still be chosen.
    double bestArea = -1.0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double a = planArea(lines[i].controlPoints());
        if (a > bestArea) {
            bestArea = a;
            best = i;
        }
    }
    outer = lines[best];
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != best)
            holes.push_back(lines[i]);
    return true;
}

} // namespace Vask
