// Scattered-data interpolation of one scalar attribute: the shared base keeps
// the samples (sorted, near-duplicates dropped), their box and a plan index
// over them, and finds the neighbours of a query point in plan.
#pragma once

#include "CGeoAttributePoint3d.h"
#include "CGeoExtents3d.h"
#include "StrandelExport.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vask {

class STRANDEL_API CInterpolationBase {
public:
    virtual ~CInterpolationBase();

    // Replaces the samples: sorted by x, then y, then z; of a run of samples
    // within the point tolerance of each other the first is kept (samples at
    // one position keep their given order, so the first given wins); the index
    // is rebuilt.
    void setSamplePoints(const std::vector<CGeoAttributePoint3d>& samples);
    // The same with each point's z as its attribute.
    void setSamplePoints(const std::vector<CGeoPoint3d>& samples);
    // Drops the samples and the index; the box and the range stay.
    void clear();
    void setRange(unsigned int minNeighbours, unsigned int maxNeighbours);

    const std::vector<CGeoAttributePoint3d>& samples() const { return m_samples; }
    const CGeoExtents3d& extents() const { return m_extents; }
    unsigned int minNeighbours() const { return m_minNeighbours; }
    unsigned int maxNeighbours() const { return m_maxNeighbours; }
    bool hasIndex() const { return m_index != nullptr; }

    // The neighbour search, open to callers that want the neighbourhood an
    // interpolator would use: answers the number of neighbours written.
    size_t neighboursOf(const CGeoAttributePoint3d& p, std::vector<CGeoAttributePoint3d>& out) const
    {
        return searchNeighbours(p, out);
    }

protected:
    CInterpolationBase();
    CInterpolationBase(const CInterpolationBase& other);
    CInterpolationBase& operator=(const CInterpolationBase& other);

    // Recomputes the box and rebuilds the index over the samples.
    void buildIndex();
    // Samples whose index boxes meet the box (touching counts).
    size_t searchBox(const CGeoExtents3d& box, std::vector<CGeoAttributePoint3d>& out) const;
    // Plan neighbourhood of p: all samples when there are at most
    // maxNeighbours of them, else the samples of a box centred on p whose
    // half-widths are bisected until the count lies in the wanted range.
    size_t searchNeighbours(const CGeoAttributePoint3d& p,
                            std::vector<CGeoAttributePoint3d>& out) const;
    // An order for working through many query points: neighbours in plan
    // come one after another, so the index stays in the cache; the last
    // point stays last. Each point's answer does not depend on the order.
    std::vector<size_t> planOrder(const std::vector<std::pair<double, double>>& xy) const;
    template <class Point> std::vector<size_t> planOrder(const std::vector<Point>& points) const
    {
        std::vector<std::pair<double, double>> xy;
        xy.reserve(points.size());
        for (const Point& p : points)
            xy.emplace_back(p.x, p.y);
        return planOrder(xy);
    }

private:
    static CGeoExtents3d indexQueryBox(const CGeoExtents3d& box);

    // Buckets of a uniform plan grid with prefix sums of their counts.
    struct PlanIndex;
    std::unique_ptr<PlanIndex> m_index;
    CGeoExtents3d m_extents;
    std::vector<CGeoAttributePoint3d> m_samples;
    uint32_t m_minNeighbours = 0;
    uint32_t m_maxNeighbours = 0;
};

} // namespace Vask
