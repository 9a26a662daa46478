// Texture coordinates of a material texture unit: mesh mappings, fixed
// coordinate sets, fitting and alignment.
#include "QnGsMaterialTexOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "QnDbExtents.h"
#include "QnDbTextureUnit.h"
#include "QnGePoint2d.h"

namespace {

// The constants the coordinate sets are made with (not the exact 2 pi and
// degree).
constexpr double kTurn = 6.2831852;
constexpr double kDegree = 0.017453292222222222;
// One 360th, so that step 360 of the cylinder strip arrives at s = 1.
constexpr double kStripStep = 0.002777777777777778;

osg::Vec3d vec(const QnGePoint& p) { return osg::Vec3d(p.x, p.y, p.z); }

// The mappings divide by sizes that may be zero. The infinity or NaN that results becomes 0 here
// instead of reaching the texture coordinates.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Distance of q from the infinite line through a and b (from a when the two
// coincide).
double lineDistance(const osg::Vec3d& q, const osg::Vec3d& a, const osg::Vec3d& b)
{
    const osg::Vec3d d = b - a;
    const double length = d.length();
    if (!(length > 0))
        return (q - a).length();
    // The cross product is the area of the parallelogram over d, and dividing by the base leaves
    // the height. For q (1,3,0) and a line from the origin to (4,0,0) that is 12 / 4 = 3.
    return ((q - a) ^ d).length() / length;
}

// A vector too short to have a direction becomes the zero vector, so products with it are 0 and
// not NaN.
osg::Vec3d normalised(const osg::Vec3d& v)
{
    const double length = v.length();
    return length > 1e-12 ? v / length : osg::Vec3d();
}

} // namespace

QnGsMaterialTexOperator::QnGsMaterialTexOperator() : m_coords(0, 8) {}

// The pairs belong to this object and are deleted here. The unit is just let go.
QnGsMaterialTexOperator::~QnGsMaterialTexOperator()
{
    clearCoords();
    m_coords.setPhysicalLength(0);
    m_unit = nullptr;
}

// A null unit is refused and the one set before stays in use.
bool QnGsMaterialTexOperator::setTextureUnit(QnDbTextureUnit* unit)
{
    if (!unit)
        return false;
    m_unit = unit;
    return true;
}

void QnGsMaterialTexOperator::setImageSize(int32_t width, int32_t height, int32_t depth)
{
    m_imageWidth = width;
    m_imageHeight = height;
    m_imageDepth = depth;
    // A width or height of 0 makes the inverse infinite; planarTriangle() passes its results
    // through finiteOrZero(), so they end as 0.
    m_inverseWidth = 1.0 / width;
    m_inverseHeight = 1.0 / height;
}

void QnGsMaterialTexOperator::setRealSize(double width, double height)
{
    m_realWidth = width;
    m_realHeight = height;
}

void QnGsMaterialTexOperator::setAlignment(int32_t horizontal, int32_t vertical)
{
    m_alignX = horizontal;
    m_alignY = vertical;
}

// Takes three corners as x, y, z in turn and keeps the side lengths and the area for
// fitTriangle(). The area comes from Heron's formula: sides 3, 4 and 5 give m = 6, a product of 36
// and an area of 6.
void QnGsMaterialTexOperator::setTriangle(const double p[9])
{
    for (int i = 0; i < 3; ++i)
        m_triangle[i] = QnGePoint(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
    m_side12 = (vec(m_triangle[1]) - vec(m_triangle[0])).length();
    m_side23 = (vec(m_triangle[2]) - vec(m_triangle[1])).length();
    m_side13 = (vec(m_triangle[2]) - vec(m_triangle[0])).length();
    const double m = (m_side12 + m_side23 + m_side13) / 2.0;
    // Rounding can make the product of a flat triangle slightly negative.
    const double product = m * (m - m_side12) * (m - m_side23) * (m - m_side13);
    m_area = product > 0 ? std::sqrt(product) : 0.0;
}

// ---- the working array ------------------------------------------------------------------

void QnGsMaterialTexOperator::clearCoords()
{
    // The array holds pointers, so the pairs must be deleted before the length is set to 0, or
    // they would leak.
    for (int i = 0; i < m_coords.length(); ++i)
        delete m_coords[i];
    m_coords.setLogicalLength(0);
}

// Starts again with count new pairs at (0,0). A point that no valid triangle names keeps that
// value.
void QnGsMaterialTexOperator::sizeCoords(int count)
{
    clearCoords();
    for (int i = 0; i < count; ++i)
        m_coords.append(new vec2d{});
}

// An index outside the array is ignored.
void QnGsMaterialTexOperator::setPair(int index, double s, double t)
{
    if (index < 0 || index >= m_coords.length())
        return;
    m_coords[index]->x = s;
    m_coords[index]->y = t;
}

void QnGsMaterialTexOperator::handToUnit()
{
    if (m_unit)
        m_unit->TextureCoordArray(m_coords);
}

// The unit's flag says whether its coordinates are due. mapTriangles() clears it once they are
// handed over, so they are not computed again until it is set anew.
bool QnGsMaterialTexOperator::unitWantsUpdate() const
{
    return m_unit && m_unit->updateTexCoords();
}

// Without a triangle list the points are taken in threes, and one or two left over at the end are
// ignored: 7 points make 2 triangles.
int QnGsMaterialTexOperator::triangleCount(int pointCount,
                                           const WqArray<tagGeIndex3*>* triangles) const
{
    if (triangles && !triangles->isEmpty())
        return triangles->length();
    return pointCount / 3;
}

// Finds corner k (0 to 2) of triangle i and its point number. With a list the number comes from
// the triple; without one, corner 1 of triangle 2 is point 7. A null triple, a number out of range
// or a null point gives false, so callers need no checks of their own.
template <class Points>
bool QnGsMaterialTexOperator::corner(const Points& points, const WqArray<tagGeIndex3*>* triangles,
                                     int i, int k, int& index, QnGePoint& point) const
{
    if (triangles && !triangles->isEmpty()) {
        const tagGeIndex3* t = (*triangles)[i];
        if (!t)
            return false;
        index = k == 0 ? t->a : (k == 1 ? t->b : t->c);
    } else {
        index = 3 * i + k;
    }
    if (index < 0 || index >= points.length())
        return false;
    // The choice is made at compile time because the dereference would not compile for an array
    // that holds points by value.
    if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(points[0])>>) {
        if (!points[index])
            return false;
        point = *points[index];
    } else {
        point = points[index];
    }
    return true;
}

// Succeeds if all three corners can be read. On false the output arrays may be partly filled and
// must not be used.
bool QnGsMaterialTexOperator::triangleAt(const WqArray<QnGePoint*>& points,
                                         const WqArray<tagGeIndex3*>* triangles, int i,
                                         QnGePoint corners[3], int indices[3]) const
{
    for (int k = 0; k < 3; ++k)
        if (!corner(points, triangles, i, k, indices[k], corners[k]))
            return false;
    return true;
}

// ---- mesh generators ----------------------------------------------------------------------

template <class PerTriangle>
bool QnGsMaterialTexOperator::mapTriangles(const WqArray<QnGePoint*>& points,
                                           const WqArray<tagGeIndex3*>* triangles,
                                           PerTriangle perTriangle)
{
    // True here means that nothing was due, also when there is no unit. Past this line m_unit is
    // not null, which the code below and the callers' lambdas rely on.
    if (!unitWantsUpdate())
        return true;
    // One pair per point, not per corner: where triangles share a point, the last of them decides
    // its pair.
    sizeCoords(points.length());
    const int n = triangleCount(points.length(), triangles);
    for (int i = 0; i < n; ++i) {
        QnGePoint c[3];
        int idx[3];
        // A triangle with an unreadable corner is skipped as a whole; the others are still mapped.
        if (triangleAt(points, triangles, i, c, idx))
            perTriangle(c, idx);
    }
    handToUnit();
    m_unit->updateTexCoords(false);
    return true;
}

// Lays one triangle flat and measures its corners in image sizes. Corners (0,0,0), (2,0,0) and
// (0,1,0) with an image of 100 by 50 and scale 40 give the pairs (0,0), (0.8,0) and (0,0.8).
void QnGsMaterialTexOperator::planarTriangle(const QnGePoint corners[3], const int indices[3],
                                             double scale)
{
    // The triangle's frame: x along the first edge, z along the normal. The
    // corners are expressed in it (about the world origin).
    const osg::Vec3d p1 = vec(corners[0]);
    const osg::Vec3d x = normalised(vec(corners[1]) - p1);
    const osg::Vec3d v = normalised(vec(corners[2]) - p1);
    // For collinear corners the cross product is zero, so z and y vanish and all three t values
    // become 0.
    const osg::Vec3d z = normalised(x ^ v);
    const osg::Vec3d y = z ^ x;
    for (int k = 0; k < 3; ++k) {
        const osg::Vec3d q = vec(corners[k]);
        setPair(indices[k], finiteOrZero((q * x) * m_inverseWidth * scale),
                finiteOrZero((q * y) * m_inverseHeight * scale));
    }
}

bool QnGsMaterialTexOperator::planarTriangleCoords(const WqArray<QnGePoint*>& points,
                                                   const WqArray<tagGeIndex3*>* triangles,
                                                   double scale)
{
    return mapTriangles(points, triangles, [&](const QnGePoint c[3], const int idx[3]) {
        planarTriangle(c, idx, scale);
    });
}

// Makes one pair per entry of the index list, so a point shared by two triangles can have a
// different pair in each. It works when the unit holds no coordinates yet, and neither reads nor
// clears the update flag that mapTriangles() uses.
bool QnGsMaterialTexOperator::planarCoordsFromIndexList(const WqArray<QnGePoint>& points,
                                                        const WqArray<int>& indices, double scale)
{
    if (!m_unit || m_unit->TextureCoordArrayNum() > 0)
        return true;
    sizeCoords(indices.length());
    for (int i = 0; i + 2 < indices.length(); i += 3) {
        QnGePoint c[3];
        int idx[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            // The list counts points from 1, so an entry of 0 is out of range. One bad entry
            // leaves all three pairs of its triangle at (0,0).
            const int point = indices[i + k] - 1;
            if (point < 0 || point >= points.length()) {
                valid = false;
                break;
            }
            c[k] = points[point];
            idx[k] = i + k;
        }
        if (valid)
            planarTriangle(c, idx, scale);
    }
    handToUnit();
    return true;
}

bool QnGsMaterialTexOperator::rectCoords(const osg::Vec3Array* vertices, const osg::Vec3d& offset,
                                         const QnGePoint& p0, const QnGePoint& p1,
                                         const QnGePoint& p2)
{
    // Tested before the null checks, so a unit with nothing due reports success even without
    // vertices.
    if (m_unit && !m_unit->updateTexCoords())
        return true;
    if (!vertices || !m_unit)
        return false;
    WqArray<QnGePoint*> samples;
    // The offset takes the vertices back to the space of p0, p1 and p2. The copies serve the other
    // overload as input and are deleted right after it returns.
    for (const osg::Vec3f& v : *vertices)
        samples.append(new QnGePoint(v.x() + offset.x(), v.y() + offset.y(), v.z() + offset.z()));
    const bool done = rectCoords(&samples, p0, p1, p2);
    for (int i = 0; i < samples.length(); ++i)
        delete samples[i];
    return done;
}

// Maps points by their distances from two edges that meet in p0: s from the line through p0 and
// p2, t from the line through p0 and p1. With edges along x and y from the origin, the point (4,2)
// has distances 4 and 2. Distances have no sign, so points on both sides of an edge get the same
// value.
bool QnGsMaterialTexOperator::rectCoords(const WqArray<QnGePoint*>* points, const QnGePoint& p0,
                                         const QnGePoint& p1, const QnGePoint& p2)
{
    if (m_unit && !m_unit->updateTexCoords())
        return true;
    if (!points || !m_unit)
        return false;
    // Detail points stand in for the vertices when the unit has them.
    const WqArray<QnGePoint*>* detail = m_unit->GetExtendsRectDetialData();
    const WqArray<QnGePoint*>& samples = detail && !detail->isEmpty() ? *detail : *points;
    // The detail array may be shorter or longer than the vertices; the smaller length keeps both
    // within bounds.
    const int count = std::min(points->length(), samples.length());
    double u = 1.0, v = 1.0, imageS = 0.0, imageT = 0.0;
    m_unit->GetImageValve(u, v);
    m_unit->GetOrginImageST(imageS, imageT);
    const RepeatStruct* repeat = m_unit->GetRepeatStruct();
    const osg::Vec3d a = vec(p0), b = vec(p1), c = vec(p2);
    clearCoords();
    for (int i = 0; i < count; ++i) {
        // A null sample is taken as the corner p0, which lies on both lines and so maps to (0,0).
        const osg::Vec3d q = samples[i] ? vec(*samples[i]) : a;
        const double dt = lineDistance(q, a, b);
        const double ds = lineDistance(q, a, c);
        // With ds = 4, u = 2, imageS = 1 and repeatS = 3 this gives s = 6. An imageS or imageT
        // left at 0 ends as 0.
        m_coords.append(new vec2d{finiteOrZero(ds / u / imageS * repeat->repeatS),
                                  finiteOrZero(dt / v / imageT * repeat->repeatT)});
    }
    handToUnit();
    m_unit->updateTexCoords(false);
    return true;
}

// Projects a point onto the box side that its triangle's normal faces most. Both coordinates are
// divided by the longer side of that face, which keeps the proportions. In a box from the origin
// to (4,2,1) with normal (0,0,1), the point (1,1,1) gives s = t = 0.25. Where components are
// equal, z goes before x and x before y.
bool QnGsMaterialTexOperator::boxCoordOfPoint(const QnGePoint& q, const osg::Vec3f& n,
                                              const QnDbExtents& extents, double& s,
                                              double& t) const
{
    const QnGePoint lo = extents.minPoint(), hi = extents.maxPoint();
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const double ax = std::fabs(n.x()), ay = std::fabs(n.y()), az = std::fabs(n.z());
    s = t = 0.0;
    bool chosen = false;
    // A later branch overwrites this result if another component is larger. Nothing is chosen when
    // all three components are at most 1e-5, as for the zero normal of a flat triangle.
    if (az > 1e-5) {
        s = (q.x - lo.x) / std::max(dx, dy) / az;
        t = (q.y - lo.y) / std::max(dx, dy) / az;
        chosen = true;
    }
    if (ax > az) {
        s = (q.y - lo.y) / std::max(dz, dy) / ax;
        t = (q.z - lo.z) / std::max(dz, dy) / ax;
        chosen = true;
    }
    if (ay > std::max(ax, az)) {
        s = (q.x - lo.x) / std::max(dx, dz) / ay;
        t = (q.z - lo.z) / std::max(dx, dz) / ay;
        chosen = true;
    }
    s = finiteOrZero(s);
    t = finiteOrZero(t);
    return chosen;
}

bool QnGsMaterialTexOperator::boxCoords(const WqArray<QnGePoint*>& points,
                                        const WqArray<tagGeIndex3*>* triangles,
                                        const QnDbExtents& extents)
{
    if (!extents.isValidExtends())
        return false;
    return mapTriangles(points, triangles, [&](const QnGePoint c[3], const int idx[3]) {
        const RepeatStruct* repeat = m_unit->GetRepeatStruct();
        const osg::Vec3d p2 = vec(c[1]);
        // The winding does not matter, because boxCoordOfPoint() uses the absolute values of the
        // normal.
        const osg::Vec3f normal(normalised((vec(c[0]) - p2) ^ (vec(c[2]) - p2)));
        for (int k = 0; k < 3; ++k) {
            double s = 0, t = 0;
            if (boxCoordOfPoint(c[k], normal, extents, s, t)) {
                s *= repeat->repeatS;
                t *= repeat->repeatT;
            }
            setPair(idx[k], s, t);
        }
    });
}

// Works on the unit passed in and makes it the current one at the end. Corners are read one by one
// here, so a triangle with one unreadable corner still maps the other two.
bool QnGsMaterialTexOperator::imageExtentsCoords(const WqArray<QnGePoint*>& points,
                                                 const WqArray<tagGeIndex3*>* triangles,
                                                 QnDbTextureUnit* unit)
{
    if (!unit)
        return false;
    if (!unit->updateTexCoords())
        return true;
    QnGePoint2d origin;
    double px = 0, py = 0, imageS = 0, imageT = 0;
    unit->GetImagesExtendsPro(origin, px, py);
    unit->GetOrginImageST(imageS, imageT);
    sizeCoords(points.length());
    const int n = triangleCount(points.length(), triangles);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            int index = 0;
            QnGePoint q;
            // With the origin at (10,20), px = py = 4 and image factors of 1, the point (12,21)
            // gives s = 2 / 4 = 0.5 and t = 1 - 1 / 4 = 0.75. t starts at 1 on the origin's level
            // and falls with the distance.
            if (corner(points, triangles, i, k, index, q))
                setPair(index, finiteOrZero(std::fabs(q.x - origin.x) / px / imageS),
                        finiteOrZero(1.0 - std::fabs(q.y - origin.y) / py / imageT));
        }
    // Set before handToUnit(), which writes to m_unit.
    m_unit = unit;
    handToUnit();
    unit->updateTexCoords(false);
    return true;
}

// Stretches the image over the plan bounds of each triangle; z plays no part. With x from 2 to 6,
// a corner at x = 3 gets s = 0.25.
bool QnGsMaterialTexOperator::triangleBoundsCoords(const WqArray<QnGePoint*>& points,
                                                   const WqArray<tagGeIndex3*>* triangles)
{
    return mapTriangles(points, triangles, [&](const QnGePoint c[3], const int idx[3]) {
        const double xmin = std::min({c[0].x, c[1].x, c[2].x});
        const double xmax = std::max({c[0].x, c[1].x, c[2].x});
        const double ymin = std::min({c[0].y, c[1].y, c[2].y});
        const double ymax = std::max({c[0].y, c[1].y, c[2].y});
        // A triangle without plan width or depth maps that direction to 0.
        for (int k = 0; k < 3; ++k)
            setPair(idx[k], finiteOrZero((c[k].x - xmin) / (xmax - xmin)),
                    finiteOrZero((c[k].y - ymin) / (ymax - ymin)));
    });
}

// ---- fixed sets ---------------------------------------------------------------------------

void QnGsMaterialTexOperator::triangleCornerCoords()
{
    clearCoords();
    // The pairs follow the corner order of the triangle. The second and third are the ones
    // fitTriangle() writes anew.
    for (const vec2d& p : {vec2d{0, 0}, vec2d{1, 0}, vec2d{0, 1}})
        m_coords.append(new vec2d(p));
    handToUnit();
}

void QnGsMaterialTexOperator::quadCornerCoords()
{
    clearCoords();
    for (const vec2d& p : {vec2d{0, 1}, vec2d{0, 0}, vec2d{1, 0}, vec2d{1, 1}})
        m_coords.append(new vec2d(p));
    handToUnit();
}

void QnGsMaterialTexOperator::circleCoords()
{
    clearCoords();
    for (int i = 0; i < 360; ++i) {
        // The unit circle is moved into the square from 0 to 1: step 0 gives (1,0.5) and step 90
        // about (0.5,1). The first point is not repeated at the end.
        const double a = i * kDegree;
        m_coords.append(new vec2d{(std::cos(a) + 1) * 0.5, (std::sin(a) + 1) * 0.5});
    }
    handToUnit();
}

void QnGsMaterialTexOperator::cylinderStripCoords()
{
    clearCoords();
    // The loop includes 360 because the seam needs a column at s = 1 besides the one at s = 0.
    // That makes 361 columns and 722 pairs, upper edge first.
    for (int i = 0; i <= 360; ++i) {
        const double s = i * kStripStep;
        m_coords.append(new vec2d{s, 1.0});
        m_coords.append(new vec2d{s, 0.0});
    }
    handToUnit();
}

// ---- fitting and alignment ---------------------------------------------------------------

void QnGsMaterialTexOperator::fitRealSize()
{
    // Both sizes are divisors below, so without them the pairs stay as they are.
    if (m_imageWidth == 0 || m_imageHeight == 0)
        return;
    for (int i = 0; i < m_coords.length(); ++i) {
        m_coords[i]->x *= m_realWidth / m_imageWidth;
        m_coords[i]->y *= m_realHeight / m_imageHeight;
    }
}

void QnGsMaterialTexOperator::fitAspect()
{
    if (std::fabs(m_realWidth) < 1e-4 || m_imageWidth == 0)
        return;
    // An image of 200 by 100 and a real size of 1 by 1 give r = 0.5, and y is halved since the
    // image is wider than high. The direction is chosen by the image alone; a square image scales
    // x.
    const double r = (double(m_imageHeight) * m_realHeight) / (double(m_imageWidth) * m_realWidth);
    for (int i = 0; i < m_coords.length(); ++i) {
        if (m_imageWidth - m_imageHeight > 0)
            m_coords[i]->y *= r;
        else
            m_coords[i]->x *= r;
    }
}

void QnGsMaterialTexOperator::fitTriangle()
{
    if (m_fitMode != kFitNone && m_fitMode != kFitRealSize && m_fitMode != kFitAspect)
        return;
    // h is the height of the third corner over the first side, and f is how far along that side
    // its foot lies. For (0,0), (6,0) and (4,3) the area is 9, so h = 18 / 6 = 3 and f = sqrt(25 -
    // 9) = 4. The test beforehand keeps rounding from giving a negative root.
    const double h = m_side12 > 0 ? 2.0 * m_area / m_side12 : 0.0;
    const double f = std::fabs(m_side13 - h) < 1e-5 || m_side13 < h
                         ? 0.0
                         : std::sqrt(m_side13 * m_side13 - h * h);
    // The third pair is written, so three pairs are needed.
    const bool room = m_coords.length() >= 3;
    if (m_fitMode == kFitRealSize && m_imageWidth != 0 && m_imageHeight != 0 &&
        std::fabs(m_side12) >= 1e-4 && room) {
        *m_coords[1] = vec2d{m_side12 / m_imageWidth, 0.0};
        *m_coords[2] = vec2d{f / m_imageWidth, h / m_imageHeight};
    } else if (m_fitMode == kFitAspect && std::fabs(m_side12) >= 1e-4 && m_imageWidth != 0 &&
               room) {
        *m_coords[1] = vec2d{1.0, 0.0};
        *m_coords[2] =
            vec2d{f / m_side12, finiteOrZero(h / (m_imageHeight * m_side12 / m_imageWidth))};
    }
    // Reached as well when neither fit could be applied, so the alignment still takes effect.
    align();
}

void QnGsMaterialTexOperator::fitCircle()
{
    const int n = m_coords.length();
    if (m_fitMode == kFitRealSize) {
        if (m_imageWidth == 0 || m_imageHeight == 0)
            return;
        for (int i = 0; i < n; ++i) {
            // The pairs are computed afresh from their number, so their previous values do not
            // matter. An empty array never gets to this division.
            const double a = kTurn / n * i;
            m_coords[i]->x = (std::cos(a) + 1) * 0.5 * (m_realWidth / m_imageWidth);
            m_coords[i]->y = (std::sin(a) + 1) * 0.5 * (m_realHeight / m_imageHeight);
        }
    } else if (m_fitMode == kFitAspect) {
        if (m_imageWidth == m_imageHeight || std::fabs(double(m_imageHeight)) < 1e-4)
            return;
        const double r = double(m_imageWidth) / double(m_imageHeight);
        for (int i = 0; i < n; ++i) {
            const double a = kTurn / n * i;
            // The longer image direction sets the scale: at 100 by 200 r is 0.5 and y runs from 0
            // to 2, at 200 by 100 r is 2 and x runs from 0 to 0.5.
            if (r < 1) {
                m_coords[i]->x = (std::cos(a) + 1) * 0.5;
                m_coords[i]->y = (std::sin(a) + 1) / r * 0.5;
            } else {
                m_coords[i]->x = (std::cos(a) + 1) / r * 0.5;
                m_coords[i]->y = (std::sin(a) + 1) * 0.5;
            }
        }
    } else if (m_fitMode != kFitNone) {
        return;
    }
    align();
}

// An unknown fit mode leaves the pairs untouched, without alignment.
void QnGsMaterialTexOperator::fitAndAlign()
{
    if (m_fitMode == kFitRealSize)
        fitRealSize();
    else if (m_fitMode == kFitAspect)
        fitAspect();
    else if (m_fitMode != kFitNone)
        return;
    align();
}

// Moves all pairs by one common amount per direction, so their size and shape stay.
void QnGsMaterialTexOperator::align()
{
    if (m_coords.isEmpty())
        return;
    // The bounds start from the first pair, which is why an empty array has to return earlier.
    double smin = m_coords[0]->x, smax = smin, tmin = m_coords[0]->y, tmax = tmin;
    for (int i = 1; i < m_coords.length(); ++i) {
        smin = std::min(smin, m_coords[i]->x);
        smax = std::max(smax, m_coords[i]->x);
        tmin = std::min(tmin, m_coords[i]->y);
        tmax = std::max(tmax, m_coords[i]->y);
    }
    // For a range from 0 to 0.6, modes 0, 1 and 2 shift by 0, 0.4 and 0.2; another mode does not
    // shift.
    const auto shift = [](int32_t mode, double lo, double hi) {
        switch (mode) {
        case 0:
            return -lo;
        case 1:
            return 1.0 - hi;
        case 2:
            return (lo - hi) * 0.5 + 0.5;
        default:
            return 0.0;
        }
    };
    const double ds = shift(m_alignX, smin, smax);
    const double dt = shift(m_alignY, tmin, tmax);
    for (int i = 0; i < m_coords.length(); ++i) {
        m_coords[i]->x += ds;
        m_coords[i]->y += dt;
    }
}

// ---- corner tables --------------------------------------------------------------------------

double** centredRectCorners(double** corners, double width, double height)
{
    // A table passed in is filled in place and needs room for four row pointers. Otherwise one is
    // allocated with malloc, and freeCornerTable() is the match for it.
    if (!corners) {
        corners = static_cast<double**>(std::malloc(4 * sizeof(double*)));
        if (!corners)
            return nullptr;
        for (int i = 0; i < 4; ++i)
            corners[i] = static_cast<double*>(std::malloc(2 * sizeof(double)));
    }
    const double w = width / 2, h = height / 2;
    // Runs round the rectangle from the lower left: 4 by 2 gives (-2,-1), (2,-1), (2,1), (-2,1). A
    // row whose allocation failed is null and is skipped.
    const double table[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    for (int i = 0; i < 4; ++i)
        if (corners[i]) {
            corners[i][0] = table[i][0];
            corners[i][1] = table[i][1];
        }
    return corners;
}

void freeCornerTable(double** corners)
{
    if (!corners)
        return;
    // The rows go first, since they are reached through the table. A null row is harmless to
    // free().
    for (int i = 0; i < 4; ++i)
        std::free(corners[i]);
    std::free(corners);
}
