#pragma once
// Shared mesh data: a triangle mesh prepared once and reused by every entity
// that names the same pooled geometry. The graphics module implements it
// (QnLumevarMeshData) and hands such objects out through its class factory.
#include <cstdint>

#include "LumevarExport.h"
#include "QnGsNode.h"
#include "QnGePoint.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

class LUMEVAR_API QnGiMeshData {
public:
    virtual ~QnGiMeshData();

    // Builds the line geometry of the marked edges (triples whose second
    // and third indices are equal).
    virtual void createOutlineGeometry() = 0;
    // Builds the triangle geometry (nothing with fewer than two points).
    virtual void createMeshGeometry() = 0;
    // Replaces the mesh by copies of values and flat index triples.
    virtual void setData(const WqArray<QnGePoint>& points, const WqArray<QnGePoint>& normals,
                         const WqArray<int>& indices) = 0;
    virtual void setData(const WqArray<QnGePoint*>& points, const WqArray<QnGePoint*>& normals,
                         const WqArray<tagGeIndex3*>& triangles) = 0;
    virtual WqArray<QnGePoint*>& points() = 0;
    virtual WqArray<QnGePoint*>& normals() = 0;
    virtual WqArray<tagGeIndex3*>& triangles() = 0;
    // 1: the triangle geometry, 2: the outline geometry (scene geometries as
    // opaque pointers); null otherwise or before they are built.
    virtual void* geometry(int type) = 0;
    virtual unsigned setId(unsigned& id) = 0;
    virtual unsigned id() = 0;
    // Hangs the built triangle geometry below the scene group of an
    // entity's graphics node, where it draws in the group's frame as well;
    // or takes it away again. False for a node of another kind or without a
    // group, before the geometry is built, and when it is already there
    // (attach) or not there (detach).
    virtual bool attachTo(QnGsNode* node) = 0;
    virtual bool detachFrom(QnGsNode* node) = 0;

protected:
    QnGiMeshData() = default;
    QnGiMeshData(const QnGiMeshData&) = delete;
    QnGiMeshData& operator=(const QnGiMeshData&) = delete;
};
