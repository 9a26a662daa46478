/*
 * Fills a region with the nodes of a square lattice, keeping those inside an outline, outside the
 * holes and far enough from the given points and lines. The setters only store their input;
 * RunGenerate does the work, so it has to run after them and again after a change. It first
 * resamples outline, constraint lines and holes to the step, then marks lattice nodes by region,
 * and finally sorts the given data into lattice cells so that a node is compared with nearby data
 * only. Each run clears the results of the previous one.
 */
#include "CPointHomogenize.h"

#include "CGeoPolyline2d.h"
#include "CGeoRegion2d.h"
#include "GeoPredicates.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vask {

namespace {

// Every segment of the line divided into equal pieces no longer than step;
// steps of 0.01 or less are not resampled (the result stays empty).
std::vector<CGeoPoint2d> resample(const std::vector<CGeoPoint2d>& line, double step)
{
    // The original vertices stay exactly as given; new points go only strictly between them.
    std::vector<CGeoPoint2d> out;
    if (line.empty() || !(step > 0.01))
        return out;
    out.push_back(line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
        const CGeoPoint2d& a = line[i - 1];
        const CGeoPoint2d& b = line[i];
        const double len = std::sqrt(a.distanceToSqrd(b));
        // Rounding up keeps each piece within the step: a length of 10 with step 4 gives 3 pieces
        // of 3.33, so two new points. A zero length gives 0 pieces and adds just the end point.
        const double pieces = std::ceil(len / step);
        // A non-finite length, or one needing 1e7 pieces or more, is left undivided, which also
        // keeps the cast to an integer in range.
        if (std::isfinite(pieces) && pieces > 1 && pieces < 1e7) {
            const long long k = static_cast<long long>(pieces);
            for (long long j = 1; j < k; ++j) {
                const double t = static_cast<double>(j) / static_cast<double>(k);
                out.emplace_back(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            }
        }
        out.push_back(b);
    }
    return out;
}

// Whether p lies strictly inside the ring (isPointInPolygon2d answers 1),
// answered from the ring's quadtree where a cell keeps clear of the ring.
int pointInRing(const CGeoRegion2d& region, const std::vector<CGeoPoint2d>& ring,
                const CGeoPoint2d& p, double tol)
{
    bool inside = false;
    // A cell clear of the ring lies wholly on one side, so its answer holds for p and the test
    // against the ring itself is skipped.
    if (region.isInUniformQuadCell(p, inside))
        return inside ? 1 : 0;
    return isPointInPolygon2d(ring, p, tol);
}

} // namespace

void CPointHomogenize::SetOutline(const std::vector<CGeoPoint2d>& outline)
{
    m_outline = outline;
    // The comparison is exact: a last point that differs at all from the first gets a closing copy
    // of the first.
    if (!m_outline.empty() && !(m_outline.front() == m_outline.back()))
        m_outline.push_back(m_outline.front());
}

void CPointHomogenize::SetOutline(const CGeoPolyline2d& outline)
{
    m_outline = outline.controlPoints();
}

void CPointHomogenize::SetYSX(const std::vector<CGeoPolyline2d>& lines)
{
    m_constraintLines.clear();
    for (const CGeoPolyline2d& l : lines)
        m_constraintLines.push_back(l.controlPoints());
}

void CPointHomogenize::SetHole(const std::vector<CGeoPolyline2d>& holes)
{
    m_holes.clear();
    for (const CGeoPolyline2d& h : holes)
        m_holes.push_back(h.controlPoints());
}

void CPointHomogenize::GetOutline(CGeoPolyline2d& out) const
{
    out.setControlPoints(m_denseOutline);
}

bool CPointHomogenize::RunGenerate()
{
    m_addedPoints.clear();
    m_denseConstraintLines.clear();
    m_denseHoles.clear();
    m_denseOutline.clear();
    const double t = CGeoContext::gTol.equalPoint();
    const double step = m_step;
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(step >= t) || !std::isfinite(step))
        return false;
    if (m_discretePoints.empty() && m_outline.empty())
        return false;

    if (!m_outline.empty())
        m_denseOutline = resample(m_outline, step);
    for (const auto& line : m_constraintLines)
        m_denseConstraintLines.push_back(resample(line, step));
    for (const auto& hole : m_holes)
        m_denseHoles.push_back(resample(hole, step));

    // Lattice box: the outline's vertices, or without one the points.
    const std::vector<CGeoPoint2d>& boxPoints = m_outline.empty() ? m_discretePoints : m_outline;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const CGeoPoint2d& p : boxPoints) {
        // A false return from here on leaves the resampled lists filled, but no added points.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Node k of a row or column sits at min + k step, up to below max + step.
    const double spanX = std::floor((maxX - minX) / step) + 2;
    const double spanY = std::floor((maxY - minY) / step) + 2;
    // The product is formed in double, before any integer count, so a huge box cannot overflow it.
    // The negation also refuses NaN.
    if (!(spanX * spanY <= static_cast<double>(kMaxLatticeNodes)))
        return false; // the lattice would not fit any sensible memory
    auto countNodes = [step](double lo, double hi) {
        long long k = 0;
        // From 0 to 10 with step 4 the nodes are 0, 4, 8 and 12, so the last one reaches or passes
        // the maximum. Zero extent gives a single node and therefore no cells.
        while (lo + static_cast<double>(k) * step < hi + step)
            ++k;
        return k;
    };
    const long long cols = countNodes(minX, maxX);
    const long long rows = countNodes(minY, maxY);
    if (cols < 2 || rows < 2)
        return false; // no cells
    auto nodeX = [&](long long k) { return minX + static_cast<double>(k) * step; };
    auto nodeY = [&](long long k) { return minY + static_cast<double>(k) * step; };
    const std::size_t nodeCount = static_cast<std::size_t>(cols * rows);
    // One char per node lets the threads below write neighbouring flags without sharing a byte,
    // which the packed std::vector<bool> would not.
    std::vector<char> keep(nodeCount, 0);
    // Nodes are stored column by column: with 3 rows, node (2, 1) has index 7.
    auto at = [rows](long long c, long long r) { return static_cast<std::size_t>(c * rows + r); };

    // Inside the outline and outside every hole.
    if (!m_outline.empty()) {
        const CGeoRegion2d outlineRegion(m_outline);
        std::vector<CGeoRegion2d> holeRegions;
        for (const auto& hole : m_holes)
            holeRegions.emplace_back(hole);
#pragma omp parallel for schedule(static) if (parallel::worth(cols * rows, parallel::kSearchItems))
        for (long long c = 0; c < cols; ++c) {
            for (long long r = 0; r < rows; ++r) {
                const CGeoPoint2d p(nodeX(c), nodeY(r));
                if (pointInRing(outlineRegion, m_outline, p, t) != 1)
                    continue;
                bool inHole = false;
                // Any non-zero answer counts as in the hole, whereas the outline test accepts only
                // 1.
                for (std::size_t h = 0; h < m_holes.size() && !inHole; ++h)
                    inHole = pointInRing(holeRegions[h], m_holes[h], p, t) != 0;
                keep[at(c, r)] = inHole ? 0 : 1;
            }
        }
    }

    // Given points and segments by grid cell (cols - 1 by rows - 1 cells).
    const long long cellCols = cols - 1, cellRows = rows - 1;
    struct Item {
        uint64_t cell;
        uint32_t kind; // 0 point, 1 segment
        CGeoPoint2d a, b;
    };
    std::vector<Item> items;
    auto addPoint = [&](const CGeoPoint2d& p) {
        // A point on a grid line belongs to the cell below it: with minimum 0 and step 2, x = 4
        // falls in cell 1, from 2 to 4. A point on the minimum would get -1 and is raised to cell
        // 0.
        long long c = static_cast<long long>(std::ceil((p.x - minX) / step)) - 1;
        long long r = static_cast<long long>(std::ceil((p.y - minY) / step)) - 1;
        c = std::max(c, 0LL);
        r = std::max(r, 0LL);
        if (!(std::isfinite(p.x) && std::isfinite(p.y)) || c >= cellCols || r >= cellRows)
            return;
        items.push_back({static_cast<uint64_t>(c * cellRows + r), 0, p, p});
    };
    auto addSegment = [&](const CGeoPoint2d& a, const CGeoPoint2d& b) {
        if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
            return;
        auto cellOf = [&](double v, double lo, long long count) {
            // Clamped at both ends while still a double, so that a far-off coordinate cannot
            // overflow the cast.
            const double k = std::min(static_cast<double>(count), std::ceil((v - lo) / step)) - 1;
            return std::max(0LL, static_cast<long long>(std::max(k, -1.0)));
        };
        const long long c0 = cellOf(a.x, minX, cellCols), c1 = cellOf(b.x, minX, cellCols);
        const long long r0 = cellOf(a.y, minY, cellRows), r1 = cellOf(b.y, minY, cellRows);
        // The segment is entered in every cell of its bounding box, a superset of those it
        // crosses. A piece no longer than the step touches at most 2 by 2 cells.
        for (long long c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
            for (long long r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
                items.push_back({static_cast<uint64_t>(c * cellRows + r), 1, a, b});
    };
    for (const CGeoPoint2d& p : m_discretePoints)
        addPoint(p);
    // resample adds no closing edge, so for a ring left open it is entered here, undivided.
    auto addRing = [&](const std::vector<CGeoPoint2d>& ring, bool closing) {
        for (const CGeoPoint2d& p : ring)
            addPoint(p);
        for (std::size_t i = 1; i < ring.size(); ++i)
            addSegment(ring[i - 1], ring[i]);
        if (closing && ring.size() > 1)
            addSegment(ring.back(), ring.front());
    };
    addRing(m_denseOutline, true);
    for (const auto& line : m_denseConstraintLines)
        addRing(line, false);
    for (const auto& hole : m_denseHoles)
        addRing(hole, true);
    // Sorting brings the items of a cell together; their order within it does not matter, since
    // one item that is too close is enough to drop a node.
    std::sort(items.begin(), items.end(),
              [](const Item& x, const Item& y) { return x.cell < y.cell; });

    // A kept corner of a cell holding given data must keep the minimum
    // distance from every point and segment of that cell.
    const double md = m_minDistance;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        while (j < items.size() && items[j].cell == items[i].cell)
            ++j;
        // Undoes c * cellRows + r: with 2 cell rows, cell 5 is column 2, row 1.
        const long long c = static_cast<long long>(items[i].cell / static_cast<uint64_t>(cellRows));
        const long long r = static_cast<long long>(items[i].cell % static_cast<uint64_t>(cellRows));
        const long long corners[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
        for (const auto& k : corners) {
            // Up to four cells share a node. Flags only go from 1 to 0 here, so the order of the
            // cells does not affect the result.
            char& flag = keep[at(k[0], k[1])];
            if (!flag)
                continue;
            const double x = nodeX(k[0]), y = nodeY(k[1]);
            for (std::size_t q = i; q < j && flag; ++q) {
                const Item& it = items[q];
                const double d =
                    it.kind == 0
                        ? std::sqrt((it.a.x - x) * (it.a.x - x) + (it.a.y - y) * (it.a.y - y))
                        : distancePointSegment2d(x, y, it.a.x, it.a.y, it.b.x, it.b.y);
                // A node at exactly the minimum distance stays.
                if (d < md)
                    flag = 0;
            }
        }
        i = j;
    }

    for (long long c = 0; c < cols; ++c)
        for (long long r = 0; r < rows; ++r)
            if (keep[at(c, r)])
                m_addedPoints.emplace_back(nodeX(c), nodeY(r));
    return true;
}

} // namespace Vask
