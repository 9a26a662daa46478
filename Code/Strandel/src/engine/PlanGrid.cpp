/*
 * Buckets triangles by their plan boxes into square cells, so that a plan query tests only the
 * triangles of the cells it touches. The constructor sizes the grid from the joint box of the set,
 * then fills one flat entry array in two passes, a count and a placement, with m_start holding
 * where each cell's entries begin. Filling and querying both turn coordinates into cells through
 * cellRange, so they agree on rounding. The grid holds plain pointers and the boxes are read
 * afresh at query time, so the triangles must outlive it and keep their plan positions.
 */
#include "PlanGrid.h"

#include "CQnMeshData.h"

#include <algorithm>
#include <cmath>

namespace QmdTriMesh {

namespace {

void planBox(const MeshTriangle* t, double& x0, double& y0, double& x1, double& y1)
{
    x0 = std::min({t->v[0]->x, t->v[1]->x, t->v[2]->x});
    x1 = std::max({t->v[0]->x, t->v[1]->x, t->v[2]->x});
    y0 = std::min({t->v[0]->y, t->v[1]->y, t->v[2]->y});
    y1 = std::max({t->v[0]->y, t->v[1]->y, t->v[2]->y});
}

} // namespace

PlanGrid::PlanGrid(const MeshTriangleSet& triangles)
{
    const size_t n = triangles.size();
    if (n == 0)
        return;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const MeshTriangle* t : triangles) {
        double a, b, c, d;
        planBox(t, a, b, c, d);
        x0 = std::min(x0, a);
        y0 = std::min(y0, b);
        x1 = std::max(x1, c);
        y1 = std::max(y1, d);
    }
    // Without finite bounds no grid is built: m_start stays empty, which query takes as the sign
    // to return nothing.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    // Square cells, about one per triangle: 5000 triangles over 100 x 50 give a cell of 1 and a
    // grid of 100 x 50.
    m_cell = std::sqrt(w * h / static_cast<double>(n));
    // Long thin boxes need the side limit: 1000 x 0.001 with 1000 triangles would give over 31000
    // columns, and w / 4096 holds it to 4096.
    m_cell = std::max({m_cell, w / 4096.0, h / 4096.0, 1e-9});
    m_x0 = x0;
    m_y0 = y0;
    m_nx = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(w / m_cell)));
    m_ny = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(h / m_cell)));
    const size_t cells = static_cast<size_t>(m_nx * m_ny);
    std::vector<uint32_t> count(cells + 1, 0);
    auto each = [&](const MeshTriangle* t, auto&& f) {
        double a, b, c, d;
        planBox(t, a, b, c, d);
        int64_t i0, i1, j0, j1;
        if (!cellRange(a, c, 0, i0, i1) || !cellRange(b, d, 1, j0, j1))
            return;
        for (int64_t j = j0; j <= j1; ++j)
            for (int64_t i = i0; i <= i1; ++i)
                f(static_cast<size_t>(j * m_nx + i));
    };
    // Counted one place up, so that the running sum below turns counts into starts: 2, 0, 3
    // becomes 0, 2, 2, 5.
    for (const MeshTriangle* t : triangles)
        each(t, [&](size_t c) { ++count[c + 1]; });
    for (size_t c = 0; c < cells; ++c)
        count[c + 1] += count[c];
    // Copied before the placement pass, which moves count[c] forward as it fills each cell.
    m_start = count;
    m_entries.resize(count[cells]);
    for (MeshTriangle* t : triangles)
        each(t, [&](size_t c) { m_entries[count[c]++] = t; });
}

bool PlanGrid::cellRange(double lo, double hi, int axis, int64_t& c0, int64_t& c1) const
{
    const double origin = axis == 0 ? m_x0 : m_y0;
    const int64_t n = axis == 0 ? m_nx : m_ny;
    // Written as a negation so that not-a-number bounds are refused along with reversed ones.
    if (!(hi >= lo))
        return false;
    const double a = std::floor((lo - origin) / m_cell), b = std::floor((hi - origin) / m_cell);
    if (b < 0.0 || a >= static_cast<double>(n))
        return false;
    c0 = std::max<int64_t>(0, static_cast<int64_t>(a));
    c1 = std::min<int64_t>(n - 1, static_cast<int64_t>(b));
    return true;
}

void PlanGrid::query(double x0, double y0, double x1, double y1,
                     std::vector<MeshTriangle*>& out) const
{
    if (m_start.empty())
        return;
    // A triangle meeting the box lies in a cell the box meets; boxes at a
    // cell's edge also look at the next cell (rounding of the cell index).
    const double pad = 1e-9 * m_cell;
    int64_t i0, i1, j0, j1;
    if (!cellRange(x0 - pad, x1 + pad, 0, i0, i1) || !cellRange(y0 - pad, y1 + pad, 1, j0, j1))
        return;
    const size_t first = out.size();
    const bool several = i0 != i1 || j0 != j1;
    for (int64_t j = j0; j <= j1; ++j)
        for (int64_t i = i0; i <= i1; ++i) {
            const size_t c = static_cast<size_t>(j * m_nx + i);
            for (uint32_t k = m_start[c]; k < m_start[c + 1]; ++k) {
                MeshTriangle* t = m_entries[k];
                double a, b, cx, d;
                planBox(t, a, b, cx, d);
                if (a <= x1 && cx >= x0 && b <= y1 && d >= y0)
                    out.push_back(t);
            }
        }
    // A triangle spanning several cells was appended once per cell; sorting by slot puts its
    // copies side by side for unique. Only the part from `first` on is touched, so earlier
    // contents of `out` stay as they were.
    if (several) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [](const MeshTriangle* p, const MeshTriangle* q) { return p->slot < q->slot; });
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()),
                  out.end());
    }
}

} // namespace QmdTriMesh
