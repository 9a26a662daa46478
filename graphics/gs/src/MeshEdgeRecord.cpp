/*
 * Keeps a mesh edge together with keys and a direction derived from its points; both go stale when
 * a point changes, until their update methods run again.
 */
#include "MeshEdgeRecord.h"

#include "vyplat/Locale.h"

void MeshEdgeRecord::reset()
{
    startKey.clear();
    endKey.clear();
    start = nullptr;
    end = nullptr;
    points.removeAll();
    direction = QnGeVector();
    mark = 0;
}

void MeshEdgeRecord::updateKeys()
{
    startKey = start ? pointKey(*start) : std::string();
    endKey = end ? pointKey(*end) : std::string();
}

void MeshEdgeRecord::updateDirection()
{
    if (end && !points.isEmpty())
        direction = *end - points.last();
    else if (end && start)
        direction = *end - *start;
    else
        direction = QnGeVector();
}

std::string MeshEdgeRecord::pointKey(const QnGePoint& point)
{
    // Points equal to three decimals share a key: 1.0001 and 1.0004 both give 1.000.
    return vyplat::c_format("%.3f%.3f%.3f", point.x, point.y, point.z);
}
