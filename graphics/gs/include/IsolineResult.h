#pragma once
// One contour piece or joined contour line of a value-coloured mesh: the
// texts that key it by its two end points, the end points themselves (held
// elsewhere, not owned), the points between them, the direction of its last
// stretch and two integers (the second is 1 once both end points are known).
// Copied and assigned member by member.
#include <cstdint>
#include <string>

#include "QnGePoint.h"
#include "QnGeVector.h"
#include "WqArray.h"

struct isolineResult {
    std::string firstText;  // key of the start point
    std::string secondText; // key of the end point
    QnGePoint* firstEnd = nullptr;
    QnGePoint* secondEnd = nullptr;
    WqArray<QnGePoint> points; // inner points, in order
    QnGeVector direction;      // end minus the last inner point (or the start)
    int32_t firstInteger = 0;  // the level's index among the ramp's values
    int32_t secondInteger = 0;
};
