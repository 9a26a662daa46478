#pragma once
// Free functions on point arrays, vector arrays and regions: coordinate
// buffers, turning sense, transforms, repeats, conversions into domain edges
// and point tests, plane of a polygon, and the region measures (area,
// centroid, perimeter, turning angle) for outlines with arc edges.
//
// Counter-clockwise (NiShiZhen) means a positive signed area in the
// xy-plane with x to the right and y up. The measures read only x and y.
#include <WqArray.h>

#include "QnGeBox.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGePointInDomain.h"
#include "QnGeRect.h"
#include "QnGeRegion.h"
#include "QnGeShape.h"
#include "QnGeVector.h"
#include "VennickExport.h"

typedef WqArray<QnGeVector, WqArrayMemCopyReallocator<QnGeVector>> QnGeVectorArray;

// ------------------------------------------------------- point arrays
// Heap buffer (array new, released by the caller with array delete) of the
// coordinates: interleaved x, y, z(, w) per point, or one block per
// coordinate. Null for an empty array.
VENNICK_API double* GetQnGePointArrayPtr(const QnGePointArray& points, int interleaved, int withW);
VENNICK_API double* GetQnGeVectorArrayPtr(const QnGeVectorArray& vectors, int interleaved);
VENNICK_API int IsNiShiZhen(const QnGePoint* pts, int n);
VENNICK_API int IsNiShiZhen(const QnGePointArray& points);
// Reverses the points unless they are counter-clockwise already.
VENNICK_API void MakeNiShiZhen(QnGePoint* pts, int n);
VENNICK_API void MakeNiShiZhen(QnGePointArray& points);
VENNICK_API void PointArrayTransformBy(QnGePointArray& points, const QnGeMatrix& m);
VENNICK_API void GetPointArrayTransformOf(const QnGePointArray& src, const QnGeMatrix& m,
                                          QnGePointArray& dst);
VENNICK_API void VectorArrayTransformBy(QnGeVectorArray& vectors, const QnGeMatrix& m);
// dst = src without consecutive points within sqrt(1e-5) of the last kept
// one; an empty src gives an empty dst.
VENNICK_API void GetPointsUnDuplicated(const QnGePointArray& src, QnGePointArray& dst);
VENNICK_API void DisplayQnGePointArray(const QnGePointArray& points);
VENNICK_API void QnGeRectToPointArray(const QnGeRect& r, QnGePointArray& dst);
VENNICK_API void QnGeRegionToPointArray(const QnGeRegion& region, QnGePointArray& dst);

// ------------------------------------------------- regions as domains
// One edge record per vertex; edges needs room for region.GetSize() records.
VENNICK_API void ChangeToEdge(const QnGeRegion& region, QnGeDomainEdge* edges);
// Inside and not on the border.
VENNICK_API int Point_Inside_Region(const QnGeRegion& region, double x, double y, double tol);
VENNICK_API int Point_Bordering_Region(const QnGeRegion& region, double x, double y, double tol);
// Plane through the vertices (x, y and z) from the first non-straight
// corner; 0 and nothing written when there is none.
VENNICK_API int GetRegionPlaneEquation(const QnGeRegion& region, double& a, double& b, double& c,
                                       double& d);
// Builds a straight-edged region from coplanar points and writes the
// normalised plane (normal towards +z when it has a z component).
VENNICK_API int ConstructRegion(const QnGePointArray& points, QnGeRegion& region, double plane[4]);
VENNICK_API void DisplayRegion(const QnGeRegion& region);
// dst (columns x rows) = transpose of src (rows x columns); may be in place.
VENNICK_API void TransposeMatrix(double* src, double* dst, int rows, int columns);

// ------------------------------------------------------ region measures
// Signed area of the segment between v's edge to next and its chord.
VENNICK_API double GetXuanMianJi(QnGeShoot v, QnGePoint next);
VENNICK_API double GetSanJiaoMianJi(QnGePoint a, QnGePoint b, QnGePoint c);
VENNICK_API double GetBianMianJi(QnGeShoot v, QnGePoint next, QnGePoint apex);
VENNICK_API double GetMianJi(const QnGeRegion& region);
VENNICK_API QnGePoint GetXuanXingXin(QnGeShoot v, QnGePoint next);
VENNICK_API QnGePoint GetSanJiaoXingXin(QnGePoint a, QnGePoint b, QnGePoint c);
VENNICK_API QnGePoint GetBianXingXin(QnGeShoot v, QnGePoint next, QnGePoint apex);
// Centroid; (0, 0, 0) for an empty region.
VENNICK_API QnGePoint GetXingXin(const QnGeRegion& region);
// Vertex i taken cyclically; a default vertex for an empty region.
VENNICK_API QnGeShoot GetElement(const QnGeRegion& region, int i);
VENNICK_API QnGeShoot GetFShoot(QnGeShape* element, int fromEnd);
VENNICK_API int IsNiShiZhen(const QnGeRegion& region);
// Reverses the outline unless it is counter-clockwise; each bulge moves to
// the other end of its edge and changes sign, so arcs keep their shape.
VENNICK_API void MakeNiShiZhen(QnGeRegion& region);
// Turning of the outline over V1's edge and at V2 towards p, in (-pi, pi]
// plus the sweep of V1's edge.
VENNICK_API double GetShiLiangJiao(QnGeShoot V1, QnGeShoot V2, QnGePoint p);
VENNICK_API double GetAngle(QnGeShoot v, QnGePoint next);
// Reduced into [0, 2*pi); NaN for a non-finite angle.
VENNICK_API double Get2PIAngle(double a);
VENNICK_API void GetArcNetLineParameter(QnGeShoot& V1, QnGeShoot& V2, double& cx, double& cy,
                                        double& r, double& start, double& end);
VENNICK_API double GetZhouChang(const QnGeRegion& region);
