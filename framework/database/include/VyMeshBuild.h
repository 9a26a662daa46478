#pragma once
// Mesh-building functions: vertex welding, vertex splitting with smoothed
// normals, outline extraction and colour interpolation by value.
//
// Arrays of pointers ("lists") hold separately allocated elements. Elements
// a function creates are allocated with plain new and belong to the output
// array: the caller deletes them. Input elements are never freed, except
// by the wrappers that say they clear an output array.
//
// Key text of a vertex, by which welding decides that two vertices are one:
// the texts of 10000 x, 10000 y and 10000 z and, when texture coordinates
// take part, of 10000 u and 10000 v, joined by "_". Each number is written
// as "%g" in the C locale (six significant digits, so 1e+06 for one
// million and -0 for minus zero). MerageVertsByIntArr rounds 10000 x,
// 10000 y and 10000 z to whole numbers (halves away from zero) first.
//
// What callers guarantee: every index names an existing vertex, and a
// non-empty texture coordinate list given to the splitting family has one
// entry per vertex.
#include <cstdint>

#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

// --- welding ---------------------------------------------------------------

// Folds the vertices with equal key texts into one. New welded points (and,
// with texture coordinates, copies of their coordinates) are appended to
// outVerts (and outTexCoords) in the order of their first vertex; one new
// triangle over welded indices is appended to outTris per input triangle,
// or per three consecutive vertices when tris is empty (one or two
// vertices left over make no triangle).
//
// texCoords may be empty. Otherwise a length that differs from the vertex
// count is reported on the system logger, a shorter list is padded with
// (1.0, 1.0) in the caller's array, the entries of a longer one beyond the
// vertex count are ignored (and reported once more), and outTexCoords is
// emptied (not freed) first.
ORVANDELIX_API void MerageVerts(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                                WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                                WqArray<QnGePoint*>& outVerts, WqArray<QnGePoint2d*>& outTexCoords);

// MerageVerts without texture coordinates; false (nothing done) when either
// input is null.
ORVANDELIX_API bool MerageVertsOsg2(const WqArray<QnGePoint*>* verts,
                                    const WqArray<tagGeIndex3*>* tris,
                                    WqArray<QnGePoint*>& outVerts, WqArray<tagGeIndex3*>& outTris,
                                    WqArray<QnGePoint2d*>& outTexCoords);

// MerageVerts on value arrays: the key rounds the coordinates, welded points
// are copies of the input points, triangles are three indices each (taken
// three at a time from indices, or three consecutive vertices when indices
// is empty) and three welded indices are appended to outIndices per
// triangle. A texture list whose length differs is reported once and
// padded as by MerageVerts.
ORVANDELIX_API void MerageVertsByIntArr(const WqArray<QnGePoint>& verts,
                                        const WqArray<int32_t>& indices,
                                        WqArray<QnGePoint2d*>& texCoords,
                                        WqArray<int32_t>& outIndices, WqArray<QnGePoint>& outVerts,
                                        WqArray<QnGePoint2d*>& outTexCoords);

// Copies the triangles over the same vertex array, vertices not merged: one
// new triple per input triangle in input order (or per three consecutive
// vertices when tris is empty). outTris holds exactly these afterwards; the
// elements it held before are not freed.
ORVANDELIX_API void MerageVertsNoNewArr(const WqArray<QnGePoint*>& verts,
                                        const WqArray<tagGeIndex3*>& tris,
                                        WqArray<tagGeIndex3*>& outTris);

// MerageVertsNoNewArr; false (nothing done) when either input is null.
ORVANDELIX_API bool MerageVertsOsg2NoNewArr(const WqArray<QnGePoint*>* verts,
                                            const WqArray<tagGeIndex3*>* tris,
                                            WqArray<tagGeIndex3*>& outTris);

// --- splitting ---------------------------------------------------------------

// Gives every corner of every triangle a split vertex whose normal is the
// mean of the normals of the faces that meet there within 50 degrees. A
// corner shares an earlier split vertex of the same input vertex when its
// face normal is that vertex's first face normal (to 1e-6) or makes a
// cosine above cos 50 degrees with it. Split vertices go to outVerts (a
// copy of the input point), outNormals and, with texture coordinates,
// outTexCoords; outTris gets triangle f at position f. outNormals is
// emptied (not freed) first; outVerts, outTexCoords and outTris are
// expected empty.
ORVANDELIX_API void CopyFrom3ds(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                                const WqArray<QnGePoint2d*>& texCoords,
                                WqArray<tagGeIndex3*>& outTris, WqArray<QnGePoint*>& outVerts,
                                WqArray<QnGePoint*>& outNormals,
                                WqArray<QnGePoint2d*>& outTexCoords);

// CopyFrom3ds without the split vertices' positions.
ORVANDELIX_API void
CopyFrom3dsNoNewArr(const WqArray<QnGePoint*>& verts, const WqArray<tagGeIndex3*>& tris,
                    const WqArray<QnGePoint2d*>& texCoords, WqArray<tagGeIndex3*>& outTris,
                    WqArray<QnGePoint*>& outNormals, WqArray<QnGePoint2d*>& outTexCoords);

// Frees and empties the three outputs, then runs CopyFrom3ds (texture
// coordinates of the split vertices are dropped). True.
ORVANDELIX_API bool CopyFrom3dsOsg2(const WqArray<QnGePoint*>& verts,
                                    const WqArray<tagGeIndex3*>& tris,
                                    const WqArray<QnGePoint2d*>& texCoords,
                                    WqArray<QnGePoint*>& outNormals, WqArray<QnGePoint*>& outVerts,
                                    WqArray<tagGeIndex3*>& outTris);

// Frees and empties the two outputs, then runs CopyFrom3dsNoNewArr. True.
ORVANDELIX_API bool CopyFrom3dsOsg2NoNewArr(const WqArray<QnGePoint*>& verts,
                                            const WqArray<tagGeIndex3*>& tris,
                                            const WqArray<QnGePoint2d*>& texCoords,
                                            WqArray<QnGePoint*>& outNormals,
                                            WqArray<tagGeIndex3*>& outTris);

// --- others --------------------------------------------------------------------

// The outline of a triangle mesh (three indices per triangle) as segments,
// two points each: the boundary edges and the edges whose two faces meet at
// angleDegrees or more, ordered by the text "lo_hi" of their vertex
// indices. Nothing is done when points or indices is empty; otherwise lines
// is emptied first. A trailing one or two indices make no triangle.
ORVANDELIX_API void getOutLineArithmetic(double angleDegrees, const WqArray<QnGePoint>& points,
                                         const WqArray<int32_t>& indices,
                                         WqArray<QnGePoint>& lines);

// The colour at value on the line from colorA at valueA to colorB at valueB
// (not clamped): each of the three low bytes interpolated, truncated toward
// zero and taken modulo 256; the top byte is 0. colorA unchanged when the
// two values are closer than 1e-4.
ORVANDELIX_API uint32_t GetCurColorByValue(uint32_t colorA, uint32_t colorB, double valueB,
                                           double valueA, double value);
