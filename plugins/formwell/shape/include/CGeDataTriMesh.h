#pragma once
// The triangle-mesh record in which the program hands meshes to the shape
// library: owned point records (x, y, z) and owned index records (three
// point indices each). Copying makes new records; destroying deletes them.
#include "CGeData.h"
#include "FormwellExport.h"
#include "WqArray.h"

#include <cstdint>

struct CGeDataIndex3 {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

using CGeDataIndex3PtrArray = WqArray<CGeDataIndex3*, WqArrayObjectCopyReallocator<CGeDataIndex3*>>;

class FORMWELL_API CGeDataTriMesh {
public:
    CGeDataTriMesh() = default;
    CGeDataTriMesh(const CGeDataTriMesh& other);
    CGeDataTriMesh& operator=(const CGeDataTriMesh& other);
    ~CGeDataTriMesh();

    // Deletes every record and empties both arrays.
    void clear();

    CGeDataPoint3DPtrArray points; // owned, in order
    CGeDataIndex3PtrArray indexes; // owned, in order
};
