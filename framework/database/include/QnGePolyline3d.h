#pragma once
// A 3D polyline on the layout of the plain polyline record, with access by
// framework points. Points handed out carry w = 1.0; points taken in give
// their x, y and z only.
#include "CGeData.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "WqArray.h"

class ORVANDELIX_API QnGePolyline3d : public CGeDataPLine3D {
public:
    QnGePolyline3d();
    // As setCurveList.
    explicit QnGePolyline3d(const WqArray<QnGePoint>& points);
    QnGePolyline3d(const QnGePolyline3d& other);
    // A deep copy of a plain polyline record, flag included.
    explicit QnGePolyline3d(const CGeDataPLine3D& other);
    QnGePolyline3d& operator=(const QnGePolyline3d& other);
    QnGePolyline3d& operator=(const CGeDataPLine3D& other);
    ~QnGePolyline3d();

    // Frees the point records, sets the flag to 0 and stores one new record
    // per input point, in order.
    QnGePolyline3d& setCurveList(const WqArray<QnGePoint>& points);
    // The output becomes one point per record (w = 1.0); what it held before
    // is dropped. A null record gives the origin.
    void getCurveList(WqArray<QnGePoint>& points) const;

    int numFitPoints() const { return points.length(); }
    // Point i with w = 1.0; the origin for an index outside 0..count - 1 or
    // a null record.
    QnGePoint fitPointAt(int i) const;
    // For i in 0..count - 1 point i takes the x, y and z of p (a null record
    // is replaced by a new one); any other index changes nothing. Answers
    // the polyline itself in every case.
    CGeDataPLine3D& setFitPointAt(int i, const QnGePoint& p);
};

using QnGePolyline3dArray = WqArray<QnGePolyline3d, WqArrayObjectCopyReallocator<QnGePolyline3d>>;
using QnGePolyline3dPtrArray =
    WqArray<QnGePolyline3d*, WqArrayObjectCopyReallocator<QnGePolyline3d*>>;
