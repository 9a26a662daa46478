/*
 * Finds lines of equal value on a slope made of mesh strips, where each strip fills one cell of a
 * row and column grid and carries one value. The values seed a node grid, fillSlopeNodeGrid fills
 * its gaps, and two passes then give the cells' vertices node values. The passes share per-cell
 * vertex lists and empty them as they go, so a list already erased counts as a missing neighbour
 * and the order of visits matters. The valued points form a surface with the value as height; its
 * cuts at the asked level are projected onto a second surface with the true heights.
 */
#include "CGeoSlope.h"

#include "CGeoAttributePoint3d.h"
#include "CGeoConvexHull.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPlane.h"
#include "StrandelTestSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoSlope, CObject)

namespace {

using Key = std::pair<int64_t, int64_t>; // (row, column)
using CellLists = std::map<Key, std::vector<CGeoPoint3d>>;

// Marks a grid node that has no value yet, so that it can be told from a node whose value is
// really 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// a (+) b: the sum when either is 0, else the mean; a missing value counts
// as 0.
double blend(double a, double b)
{
    if (std::isnan(a))
        a = 0.0;
    if (std::isnan(b))
        b = 0.0;
    // For example, 4 and 2 give 3, while 4 and 0, or 4 and a missing value, give 4: an absent
    // neighbour does not halve the other one.
    return a == 0.0 || b == 0.0 ? a + b : (a + b) / 2.0;
}

bool samePlan(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double tol = CGeoContext::gTol.equalPoint();
    // With a zero tolerance the strict test below could never succeed, so equal coordinates are
    // asked for instead.
    if (tol == 0.0)
        return a.x == b.x && a.y == b.y;
    return std::hypot(a.x - b.x, a.y - b.y) < tol;
}

bool exactlyEqual(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Removes the first point of `list` that `match` accepts; true when one was.
template <class Match> bool removeFirst(std::vector<CGeoPoint3d>& list, Match match)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (match(*it)) {
            // Erasing invalidates the iterator, so the loop has to end here.
            list.erase(it);
            return true;
        }
    return false;
}

// Gives null for a cell without a list, whether it never had one or a pass has erased it. The
// pointer stays usable while other cells are erased, because map entries do not move.
std::vector<CGeoPoint3d>* held(CellLists& lists, int64_t r, int64_t c)
{
    auto it = lists.find(Key(r, c));
    return it == lists.end() ? nullptr : &it->second;
}

} // namespace

// Both loops run downwards, so the left, lower and lower-left nodes still hold their seeded values
// when they are read. Running upwards would feed filled values into later nodes. No row may be
// shorter than the first, whose length is used for the whole grid.
void fillSlopeNodeGrid(std::vector<std::vector<double>>& g, int directions)
{
    if (g.empty() || g[0].empty())
        return;
    const int64_t R = static_cast<int64_t>(g.size()) - 1;
    const int64_t C = static_cast<int64_t>(g[0].size()) - 1;
    for (int64_t j = C; j >= 1; --j)
        for (int64_t i = R - 1; i >= 1; --i) {
            double& n = g[i][j];
            const double left = g[i][j - 1];
            // In this mode a node takes the blend of its left and lower-left nodes, so 4 and 2
            // give 3 even if it had a value itself. It keeps its own value only when the left node
            // is missing.
            if (directions == 1) {
                if (std::isnan(n) || !std::isnan(left))
                    n = blend(left, g[i - 1][j - 1]);
            } else if (std::isnan(n) && !std::isnan(left)) {
                n = left;
            } else if (std::isnan(n)) {
                n = std::isnan(g[i - 1][j]) ? 0.0 : g[i - 1][j];
            } else {
                // A node with its own value is blended with the one below it; the left node
                // matters only where the value is missing.
                n = blend(n, g[i - 1][j]);
            }
        }
    // The loops above never write rows 0 and R, so their gaps become 0 here. Column 0 may keep
    // gaps in the rows between.
    for (int64_t j = 0; j <= C; ++j) {
        if (std::isnan(g[0][j]))
            g[0][j] = 0.0;
        if (std::isnan(g[R][j]))
            g[R][j] = 0.0;
    }
}

// Appends to lines only in the last step, so a false return leaves the list as it was. The result
// is true even when the level cuts nothing.
bool CGeoSlope::thrust(double level, std::vector<CGeoPolyline3d>& lines) const
{
    if (m_rowRank == 0 || m_columnRank == 0 || m_directions == 0)
        return false;
    const int64_t R = static_cast<int64_t>(m_rowRank), C = static_cast<int64_t>(m_columnRank);

    // 1. The node grid.
    std::vector<std::vector<double>> g(static_cast<size_t>(R + 1),
                                       std::vector<double>(static_cast<size_t>(C + 1), kNaN));
    struct Cell {
        int64_t row, column;
        size_t first, count; // its run of mesh triangles
        double value;
    };
    std::vector<Cell> cells;
    size_t run = 0;
    for (size_t k = 0; k < m_stripCells.size(); ++k) {
        const CGeoPoint3d& s = m_stripCells[k];
        // The z of a strip cell is its triangle count, and the runs follow one another in strip
        // order: counts of 2 and 3 give runs starting at 0 and 2. A z of 0 or less gives an empty
        // run.
        const size_t count = s.z > 0.0 ? static_cast<size_t>(s.z) : 0;
        const Cell cell{static_cast<int64_t>(s.x), static_cast<int64_t>(s.y), run, count,
                        k < m_stripValues.size() ? m_stripValues[k] : 0.0};
        run += count;
        // A strip outside the node grid, or one whose triangles run past
        // the mesh's list, is refused.
        if (cell.row < 0 || cell.row >= R || cell.column < 0 || cell.column >= C ||
            run > m_meshTriangles.size())
            return false;
        cells.push_back(cell);
        g[cell.row][cell.column] = cell.value;
    }
    fillSlopeNodeGrid(g, m_directions);
    // A node the filling never reached gives 0 rather than no number.
    auto node = [&](int64_t r, int64_t c) {
        const double v = g[r][c];
        return std::isnan(v) ? 0.0 : v;
    };

    // 2. The vertex list of every cell.
    CellLists lists;
    for (const Cell& cell : cells) {
        std::vector<int> ids;
        for (size_t t = cell.first; t < cell.first + cell.count && t < m_meshTriangles.size(); ++t)
            for (size_t i = 0; i < 3 && i < m_meshTriangles[t].size(); ++i)
                ids.push_back(m_meshTriangles[t][i]);
        // Neighbouring triangles share vertices, so the ids are sorted and reduced to one of each
        // before the points are looked up.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<CGeoPoint3d> list;
        for (int id : ids) {
            if (id < 0 || static_cast<size_t>(id) >= m_meshPoints.size())
                continue;
            const CGeoPoint3d& p = m_meshPoints[static_cast<size_t>(id)];
            // Points that coincide in plan are reduced to the highest one, so heights 1 and 5 at
            // one spot leave 5.
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const CGeoPoint3d& q) { return samePlan(p, q); });
            if (same == list.end())
                list.push_back(p);
            else if (p.z > same->z)
                *same = p;
        }
        lists.emplace(Key(cell.row, cell.column), std::move(list));
    }

    // 3. The diagonal pass: the node point each cell shares with the cell
    // below-left, and the vertices shared with its left and lower neighbours.
    std::map<Key, CGeoAttributePoint3d> nodes;
    std::vector<CGeoAttributePoint3d> values;
    // A cell without a lower-left neighbour, or with no vertex in common with it, is skipped and
    // keeps its whole list for the remaining pass.
    for (size_t k = cells.size(); k-- > 0;) {
        const int64_t r = cells[k].row, c = cells[k].column;
        std::vector<CGeoPoint3d>* L = held(lists, r, c);
        std::vector<CGeoPoint3d>* diag = held(lists, r - 1, c - 1);
        if (!L || !diag)
            continue;
        size_t pi = L->size(), qi = 0;
        for (size_t a = 0; a < L->size() && pi == L->size(); ++a)
            for (size_t b = 0; b < diag->size(); ++b)
                if ((*L)[a].isEqualTo((*diag)[b], CGeoContext::gTol)) {
                    pi = a;
                    qi = b;
                    break;
                }
        if (pi == L->size())
            continue;
        // Copied by value, because the next line erases the element it comes from.
        const CGeoPoint3d P = (*L)[pi];
        L->erase(L->begin() + static_cast<std::ptrdiff_t>(pi));
        diag->erase(diag->begin() + static_cast<std::ptrdiff_t>(qi));
        const CGeoAttributePoint3d np(P, node(r, c));
        auto at = nodes.find(Key(r, c));
        if (at == nodes.end())
            nodes.emplace(Key(r, c), np);
        else if (samePlan(at->second.point(), P) && P.z > at->second.z)
            at->second = np;
        std::vector<CGeoPoint3d>* left = held(lists, r, c - 1);
        std::vector<CGeoPoint3d>* down = held(lists, r - 1, c);
        auto equalP = [&](const CGeoPoint3d& q) { return q.isEqualTo(P, CGeoContext::gTol); };
        // The shared corner now lives in nodes, so it is also taken out of the left and lower
        // cells; otherwise it would be recorded again with another value.
        if (left)
            removeFirst(*left, equalP);
        if (down)
            removeFirst(*down, equalP);
        auto shared = [&](std::vector<CGeoPoint3d>* other, double value) {
            if (!other)
                return;
            // The index advances only when nothing was erased, since an erase moves the next
            // vertex into the same place.
            for (size_t a = 0; a < L->size();) {
                const CGeoPoint3d X = (*L)[a];
                if (removeFirst(*other, [&](const CGeoPoint3d& q) { return exactlyEqual(q, X); })) {
                    values.emplace_back(X, value);
                    L->erase(L->begin() + static_cast<std::ptrdiff_t>(a));
                } else {
                    ++a;
                }
            }
        };
        shared(left, node(r, c));
        shared(down, node(r, c + 1));
        // Without a right neighbour the vertices left over take the upper right node, and the cell
        // is finished. Erasing it makes it count as missing for the cells visited later.
        if (!held(lists, r, c + 1)) {
            for (const CGeoPoint3d& X : *L)
                values.emplace_back(X, node(r + 1, c + 1));
            lists.erase(Key(r, c));
        }
    }

    // 4. The remaining pass.
    for (size_t k = cells.size(); k-- > 0;) {
        const int64_t r = cells[k].row, c = cells[k].column;
        std::vector<CGeoPoint3d>* L = held(lists, r, c);
        if (!L)
            continue;
        std::vector<CGeoPoint3d>* left = held(lists, r, c - 1);
        if (!left) {
            std::vector<CGeoPoint3d>* down = held(lists, r - 1, c);
            // Each vertex is also removed from the lower cell, so that it is not recorded a second
            // time when that cell is visited.
            for (const CGeoPoint3d& X : *L) {
                values.emplace_back(X, node(r, c));
                if (down)
                    removeFirst(*down, [&](const CGeoPoint3d& q) { return exactlyEqual(q, X); });
            }
        } else {
            // Vertices shared with the left cell take this cell's own node and leave that cell's
            // list; the others take the node one column to the right.
            for (const CGeoPoint3d& X : *L) {
                if (removeFirst(*left, [&](const CGeoPoint3d& q) { return exactlyEqual(q, X); }))
                    values.emplace_back(X, node(r, c));
                else
                    values.emplace_back(X, node(r, c + 1));
            }
        }
        lists.erase(Key(r, c));
    }

    // 5. The value field and the slope as surfaces; the field cut at the
    // level, draped onto the slope.
    std::vector<CGeoPoint3d> V, H;
    // V and H hold the same plan positions in the same order; only the third coordinate differs,
    // the value in V and the height in H.
    for (const auto& n : nodes) {
        V.emplace_back(n.second.x, n.second.y, n.second.attribute());
        H.emplace_back(n.second.x, n.second.y, n.second.z);
    }
    for (const CGeoAttributePoint3d& a : values) {
        V.emplace_back(a.x, a.y, a.attribute());
        H.emplace_back(a.x, a.y, a.z);
    }
    CGeoPolyline3d outlineV, outlineH;
    boundaryLineOfPnts(V, outlineV);
    boundaryLineOfPnts(H, outlineH);
    if (!outlineH.isValid())
        return false;
    CGeoTal fieldSettings(2, 1, 1);
    fieldSettings.setOptimizationParameters(true, true, 0.05, 0.01, 1.0);
    CGeoMeshTinSurface3d field;
    if (!field.refresh(outlineV, {}, {}, V, fieldSettings))
        return false;
    std::vector<CGeoPolyline3d> cuts;
    // The plane is horizontal, so only its height, the level, decides the cut; the x and y of the
    // first point merely place its origin.
    field.intersectWith(CGeoPlane(CGeoPoint3d(H[0].x, H[0].y, level), CGeoVector3d::kZAxis), cuts);
    CGeoMeshTinSurface3d slope;
    if (!slope.refresh(outlineH, {}, {}, H, CGeoTal(CGeoContext::gTal)))
        return false;
    for (const CGeoPolyline3d& cut : cuts) {
        const std::vector<CGeoPolyline3d> draped =
            cut.project(slope, CGeoContext::gTal, CGeoContext::gTol);
        lines.insert(lines.end(), draped.begin(), draped.end());
    }
    return true;
}

} // namespace Vask
