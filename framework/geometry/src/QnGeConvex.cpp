#include "QnGeConvex.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTurnTol = 1e-5;
constexpr double kSameTol = 1e-5;
} // namespace

QnGeConvex::QnGeConvex() = default;
QnGeConvex::QnGeConvex(const QnGeConvex&) = default;
QnGeConvex& QnGeConvex::operator=(const QnGeConvex&) = default;
QnGeConvex::~QnGeConvex() = default;

int QnGeConvex::Multi(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c)
{
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < -kTurnTol ? 1 : 0;
}

bool QnGeConvex::ComparePt(const QnGePoint& a, const QnGePoint& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

namespace {

// A point of the working copy: its coordinates and its place in the input.
struct Key {
    double y, x;
    size_t i;
};

int multi(const Key& a, const Key& b, const Key& c)
{
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < -kTurnTol ? 1 : 0;
}

// Drops every point within the tolerance of an earlier point of the list
// sorted by y: such a point lies less than the tolerance above it, so only
// that band is searched. The same points go as in a comparison of all pairs.
template <class T> void dropNearRepeats(std::vector<T>& pts)
{
    const size_t n = pts.size();
    std::vector<char> marked(n, 0);
    for (size_t j = 1; j < n; ++j) {
        for (size_t i = j; i-- > 0;) {
            if (pts[j].y - pts[i].y >= kSameTol)
                break;
            const double dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y;
            if (std::sqrt(dx * dx + dy * dy) < kSameTol) {
                marked[j] = 1;
                break;
            }
        }
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
        if (!marked[i])
            pts[k++] = pts[i];
    pts.resize(k);
}

} // namespace

void QnGeConvex::DeleteDuplicate(std::vector<QnGePoint>& pts) { dropNearRepeats(pts); }

int QnGeConvex::Convex(const std::vector<QnGePoint>& points, std::vector<QnGePoint>& hull)
{
    if (points.size() < 2)
        return 0;
    // The working copy holds plain keys; the order is that of ComparePt.
    std::vector<Key> p(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        p[i] = Key{points[i].y, points[i].x, i};
    std::sort(p.begin(), p.end(),
              [](const Key& a, const Key& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    dropNearRepeats(p);
    const int n = static_cast<int>(p.size());
    if (n < 2)
        return 0;

    // Index stack, and a flag per point taken by the first chain.
    std::vector<int> s(static_cast<size_t>(n) + 1, -1);
    std::vector<char> taken(static_cast<size_t>(n), 0);
    s[0] = 0;
    s[1] = 1;
    int top = 1;
    for (int i = 2; i < n; ++i) {
        while (top > 0 && multi(p[s[top - 1]], p[s[top]], p[i]))
            --top;
        s[++top] = i;
    }
    for (int i = 1; i <= top; ++i)
        taken[s[i]] = 1;
    for (int i = n - 1; i >= 0; --i) {
        if (taken[i])
            continue;
        while (top > 0 && multi(p[s[top - 1]], p[s[top]], p[i]))
            --top;
        s[++top] = i;
    }

    hull.clear();
    for (int i = 0; i < top; ++i)
        hull.push_back(points[p[s[i]].i]);

    // An area needs a hull point off the line of the first two.
    if (hull.size() < 3)
        return 0;
    const QnGePoint& a = hull[0];
    const QnGePoint& b = hull[1];
    for (size_t i = 2; i < hull.size(); ++i) {
        const QnGePoint& c = hull[i];
        if (std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) > kTurnTol)
            return 1;
    }
    return 0;
}

QnGeRegion QnGeConvex::Convex(const QnGePointArray& points, QnGeRegion& region)
{
    std::vector<QnGePoint> pts(points.asArrayPtr(), points.asArrayPtr() + points.length());
    region.RemoveAll();
    std::vector<QnGePoint> hull;
    if (Convex(pts, hull))
        for (const QnGePoint& h : hull)
            region.Add(QnGeShoot(h.x, h.y, 0.0));
    return region;
}
