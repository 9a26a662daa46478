#pragma once
// Conversions of whole arrays between the plain geometry records, framework
// points and polylines.
//
// Every conversion empties the destination first (a pointer destination
// deletes the objects it points to), answers false when the source is empty,
// and otherwise gives the destination the source's length, fills it in
// source order and answers true. Objects a conversion creates for a pointer
// destination are allocated with plain new and belong to the caller, or to
// the next conversion into the same array, which deletes them.
//
// A null pointer in a source array gives a null pointer in a pointer
// destination, and an empty polyline or the origin in a value destination,
// so that indices keep matching. A destination that cannot be allocated is
// left empty and the conversion answers false.
#include "CGeData.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "QnGePolyline3d.h"
#include "WqArray.h"

using QnGePoint3dArray = WqArray<QnGePoint>;
using QnGePoint3dPtrArray = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;

class ORVANDELIX_API QnGeExt {
public:
    // Deep copies of plain polylines (new point records, same flag).
    static bool WqGeDataPLine3dArray2WqGePolyline3dArray(const CGeDataPLine3DArray& src,
                                                         QnGePolyline3dArray& dst);
    static bool WqGePolyline3dArray2WqGeDataPLine3dArray(const QnGePolyline3dArray& src,
                                                         CGeDataPLine3DArray& dst);
    // Deep copies of the pointed-to polylines; the source is not touched.
    static bool WqGePolyline3dPtrArray2WqGePolyline3dArray(const QnGePolyline3dPtrArray& src,
                                                           QnGePolyline3dArray& dst);
    // One new polyline per source element; the polylines dst pointed to are
    // deleted first.
    static bool WqGePolyline3dArray2WqGePolyline3dPtrArray(const QnGePolyline3dArray& src,
                                                           QnGePolyline3dPtrArray& dst);

    // (x, y, z) with w = 1.0.
    static bool WqGeDataPoint3dArray2WqGePoint3dArray(const CGeDataPoint3DArray& src,
                                                      QnGePoint3dArray& dst);
    // (x, y, z); w is dropped.
    static bool WqGePoint3dArray2WqGeDataPoint3dArray(const QnGePoint3dArray& src,
                                                      CGeDataPoint3DArray& dst);
    // One new QnGePoint(x, y, z) per source record; the points dst pointed to
    // are deleted first.
    static bool WqGeDataPoint3dPtrArray2WqGePoint3dPtrArray(const CGeDataPoint3DPtrArray& src,
                                                            QnGePoint3dPtrArray& dst);
    // A copy of each pointed-to point, all four components.
    static bool WqGePoint3dPtrArray2WqGePoint3dArray(const QnGePoint3dPtrArray& src,
                                                     QnGePoint3dArray& dst);
    // One new copy (all four components) per source point; the points dst
    // pointed to are deleted first.
    static bool WqGePoint3dArray2WqGePoint3dPtrArray(const QnGePoint3dArray& src,
                                                     QnGePoint3dPtrArray& dst);
};
