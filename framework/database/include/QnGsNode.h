#pragma once
// Graphics node: the scene node that shows one drawable in one view.
// Declared by the object model; the graphics module implements it.
#include "OrvandelixExport.h"

class QnDbExtents;
class QnEntityGraphInfo;

class ORVANDELIX_API QnGsNode {
public:
    virtual ~QnGsNode();

    // Bounding box of the node's scene geometry; false when none was found.
    virtual bool bounds(QnDbExtents& box) = 0;
    // The object an optional draw-graph library made for the node, or null.
    virtual void* drawGraphObject() = 0;
    // Stores the geometry-changed value; answers 0.
    virtual int setGeometryChanged(int changed) = 0;
    virtual int isGeometryChanged() = 0;
    virtual bool applyColorMaterial() = 0;
    // Reads the node's drawn geometry (vertices, triangles, normals, texture
    // coordinates and placements, one sub-geometry per drawn geometry) into
    // the entity's graph info and hands that back in `info`; texture images
    // are written into `folder` (a path ending in a separator; none when
    // empty). False when the node has nothing drawn.
    virtual bool readGeometryInfo(QnEntityGraphInfo*& info, const wchar_t* folder) = 0;
};
