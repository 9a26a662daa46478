#pragma once
// A triangle mesh of separately allocated point records and triangle records
// (three vertex indices each). The mesh owns both kinds of record: copying
// it makes new records, destroying it deletes them. Null records are copied
// as null.
#include "CGeData.h"
#include "OrvandelixExport.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

using QnGeTrianglePtrArray = WqArray<tagGeIndex3*, WqArrayObjectCopyReallocator<tagGeIndex3*>>;

class ORVANDELIX_API QnGeTriMesh {
public:
    QnGeTriMesh();
    QnGeTriMesh(const QnGeTriMesh& other);
    // Frees the own records, then copies every record of other; assigning a
    // mesh to itself does nothing.
    QnGeTriMesh& operator=(const QnGeTriMesh& other);
    ~QnGeTriMesh();

    CGeDataPoint3DPtrArray points;
    QnGeTrianglePtrArray triangles;

private:
    void freeRecords();
};
