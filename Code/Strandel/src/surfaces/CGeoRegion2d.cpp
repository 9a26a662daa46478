/*
 * Holds a closed polygon outline and answers where points lie relative to it. Assigning an outline
 * through set() also rebuilds two indexes: horizontal bands that list the segments reaching into
 * them, and a quad tree whose leaves are inside, outside or crossed by the outline. The bands are
 * built first, because the tree asks them about cell centres. The tree look-ups descend to one
 * leaf and turn to the bands for a crossed one, while ubietyAbout() and the inclusion tests scan
 * the outline with a tolerance. Whatever changes m_outline has to rebuild both indexes.
 */
#include "CGeoRegion2d.h"

#include "CGeoLine2d.h"
#include "CGeoPolyline2d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vask {

namespace {

// The root has depth 1, so the smallest cells measure 1/128 of the outline's box along each side.
constexpr int kMaxDepth = 8;
constexpr int kInside = 0;
constexpr int kOutside = 1;
constexpr int kSplit = 2;
constexpr int kBoundary = 3; // deepest cell crossed by the outline

} // namespace

// One cell of the tree. In a finished tree the children exist just when cellKind is kSplit, and
// leafAt() follows them on that condition without a further test.
struct CGeoRegion2d::QuadNode {
    std::unique_ptr<QuadNode> children[4]; // lower-left, lower-right, upper-right, upper-left
    int cellKind = kInside;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    int depth = 1;
};

CGeoRegion2d::CGeoRegion2d() = default;

CGeoRegion2d::CGeoRegion2d(const std::vector<CGeoPoint2d>& outline) { set(outline); }

CGeoRegion2d::CGeoRegion2d(const CGeoPolyline2d& outline) { set(outline); }

CGeoRegion2d& CGeoRegion2d::set(const CGeoPolyline2d& outline)
{
    return set(outline.controlPoints());
}

// The nodes have a single owner, so a copy takes the outline alone and builds a tree of its own.
CGeoRegion2d::CGeoRegion2d(const CGeoRegion2d& other) : CGeoCurve2d() { set(other.m_outline); }

CGeoRegion2d& CGeoRegion2d::operator=(const CGeoRegion2d& other)
{
    if (this != &other)
        set(other.m_outline);
    return *this;
}

// Defined here because deleting the tree needs the complete QuadNode.
CGeoRegion2d::~CGeoRegion2d() = default;

CGeoRegion2d& CGeoRegion2d::set(const std::vector<CGeoPoint2d>& outline)
{
    m_outline = outline;
    initQuadTree();
    return *this;
}

bool CGeoRegion2d::isValid() const { return m_outline.size() >= 3; }

// Shoelace sum, signed by direction: the square (0, 0), (2, 0), (2, 2), (0, 2) gives 0.5 * 8 = 4,
// and the same corners taken clockwise give -4.
double CGeoRegion2d::area() const
{
    const std::size_t n = m_outline.size();
    if (n < 3)
        return 0.0;
    double s = 0.0;
    for (std::size_t i = 1; i < n; ++i)
        s += m_outline[i - 1].x * m_outline[i].y - m_outline[i].x * m_outline[i - 1].y;
    s += m_outline[n - 1].x * m_outline[0].y - m_outline[0].x * m_outline[n - 1].y;
    return 0.5 * s;
}

// Centre of area. s is twice the signed area, so its sign cancels for either direction; the
// outline has to enclose a non-zero area, as s is the divisor. For the square from (0, 0) to (2,
// 2) cx is 24 and s is 8, hence x = 1.
CGeoPoint2d CGeoRegion2d::focus() const
{
    const std::size_t n = m_outline.size();
    if (n < 3)
        return CGeoPoint2d(0.0, 0.0);
    double s = 0.0, cx = 0.0, cy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const CGeoPoint2d& a = m_outline[(i + n - 1) % n];
        const CGeoPoint2d& b = m_outline[i];
        const double c = a.x * b.y - b.x * a.y;
        s += c;
        cx += (a.x + b.x) * c;
        cy += (a.y + b.y) * c;
    }
    return CGeoPoint2d(cx / (3.0 * s), cy / (3.0 * s));
}

// Counts the edges crossed to the left of p; an odd number means inside. One end must lie strictly
// below p.y and the other at or above it, so a vertex at that height where the outline passes
// through counts once, and a horizontal edge never reaches the division by b.y - a.y.
bool CGeoRegion2d::isInside(const CGeoPoint2d& p) const
{
    bool inside = false;
    const std::size_t n = m_outline.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const CGeoPoint2d& a = m_outline[i];
        const CGeoPoint2d& b = m_outline[j];
        if (((a.y < p.y && b.y >= p.y) || (b.y < p.y && a.y >= p.y)) &&
            (a.x <= p.x || b.x <= p.x)) {
            if (a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x) < p.x)
                inside = !inside;
        }
    }
    return inside;
}

bool CGeoRegion2d::isOnVertex(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    for (const CGeoPoint2d& v : m_outline)
        if (p.isEqualTo(v, tol))
            return true;
    return false;
}

bool CGeoRegion2d::isOnSeg(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const std::size_t n = m_outline.size();
    for (std::size_t i = 0; i < n; ++i)
        if (CGeoLineSeg2d(m_outline[i], m_outline[(i + 1) % n]).isOn(p, tol))
            return true;
    return false;
}

_Geo_Ubiety_Enum CGeoRegion2d::ubietyAbout(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    if (m_outline.size() < 3)
        return GEO_UBIETY_OUTSIDE;
    // A vertex also lies on its two segments, so it is tested first; isInside() knows no tolerance
    // and therefore comes last.
    if (isOnVertex(p, tol))
        return GEO_UBIETY_ON_VERTEX;
    if (isOnSeg(p, tol))
        return GEO_UBIETY_ON_SEGMENT;
    return isInside(p) ? GEO_UBIETY_INSIDE : GEO_UBIETY_OUTSIDE;
}

// Judges r by its vertices alone; a vertex on this outline already counts as not included.
bool CGeoRegion2d::isInclusion(const CGeoRegion2d& r, const CGeoTol& tol) const
{
    if (m_outline.size() < 3)
        return false;
    for (const CGeoPoint2d& p : r.m_outline)
        if (ubietyAbout(p, tol) != GEO_UBIETY_INSIDE)
            return false;
    return true;
}

bool CGeoRegion2d::isInclusionBy(const CGeoRegion2d& r, const CGeoTol& tol) const
{
    // isInclusion() finds nothing to refuse in a region without points, so the count is checked
    // here.
    if (m_outline.size() < 3)
        return false;
    return r.isInclusion(*this, tol);
}

namespace {

// Whether the segment a-b may meet the closed box (conservative: a segment
// that only comes within rounding distance of the box counts as meeting it).
bool segmentMeetsBox(const CGeoPoint2d& a, const CGeoPoint2d& b, double minX, double minY,
                     double maxX, double maxY, double slack)
{
    if (std::max(a.x, b.x) < minX - slack || std::min(a.x, b.x) > maxX + slack ||
        std::max(a.y, b.y) < minY - slack || std::min(a.y, b.y) > maxY + slack)
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double corners[4][2] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    int pos = 0, neg = 0;
    for (const auto& c : corners) {
        // side is the corner's signed distance from the line a-b times len, hence the comparison
        // with slack * len. A segment of zero length gives 0 and counts as meeting the box. From
        // (0.5, 2) to (2, 0.5) against the unit box all four values are negative, so the answer is
        // false although the bounding boxes overlap.
        const double side = dx * (c[1] - a.y) - dy * (c[0] - a.x);
        if (side > slack * len)
            ++pos;
        else if (side < -slack * len)
            ++neg;
        else
            return true;
    }
    return pos != 0 && neg != 0;
}

} // namespace

void CGeoRegion2d::initQuadTree()
{
    // Cleared ahead of the early returns, so a rejected outline does not leave the previous one's
    // index behind.
    m_quadRoot.reset();
    m_bandStart.clear();
    m_bandSegments.clear();
    const std::size_t n = m_outline.size();
    if (n < 3)
        return;
    auto root = std::make_unique<QuadNode>();
    root->minX = root->minY = DBL_MAX;
    root->maxX = root->maxY = -DBL_MAX;
    for (const CGeoPoint2d& p : m_outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return; // no tree for a broken outline; the look-ups answer false
        root->minX = std::min(root->minX, p.x);
        root->minY = std::min(root->minY, p.y);
        root->maxX = std::max(root->maxX, p.x);
        root->maxY = std::max(root->maxY, p.y);
    }
    const double scale =
        std::max({std::fabs(root->minX), std::fabs(root->maxX), std::fabs(root->minY),
                  std::fabs(root->maxY), root->maxX - root->minX, root->maxY - root->minY});
    // Rounding grows with the size of the coordinates, so the margin has a relative part besides
    // the point tolerance.
    const double slack = 1e-12 * scale + CGeoContext::gTol.equalPoint();
    initBands(root->minY, root->maxY);

    std::vector<uint32_t> all(n);
    for (uint32_t i = 0; i < n; ++i)
        all[i] = i;
    // Depth-first build; each cell checks only the segments that met its
    // parent.
    struct Task {
        QuadNode* node;
        std::vector<uint32_t> segments;
    };
    std::vector<Task> tasks;
    tasks.push_back({root.get(), std::move(all)});
    while (!tasks.empty()) {
        Task task = std::move(tasks.back());
        tasks.pop_back();
        QuadNode* cell = task.node;
        std::vector<uint32_t> meeting;
        for (uint32_t i : task.segments) {
            const CGeoPoint2d& a = m_outline[i];
            const CGeoPoint2d& b = m_outline[(i + 1) % n];
            if (segmentMeetsBox(a, b, cell->minX, cell->minY, cell->maxX, cell->maxY, slack))
                meeting.push_back(i);
        }
        // No segment comes near the cell, so the whole of it lies on one side and its centre can
        // speak for it.
        if (meeting.empty()) {
            const CGeoPoint2d centre((cell->minX + cell->maxX) / 2, (cell->minY + cell->maxY) / 2);
            cell->cellKind = insideByBands(centre) ? kInside : kOutside;
            continue;
        }
        if (cell->depth >= kMaxDepth) {
            cell->cellKind = kBoundary;
            continue;
        }
        cell->cellKind = kSplit;
        const double midX = (cell->minX + cell->maxX) / 2, midY = (cell->minY + cell->maxY) / 2;
        const double boxes[4][4] = {{cell->minX, cell->minY, midX, midY},
                                    {midX, cell->minY, cell->maxX, midY},
                                    {midX, midY, cell->maxX, cell->maxY},
                                    {cell->minX, midY, midX, cell->maxY}};
        for (int k = 3; k >= 0; --k) {
            cell->children[k] = std::make_unique<QuadNode>();
            QuadNode* c = cell->children[k].get();
            c->minX = boxes[k][0];
            c->minY = boxes[k][1];
            c->maxX = boxes[k][2];
            c->maxY = boxes[k][3];
            c->depth = cell->depth + 1;
            tasks.push_back({c, meeting});
        }
    }
    m_quadRoot = std::move(root);
}

void CGeoRegion2d::initBands(double minY, double maxY)
{
    m_bandStart.clear();
    m_bandSegments.clear();
    const std::size_t n = m_outline.size();
    if (n < 3)
        return;
    // About four segments per band; fewer bands when steep segments would
    // file the outline more than 64 times over.
    std::size_t bands = std::max<std::size_t>(1, std::min<std::size_t>(n / 4, 65536));
    // Gives the inclusive range of bands a segment touches, clamped to the existing ones; an
    // outline of zero height goes into band 0.
    auto bandRange = [&](std::size_t i, std::size_t count, std::size_t& lo, std::size_t& hi) {
        const double h = (maxY - minY) / static_cast<double>(count);
        const CGeoPoint2d& a = m_outline[i];
        const CGeoPoint2d& b = m_outline[(i + 1) % n];
        auto band = [&](double y) {
            if (!(h > 0.0))
                return std::size_t(0);
            const double k = std::floor((y - minY) / h);
            return static_cast<std::size_t>(
                std::min(static_cast<double>(count - 1), std::max(0.0, k)));
        };
        lo = band(std::min(a.y, b.y));
        hi = band(std::max(a.y, b.y));
    };
    // A thousand segments that each span the full height start with 250 bands, so 250000 entries
    // against a limit of 64000; halving to 125 and then 62 brings them to 62000.
    while (true) {
        std::size_t total = 0, lo = 0, hi = 0;
        for (std::size_t i = 0; i < n; ++i) {
            bandRange(i, bands, lo, hi);
            total += hi - lo + 1;
        }
        if (total <= 64 * n || bands == 1)
            break;
        bands = std::max<std::size_t>(1, bands / 2);
    }
    m_bandMinY = minY;
    m_bandHeight = (maxY - minY) / static_cast<double>(bands);
    // Counts are stored one place ahead so that the running sum turns them into offsets: band
    // counts 2, 0, 3 become 0, 2, 2, 5, and band k runs from m_bandStart[k] up to but not
    // including m_bandStart[k + 1].
    m_bandStart.assign(bands + 1, 0);
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bandRange(i, bands, lo, hi);
        for (std::size_t k = lo; k <= hi; ++k)
            ++m_bandStart[k + 1];
    }
    for (std::size_t k = 0; k < bands; ++k)
        m_bandStart[k + 1] += m_bandStart[k];
    m_bandSegments.resize(m_bandStart.back());
    // Separate write positions, so that m_bandStart keeps the offsets.
    std::vector<uint32_t> fill(m_bandStart.begin(), m_bandStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        bandRange(i, bands, lo, hi);
        for (std::size_t k = lo; k <= hi; ++k)
            m_bandSegments[fill[k]++] = static_cast<uint32_t>(i);
    }
}

bool CGeoRegion2d::insideByBands(const CGeoPoint2d& p) const
{
    if (m_bandStart.size() < 2)
        return isInside(p);
    const std::size_t bands = m_bandStart.size() - 1;
    std::size_t k = 0;
    if (m_bandHeight > 0.0) {
        // Has to match the band formula in initBands(), or edges reaching p.y would be sought in
        // the wrong band.
        const double f = std::floor((p.y - m_bandMinY) / m_bandHeight);
        k = static_cast<std::size_t>(std::min(static_cast<double>(bands - 1), std::max(0.0, f)));
    }
    // The crossing rule of isInside over a superset of the segments whose y
    // range holds p.y: the same answer. Segment i runs from vertex i to
    // vertex i + 1, the closing one included.
    const std::size_t n = m_outline.size();
    bool inside = false;
    for (uint32_t s = m_bandStart[k]; s < m_bandStart[k + 1]; ++s) {
        const std::size_t j = m_bandSegments[s];
        // b is the start and a the end of the segment, as in isInside(), so the interpolation
        // rounds the same way.
        const CGeoPoint2d& b = m_outline[j];
        const CGeoPoint2d& a = m_outline[(j + 1) % n];
        if (((a.y < p.y && b.y >= p.y) || (b.y < p.y && a.y >= p.y)) &&
            (a.x <= p.x || b.x <= p.x)) {
            if (a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x) < p.x)
                inside = !inside;
        }
    }
    return inside;
}

const CGeoRegion2d::QuadNode* CGeoRegion2d::leafAt(const CGeoPoint2d& p) const
{
    const QuadNode* cell = m_quadRoot.get();
    if (!cell || m_outline.size() < 3)
        return nullptr;
    // The negated form also refuses a coordinate that is not a number.
    if (!(p.x >= cell->minX && p.x <= cell->maxX && p.y >= cell->minY && p.y <= cell->maxY))
        return nullptr;
    while (cell->cellKind == kSplit) {
        // The midpoints and the child numbering must stay as in initQuadTree(); a point on a
        // dividing line goes to the left or lower cell.
        const double midX = (cell->minX + cell->maxX) / 2, midY = (cell->minY + cell->maxY) / 2;
        const bool left = p.x <= midX, lower = p.y <= midY;
        cell = cell->children[lower ? (left ? 0 : 1) : (left ? 3 : 2)].get();
    }
    return cell;
}

bool CGeoRegion2d::isInsideByQuadTree(const CGeoPoint2d& p) const
{
    const QuadNode* leaf = leafAt(p);
    if (!leaf)
        return false;
    // A crossed cell can hold both sides, so the point is decided by counting crossings.
    if (leaf->cellKind == kBoundary)
        return insideByBands(p);
    return leaf->cellKind == kInside;
}

bool CGeoRegion2d::isOutside(const CGeoPoint2d& p) const
{
    const QuadNode* leaf = leafAt(p);
    if (!leaf)
        return false;
    if (leaf->cellKind == kBoundary)
        return !insideByBands(p);
    return leaf->cellKind == kOutside;
}

// Reports only what the tree settles by itself. On false, which also covers points beyond the
// outline's box, inside is not written and the caller needs another test.
bool CGeoRegion2d::isInUniformQuadCell(const CGeoPoint2d& p, bool& inside) const
{
    const QuadNode* leaf = leafAt(p);
    if (!leaf || leaf->cellKind == kBoundary)
        return false;
    inside = leaf->cellKind == kInside;
    return true;
}

} // namespace Vask
