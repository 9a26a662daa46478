#pragma once
// Axis-aligned box (min x, y, z, max x, y, z), sorted by every constructor.
//
// Corner order of GetCornerPointArray (callers rely on it): the bottom face
// (z = min) counter-clockwise seen from +z starting at the minimum corner,
// then the top face in the same order:
//   0 (min,min,min) 1 (max,min,min) 2 (max,max,min) 3 (min,max,min)
//   4 (min,min,max) 5 (max,min,max) 6 (max,max,max) 7 (min,max,max)
#include <WqArray.h>

#include "QnGeContext.h"
#include "QnGeLine.h"
#include "QnGePlane.h"
#include "QnGePoint.h"
#include "QnGeTol.h"
#include "QnGeVector.h"
#include "VennickExport.h"

typedef WqArray<QnGePoint, WqArrayMemCopyReallocator<QnGePoint>> QnGePointArray;
typedef WqArray<QnGeLine, WqArrayMemCopyReallocator<QnGeLine>> QnGeLineArray;

class VENNICK_API QnGeBox {
public:
    enum BoxFace {
        kMinXFace = 0, // corners 0, 3, 7, 4
        kMinYFace = 1, // corners 0, 1, 5, 4
        kMinZFace = 2, // corners 0, 1, 2, 3
        kMaxXFace = 3, // corners 1, 2, 6, 5
        kMaxYFace = 4, // corners 3, 2, 6, 7
        kMaxZFace = 5  // corners 4, 5, 6, 7
    };

    static const QnGeBox kNullBox; // all six values 0

    QnGeBox();
    QnGeBox(double x1, double y1, double z1, double x2, double y2, double z2);
    QnGeBox(const QnGePoint& p1, const QnGePoint& p2);
    // Sorts again (a box widened by negative amounts comes back ordered).
    QnGeBox(const QnGeBox& other);
    QnGeBox& operator=(const QnGeBox& other);

    QnGePoint Nearest() const;
    QnGePoint Furthest() const;
    QnGePoint GetCenter() const;
    double GetWidthX() const;
    double GetWidthY() const;
    double GetWidthZ() const;
    double GetVolumn() const;
    bool IsBoxEmpty(const QnGeTol& tol = QnGeContext::gTol) const;
    bool IsBoxNull(const QnGeTol& tol = QnGeContext::gTol) const;

    void GetCornerPointArray(QnGePointArray& corners) const;
    // Appends the twelve edges of the box widened by `inflation`.
    void GetBorderLineArray(QnGeLineArray& lines, double inflation) const;
    void GetPlaneCornerPoints(const BoxFace& face, QnGePointArray& corners) const;
    bool GetFacePlane(const BoxFace& face, QnGePlane& plane) const;
    void GetPlanes(QnGePlane* planes) const;

    // At least e inside every minimum face and at most e beyond every
    // maximum face (e = equal-point value).
    bool FpInBox(const QnGePoint& p, const QnGeTol& tol = QnGeContext::gTol) const;
    bool FpInBox(double x, double y, double z, const QnGeTol& tol = QnGeContext::gTol) const;
    // Within e of one of the six faces (the bounded face rectangles).
    bool FpOnBox(const QnGePoint& p, const QnGeTol& tol = QnGeContext::gTol) const;
    bool FpOnBox(double x, double y, double z, const QnGeTol& tol = QnGeContext::gTol) const;
    bool Contains(const QnGeBox& other, const QnGeTol& tol = QnGeContext::gTol) const;
    // Overlap with a volume (boxes that only touch do not intersect).
    bool IntersectWith(const QnGeBox& other, const QnGeTol& tol = QnGeContext::gTol) const;
    // The whole line through p along v (both directions) crosses a face.
    bool IntersectWith(const QnGePoint& p, const QnGeVector& v) const;
    bool IntersectWith(const QnGePoint& p1, const QnGePoint& p2) const;

    QnGeBox getOffSet(double dx, double dy, double dz) const;
    QnGeBox getIntersectBox(const QnGeBox& other, const QnGeTol& tol = QnGeContext::gTol) const;
    QnGeBox getUnionBox(const QnGeBox& other) const;

    QnGeBox& OffSet(double dx, double dy, double dz);
    void Inflect(double dx, double dy, double dz);
    // This box becomes the overlap, or kNullBox when the boxes do not share
    // a volume. `tol` is not consulted.
    QnGeBox& IntersectBox(const QnGeBox& other, const QnGeTol& tol = QnGeContext::gTol);
    QnGeBox& UnionBox(const QnGeBox& other);

protected:
    // Stores the six values as given, without sorting them.
    void setValues(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);

private:
    double mMinX, mMinY, mMinZ;
    double mMaxX, mMaxY, mMaxZ;
};
