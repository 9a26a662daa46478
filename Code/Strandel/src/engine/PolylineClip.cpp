/*
 * Cuts a polyline by a closed plan boundary, and makes two polylines that run along each other
 * share the same vertices there. Clipping inserts the plan crossings as vertices, marks each
 * segment by where its midpoint lies, and collects the runs of marked segments into pieces.
 * Sharing first pushes the vertices of each polyline into the other, then rebuilds every run found
 * on both from one merged point list. Both jobs lean on the hit test's answer, 1 for a vertex and
 * 2 for a segment, and on insertionIndex to place a new vertex.
 */
#include "PolylineClip.h"

#include "CGeoPoint2d.h"
#include "CGeoTol.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"
#include "MeshPrimitives.h"

#include <algorithm>

using Vask::CGeoPoint2d;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

bool same(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return a.isEqualTo(b, Vask::CGeoContext::gTol);
}

// The segments walked: count - 1, plus the closing one of a closed polyline.
size_t segmentsOf(const CGeoPolyline3d& p)
{
    const size_t n = p.controlPoints().size();
    if (n < 2)
        return 0;
    return p.isClosed() ? n : n - 1;
}

CGeoPolyline3d flattened(const CGeoPolyline3d& p)
{
    CGeoPolyline3d f(p);
    f.setZ(0.0);
    return f;
}

// Where a point found on segment (i, j) goes: before j, or after i for the
// closing segment (j = 0).
unsigned insertionIndex(int i, int j) { return static_cast<unsigned>(j == 0 ? i + 1 : j); }

// The tolerance set of the shared-vertex merge.
Vask::CGeoTol mergeTol(double t)
{
    Vask::CGeoTol tol(t, 0.01, 0.0019198621771937625);
    tol.setEqualVector(t * 0.01);
    tol.setDetailRatio(1.0);
    return tol;
}

// Every vertex of `from`, last first, hit against `onto` within t: a vertex
// of onto within t takes its coordinates, a segment of onto holding it
// takes it as a new vertex. Each hit vertex is listed.
void shareVertices(const CGeoPolyline3d& from, CGeoPolyline3d& onto, double t,
                   std::vector<CGeoPoint3d>& listed)
{
    const std::vector<CGeoPoint3d> pts = from.controlPoints();
    for (size_t k = pts.size(); k-- > 0;) {
        int i = 0, j = 0;
        const int hit = onto.HitTest_Temp(pts[k], i, j, t);
        if (hit == 1) {
            onto.SetVertex_Temp(static_cast<unsigned>(i), pts[k]);
            listed.push_back(pts[k]);
        } else if (hit == 2) {
            onto.InsertVertex_Temp(insertionIndex(i, j), pts[k]);
            listed.push_back(pts[k]);
        }
    }
}

// True when the boxes are further apart than the gap on at least one of the three axes, heights
// included. An empty polyline counts as apart, so the callers leave both polylines alone. With t =
// 0.01 the gap is 0.02 plus the equal-point tolerance.
bool boxesApart(const CGeoPolyline3d& a, const CGeoPolyline3d& b, double t)
{
    CGeoPoint3d alo, ahi, blo, bhi;
    if (a.controlPoints().empty() || b.controlPoints().empty())
        return true;
    a.GetBound_Temp(alo, ahi);
    b.GetBound_Temp(blo, bhi);
    const double gap = 2.0 * t + equalPoint();
    const double al[3] = {alo.x, alo.y, alo.z}, ah[3] = {ahi.x, ahi.y, ahi.z};
    const double bl[3] = {blo.x, blo.y, blo.z}, bh[3] = {bhi.x, bhi.y, bhi.z};
    for (int k = 0; k < 3; ++k)
        if (al[k] - bh[k] > gap || bl[k] - ah[k] > gap)
            return true;
    return false;
}

// Rebuilds the shared runs of both polylines from the listed points, merged into R. A run needs
// two ends, so with fewer than two listed points nothing is done.
void mergeAndRevertex(CGeoPolyline3d& self, CGeoPolyline3d& other, std::vector<CGeoPoint3d>& L,
                      double t)
{
    std::vector<CGeoPoint3d> R;
    if (L.size() > 1) {
        R = L;
        Vask::pointSimilarity(R, mergeTol(t));
    }
    if (R.empty())
        return;
    // Copies from before either rebuild: the first call changes self, and other must still be
    // tested against self as it was.
    const CGeoPolyline3d T(self), O(other);
    revertexSharedRuns(self, O, R, t);
    revertexSharedRuns(other, T, R, t);
}

} // namespace

// Tests every segment of B against every segment of A and gathers the single common points;
// overlapping collinear segments (result 2) add nothing. False when either has fewer than two
// vertices or no point is found.
bool polylineCrossPoints(const CGeoPolyline3d& A, const CGeoPolyline3d& B,
                         std::vector<CGeoPoint3d>& out)
{
    out.clear();
    const std::vector<CGeoPoint3d>& a = A.controlPoints();
    const std::vector<CGeoPoint3d>& b = B.controlPoints();
    if (a.size() <= 1 || b.size() <= 1)
        return false;
    const size_t sa = segmentsOf(A), sb = segmentsOf(B);
    for (size_t m = 0; m < sb; ++m)
        for (size_t k = 0; k < sa; ++k) {
            CGeoPoint3d e1, e2;
            if (intersectSegments3d(b[m], b[(m + 1) % b.size()], a[k], a[(k + 1) % a.size()], e1,
                                    e2, 0.01) == 1)
                out.push_back(e1);
        }
    Vask::pointSimilarity(out, Vask::CGeoContext::gTol);
    return !out.empty();
}

// False, with `out` untouched, when P has fewer than two vertices or B fewer than three. True
// otherwise, even when nothing is kept and `out` ends up empty.
bool clipPolylineByBound(const CGeoPolyline3d& P, const CGeoPolyline3d& B,
                         std::vector<CGeoPolyline3d>& out, double t, bool keepInside,
                         bool keepOnBound)
{
    if (P.controlPoints().size() < 2 || B.controlPoints().size() < 3)
        return false;
    CGeoPolyline3d W(P);
    std::vector<CGeoPoint3d> crossings;
    // Crossings are sought on flattened copies, so that P and B meet in plan whatever their
    // heights. Each one then gets its height from W itself.
    polylineCrossPoints(flattened(P), flattened(B), crossings);
    for (size_t k = crossings.size(); k-- > 0;) {
        const CGeoPoint3d& x = crossings[k];
        int i = 0, j = 0;
        double z = 0.0;
        // Only a hit inside a segment needs a new vertex; at an existing vertex (hit 1) W is
        // already divided.
        if (W.HitTest2D_Temp(x, i, j, t) == 2 && W.GetZbyXY_Temp(x.x, x.y, z, t))
            W.InsertVertex_Temp(insertionIndex(i, j), CGeoPoint3d(x.x, x.y, z));
    }
    const std::vector<CGeoPoint3d>& w = W.controlPoints();
    const size_t n = w.size();
    // Closure is judged by equal end points, not by the closed flag. A closed W has one mark more,
    // for the pair of last vertex and vertex 0: a square with its start repeated has n = 5, marks
    // 0 to 3 for the sides and mark 4 for that pair.
    const bool closed = same(w.front(), w.back());
    const size_t marksCount = closed ? n : n - 1;
    std::vector<CGeoPoint2d> ring;
    for (const CGeoPoint3d& p : B.controlPoints())
        ring.emplace_back(p.x, p.y);
    std::vector<char> mark(marksCount, 0);
    for (size_t i = 0; i < marksCount; ++i) {
        // Since W is divided at the crossings, the midpoint stands for the whole segment. The
        // closing pair has no length, so vertex 0 itself is tested.
        const CGeoPoint2d m =
            i + 1 < n ? CGeoPoint2d((w[i].x + w[i + 1].x) / 2.0, (w[i].y + w[i + 1].y) / 2.0)
                      : CGeoPoint2d(w[0].x, w[0].y);
        const int where = Vask::isPointInPolygon2d(ring, m, t);
        mark[i] = where == (keepInside ? 1 : 0) || (keepOnBound && where == -1);
    }
    bool allEqual = true;
    // Stops at n - 2, the last real segment: the closing pair's mark may differ, for instance with
    // vertex 0 on the bound, without the line having to be split.
    for (size_t i = 1; i + 1 < n; ++i)
        allEqual = allEqual && mark[i] == mark[0];
    out.clear();
    if (n <= 2 || allEqual) {
        if (mark[0])
            out.push_back(W);
        return true;
    }
    size_t s = marksCount;
    // On a closed line the walk starts at a marked segment whose predecessor is unmarked, so no
    // run is cut in two by the starting point. An open line simply starts at its first marked
    // segment. The marks differ here, so one is always found.
    if (closed)
        for (size_t i = 0; i < marksCount && s == marksCount; ++i)
            if (mark[i] && !mark[(i + marksCount - 1) % marksCount])
                s = i;
    for (size_t i = 0; i < marksCount && s == marksCount; ++i)
        if (mark[i])
            s = i;
    std::vector<std::vector<CGeoPoint3d>> pieces;
    std::vector<CGeoPoint3d> current{w[s], w[(s + 1) % n]};
    bool open = true;
    // A piece passing the closing pair would hold the last vertex and
    // vertex 0 (equal points) one after the other: it keeps one of them.
    auto extend = [&](const CGeoPoint3d& p) {
        if (!same(current.back(), p))
            current.push_back(p);
    };
    // Goes once round all the other marks. On an open line the indices that wrap round to before s
    // are all unmarked, so they only close the last piece.
    for (size_t step = 1; step < marksCount; ++step) {
        const size_t j = (s + step) % marksCount;
        if (mark[j]) {
            if (!open) {
                current = {w[j]};
                open = true;
            }
            extend(w[(j + 1) % n]);
        } else if (open) {
            pieces.push_back(std::move(current));
            current.clear();
            open = false;
        }
    }
    if (open)
        pieces.push_back(std::move(current));
    std::vector<CGeoPolyline3d> lines;
    for (const std::vector<CGeoPoint3d>& p : pieces)
        if (p.size() >= 2)
            lines.emplace_back(p);
    // Joins pieces that share an end point. This also reunites a run split at vertex 0, when the
    // closing pair is unmarked but the segments on both sides of it are kept.
    for (size_t l = 0; l < lines.size(); ++l) {
        bool grew = true;
        while (grew) {
            grew = false;
            for (size_t m = lines.size(); m-- > l + 1;) {
                const std::vector<CGeoPoint3d>& a = lines[l].controlPoints();
                const std::vector<CGeoPoint3d>& b = lines[m].controlPoints();
                if (same(b.front(), a.front()) || same(b.back(), a.back()) ||
                    same(b.back(), a.front()) || same(b.front(), a.back())) {
                    lines[l].append(lines[m], Vask::CGeoContext::gTol);
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(m));
                    grew = true;
                    // The append and the erase make a and b stale and give lines[l] new ends, so
                    // the search starts again from the last line. Each join removes one line, so
                    // this ends.
                    break;
                }
            }
        }
    }
    out.swap(lines);
    return true;
}

// Replaces the vertices a to b by the two ends of the run and the points of R that lie on it;
// other inner vertices are dropped. With a run A B C D, and R holding a point at B and a point X
// between C and D, the result is A B X D. Nothing happens unless 0 <= a < b < count.
void revertexRun(CGeoPolyline3d& polyline, int a, int b, const std::vector<CGeoPoint3d>& R)
{
    const std::vector<CGeoPoint3d>& pts = polyline.controlPoints();
    const int count = static_cast<int>(pts.size());
    if (!(0 <= a && a < b && b < count))
        return;
    CGeoPolyline3d S(std::vector<CGeoPoint3d>(pts.begin() + a, pts.begin() + b + 1));
    // 1 stands for an original vertex that no point of R has hit, and those are the ones dropped
    // below; 0 is a hit or inserted vertex. It must stay in step with the vertices of S, hence the
    // insertion at the same index.
    std::vector<char> keepMark(S.controlPoints().size(), 1);
    const double eq = equalPoint();
    for (size_t k = R.size(); k-- > 0;) {
        int i = 0, j = 0;
        const int hit = S.HitTest_Temp(R[k], i, j, eq);
        if (hit == 1) {
            S.SetVertex_Temp(static_cast<unsigned>(i), R[k]);
            keepMark[static_cast<size_t>(i)] = 0;
        } else if (hit == 2) {
            const unsigned at = insertionIndex(i, j);
            S.InsertVertex_Temp(at, R[k]);
            keepMark.insert(keepMark.begin() + at, 0);
        }
    }
    std::vector<CGeoPoint3d> kept;
    const std::vector<CGeoPoint3d>& sp = S.controlPoints();
    for (size_t k = 0; k < sp.size(); ++k)
        if (k == 0 || k + 1 == sp.size() || !keepMark[k])
            kept.push_back(sp[k]);
    // The whole new vertex list is put together before the clearing, because pts refers to the
    // polyline's own vertices.
    std::vector<CGeoPoint3d> all(pts.begin(), pts.begin() + a);
    all.insert(all.end(), kept.begin(), kept.end());
    all.insert(all.end(), pts.begin() + b + 1, pts.end());
    polyline.Clear_Temp();
    for (const CGeoPoint3d& p : all)
        polyline.AddVertex_Temp(p);
}

// Finds the stretches of self whose vertices lie within t of other and hands each to revertexRun.
// A run starts at a hit vertex with only its successor hit and ends at one with only its
// predecessor hit; a lone hit vertex makes no run.
void revertexSharedRuns(CGeoPolyline3d& self, const CGeoPolyline3d& other,
                        const std::vector<CGeoPoint3d>& R, double t)
{
    auto hits = [&](const CGeoPoint3d& p) {
        int i = 0, j = 0;
        return other.HitTest_Temp(p, i, j, t) != 0;
    };
    if (self.isClosed() && self.controlPoints().size() > 2) {
        // The ring restarts where a run on other begins, so that no run is
        // cut by the closing vertex. The vertex before vertex 0 is the one
        // before the repeated closing vertex.
        std::vector<CGeoPoint3d> ring = self.controlPoints();
        ring.pop_back();
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            // If all vertices hit, or none, no such start exists and the ring stays as it is.
            if (hits(ring[i]) && !hits(ring[(i + n - 1) % n])) {
                if (i != 0) {
                    std::vector<CGeoPoint3d> turned(ring.begin() + static_cast<std::ptrdiff_t>(i),
                                                    ring.end());
                    turned.insert(turned.end(), ring.begin(),
                                  ring.begin() + static_cast<std::ptrdiff_t>(i));
                    CGeoPolyline3d restarted(turned);
                    restarted.setClosed(true);
                    self = restarted;
                }
                break;
            }
        }
    }
    int a = -1, b = -1;
    std::vector<CGeoPoint3d> p = self.controlPoints();
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        const int n = static_cast<int>(p.size());
        if (!hits(p[i]))
            continue;
        // Neighbours are taken round the ends, for open polylines too.
        const bool pred = hits(p[i == 0 ? n - 1 : i - 1]);
        const bool succ = hits(p[(i + 1) % n]);
        if (pred && !succ)
            b = i;
        else if (!pred && succ)
            a = i;
        if (a >= 0 && b >= 0) {
            const int before = n;
            const int runStart = a, runEnd = b;
            revertexRun(self, a, b, R);
            p = self.controlPoints();
            a = b = -1;
            // The rebuild may have changed the vertex count, so i moves to the new place of the
            // run's end. A run 2 to 4 that shrinks the line from 10 vertices to 8 gives 4 + 8 - 10
            // = 2, and the loop goes on at 3.
            if (runStart < runEnd)
                i = runEnd + static_cast<int>(p.size()) - before;
        }
    }
}

// Shares vertices only: a crossing of two segments with no vertex within t is not looked for here,
// but in insertCrossPointsEx. The order matters, as self goes first and a vertex of other within t
// takes its coordinates.
void insertCrossPoints(CGeoPolyline3d& self, CGeoPolyline3d& other, double t)
{
    if (boxesApart(self, other, t))
        return;
    std::vector<CGeoPoint3d> L;
    shareVertices(self, other, t, L);
    shareVertices(other, self, t, L);
    mergeAndRevertex(self, other, L, t);
}

void insertCrossPointsEx(CGeoPolyline3d& self, CGeoPolyline3d& other, double t)
{
    if (boxesApart(self, other, t))
        return;
    std::vector<CGeoPoint3d> L;
    shareVertices(self, other, t, L);
    shareVertices(other, self, t, L);
    std::vector<CGeoPoint3d> I;
    // Intersected after the vertices are shared, so the crossings are those of the adjusted
    // polylines.
    self.intersectWith(other, I, mergeTol(t));
    // The crossing points, last first, go into self and then into other.
    std::vector<CGeoPoint3d> listed;
    for (size_t k = I.size(); k-- > 0;) {
        // A polyline of one point lets shareVertices place the crossing by the same rules as a
        // vertex. A crossing that hits both polylines is listed twice, and mergeAndRevertex merges
        // the list.
        const CGeoPolyline3d one(std::vector<CGeoPoint3d>{I[k]});
        shareVertices(one, self, t, listed);
        shareVertices(one, other, t, listed);
    }
    L.insert(L.end(), listed.begin(), listed.end());
    mergeAndRevertex(self, other, L, t);
}

} // namespace QmdTriMesh
