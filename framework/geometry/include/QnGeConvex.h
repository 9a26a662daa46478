#pragma once
// Planar convex hull (x and y; z is carried along) by a monotone-chain scan.
// The hull starts at the lowest point (least y, then least x), runs
// counter-clockwise, is not closed, and keeps points that lie on a hull edge
// within the turn tolerance. Points closer than 1e-5 count as one.
#include <vector>

#include "QnGeBox.h"
#include "QnGePoint.h"
#include "QnGeRegion.h"
#include "VennickExport.h"

class VENNICK_API QnGeConvex {
public:
    QnGeConvex();
    QnGeConvex(const QnGeConvex&);
    QnGeConvex& operator=(const QnGeConvex&);
    virtual ~QnGeConvex();

    // Writes the hull when at least two distinct points are given; answers 1
    // when the hull encloses an area (three or more points, not all on one
    // line), else 0.
    int Convex(const std::vector<QnGePoint>& points, std::vector<QnGePoint>& hull);
    // The hull as straight-edged vertices (z = 0) when it encloses an area;
    // otherwise region is left empty. Answers a copy of region.
    QnGeRegion Convex(const QnGePointArray& points, QnGeRegion& region);

private:
    static int Multi(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c);
    static bool ComparePt(const QnGePoint& a, const QnGePoint& b);
    // Removes points within 1e-5 of an earlier point of the sorted list.
    static void DeleteDuplicate(std::vector<QnGePoint>& pts);
};
