// Axis-aligned boxes.
#include "QnGeBox.h"

#include <algorithm>
#include <cmath>

#include "ge_planar.h"

namespace {

// Corner indices of each face, in the order the face lists them.
const int kFaceCorners[6][4] = {{0, 3, 7, 4}, {0, 1, 5, 4}, {0, 1, 2, 3},
                                {1, 2, 6, 5}, {3, 2, 6, 7}, {4, 5, 6, 7}};
// Three corners per face whose (q1 - q0) x (q2 - q0) points out of the box.
const int kFaceNormalCorners[6][3] = {{0, 4, 3}, {0, 1, 4}, {0, 3, 1},
                                      {6, 5, 2}, {6, 2, 7}, {6, 7, 5}};

} // namespace

// The null box is six zeros. Static storage is zeroed before any constructor runs, so a box built
// at load time ahead of kNullBox still copies the same values.
QnGeBox::QnGeBox() : QnGeBox(kNullBox) {}

// Sorts each axis on its own, so any two opposite corners give min <= max: x from 5 to 2 is stored
// as 2..5.
QnGeBox::QnGeBox(double x1, double y1, double z1, double x2, double y2, double z2)
    : mMinX(std::min(x1, x2)),
      mMinY(std::min(y1, y2)),
      mMinZ(std::min(z1, z2)),
      mMaxX(std::max(x1, x2)),
      mMaxY(std::max(y1, y2)),
      mMaxZ(std::max(z1, z2))
{
}

QnGeBox::QnGeBox(const QnGePoint& p1, const QnGePoint& p2)
    : QnGeBox(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z)
{
}

// Copying goes through the sorting constructor, so the copy of an inverted box comes out with min
// <= max. Assignment differs: it takes the six values as they are.
QnGeBox::QnGeBox(const QnGeBox& o) : QnGeBox(o.mMinX, o.mMinY, o.mMinZ, o.mMaxX, o.mMaxY, o.mMaxZ)
{
}

QnGeBox& QnGeBox::operator=(const QnGeBox& o)
{
    mMinX = o.mMinX;
    mMinY = o.mMinY;
    mMinZ = o.mMinZ;
    mMaxX = o.mMaxX;
    mMaxY = o.mMaxY;
    mMaxZ = o.mMaxZ;
    return *this;
}

QnGePoint QnGeBox::Nearest() const { return QnGePoint(mMinX, mMinY, mMinZ); }
QnGePoint QnGeBox::Furthest() const { return QnGePoint(mMaxX, mMaxY, mMaxZ); }

QnGePoint QnGeBox::GetCenter() const
{
    return QnGePoint((mMinX + mMaxX) / 2.0, (mMinY + mMaxY) / 2.0, (mMinZ + mMaxZ) / 2.0);
}

// The widths are signed: an inverted axis, possible after setValues or a negative Inflect, gives a
// negative width.
double QnGeBox::GetWidthX() const { return mMaxX - mMinX; }
double QnGeBox::GetWidthY() const { return mMaxY - mMinY; }
double QnGeBox::GetWidthZ() const { return mMaxZ - mMinZ; }

double QnGeBox::GetVolumn() const
{
    // An odd number of inverted axes would make the product negative, hence the absolute value.
    return std::fabs((mMaxX - mMinX) * (mMaxY - mMinY) * (mMaxZ - mMinZ));
}

// Stores the values as given, without the sorting the constructors do; keeping min <= max is up to
// the caller.
void QnGeBox::setValues(double minX, double minY, double minZ, double maxX, double maxY,
                        double maxZ)
{
    mMinX = minX;
    mMinY = minY;
    mMinZ = minZ;
    mMaxX = maxX;
    mMaxY = maxY;
    mMaxZ = maxZ;
}

// Empty means flat on at least one axis, wherever the box lies. The comparison is <= so that a
// zero tolerance still catches an extent of exactly zero, which IntersectBox relies on.
bool QnGeBox::IsBoxEmpty(const QnGeTol& tol) const
{
    const double e = tol.equalPoint();
    return std::fabs(mMaxX - mMinX) <= e || std::fabs(mMaxY - mMinY) <= e ||
           std::fabs(mMaxZ - mMinZ) <= e;
}

// Null means all six values are near zero, the mark IntersectBox leaves when there is no common
// volume. The comparison is strict, so with a zero tolerance no box is null, not even kNullBox.
bool QnGeBox::IsBoxNull(const QnGeTol& tol) const
{
    const double e = tol.equalPoint();
    return std::fabs(mMinX) < e && std::fabs(mMinY) < e && std::fabs(mMinZ) < e &&
           std::fabs(mMaxX) < e && std::fabs(mMaxY) < e && std::fabs(mMaxZ) < e;
}

// The order is a contract: 0 to 3 run round the minimum-z face, and i + 4 lies at maximum z over
// corner i. The face index tables at the top of the file depend on it.
void QnGeBox::GetCornerPointArray(QnGePointArray& corners) const
{
    corners.removeAll();
    corners.append(QnGePoint(mMinX, mMinY, mMinZ));
    corners.append(QnGePoint(mMaxX, mMinY, mMinZ));
    corners.append(QnGePoint(mMaxX, mMaxY, mMinZ));
    corners.append(QnGePoint(mMinX, mMaxY, mMinZ));
    corners.append(QnGePoint(mMinX, mMinY, mMaxZ));
    corners.append(QnGePoint(mMaxX, mMinY, mMaxZ));
    corners.append(QnGePoint(mMaxX, mMaxY, mMaxZ));
    corners.append(QnGePoint(mMinX, mMaxY, mMaxZ));
}

// Appends twelve lines without clearing the array, so the borders of several boxes can be gathered
// in one. With inflation 0.1 a box 0..1 is drawn from -0.1 to 1.1 on each axis.
void QnGeBox::GetBorderLineArray(QnGeLineArray& lines, double inflation) const
{
    QnGeBox box(*this);
    box.Inflect(inflation, inflation, inflation);
    QnGePointArray c;
    // Corners of the inflated box as it lies (no re-sorting).
    c.append(QnGePoint(box.mMinX, box.mMinY, box.mMinZ));
    c.append(QnGePoint(box.mMaxX, box.mMinY, box.mMinZ));
    c.append(QnGePoint(box.mMaxX, box.mMaxY, box.mMinZ));
    c.append(QnGePoint(box.mMinX, box.mMaxY, box.mMinZ));
    c.append(QnGePoint(box.mMinX, box.mMinY, box.mMaxZ));
    c.append(QnGePoint(box.mMaxX, box.mMinY, box.mMaxZ));
    c.append(QnGePoint(box.mMaxX, box.mMaxY, box.mMaxZ));
    c.append(QnGePoint(box.mMinX, box.mMaxY, box.mMaxZ));
    // Four edges round the minimum-z face, four round the maximum-z face, then the four joining
    // corner i to i + 4.
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
        lines.append(QnGeLine(c[e[0]], c[e[1]]));
}

// The four corners follow the face's outline, so neighbours in the array share an edge and 0-2 is
// a diagonal. A face value outside 0..5 leaves the array empty.
void QnGeBox::GetPlaneCornerPoints(const BoxFace& face, QnGePointArray& corners) const
{
    corners.removeAll();
    const int f = static_cast<int>(face);
    if (f < 0 || f > 5)
        return;
    QnGePointArray all;
    GetCornerPointArray(all);
    for (int i = 0; i < 4; ++i)
        corners.append(all[kFaceCorners[f][i]]);
}

// The plane passes through the mean of the four face corners, with a unit normal pointing out of a
// box that has min <= max. A face value outside 0..5 returns false and leaves plane untouched.
bool QnGeBox::GetFacePlane(const BoxFace& face, QnGePlane& plane) const
{
    const int f = static_cast<int>(face);
    if (f < 0 || f > 5)
        return false;
    QnGePointArray c;
    GetCornerPointArray(c);
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int i = 0; i < 4; ++i) {
        const QnGePoint& q = c[kFaceCorners[f][i]];
        sx += q.x;
        sy += q.y;
        sz += q.z;
    }
    const QnGePoint centre(sx / 4.0, sy / 4.0, sz / 4.0);
    const QnGePoint& q0 = c[kFaceNormalCorners[f][0]];
    const QnGePoint& q1 = c[kFaceNormalCorners[f][1]];
    const QnGePoint& q2 = c[kFaceNormalCorners[f][2]];
    // For face 0 the corners 0, 4, 3 give (0, 0, dz) x (0, dy, 0) = (-dy*dz, 0, 0), which points
    // towards -x, away from the box. Swapping two indices in a table row would turn the normal
    // inwards.
    const QnGeVector n = (q1 - q0).crossProduct(q2 - q0).normal(QnGeContext::gTol);
    plane = QnGePlane(centre, n);
    return true;
}

// planes needs room for six entries; entry i belongs to the face with value i.
void QnGeBox::GetPlanes(QnGePlane* planes) const
{
    for (int i = 0; i < 6; ++i)
        GetFacePlane(static_cast<BoxFace>(i), planes[i]);
}

bool QnGeBox::FpInBox(const QnGePoint& p, const QnGeTol& tol) const
{
    return FpInBox(p.x, p.y, p.z, tol);
}

bool QnGeBox::FpInBox(double x, double y, double z, const QnGeTol& tol) const
{
    const double e = tol.equalPoint();
    return x - mMinX >= e && x - mMaxX <= e && y - mMinY >= e && y - mMaxY <= e && z - mMinZ >= e &&
           z - mMaxZ <= e;
}

bool QnGeBox::FpOnBox(const QnGePoint& p, const QnGeTol& tol) const
{
    return FpOnBox(p.x, p.y, p.z, tol);
}

bool QnGeBox::FpOnBox(double x, double y, double z, const QnGeTol& tol) const
{
    // A point is on the box when it lies within e of a face plane and inside
    // the box widened by e: the faces are bounded, so a point far outside the
    // box in the plane of a face is not on the box. All three axes are
    // bounded, because a face of a flat box has a zero normal and its plane
    // test then passes for every point.
    const double e = tol.equalPoint();
    const double p[3] = {x, y, z};
    const double lo[3] = {mMinX, mMinY, mMinZ};
    const double hi[3] = {mMaxX, mMaxY, mMaxZ};
    for (int f = 0; f < 6; ++f) {
        QnGePlane plane;
        GetFacePlane(static_cast<BoxFace>(f), plane);
        double a, b, c, d;
        plane.getCoefficients(a, b, c, d);
        // Written as a negated < so that a NaN distance skips the face. The bounds test below
        // could not reject a NaN coordinate, since its comparisons would be false.
        if (!(std::fabs(a * x + b * y + c * z + d) < e))
            continue;
        bool inside = true;
        // In a unit box, (1, 0.5, 5) lies in the plane of the x = 1 face but is refused here
        // because z exceeds 1 + e.
        for (int k = 0; k < 3 && inside; ++k)
            if (p[k] < lo[k] - e || p[k] > hi[k] + e)
                inside = false;
        if (inside)
            return true;
    }
    return false;
}

// A box is convex, so testing the eight corners of other is enough. Corners on the border are
// accepted through FpOnBox, which lets other share faces with this box.
bool QnGeBox::Contains(const QnGeBox& other, const QnGeTol& tol) const
{
    QnGePointArray c;
    other.GetCornerPointArray(c);
    for (int i = 0; i < 8; ++i)
        if (!FpInBox(c[i], tol) && !FpOnBox(c[i], tol))
            return false;
    return true;
}

bool QnGeBox::IntersectWith(const QnGeBox& other, const QnGeTol& tol) const
{
    QnGeBox overlap(*this);
    overlap.IntersectBox(other, QnGeContext::gTol);
    return !overlap.IsBoxNull(tol);
}

bool QnGeBox::IntersectWith(const QnGePoint& p, const QnGeVector& v) const
{
    const double o[3] = {p.x, p.y, p.z};
    const double d[3] = {v.x, v.y, v.z};
    QnGePointArray c;
    for (int f = 0; f < 6; ++f) {
        GetPlaneCornerPoints(static_cast<BoxFace>(f), c);
        const double q[4][3] = {{c[0].x, c[0].y, c[0].z},
                                {c[1].x, c[1].y, c[1].z},
                                {c[2].x, c[2].y, c[2].z},
                                {c[3].x, c[3].y, c[3].z}};
        double out[3];
        // Each face is split along its 0-2 diagonal into two triangles, which works because
        // GetPlaneCornerPoints lists the corners in outline order. The hit point in out is not
        // used.
        if (ge_ray_triangle_intersection(d, o, q[0], q[1], q[2], out))
            return true;
        if (ge_ray_triangle_intersection(d, o, q[0], q[2], q[3], out))
            return true;
    }
    return false;
}

bool QnGeBox::IntersectWith(const QnGePoint& p1, const QnGePoint& p2) const
{
    return IntersectWith(p1, p2 - p1);
}

QnGeBox QnGeBox::getOffSet(double dx, double dy, double dz) const
{
    QnGeBox b(*this);
    return b.OffSet(dx, dy, dz);
}

QnGeBox QnGeBox::getIntersectBox(const QnGeBox& other, const QnGeTol& tol) const
{
    QnGeBox b(*this);
    return b.IntersectBox(other, tol);
}

QnGeBox QnGeBox::getUnionBox(const QnGeBox& other) const
{
    QnGeBox b(*this);
    return b.UnionBox(other);
}

// Moves both ends of each axis alike, so the extents stay the same; returns the box itself for
// chaining.
QnGeBox& QnGeBox::OffSet(double dx, double dy, double dz)
{
    mMinX += dx;
    mMaxX += dx;
    mMinY += dy;
    mMaxY += dy;
    mMinZ += dz;
    mMaxZ += dz;
    return *this;
}

// Each side moves, so an extent grows by twice the argument. Negative values shrink the box and
// can invert it: 0..1 with dx = -0.6 becomes 0.6..0.4, and nothing here sorts it back.
void QnGeBox::Inflect(double dx, double dy, double dz)
{
    mMinX -= dx;
    mMaxX += dx;
    mMinY -= dy;
    mMaxY += dy;
    mMinZ -= dz;
    mMaxZ += dz;
}

QnGeBox& QnGeBox::IntersectBox(const QnGeBox& other, const QnGeTol&)
{
    double lo[3], hi[3];
    // All bounds are read into locals before *this is written, so other may be the same box.
    const double a1[3] = {mMinX, mMinY, mMinZ}, a2[3] = {mMaxX, mMaxY, mMaxZ};
    const double b1[3] = {other.mMinX, other.mMinY, other.mMinZ};
    const double b2[3] = {other.mMaxX, other.mMaxY, other.mMaxZ};
    for (int k = 0; k < 3; ++k) {
        // One axis without a common range is enough to end with the null box; the remaining axes
        // are not examined.
        if (!ge_get_inter_lapped_range(a1[k], a2[k], b1[k], b2[k], lo[k], hi[k], 0.0, 0.0)) {
            *this = kNullBox;
            return *this;
        }
    }
    const QnGeBox overlap(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    // A zero extent on any axis is no volume. The test uses a private copy of
    // the context tolerance, so the shared one is never written.
    QnGeTol exact(QnGeContext::gTol);
    exact.setEqualPoint(0.0);
    if (overlap.IsBoxEmpty(exact))
        *this = kNullBox;
    else
        *this = overlap;
    return *this;
}

QnGeBox& QnGeBox::UnionBox(const QnGeBox& other)
{
    mMinX = std::min(mMinX, other.mMinX);
    mMaxX = std::max(mMaxX, other.mMaxX);
    mMinY = std::min(mMinY, other.mMinY);
    mMaxY = std::max(mMaxY, other.mMaxY);
    mMinZ = std::min(mMinZ, other.mMinZ);
    mMaxZ = std::max(mMaxZ, other.mMaxZ);
    return *this;
}
