#pragma once
// Plain geometry records in which the program and the shape library exchange
// geometry: a point of three doubles and a polyline of separately allocated
// point records. A polyline owns its point records: copying it makes new
// records, destroying it deletes them. A null record may stand in the array
// of points; it is copied as null.
#include "OrvandelixExport.h"
#include "WqArray.h"

struct CGeDataPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Arrays of records move them as bytes; arrays of pointers copy them one by
// one, as do arrays of polylines (so that a grown array copies each polyline
// with its points).
using CGeDataPoint3DArray = WqArray<CGeDataPoint3D>;
using CGeDataPoint3DPtrArray =
    WqArray<CGeDataPoint3D*, WqArrayObjectCopyReallocator<CGeDataPoint3D*>>;

class ORVANDELIX_API CGeDataPLine3D {
public:
    CGeDataPLine3D();
    // One new record per point of other, and other's flag.
    CGeDataPLine3D(const CGeDataPLine3D& other);
    // Frees the own records, then copies as the copy constructor does;
    // assigning a polyline to itself does nothing.
    CGeDataPLine3D& operator=(const CGeDataPLine3D& other);
    // Not virtual: the record has no virtual table, and the classes built on
    // it add no fields of their own.
    ~CGeDataPLine3D();

    CGeDataPoint3DPtrArray points; // owned records, in order
    unsigned char flag = 0;        // copied with the polyline; no other use here

protected:
    // Deletes every point record and empties the array.
    void freePoints();
};

using CGeDataPLine3DArray = WqArray<CGeDataPLine3D, WqArrayObjectCopyReallocator<CGeDataPLine3D>>;
