#include "CInterpolationBase.h"

#include "CGeoTol.h"

#include <algorithm>
#include <cmath>

namespace Vask {

CInterpolationBase::CInterpolationBase() = default;

CInterpolationBase::~CInterpolationBase() = default;

CInterpolationBase::CInterpolationBase(const CInterpolationBase& other)
    : m_extents(other.m_extents),
      m_samples(other.m_samples),
      m_minNeighbours(other.m_minNeighbours),
      m_maxNeighbours(other.m_maxNeighbours)
{
    // The index refers to the samples by address: the copy builds its own.
    buildIndex();
}

CInterpolationBase& CInterpolationBase::operator=(const CInterpolationBase& other)
{
    if (this == &other)
        return *this;
    m_samples = other.m_samples;
    m_minNeighbours = other.m_minNeighbours;
    m_maxNeighbours = other.m_maxNeighbours;
    m_octree.reset();
    buildIndex();
    m_extents = other.m_extents;
    return *this;
}

void CInterpolationBase::setSamplePoints(const std::vector<CGeoAttributePoint3d>& samples)
{
    clear();
    m_samples = samples;
    std::sort(m_samples.begin(), m_samples.end(),
              [](const CGeoAttributePoint3d& a, const CGeoAttributePoint3d& b) {
                  if (a.x != b.x)
                      return a.x < b.x;
                  if (a.y != b.y)
                      return a.y < b.y;
                  return a.z < b.z;
              });
    const CGeoTol& tol = CGeoContext::gTol;
    size_t kept = 0;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        if (kept > 0 && m_samples[kept - 1].point().isEqualTo(m_samples[i].point(), tol))
            continue;
        m_samples[kept++] = m_samples[i];
    }
    m_samples.resize(kept);
    buildIndex();
}

void CInterpolationBase::setSamplePoints(const std::vector<CGeoPoint3d>& samples)
{
    std::vector<CGeoAttributePoint3d> attributed;
    attributed.reserve(samples.size());
    for (const CGeoPoint3d& p : samples)
        attributed.emplace_back(p, p.z);
    setSamplePoints(attributed);
}

void CInterpolationBase::clear()
{
    std::vector<CGeoAttributePoint3d>().swap(m_samples);
    m_octree.reset();
}

void CInterpolationBase::setRange(unsigned int minNeighbours, unsigned int maxNeighbours)
{
    m_minNeighbours = minNeighbours;
    m_maxNeighbours = maxNeighbours;
}

void CInterpolationBase::buildIndex()
{
    m_extents.reset();
    for (const CGeoAttributePoint3d& s : m_samples)
        m_extents.addPoint(s.point());
    if (m_samples.empty()) {
        m_octree.reset();
        return;
    }
    const double t = CGeoContext::gTol.equalProject();
    if (!m_octree)
        m_octree = std::make_unique<CGeoOctree>();
    const CGeoPoint3d& lo = m_extents.minPoint();
    const CGeoPoint3d& hi = m_extents.maxPoint();
    // createNode frees the previous tree whole, so no entry of an earlier
    // sample set survives.
    m_octree->createNode(lo.x - t, lo.y - t, lo.z - t, hi.x + t, hi.y + t, hi.z + t, 0.02);
    // A sample stands for the cube sample +- t. The cube meets a box exactly
    // when the sample lies in the box grown by t, so the tree holds the bare
    // points and every query grows its box instead: cubes as tall as a flat
    // sample set would hold no child and pile up in the root.
    for (const CGeoAttributePoint3d& s : m_samples)
        m_octree->insert(&s, CGeoExtents3d(s.point(), s.point()));
}

CGeoExtents3d CInterpolationBase::indexQueryBox(const CGeoExtents3d& box)
{
    const double t = CGeoContext::gTol.equalProject();
    const CGeoPoint3d& lo = box.minPoint();
    const CGeoPoint3d& hi = box.maxPoint();
    return CGeoExtents3d(lo.x - t, lo.y - t, lo.z - t, hi.x + t, hi.y + t, hi.z + t);
}

size_t CInterpolationBase::searchBox(const CGeoExtents3d& box,
                                     std::vector<CGeoAttributePoint3d>& out) const
{
    out.clear();
    if (!m_octree)
        return 0;
    std::vector<const void*> hits;
    m_octree->query(indexQueryBox(box), hits);
    out.reserve(hits.size());
    for (const void* h : hits)
        out.push_back(*static_cast<const CGeoAttributePoint3d*>(h));
    return out.size();
}

size_t CInterpolationBase::searchNeighbours(const CGeoAttributePoint3d& p,
                                            std::vector<CGeoAttributePoint3d>& out) const
{
    out.clear();
    const size_t n = m_samples.size();
    if (n == 0)
        return 0;
    if (n <= m_maxNeighbours || !m_octree) {
        out = m_samples;
        return out.size();
    }
    const double t = CGeoContext::gTol.equalProject();
    const double zlo = m_extents.minPoint().z;
    const double zhi = m_extents.maxPoint().z;
    auto probe = [&](double hx, double hy) {
        return CGeoExtents3d(p.x - hx, p.y - hy, zlo, p.x + hx, p.y + hy, zhi);
    };
    // Counting stops once the range is passed: an oversized probe costs no
    // more than a fitting one.
    const size_t limit = m_maxNeighbours;
    auto count = [&](const CGeoExtents3d& box) {
        return m_octree->count(indexQueryBox(box), limit);
    };
    auto fits = [&](size_t c) { return m_minNeighbours <= c && c <= m_maxNeighbours; };

    // The outer probe covers the whole sample box from any query point inside
    // it, centred on the query point.
    double ox = m_extents.maxPoint().x - m_extents.minPoint().x;
    double oy = m_extents.maxPoint().y - m_extents.minPoint().y;
    CGeoExtents3d box = probe(ox, oy);
    if (fits(count(box)))
        return searchBox(box, out);
    double ix = t, iy = t;
    box = probe(ix, iy);
    if (fits(count(box)))
        return searchBox(box, out);

    double mx = ix + std::fabs(ix - ox) / 2.0;
    double my = iy + std::fabs(iy - oy) / 2.0;
    CGeoExtents3d kept = probe(mx, my);
    size_t found = count(kept);
    // The half-widths converge geometrically; the cap only guards against a
    // tolerance that the coordinates' precision cannot reach.
    for (int step = 0; step < 2000 && !fits(found); ++step) {
        if (probe(ox, oy).isEqualTo(probe(mx, my), CGeoContext::gTol))
            break;
        if (found < m_minNeighbours) {
            ix = mx;
            iy = my;
            mx += std::fabs(mx - ox) / 2.0;
            my += std::fabs(my - oy) / 2.0;
        } else {
            const double oldX = mx, oldY = my;
            ox = mx;
            oy = my;
            mx = ix + std::fabs(ix - oldX) / 2.0;
            my = iy + std::fabs(iy - oldY) / 2.0;
        }
        const CGeoExtents3d next = probe(mx, my);
        const size_t c = count(next);
        if (c == 0)
            break;
        kept = next;
        found = c;
    }
    if (found == 0) {
        out = m_samples;
        return out.size();
    }
    return searchBox(kept, out);
}

} // namespace Vask
