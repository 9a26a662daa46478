#pragma once
// Axis-aligned 3D box of the object model: minimum, maximum and centre.
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"

class QnGeMatrix;
class QnGeVector;

class ORVANDELIX_API QnDbExtents {
public:
    // Minimum (0, 0, 0), maximum (1, 1, 1).
    QnDbExtents();
    QnDbExtents(const QnGePoint& minPoint, const QnGePoint& maxPoint);
    QnDbExtents(const QnDbExtents& other);
    QnDbExtents& operator=(const QnDbExtents& other);
    ~QnDbExtents();

    QnGePoint minPoint() const { return m_min; }
    QnGePoint maxPoint() const { return m_max; }
    QnGePoint mcenter() const { return m_center; }

    // Stores both corners and recomputes the centre; answers 0.
    Ncad::ErrorStatus set(const QnGePoint& minPoint, const QnGePoint& maxPoint);
    // Grows the box by the point; the centre is left as it was.
    void addPoint(const QnGePoint& point);
    // Grows the box by both corners of the other box and recomputes the centre.
    void addExt(const QnDbExtents& other);
    // 552 when the boxes overlap (touching included), 551 when they are apart.
    Ncad::ErrorStatus compare(const QnDbExtents& other) const;
    bool isValidExtends() const;

    void transformBy(const QnGeMatrix&) {}
    void expandBy(const QnGeVector&) {}

private:
    void updateCenter();

    QnGePoint m_min;
    QnGePoint m_max;
    QnGePoint m_center;
};
