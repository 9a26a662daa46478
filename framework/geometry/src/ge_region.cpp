// Point-array and region functions.
#include "ge_region.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "QnGeVecMat.h"
#include "vyplat/Locale.h"

namespace {

// k values per element from get(i, c), interleaved or one block per value.
template <class Get> double* fillBuffer(int n, int k, int interleaved, Get get)
{
    if (n <= 0)
        return nullptr;
    double* out = new double[static_cast<size_t>(n) * static_cast<size_t>(k)];
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < k; ++c) {
            // With n = 2 and k = 3, value c = 1 of element i = 1 lands at 1 * 3 + 1 = 4 when
            // interleaved, and at 1 * 2 + 1 = 3 in the block layout.
            const size_t at =
                interleaved ? static_cast<size_t>(i) * k + c : static_cast<size_t>(c) * n + i;
            out[at] = get(i, c);
        }
    return out;
}

} // namespace

// The result is a new[] buffer that the caller must release with delete[], or null for an empty
// array. withW adds the component at index 3, giving four doubles per point.
double* GetQnGePointArrayPtr(const QnGePointArray& points, int interleaved, int withW)
{
    const int k = withW ? 4 : 3;
    return fillBuffer(points.length(), k, interleaved, [&](int i, int c) { return points[i][c]; });
}

double* GetQnGeVectorArrayPtr(const QnGeVectorArray& vectors, int interleaved)
{
    return fillBuffer(vectors.length(), 3, interleaved, [&](int i, int c) {
        const QnGeVector& v = vectors[i];
        return c == 0 ? v.x : (c == 1 ? v.y : v.z);
    });
}

// Adds up twice the signed area of the triangles (pts[0], p, q) over the edges p to q, the last
// edge wrapping to pts[0]. Triangles of opposite sense subtract, so concave outlines work too. The
// unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, hence 1. z is ignored, and a
// zero sum, as for collinear points, gives 0.
int IsNiShiZhen(const QnGePoint* pts, int n)
{
    if (!pts || n <= 0)
        return 0;
    const double a = pts[0].x, b = pts[0].y;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const QnGePoint& p = pts[i];
        const QnGePoint& q = pts[i + 1 < n ? i + 1 : 0];
        const double c = p.x, d = p.y, e = q.x, f = q.y;
        s += a * d + c * f + e * b - b * c - d * e - f * a;
    }
    return s > 0.0 ? 1 : 0;
}

int IsNiShiZhen(const QnGePointArray& points)
{
    return IsNiShiZhen(points.asArrayPtr(), points.length());
}

// Reverses the points in place when the sense test gives 0, which includes outlines of zero area.
// The former last point becomes pts[0], so indices held by a caller no longer match afterwards.
void MakeNiShiZhen(QnGePoint* pts, int n)
{
    if (!pts || IsNiShiZhen(pts, n))
        return;
    for (int i = 0; i < n / 2; ++i) {
        QnGePoint& a = pts[i];
        QnGePoint& b = pts[n - 1 - i];
        // All four components are swapped, so component 3 stays with its own point.
        for (int c = 0; c < 4; ++c)
            std::swap(a[c], b[c]);
    }
}

void MakeNiShiZhen(QnGePointArray& points) { MakeNiShiZhen(points.asArrayPtr(), points.length()); }

void PointArrayTransformBy(QnGePointArray& points, const QnGeMatrix& m)
{
    for (int i = 0; i < points.length(); ++i)
        points[i] = points[i].getTransformOf(m);
}

void GetPointArrayTransformOf(const QnGePointArray& src, const QnGeMatrix& m, QnGePointArray& dst)
{
    // Emptying dst would discard the source before it is read, so an aliased call works from a
    // copy. The nested call then sees two different arrays and does not recurse again.
    if (&src == &dst) {
        QnGePointArray copy(src);
        GetPointArrayTransformOf(copy, m, dst);
        return;
    }
    dst.setLogicalLength(0);
    for (int i = 0; i < src.length(); ++i)
        dst.append(src[i].getTransformOf(m));
}

void VectorArrayTransformBy(QnGeVectorArray& vectors, const QnGeMatrix& m)
{
    for (int i = 0; i < vectors.length(); ++i)
        vectors[i] = vectors[i].getTransformOf(m);
}

// Only successive points are compared, so a closing point equal to the first one is kept when the
// point before it is far enough away.
void GetPointsUnDuplicated(const QnGePointArray& src, QnGePointArray& dst)
{
    if (&src == &dst) {
        QnGePointArray copy(src);
        GetPointsUnDuplicated(copy, dst);
        return;
    }
    dst.setLogicalLength(0);
    if (src.length() == 0)
        return;
    dst.append(src[0]);
    QnGePoint last = src[0];
    for (int i = 1; i < src.length(); ++i) {
        const QnGePoint& p = src[i];
        const double dx = p.x - last.x, dy = p.y - last.y, dz = p.z - last.z;
        // The limit applies to the squared distance, which makes it about 0.0032 units. Measuring
        // from the last kept point stops small steps from being dropped without end: for x = 0,
        // 0.002, 0.004 the second point goes (4e-6) and the third stays (1.6e-5).
        if (dx * dx + dy * dy + dz * dz > 1e-5) {
            dst.append(p);
            last = p;
        }
    }
}

void DisplayQnGePointArray(const QnGePointArray& points)
{
    // Formats the trace the way a debug sink would take it; nothing is kept.
    char line[128];
    for (int i = 0; i < points.length(); ++i)
        vyplat::c_snprintf(line, sizeof(line), "(%.3f,%.3f,%.3f)\n", points[i].x, points[i].y,
                           points[i].z);
}

// The corners run counterclockwise from (xmin, ymin), provided each minimum is below its maximum.
void QnGeRectToPointArray(const QnGeRect& r, QnGePointArray& dst)
{
    dst.setLogicalLength(0);
    dst.append(QnGePoint(r.xmin, r.ymin, 0.0));
    dst.append(QnGePoint(r.xmax, r.ymin, 0.0));
    dst.append(QnGePoint(r.xmax, r.ymax, 0.0));
    dst.append(QnGePoint(r.xmin, r.ymax, 0.0));
}

// C is not carried over, so an arc edge is reduced to its end points.
void QnGeRegionToPointArray(const QnGeRegion& region, QnGePointArray& dst)
{
    dst.setLogicalLength(0);
    for (int i = 0; i < region.GetSize(); ++i) {
        const QnGeShoot& v = region.GetAt(i);
        dst.append(QnGePoint(v.x, v.y, v.z));
    }
}

// The caller provides room for region.GetSize() entries. Entry i stores the start of the edge
// leaving vertex i; that edge ends at vertex i + 1, or at vertex 0 for the last one.
void ChangeToEdge(const QnGeRegion& region, QnGeDomainEdge* edges)
{
    const int n = region.GetSize();
    for (int i = 0; i < n; ++i) {
        const QnGeShoot& v = region.GetAt(i);
        const QnGeShoot& next = region.GetAt(i + 1 < n ? i + 1 : 0);
        QnGeDomainEdge& e = edges[i];
        e.kind = v.C != 0.0 ? 1 : 0;
        e.x = v.x;
        e.y = v.y;
        // A straight edge leaves cx, cy and direction as the caller had them, so entries should be
        // initialised beforehand, as borderTest does.
        if (e.kind) {
            const QnGeShape arc(v, next, v.C);
            e.cx = arc.x;
            e.cy = arc.y;
            e.direction = v.C > 0.0 ? 0 : 1;
        }
    }
}

namespace {

// 0 not on the border, 1 on it; -1 for an empty region. Fills edges.
int borderTest(const QnGeRegion& region, std::vector<QnGeDomainEdge>& edges, double x, double y,
               double tol)
{
    const int n = region.GetSize();
    if (n == 0)
        return -1;
    edges.assign(static_cast<size_t>(n), QnGeDomainEdge());
    ChangeToEdge(region, edges.data());
    QnGePointInDomain pid;
    return pid.Point_On_Edge_Domain(n, edges.data(), x, y, tol) ? 1 : 0;
}

} // namespace

int Point_Inside_Region(const QnGeRegion& region, double x, double y, double tol)
{
    std::vector<QnGeDomainEdge> edges;
    // Nonzero covers both a border point (1) and an empty region (-1), so neither counts as
    // inside. The edges filled here serve the second query.
    if (borderTest(region, edges, x, y, tol) != 0)
        return 0;
    QnGePointInDomain pid;
    return pid.Point_In_Domain(region.GetSize(), edges.data(), x, y, tol);
}

int Point_Bordering_Region(const QnGeRegion& region, double x, double y, double tol)
{
    std::vector<QnGeDomainEdge> edges;
    return borderTest(region, edges, x, y, tol) == 1 ? 1 : 0;
}

// Takes the plane from the first corner with a clear bend and does not check the other vertices
// against it. The outputs are written only when 1 is returned. The sign of the normal depends on
// the corner used and the vertex order.
int GetRegionPlaneEquation(const QnGeRegion& region, double& a, double& b, double& c, double& d)
{
    const int n = region.GetSize();
    if (n < 3)
        return 0;
    for (int i = 0; i < n; ++i) {
        const QnGeShoot& p0 = region.GetAt(i);
        const QnGeShoot& p1 = region.GetAt((i + 1) % n);
        const QnGeShoot& p2 = region.GetAt((i + 2) % n);
        const double f0[3] = {p0.x, p0.y, p0.z}, f1[3] = {p1.x, p1.y, p1.z},
                     f2[3] = {p2.x, p2.y, p2.z};
        // Coincident neighbours give no direction: the triple is skipped.
        double u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
        ge_form_vector(f1, f0, u);
        ge_form_vector(f1, f2, w);
        if (ge_vector_len(u) == 0.0 || ge_vector_len(w) == 0.0)
            continue;
        // The dot product is read as a cosine: a value within 0.01 of 1 or -1 means nearly
        // parallel edges, whose cross product would be a poor normal.
        if (std::fabs(std::fabs(ge_vector_dot_vector(u, w)) - 1.0) <= 0.01)
            continue;
        double nrm[3];
        ge_vector_cross_vector(u, w, nrm);
        const double len = ge_vector_len(nrm);
        a = nrm[0] / len;
        b = nrm[1] / len;
        c = nrm[2] / len;
        // Choosing d this way makes p1 satisfy the equation exactly, up to rounding.
        d = -(a * p1.x + b * p1.y + c * p1.z);
        return 1;
    }
    return 0;
}

// The region must be filled before its plane can be computed, so each failure empties it again and
// returns 0 with plane untouched. Fewer than three points, no clear corner, or a point off the
// plane all fail.
int ConstructRegion(const QnGePointArray& points, QnGeRegion& region, double plane[4])
{
    region.RemoveAll();
    for (int i = 0; i < points.length(); ++i) {
        QnGeShoot v(points[i], 0.0);
        v.z = points[i].z;
        region.Add(v);
    }
    double a, b, c, d;
    if (!GetRegionPlaneEquation(region, a, b, c, d)) {
        region.RemoveAll();
        return 0;
    }
    for (int i = 0; i < points.length(); ++i) {
        const QnGePoint& p = points[i];
        // (a, b, c) has unit length here, so the left side is a true distance from the plane.
        if (std::fabs(a * p.x + b * p.y + c * p.z + d) > 1e-5) {
            region.RemoveAll();
            return 0;
        }
    }
    // All four coefficients change sign together, which keeps the same plane but points the normal
    // upwards: (0, 0, -1, 2) becomes (0, 0, 1, -2), both meaning z = 2. A vertical plane, c = 0,
    // keeps its sign.
    if (c < 0.0) {
        a = -a;
        b = -b;
        c = -c;
        d = -d;
    }
    const double len = std::sqrt(a * a + b * b + c * c);
    plane[0] = a / len;
    plane[1] = b / len;
    plane[2] = c / len;
    plane[3] = d / len;
    return 1;
}

void DisplayRegion(const QnGeRegion& region)
{
    for (int i = 0; i < region.GetSize(); ++i)
        (void)region.GetAt(i);
}

// Both matrices are stored row by row; dst becomes columns x rows. With rows = 2 and columns = 3,
// 1 2 3 4 5 6 becomes 1 4 2 5 3 6. The buffers must be either identical or fully separate.
void TransposeMatrix(double* src, double* dst, int rows, int columns)
{
    if (!src || !dst || rows <= 0 || columns <= 0)
        return;
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    std::vector<double> tmp;
    double* out = dst;
    // Writing straight into the source would overwrite values not yet read, so the in-place case
    // goes through tmp.
    if (src == dst) {
        tmp.resize(count);
        out = tmp.data();
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            out[static_cast<size_t>(j) * rows + i] = src[static_cast<size_t>(i) * columns + j];
    if (src == dst)
        for (size_t k = 0; k < count; ++k)
            dst[k] = tmp[k];
}
