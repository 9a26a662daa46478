#pragma once
// An edge of a triangle mesh as the mesh drawing keeps it while it looks for
// edges met more than once: its two ends by text key, the end points (held,
// not owned), the points between them and the direction at its end.
#include <string>

#include "LumevarExport.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "WqArray.h"

struct LUMEVAR_API MeshEdgeRecord {
    std::string startKey;
    std::string endKey;
    QnGePoint* start = nullptr; // not owned: a copy holds the same point
    QnGePoint* end = nullptr;   // not owned
    WqArray<QnGePoint> points;  // between start and end, in order
    QnGeVector direction;
    int mark = 0; // the drawing's own number for the edge

    // Back to the state of a new record: empty keys, no points, a zero
    // direction and 0.
    void reset();
    // Both keys from the end points; a missing point has the empty key.
    void updateKeys();
    // The end point minus the last point between, or minus the start point
    // when none lies between; a zero direction without the points it needs.
    void updateDirection();

    // x, y and z with three decimals, no separators, in the C locale.
    static std::string pointKey(const QnGePoint& point);
};
