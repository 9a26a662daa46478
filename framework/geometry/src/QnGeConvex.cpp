#include "QnGeConvex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The points sorted by y, then x, by a radix sort on the bits of y (a
// signed zero counts as zero) and a sort of each run of equal y by x.
void sortBottomUp(const std::vector<QnGePoint>& points, std::vector<Key>& out)
{
    struct Item {
        uint64_t key;
        uint32_t i;
    };
    const size_t n = points.size();
    out.clear();
    if (n == 0)
        return;
    std::vector<Item> a(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        double y = points[i].y;
        if (y == 0.0)
            y = 0.0;
        uint64_t u;
        std::memcpy(&u, &y, sizeof(u));
        u = (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
        a[i] = Item{u, static_cast<uint32_t>(i)};
    }
    for (int shift = 0; shift < 64; shift += 8) {
        size_t count[257] = {0};
        for (const Item& it : a)
            ++count[((it.key >> shift) & 0xff) + 1];
        if (count[((a[0].key >> shift) & 0xff) + 1] == n)
            continue; // every key has the same byte here
        for (int d = 0; d < 256; ++d)
            count[d + 1] += count[d];
        for (const Item& it : a)
            b[count[(it.key >> shift) & 0xff]++] = it;
        a.swap(b);
    }
    for (size_t lo = 0; lo < n;) {
        size_t hi = lo + 1;
        while (hi < n && a[hi].key == a[lo].key)
            ++hi;
        if (hi - lo > 1)
            std::sort(a.begin() + static_cast<std::ptrdiff_t>(lo),
                      a.begin() + static_cast<std::ptrdiff_t>(hi),
                      [&](const Item& l, const Item& r) {
                          // Undefined values last: a strict order for any input.
                          const double xl = points[l.i].x, xr = points[r.i].x;
                          return !std::isnan(xl) && (std::isnan(xr) || xl < xr);
                      });
        lo = hi;
    }
    out.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const QnGePoint& q = points[a[k].i];
        out[k] = Key{q.y, q.x, a[k].i};
    }
}

} // namespace

void QnGeConvex::DeleteDuplicate(std::vector<QnGePoint>& pts) { dropNearRepeats(pts); }

int QnGeConvex::Convex(const std::vector<QnGePoint>& points, std::vector<QnGePoint>& hull)
{
    if (points.size() < 2)
        return 0;
    // The working copy in the order of ComparePt: bottom to top, then left
    // to right. Equal points may come in any order.
    std::vector<Key> p;
    sortBottomUp(points, p);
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
