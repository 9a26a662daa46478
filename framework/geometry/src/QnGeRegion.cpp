/*
 * Holds a closed planar outline as an array of vertices, where each vertex also carries the bend C
 * of the edge that leaves it. GetEdge turns a vertex and its successor into a QnGeShape, and the
 * intersection, window and bounding box queries work on those edges; InRegion reads the vertices
 * directly. The last vertex joins back to the first without being repeated. Changes are made
 * vertex by vertex, and those that turn the plane over must also negate C, or arcs would bulge to
 * the wrong side.
 */
#include "QnGeRegion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QnGeContext.h"
#include "QnGeRect.h"
#include "ge_planar.h"
#include "ge_planar_internal.h"
#include "ge_region.h"

using namespace ge_planar_detail;

QnGeRegion::QnGeRegion() = default;

QnGeRegion::QnGeRegion(QnGePoint* const pts, int n) { Init(pts, n); }

// The corners run counter-clockwise from the minimum corner, with C = 0 for straight edges.
QnGeRegion::QnGeRegion(const QnGeRect& r)
{
    Add(QnGeShoot(r.xmin, r.ymin, 0.0));
    Add(QnGeShoot(r.xmax, r.ymin, 0.0));
    Add(QnGeShoot(r.xmax, r.ymax, 0.0));
    Add(QnGeShoot(r.xmin, r.ymax, 0.0));
}

QnGeRegion::QnGeRegion(const QnGeRegion& other) : CArray<QnGeShoot, QnGeShoot>() { Init(other); }

QnGeRegion& QnGeRegion::operator=(const QnGeRegion& other)
{
    Init(other);
    return *this;
}

QnGeRegion::~QnGeRegion() = default;

void QnGeRegion::Init(QnGePoint* const pts, int n)
{
    // Slots already in the array are reused, and the loop writes just x, y and C, so their z and
    // extra data stay as they were.
    SetSize(n);
    for (int i = 0; i < n; ++i) {
        QnGeShoot& v = ElementAt(i);
        v.x = pts[i].x;
        v.y = pts[i].y;
        v.C = 0.0;
    }
}

void QnGeRegion::Init(double* xs, double* ys, int n)
{
    SetSize(n);
    for (int i = 0; i < n; ++i) {
        QnGeShoot& v = ElementAt(i);
        v.x = xs[i];
        v.y = ys[i];
        v.C = 0.0;
    }
}

void QnGeRegion::Init(const QnGeRegion& other)
{
    if (this == &other) // a region assigned to itself stays as it is
        return;
    // Emptying comes before copying, which is why the self-assignment test above is needed: the
    // source would be gone before the loop read it.
    RemoveAll();
    for (int i = 0; i < other.GetSize(); ++i)
        Add(other.GetAt(i));
}

// Needs 0 <= i < GetSize(). With four vertices, edge 3 runs from vertex 3 back to vertex 0 and
// takes its bend from vertex 3.
QnGeShape QnGeRegion::GetEdge(int i) const
{
    const int n = GetSize();
    const QnGeShoot& a = GetAt(i);
    const QnGeShoot& b = GetAt(i + 1 < n ? i + 1 : 0);
    return QnGeShape(a, b, a.C);
}

int QnGeRegion::InRegion(const QnGePoint& p) const
{
    const int n = GetSize();
    if (n == 0)
        return 0;
    // Starting with the last vertex makes the closing edge the first one tested; prev also
    // supplies the bend, since C belongs to the edge's start. An odd count means inside.
    const QnGeShoot* prev = &GetAt(n - 1);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const QnGeShoot& cur = GetAt(i);
        if (ge_in_left(p.x, p.y, prev->x, prev->y, cur.x, cur.y, prev->C))
            ++count;
        prev = &cur;
    }
    return (count & 1) ? 1 : 0;
}

int QnGeRegion::HitTest(const QnGePoint& p, double /*tol*/) const { return InRegion(p); }

int QnGeRegion::InRegion(const QnGeShape& /*s*/) const { return 0; }

int QnGeRegion::Similar(const QnGeRegion& /*other*/, double /*tol*/) const { return 0; }

int QnGeRegion::IsOrder() const
{
    if (GetSize() < 2)
        return 0;
    // The sign of the area decides, whatever kind of corner the first vertex is.
    return GetMianJi(*this) > 0.0 ? 1 : 0;
}

// The caller owns out and must leave room for two points per edge. Points from different edges are
// not merged. A result of -1 from one edge ends the search, and points stored before it are not
// counted.
int QnGeRegion::Intersect(const QnGeShape& s, QnGePoint* const out) const
{
    const int n = GetSize();
    if (n == 0)
        return 0;
    int found = 0;
    for (int k = 0; k < n; ++k) {
        const int i = k == 0 ? n - 1 : k - 1; // the closing edge first
        const int m = GetEdge(i).Intersect(s, out + found, 0, 0);
        if (m == -1)
            return -1;
        found += m;
    }
    return found;
}

// Needs room for two points per pair of edges. With firstOnly the search stops after the first
// edge of other that gives points, so more than one point can still come back.
int QnGeRegion::Intersect(const QnGeRegion& other, QnGePoint* const out, int firstOnly) const
{
    const int n = other.GetSize();
    int found = 0;
    for (int k = 0; k < n; ++k) {
        const int i = k == 0 ? n - 1 : k - 1;
        const int m = Intersect(other.GetEdge(i), out + found);
        if (m == -1)
            return -1;
        found += m;
        if (firstOnly && found > 0)
            return found;
    }
    return found;
}

int QnGeRegion::Intersect(const QnGeRegion& other, int containment) const
{
    const int n = other.GetSize();
    if (n == 0 || GetSize() == 0)
        return 0;
    bool allIn = true, anyIn = false;
    for (int i = 0; i < n; ++i) {
        if (InRegion(other.GetAt(i)))
            anyIn = true;
        else
            allIn = false;
    }
    // With containment set, the vertices of other alone decide.
    if (containment)
        return allIn ? 1 : 0;
    if (anyIn)
        return 1;
    // other may surround this region, in which case none of its own vertices lie inside here. Two
    // outlines can also cross with no vertex inside the other, as in a plus sign, and the edge
    // test below is for that.
    for (int i = 0; i < GetSize(); ++i)
        if (other.InRegion(GetAt(i)))
            return 1;
    // One edge of other can yield two points per edge of this region.
    std::vector<QnGePoint> scratch(static_cast<size_t>(2 * GetSize() + 2));
    // Stopping at the first edge that gives points keeps the buffer large enough: four vertices
    // need at most 8 of its 10 places. A result of -1 also counts as an intersection.
    const int m = Intersect(other, scratch.data(), 1);
    return (m == -1 || m > 0) ? 1 : 0;
}

// Window selection with corners c1 and c2. The bounding box is judged first; a window drawn from
// right to left (c2.x < c1.x) also accepts a region whose edges cross one of its four sides, two
// probed from each corner.
int QnGeRegion::Contain(const QnGePoint& c1, const QnGePoint& c2) const
{
    const int n = GetSize();
    if (n == 0)
        return 0;
    QnGePoint mn, mx;
    GetRect(mn, mx);
    if (mn.Contain(c1, c2) && mx.Contain(c1, c2))
        return 1;
    if (c2.x >= c1.x)
        return 0;
    for (int k = 0; k < n; ++k) {
        const int i = k == 0 ? n - 1 : k - 1;
        const QnGeShape e = GetEdge(i);
        if (e.OverLine(c1, 0.0, c2.x - c1.x) || e.OverLine(c1, kPi / 2.0, c2.y - c1.y) ||
            e.OverLine(c2, 0.0, c1.x - c2.x) || e.OverLine(c2, kPi / 2.0, c1.y - c2.y))
            return 1;
    }
    return 0;
}

// An empty region leaves mn and mx untouched, so callers must check for that first, as Contain
// does. Edge boxes are merged rather than vertices, so that bulging arcs are covered.
void QnGeRegion::GetRect(QnGePoint& mn, QnGePoint& mx) const
{
    const int n = GetSize();
    if (n == 0)
        return;
    GetEdge(n - 1).GetRect(mn, mx);
    for (int i = 0; i + 1 < n; ++i) {
        QnGePoint a, b;
        GetEdge(i).GetRect(a, b);
        mn.x = std::min(mn.x, a.x);
        mn.y = std::min(mn.y, a.y);
        mx.x = std::max(mx.x, b.x);
        mx.y = std::max(mx.y, b.y);
    }
}

QnGeRegion QnGeRegion::getTransformOf(const QnGeMatrix& m) const
{
    QnGeRegion copy(*this);
    copy.transformBy(m);
    return copy;
}

QnGeRegion& QnGeRegion::Offset(const QnGePoint& v)
{
    for (int i = 0; i < GetSize(); ++i)
        ElementAt(i).Offset(v);
    return *this;
}

// C needs no change, because it is an angle measured against the edge's own chord.
QnGeRegion& QnGeRegion::Rotate(const QnGePoint& c, double a)
{
    const double ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < GetSize(); ++i) {
        QnGeShoot& v = ElementAt(i);
        const double u = v.x - c.x, w = v.y - c.y;
        v.x = c.x + u * ca - w * sa;
        v.y = c.y + u * sa + w * ca;
    }
    return *this;
}

QnGeRegion& QnGeRegion::Mirror(const QnGePoint& p1, const QnGePoint& p2)
{
    for (int i = 0; i < GetSize(); ++i) {
        QnGeShoot& v = ElementAt(i);
        v.Mirror(p1, p2, QnGeContext::gTol);
        // A reflection swaps left and right, so each arc has to bend the other way. The vertex
        // order is kept, which reverses the direction in which the outline runs.
        v.C = -v.C;
    }
    return *this;
}

QnGeRegion& QnGeRegion::Stretch(const QnGePoint& c, double f)
{
    for (int i = 0; i < GetSize(); ++i)
        ElementAt(i).Stretch(c, f);
    return *this;
}

QnGeRegion& QnGeRegion::transformBy(const QnGeMatrix& m)
{
    // Does the matrix turn the xy-plane over? Judged from the images of the
    // origin and the two unit points, whatever the matrix form.
    const QnGePoint o = QnGePoint(0, 0, 0).getTransformOf(m);
    const QnGePoint ex = QnGePoint(1, 0, 0).getTransformOf(m);
    const QnGePoint ey = QnGePoint(0, 1, 0).getTransformOf(m);
    // Signed area spanned by the two images. Mirroring x gives ex = (-1, 0) and ey = (0, 1), so
    // det = -1 and the bends are negated. Subtracting o removes the translation.
    const double det = (ex.x - o.x) * (ey.y - o.y) - (ex.y - o.y) * (ey.x - o.x);
    const double sign = det < 0.0 ? -1.0 : 1.0;

    QnGeRegion copy;
    for (int i = 0; i < GetSize(); ++i) {
        const QnGeShoot& v = GetAt(i);
        const QnGePoint p = QnGePoint(v.x, v.y, v.z).getTransformOf(m);
        // This constructor sets z to 0 and clears the vertex's dData and nData, so neither
        // survives a transform.
        copy.Add(QnGeShoot(p, sign * v.C));
    }
    Init(copy);
    return *this;
}
