/*
 * Tests and constructions on points, segments, planes and triangles, plus the linking of loose
 * segments into polylines. Most functions report the kind of result as a small integer and write
 * their output points only for some of those codes, so callers must look at the code first. The
 * larger operations build on the smaller: two triangles are intersected by cutting each with the
 * other's plane and overlapping the cuts, and a vertical wall is treated as two such triangles.
 * Tolerances come partly from the caller and partly from the global gTol, and a tolerance may
 * apply to a length, a product or a parameter.
 */
#include "MeshPrimitives.h"

#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "CGeoTol.h"
#include "CQnMeshData.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"
#include "GeoPredicatesExact.h"
#include "PointGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }
double eqVector() { return Vask::CGeoContext::gTol.equalVector(); }

CGeoVector3d unit(const CGeoVector3d& v)
{
    CGeoVector3d u = v;
    u.normalize();
    return u;
}

double dist(const CGeoPoint3d& a, const CGeoPoint3d& b) { return (b - a).length(); }

bool samePoint(const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.isEqualTo(b); }

// Side of each corner against the plane (normal normalised): +1, -1 or 0.
void planeSides(const CGeoPoint3d* c[3], const CGeoPoint3d& o, const CGeoVector3d& n, double tol,
                int side[3])
{
    // With a unit normal the dot product is a distance, so tol is a length. For the normal (0,0,5)
    // and a corner 0.002 above the plane, the raw product would be 0.01 instead of 0.002.
    const CGeoVector3d un = unit(n);
    for (int i = 0; i < 3; ++i) {
        const double s = un.dotProduct(*c[i] - o);
        side[i] = s > tol ? 1 : (s < -tol ? -1 : 0);
    }
}

} // namespace

bool tolerantPointLess(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return tolerantPointLess(a.x, a.y, a.z, b.x, b.y, b.z, eqPoint());
}

// Folds three edge sides into one code. The first negative edge gives its number from 1 to 3, no
// zero gives 0, and a single zero gives the negated edge number. So {1,-1,-1} gives 2, {1,0,1}
// gives -2, and {0,0,1} gives kSideCodeOpen, which leaves the choice between the zero edges to the
// caller.
int triangleSideCode(const int side[3])
{
    for (int i = 0; i < 3; ++i)
        if (side[i] < 0)
            return i + 1;
    int zeros = 0, zeroEdge = -1;
    for (int i = 0; i < 3; ++i)
        if (side[i] == 0) {
            ++zeros;
            zeroEdge = i;
        }
    if (zeros == 0)
        return 0;
    if (zeros == 1)
        return -(zeroEdge + 1);
    return kSideCodeOpen;
}

bool segmentsCross2d(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& q1,
                     const CGeoPoint3d& q2, double tol)
{
    // A cheap box test that throws out distant pairs. The tolerance only keeps close pairs in
    // play; the orientation signs below decide.
    if (std::min(p1.x, p2.x) > std::max(q1.x, q2.x) + tol ||
        std::min(q1.x, q2.x) > std::max(p1.x, p2.x) + tol ||
        std::min(p1.y, p2.y) > std::max(q1.y, q2.y) + tol ||
        std::min(q1.y, q2.y) > std::max(p1.y, p2.y) + tol)
        return false;
    using Vask::exact::orient2d;
    const int a = orient2d(p1.x, p1.y, p2.x, p2.y, q1.x, q1.y);
    const int b = orient2d(p1.x, p1.y, p2.x, p2.y, q2.x, q2.y);
    const int c = orient2d(q1.x, q1.y, q2.x, q2.y, p1.x, p1.y);
    const int d = orient2d(q1.x, q1.y, q2.x, q2.y, p2.x, p2.y);
    // Each segment must have the other's ends strictly on opposite sides. (0,0)-(2,2) and
    // (0,2)-(2,0) cross, but a second segment that ends at (1,1) gives a zero and doesn't. This
    // keeps swapMeshEdges from swapping edges that merely meet the line at an end.
    return a != 0 && b != 0 && c != 0 && d != 0 && a != b && c != d;
}

double distancePointLine3d(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const CGeoVector3d ab = b - a;
    const double l2 = ab.dotProduct(ab);
    if (!(l2 > 0.0))
        return dist(p, a); // no line: the distance to its one point
    const double t = (p - a).dotProduct(ab) / l2;
    return dist(p, a + ab * t);
}

double distancePointSegment3d(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const CGeoVector3d ab = b - a;
    const double r = (p - a).dotProduct(ab);
    const double l2 = ab.dotProduct(ab);
    // Comparing r with 0 and l2 places the foot of the perpendicular without dividing, so
    // coincident ends are caught before the division below.
    if (r <= 0.0 || !(l2 > 0.0))
        return dist(p, a);
    // For a=(0,0,0), b=(4,0,0) and p=(6,3,0), r is 24 and l2 is 16, so the distance runs to b and
    // is about 3.61; distancePointLine3d would give 3.
    if (r >= l2)
        return dist(p, b);
    return dist(p, a + ab * (r / l2));
}

double squaredDistancePointTriangle3d(const CGeoPoint3d& p, const CGeoPoint3d& a,
                                      const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    CGeoVector3d n;
    CGeoPoint3d o;
    // A triangle without a plane is reported as -1, which no squared distance can be.
    if (!Vask::planeOfTriangle(a, b, c, n, o))
        return -1.0;
    // Splits the distance into the height over the plane and the way within it, which needs a unit
    // normal. A height of 3 with a foot 4 away from the nearest edge gives 9 + 16 = 25.
    const double h = n.dotProduct(p - o);
    const CGeoPoint3d f = p - n * h;
    const double h2 = h * h;
    // Codes up to 0 mean that the foot lies inside, on an edge or at a corner, so the height alone
    // counts.
    if (classifyPointTriangle3d(a, b, c, f) <= 0)
        return h2;
    const double d = std::min({distancePointSegment3d(f, a, b), distancePointSegment3d(f, b, c),
                               distancePointSegment3d(f, c, a)});
    return h2 + d * d;
}

bool isCollinear3d(const CGeoPoint3d& p, const CGeoPoint3d& q, const CGeoPoint3d& r)
{
    const double lq = dist(p, q), lr = dist(p, r), lqr = dist(q, r);
    const double longest = std::max({lq, lr, lqr});
    // All three points coincide; leaving here also avoids dividing by zero.
    if (!(longest > 0.0))
        return true;
    // |cross| / longest side = the height over the longest side (times 2 / 2).
    const double cross = ((q - p).crossProduct(r - p)).length();
    return cross / longest <= eqPoint();
}

bool lessByX(const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.x < b.x; }
bool lessByY(const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.y < b.y; }
bool lessByZ(const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.z < b.z; }

bool pairValueLess(const std::pair<const double*, const double*>& a,
                   const std::pair<const double*, const double*>& b)
{
    if (a.first == b.first)
        return *a.second < *b.second;
    return *a.first < *b.first;
}

bool triangleCentroidLessTol(const MeshTriangle* a, const MeshTriangle* b)
{
    return tolerantPointLess(a->center(), b->center());
}

int intersectSegmentPlane(const CGeoPoint3d& p, const CGeoPoint3d& q, const CGeoPoint3d& o,
                          const CGeoVector3d& n, CGeoPoint3d& out, double tol)
{
    // The ends are put in a fixed order so that a segment yields the same rounded point whichever
    // way round it is given. Two triangles that share an edge then agree on where a plane cuts it.
    const bool pFirst = tolerantPointLess(p, q);
    const CGeoPoint3d& s = pFirst ? p : q;
    const CGeoPoint3d& f = pFirst ? q : p;
    const CGeoVector3d d = f - s;
    const double den = d.dotProduct(n);
    const double num = (s - o).dotProduct(n);
    if (std::fabs(den) > tol) {
        // For a segment from z=-1 to z=3 and the plane z=0 with normal (0,0,1), den is 4 and num
        // is -1, so t is 0.25.
        const double t = -num / den;
        if (t >= 0.0 && t <= 1.0) {
            out = s + d * t;
            return 1;
        }
        return 0;
    }
    // The segment runs parallel to the plane: 2 means it lies in it, 0 that it stays off it. `out`
    // isn't written in either case.
    return std::fabs(num) <= tol ? 2 : 0;
}

int intersectLineTriangle3d(const CGeoPoint3d& p, const CGeoVector3d& d, const CGeoPoint3d& a,
                            const CGeoPoint3d& b, const CGeoPoint3d& c, CGeoPoint3d& out,
                            double tol)
{
    const CGeoVector3d e1 = b - a, e2 = c - a;
    const CGeoVector3d n = e1.crossProduct(e2);
    // The squared length of the normal is tested, so a triangle with almost no area gives -1.
    if (n.dotProduct(n) < eqPoint())
        return -1;
    const double e = n.dotProduct(d);
    const double o = n.dotProduct(p - a);
    if (std::fabs(e) < eqPoint())
        return std::fabs(o) < eqPoint() ? 2 : 0;
    const double t = -o / e;
    const CGeoPoint3d x = p + d * t;
    // Written before the inside test, so with a result of 0 `out` may still hold the point where
    // the line meets the triangle's plane.
    out = x;
    const CGeoVector3d w = x - a;
    const double j = e1.dotProduct(e2), g = e1.dotProduct(e1), m = e2.dotProduct(e2);
    // Solves w = u*e1 + v*e2 for the position in the triangle. l equals minus n·n, so the area
    // test above has already kept it away from zero. With a=(0,0,0), b=(2,0,0), c=(0,2,0) and
    // x=(0.5,1,0), l is -16, u is 0.25 and v is 0.5; their sum 0.75 lies inside.
    const double l = j * j - g * m;
    const double u = (w.dotProduct(e2) * j - w.dotProduct(e1) * m) / l;
    const double v = (w.dotProduct(e1) * j - w.dotProduct(e2) * g) / l;
    using Vask::compareDouble;
    const bool in = compareDouble(u, 0.0, tol) >= 0 && compareDouble(u, 1.0, tol) <= 0 &&
                    compareDouble(v, 0.0, tol) >= 0 && compareDouble(u + v, 1.0, tol) <= 0;
    return in ? 1 : 0;
}

// Returns 1 when the triangle lies in the plane, 0 when it is wholly on one side, and otherwise 2
// with the section from e1 to e2. Corners within tol of the plane are used as they are instead of
// being computed.
int sectionTriangleByPlane(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                           const CGeoPoint3d& o, const CGeoVector3d& n, CGeoPoint3d& e1,
                           CGeoPoint3d& e2, double tol)
{
    const CGeoPoint3d* p[3] = {&a, &b, &c};
    int s[3];
    planeSides(p, o, n, tol, s);
    if (s[0] == 0 && s[1] == 0 && s[2] == 0)
        return 1;
    if ((s[0] == 1 && s[1] == 1 && s[2] == 1) || (s[0] == -1 && s[1] == -1 && s[2] == -1))
        return 0;
    auto crossing = [&](int i, int j) {
        CGeoPoint3d x = *p[i];
        // The tolerance is 0 because the corner sides already show that this edge crosses; a
        // larger one could take a shallow edge for a parallel one.
        intersectSegmentPlane(*p[i], *p[j], o, n, x, 0.0);
        return x;
    };
    std::vector<int> zero;
    for (int i = 0; i < 3; ++i)
        if (s[i] == 0)
            zero.push_back(i);
    if (zero.size() == 2) {
        e1 = *p[zero[0]];
        e2 = *p[zero[1]];
        return 2;
    }
    if (zero.size() == 1) {
        const int z = zero[0], i = (z + 1) % 3, j = (z + 2) % 3;
        e1 = *p[z];
        // The plane only touches the corner, so the section is a single point, reported as two
        // equal ends.
        if (s[i] == s[j]) {
            e2 = e1;
            return 2;
        }
        e2 = crossing(std::min(i, j), std::max(i, j));
        return 2;
    }
    // No corner is on the plane, so one of them is alone on its side, and the two edges that meet
    // there are the ones cut.
    if (s[0] != s[1] && s[0] != s[2]) { // A alone
        e1 = crossing(0, 1);
        e2 = crossing(0, 2);
    } else if (s[1] != s[0] && s[1] != s[2]) { // B alone
        e1 = crossing(0, 1);
        e2 = crossing(1, 2);
    } else { // C alone
        e1 = crossing(0, 2);
        e2 = crossing(1, 2);
    }
    return 2;
}

int classifyTriangleByPlane(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                            const CGeoPoint3d& o, const CGeoVector3d& n, double tol)
{
    const CGeoPoint3d* p[3] = {&a, &b, &c};
    int s[3];
    planeSides(p, o, n, tol, s);
    // Corners within tol count for neither side, so the sides {1,0,0} give 1: the triangle touches
    // the plane but lies in front of it. Only a triangle with corners on both sides gives 0, and
    // one within the plane gives -2.
    const bool plus = s[0] == 1 || s[1] == 1 || s[2] == 1;
    const bool minus = s[0] == -1 || s[1] == -1 || s[2] == -1;
    if (!plus && !minus)
        return -2;
    if (!minus)
        return 1;
    if (!plus)
        return -1;
    return 0;
}

// Expects the four points to lie on one line and doesn't check it. Returns 0 for no contact, 1
// with the touching point in e1, or 2 with the overlap in e1 and e2.
int overlapCollinearSegments3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                               const CGeoPoint3d& d, CGeoPoint3d& e1, CGeoPoint3d& e2)
{
    double ext[3];
    for (int k = 0; k < 3; ++k) {
        auto get = [k](const CGeoPoint3d& p) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); };
        ext[k] = std::max(std::fabs(get(b) - get(a)), std::fabs(get(d) - get(c)));
    }
    // The ends are ordered along the axis of the greatest extent, as on another axis they might
    // all share one value.
    int axis = 0;
    if (!(ext[0] >= ext[1] && ext[0] >= ext[2]))
        axis = ext[1] >= ext[2] ? 1 : 2;
    auto key = [axis](const CGeoPoint3d& p) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
    std::array<std::pair<CGeoPoint3d, int>, 4> e = {{{a, 0}, {b, 0}, {c, 1}, {d, 1}}};
    // Sorted along the line, the two middle ends bound the overlap if the lowest two belong to
    // different segments. For 0-5 and 3-8 the order is 0, 3, 5, 8 and the overlap is 3-5.
    std::stable_sort(e.begin(), e.end(),
                     [&key](const auto& l, const auto& r) { return key(l.first) < key(r.first); });
    if (e[0].second == e[1].second) {
        // Disjoint, or the two touch at one point: the touching end comes
        // second and third whichever segment lies lower.
        if (samePoint(e[1].first, e[2].first)) {
            e1 = e[1].first;
            return 1;
        }
        return 0;
    }
    // Touching segments can get here through a tie: for 0-5 and -3-0 the order is -3, 0, 0, 5 and
    // the lowest two ends have different owners.
    if (samePoint(e[1].first, e[2].first)) {
        e1 = e[1].first;
        return 1;
    }
    e1 = e[1].first;
    e2 = e[2].first;
    return 2;
}

int intersectTriangles3d(const CGeoPoint3d& a1, const CGeoPoint3d& b1, const CGeoPoint3d& c1,
                         const CGeoPoint3d& a2, const CGeoPoint3d& b2, const CGeoPoint3d& c2,
                         CGeoPoint3d& e1, CGeoPoint3d& e2, double tol)
{
    CGeoVector3d n1, n2;
    CGeoPoint3d o1, o2;
    if (!Vask::planeOfTriangleRaw(a1, b1, c1, n1, o1) ||
        !Vask::planeOfTriangleRaw(a2, b2, c2, n2, o2))
        return -1;
    const CGeoVector3d x = n1.crossProduct(n2);
    // The normals are parallel, so the planes share no single line: 1 means the triangles are
    // coplanar, 0 that their planes are apart.
    if (std::fabs(x.x) + std::fabs(x.y) + std::fabs(x.z) < eqPoint())
        return std::fabs((o2 - o1).dotProduct(n1)) < eqPoint() ? 1 : 0;
    CGeoPoint3d s1, s2, t1, t2;
    int r = sectionTriangleByPlane(a1, b1, c1, o2, n2, s1, s2, tol);
    if (r != 2)
        return r;
    r = sectionTriangleByPlane(a2, b2, c2, o1, n1, t1, t2, tol);
    if (r != 2)
        return r;
    // Both sections lie on the line where the two planes meet, which gives the overlap the
    // collinear input it needs.
    const int k = overlapCollinearSegments3d(s1, s2, t1, t2, e1, e2);
    if (k == 0)
        return 0;
    // A contact at one point is also returned as 2, with both ends equal, so callers must expect a
    // section of no length.
    if (k == 1)
        e2 = e1;
    return 2;
}

bool sectionTriangleByWall(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                           const CGeoPoint3d& s, const CGeoPoint3d& t, CGeoPoint3d& e1,
                           CGeoPoint3d& e2, double tol)
{
    // The margin of 100 puts the wall's top and bottom well clear of the triangle, so they can't
    // shorten the section.
    const double lo = std::min({a.z, b.z, c.z}) - 100.0;
    const double hi = std::max({a.z, b.z, c.z}) + 100.0;
    const CGeoPoint3d sTop(s.x, s.y, hi), tTop(t.x, t.y, hi), sBot(s.x, s.y, lo),
        tBot(t.x, t.y, lo);
    CGeoPoint3d a1, a2, b1, b2;
    // The wall is split along the diagonal from tTop to sBot, and each half is intersected on its
    // own.
    const bool hitA = intersectTriangles3d(a, b, c, sTop, tTop, sBot, a1, a2, tol) == 2;
    const bool hitB = intersectTriangles3d(a, b, c, tTop, tBot, sBot, b1, b2, tol) == 2;
    CGeoPoint3d p, q;
    if (!hitA && !hitB)
        return false;
    if (hitA != hitB) {
        p = hitA ? a1 : b1;
        // When both halves are hit, their pieces meet on the diagonal. The shared point is dropped
        // and the two outer ends are kept; without a shared point there is no single section and
        // the result is false.
        q = hitA ? a2 : b2;
    } else if (samePoint(a1, b1)) {
        p = b2;
        q = a2;
    } else if (samePoint(a1, b2)) {
        p = b1;
        q = a2;
    } else if (samePoint(a2, b1)) {
        p = a1;
        q = b2;
    } else if (samePoint(a2, b2)) {
        p = a1;
        q = b1;
    } else {
        return false;
    }
    const double eq = eqPoint();
    using Vask::compareDouble;
    // Orders the section to run from s towards t. With s at x=0, p at x=6 and q at x=2, the ends
    // change places and e1 is q.
    if (compareDouble(std::fabs(p.x - s.x), std::fabs(q.x - s.x), eq) <= 0 &&
        compareDouble(std::fabs(p.y - s.y), std::fabs(q.y - s.y), eq) <= 0) {
        e1 = p;
        e2 = q;
    } else {
        e1 = q;
        e2 = p;
    }
    return true;
}

int intersectSegments3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                        const CGeoPoint3d& d, CGeoPoint3d& e1, CGeoPoint3d& e2, double tol)
{
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z},
                 pd[3] = {d.x, d.y, d.z};
    // Boxes further apart than tol on one axis rule out any contact.
    for (int k = 0; k < 3; ++k)
        if (std::min(pa[k], pb[k]) - tol > std::max(pc[k], pd[k]) ||
            std::min(pc[k], pd[k]) - tol > std::max(pa[k], pb[k]))
            return 0;
    // Coplanarity: the volume of the four ends against the longest length
    // cubed (a relative test, whatever the scale).
    const CGeoVector3d ba = b - a, bc = b - c, bd = b - d;
    const double vol = std::fabs(ba.dotProduct(bc.crossProduct(bd)));
    const double len = std::max({ba.length(), bc.length(), bd.length(), (d - c).length()});
    if (vol >= 0.01 * tol * len * len * len && len > 0.0)
        return 0;
    const CGeoVector3d u = unit(b - a), v = unit(d - c);
    const CGeoVector3d n = u.crossProduct(v);
    const CGeoVector3d w = (c - a).crossProduct(v);
    const double lab = dist(a, b), lcd = dist(c, d);
    using Vask::compareDouble;
    // u and v are unit vectors, so the length of n is the sine of the angle between them, and that
    // of w is the distance from a to the line through c and d. Parallel segments go on only if
    // they share that line.
    if (compareDouble(n.length(), 0.0, tol) == 0) {
        if (compareDouble(w.length(), 0.0, tol) != 0)
            return 0;
        // Positions of c and d measured along the first segment, where a is 0 and b is lab.
        // Contact at just one end is settled first, as it gives a point and not an overlap.
        const double sc = u.dotProduct(c - a), sd = u.dotProduct(d - a);
        const double hiS = std::max(sc, sd), loS = std::min(sc, sd);
        if (compareDouble(hiS, 0.0, tol) == 0) {
            e1 = a;
            return 1;
        }
        if (compareDouble(loS, lab, tol) == 0) {
            e1 = b;
            return 1;
        }
        if (hiS < 0.0 || loS > lab)
            return 0;
        CGeoPoint3d o1, o2;
        if (overlapCollinearSegments3d(a, b, c, d, o1, o2) == 2) {
            e1 = o1;
            e2 = o2;
        } else {
            // Used when the overlap finds no two separate ends: the range is clamped to the first
            // segment. With lab 10, loS 4 and hiS 15 it runs from 4 to 10.
            e1 = a + u * std::max(loS, 0.0);
            e2 = a + u * std::min(hiS, lab);
        }
        return 2;
    }
    // Takes the largest component of n, so that the divisions below use the best conditioned
    // divisor.
    int k = 0;
    if (std::fabs(n.z) > std::fabs(n.x) && std::fabs(n.z) > std::fabs(n.y))
        k = 2;
    else if (std::fabs(n.y) > std::fabs(n.x))
        k = 1;
    auto comp = [k](const CGeoVector3d& x) { return k == 0 ? x.x : (k == 1 ? x.y : x.z); };
    if (std::fabs(comp(n)) < tol)
        return 0;
    // f and g are lengths along each segment. For (0,0,0)-(4,0,0) and (1,-1,0)-(1,1,0) both are 1,
    // within 4 and 2, and the point is (1,0,0).
    const double f = comp(w) / comp(n);
    const double g = comp((c - a).crossProduct(u)) / comp(n);
    if (f >= -tol && f <= lab + tol && g >= -tol && g <= lcd + tol) {
        e1 = a + u * f;
        return 1;
    }
    return 0;
}

int intersectSegmentLine2dZ(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3,
                            const CGeoPoint3d& p4, CGeoPoint3d& out)
{
    const double eq = eqPoint();
    const CGeoVector3d d1 = p2 - p1, d2 = p4 - p3, w = p1 - p3;
    const double r = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(r) >= eq) {
        const double t = (d2.x * w.y - d2.y * w.x) / r;
        // Only the segment p1-p2 is limited; p3-p4 counts as an endless line, so its own parameter
        // isn't tested.
        if (t < 0.0 || t > 1.0)
            return 0;
        // z is taken from the segment: for (0,0,0)-(4,0,8) and the line x=1, t is 0.25 and the
        // point is (1,0,2).
        out = p1 + d1 * t;
        return 1;
    }
    if (std::fabs(w.y * d1.x - w.x * d1.y) > eq || std::fabs(d2.x * w.y - d2.y * w.x) > eq)
        return 0;
    // From here the two are parallel and on one line in plan. A segment with length gives 2
    // without writing `out`, or 0 if the line's two points coincide.
    if (d1.dotProduct(d1) > eq)
        return d2.dotProduct(d2) <= eq ? 0 : 2;
    if (d2.dotProduct(d2) <= eq && !samePoint(p1, p3))
        return 0;
    out = p1;
    return 1;
}

int classifyPointTriangle3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                            const CGeoPoint3d& p)
{
    // Corners come first because the edge tests below need a direction from each corner to p, and
    // there is none when the two coincide.
    if (samePoint(p, a))
        return -4;
    if (samePoint(p, b))
        return -5;
    if (samePoint(p, c))
        return -6;
    CGeoVector3d n;
    CGeoPoint3d o;
    // 4 stands for a point off the plane and also for a triangle without a plane.
    if (!Vask::planeOfTriangle(a, b, c, n, o) || std::fabs(n.dotProduct(p - o)) > eqPoint())
        return 4;
    const CGeoPoint3d* x[3] = {&a, &b, &c};
    int side[3];
    const double ev = eqVector();
    auto near = [ev](const CGeoVector3d& u, const CGeoVector3d& v) {
        return (u - v).length() < ev;
    };
    for (int i = 0; i < 3; ++i) {
        const CGeoPoint3d& s = *x[i];
        const CGeoPoint3d& e = *x[(i + 1) % 3];
        // p is on the edge when it lies in the edge's direction as seen from both ends; a point
        // beyond one end fails the look from that end.
        if (near(unit(e - s), unit(p - s)) && near(unit(s - e), unit(p - e))) {
            side[i] = 0;
            continue;
        }
        // The sign against the normal tells the side: positive is towards the inside, since the
        // normal follows the order a, b, c.
        const double v = n.dotProduct(unit(unit(e - s).crossProduct(unit(p - s))));
        side[i] = v < 0 ? -1 : 1;
    }
    const int code = triangleSideCode(side);
    if (code != kSideCodeOpen)
        return code;
    double d[3];
    // Two or more edges claim the point, as can happen near a sharp corner. The nearest of them is
    // chosen, and HUGE_VAL keeps the other edges out of the comparison.
    for (int i = 0; i < 3; ++i)
        d[i] = side[i] == 0 ? distancePointSegment3d(p, *x[i], *x[(i + 1) % 3]) : HUGE_VAL;
    if (d[0] < d[1] && d[0] < d[2])
        return -1;
    if (d[1] < d[0] && d[1] < d[2])
        return -2;
    return -3;
}

// Empties `segments` and appends to `out`, whose earlier polylines stay. Segments are first
// chained by equal ends; chains still open are then joined across gaps of up to 1e-4. Loops closed
// in the first phase therefore come before the rest.
bool linkSegmentsToPolylines(std::list<Vask::CGeoLineSeg3d>& segments,
                             std::vector<Vask::CGeoPolyline3d>& out)
{
    if (segments.empty())
        return false;
    // Both phases pick, among the segments or chains whose end meets the
    // chain's front or back, the first in list order, as a scan from the
    // start of the list would; the grids only narrow down the candidates.
    const double eq = eqPoint();
    const double join = 1e-4;
    std::vector<std::array<CGeoPoint3d, 2>> segs;
    segs.reserve(segments.size());
    for (Vask::CGeoLineSeg3d& s : segments)
        segs.push_back({s.startPoint(), s.endPoint()});
    segments.clear();
    const int64_t n = static_cast<int64_t>(segs.size());
    PointGrid ends(0.01, eq);
    // Each segment is entered under both ends with its own index, so either end leads back to it.
    for (int64_t i = 0; i < n; ++i) {
        ends.insert(segs[i][0], i);
        ends.insert(segs[i][1], i);
    }
    std::vector<char> used(segs.size(), 0);
    auto closeChain = [](std::deque<CGeoPoint3d>& chain) {
        // A chain of two points is left open, since closing it would only run back over itself.
        if (chain.size() > 2 && !samePoint(chain.back(), chain.front()))
            chain.push_back(chain.front());
    };
    auto toPolyline = [](const std::deque<CGeoPoint3d>& chain) {
        return Vask::CGeoPolyline3d(std::vector<CGeoPoint3d>(chain.begin(), chain.end()));
    };
    // The first unused segment with an end equal to p, or n.
    auto firstAt = [&](const CGeoPoint3d& p) {
        // n is larger than any index, so it means nothing found and also loses in the std::min
        // that compares both ends of the chain.
        int64_t best = n;
        ends.near(p, [&](const PointGrid::Entry& e) {
            if (e.tag < best && !used[e.tag] && samePoint(p, e.point))
                best = e.tag;
            return true;
        });
        return best;
    };
    std::vector<std::deque<CGeoPoint3d>> waiting;
    int64_t next = 0;
    while (true) {
        while (next < n && used[next])
            ++next;
        if (next == n)
            break;
        used[next] = 1;
        std::deque<CGeoPoint3d> chain{segs[next][0], segs[next][1]};
        while (true) {
            const int64_t k = std::min(firstAt(chain.front()), firstAt(chain.back()));
            if (k == n)
                break;
            const CGeoPoint3d s = segs[k][0], e = segs[k][1];
            // The matching end is already in the chain, so only the other one is added: chain A-B
            // with segment C-A becomes C-A-B.
            if (samePoint(chain.front(), s))
                chain.push_front(e);
            else if (samePoint(chain.front(), e))
                chain.push_front(s);
            else if (samePoint(chain.back(), s))
                chain.push_back(e);
            else
                chain.push_back(s);
            used[k] = 1;
        }
        if (samePoint(chain.front(), chain.back())) {
            closeChain(chain);
            out.push_back(toPolyline(chain));
        } else {
            waiting.push_back(std::move(chain));
        }
    }
    // The waiting list: the first chain is taken out (the others keep their
    // order), a joined chain is replaced by the last one.
    const int64_t m = static_cast<int64_t>(waiting.size());
    // order and pos are inverse to each other, order[pos[id]] == id, and every change has to keep
    // them so.
    std::vector<int64_t> order(waiting.size()), pos(waiting.size());
    PointGrid chainEnds(0.01, join);
    for (int64_t i = 0; i < m; ++i) {
        order[i] = pos[i] = i;
        // Even tags are fronts and odd ones backs, so half the tag is the chain's index.
        chainEnds.insert(waiting[i].front(), 2 * i);
        chainEnds.insert(waiting[i].back(), 2 * i + 1);
    }
    size_t head = 0; // order[head..] is the waiting list
    std::vector<char> gone(waiting.size(), 0);
    auto removeAt = [&](int64_t id) {
        const size_t k = static_cast<size_t>(pos[id]);
        // Fills the gap with the last entry: removing 1 from {0,1,2,3} leaves {0,3,2}, with pos[3]
        // now 1.
        order[k] = order.back();
        pos[order[k]] = static_cast<int64_t>(k);
        order.pop_back();
        gone[id] = 1;
    };
    while (head < order.size()) {
        const int64_t first = order[head];
        // Taking the first out keeps the others' order: shift the head.
        gone[first] = 1;
        ++head;
        std::deque<CGeoPoint3d> chain = std::move(waiting[first]);
        while (true) {
            int64_t best = -1;
            int64_t bestPos = 0;
            for (const CGeoPoint3d* p : {&chain.front(), &chain.back()})
                chainEnds.near(*p, [&](const PointGrid::Entry& e) {
                    const int64_t id = e.tag / 2;
                    // Ends of chains already taken stay in the grid, so `gone` must filter them
                    // out. Among the rest the lowest current position wins, which may differ from
                    // the lowest index after a removal.
                    if (!gone[id] && dist(*p, e.point) <= join && (best < 0 || pos[id] < bestPos)) {
                        best = id;
                        bestPos = pos[id];
                    }
                    return true;
                });
            if (best < 0)
                break;
            const std::deque<CGeoPoint3d>& o = waiting[best];
            // The joined chain is added without its meeting end, and reversed when two fronts or
            // two backs meet. Chain A-B with a chain from A to C becomes C-A-B.
            if (dist(chain.front(), o.front()) <= join)
                chain.insert(chain.begin(), o.rbegin(), o.rend() - 1);
            else if (dist(chain.front(), o.back()) <= join)
                chain.insert(chain.begin(), o.begin(), o.end() - 1);
            else if (dist(chain.back(), o.front()) <= join)
                chain.insert(chain.end(), o.begin() + 1, o.end());
            else
                chain.insert(chain.end(), o.rbegin() + 1, o.rend());
            removeAt(best);
            if (head > order.size())
                head = order.size();
        }
        // Ends less than 0.01 apart are taken as a loop, a wider gap than the one allowed for
        // joining chains.
        if (dist(chain.front(), chain.back()) < 0.01)
            closeChain(chain);
        out.push_back(toPolyline(chain));
    }
    return true;
}

} // namespace QmdTriMesh
