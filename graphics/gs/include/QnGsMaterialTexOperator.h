#pragma once
// The texture coordinates of one material texture unit for the geometry of
// one entity: planar mapping of triangles, mapping against a reference
// rectangle, box mapping by face normal, mapping against a georeferenced
// image, per-triangle bounding-box mapping, and the fixed coordinate sets of
// triangles, quadrilaterals, circles and cylinder sides with their fitting
// and alignment.
//
// Every generator writes into the operator's own coordinate array. The mesh
// generators first test the unit's "coordinates to update" flag (nothing
// happens while it is clear), then size the array to one pair (0, 0) per
// point, compute, hand a copy of the array to the unit and clear the flag.
// With triangles given, a corner's pair is written at that corner's point
// index; without, the points are read three at a time as triangles.
#include <cstdint>

#include <osg/Array>
#include <osg/Vec3d>

#include "LumevarExport.h"
#include "QnDbTextureTypes.h"
#include "QnGePoint.h"
#include "VyHeapOperators.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

class QnDbExtents;
class QnDbTextureUnit;

class LUMEVAR_API QnGsMaterialTexOperator : public VyHeapOperators {
public:
    // Fit modes (the unit's use mode).
    enum FitMode : int32_t { kFitNone = 0, kFitRealSize = 1, kFitAspect = 2 };

    QnGsMaterialTexOperator();
    ~QnGsMaterialTexOperator();
    QnGsMaterialTexOperator(const QnGsMaterialTexOperator&) = delete;
    QnGsMaterialTexOperator& operator=(const QnGsMaterialTexOperator&) = delete;

    // ---- settings ---------------------------------------------------------------
    // Null: false, nothing changed.
    bool setTextureUnit(QnDbTextureUnit* unit);
    QnDbTextureUnit* textureUnit() const { return m_unit; }
    void setImageSize(int32_t width, int32_t height, int32_t depth);
    void setRealSize(double width, double height);
    void setFitMode(int32_t mode) { m_fitMode = mode; }
    // Horizontal: 0 left, 1 right, 2 centre; vertical: 0 bottom, 1 top,
    // 2 centre; other values do not shift.
    void setAlignment(int32_t horizontal, int32_t vertical);
    // Three points, x y z each; keeps the side lengths and the area.
    void setTriangle(const double points[9]);

    int32_t fitMode() const { return m_fitMode; }
    int32_t imageWidth() const { return m_imageWidth; }
    int32_t imageHeight() const { return m_imageHeight; }
    double realWidth() const { return m_realWidth; }
    double realHeight() const { return m_realHeight; }
    double triangleArea() const { return m_area; }
    const WqArray<vec2d*>& coordinates() const { return m_coords; }

    // ---- mesh generators ----------------------------------------------------------
    // Planar mapping in each triangle's own frame (x along its first edge, z
    // along its normal): s = x / image width x scale, t = y / image height x
    // scale. A point shared by triangles keeps the later triangle's pair.
    bool planarTriangleCoords(const WqArray<QnGePoint*>& points,
                              const WqArray<tagGeIndex3*>* triangles, double scale);
    // The same over values and a flat 1-based index list, one pair per index;
    // nothing when the unit already holds coordinates (the flag is not read).
    bool planarCoordsFromIndexList(const WqArray<QnGePoint>& points, const WqArray<int>& indices,
                                   double scale);
    // Against the rectangle with corner p0 and edges p0-p1 and p0-p2: s grows
    // with the distance from the line (p0, p2), t with the distance from the
    // line (p0, p1), in image pixels scaled by the unit's valve and repeats.
    // The samples are the unit's detail points when it has them, else the
    // vertices (plus the offset that takes them back to world coordinates)
    // or the points. False without a source.
    bool rectCoords(const osg::Vec3Array* vertices, const osg::Vec3d& offset, const QnGePoint& p0,
                    const QnGePoint& p1, const QnGePoint& p2);
    bool rectCoords(const WqArray<QnGePoint*>* points, const QnGePoint& p0, const QnGePoint& p1,
                    const QnGePoint& p2);
    // Box mapping by each face's normal within the extents; false for
    // extents that are not valid.
    bool boxCoords(const WqArray<QnGePoint*>& points, const WqArray<tagGeIndex3*>* triangles,
                   const QnDbExtents& extents);
    // The pair of one point on a face of normal n; false when no face
    // direction applies (the pair is then (0, 0)).
    bool boxCoordOfPoint(const QnGePoint& q, const osg::Vec3f& n, const QnDbExtents& extents,
                         double& s, double& t) const;
    // Against the georeferenced image extent of the unit; false for none.
    bool imageExtentsCoords(const WqArray<QnGePoint*>& points,
                            const WqArray<tagGeIndex3*>* triangles, QnDbTextureUnit* unit);
    // Each triangle's corners spread over 0 to 1 within its own plan box.
    bool triangleBoundsCoords(const WqArray<QnGePoint*>& points,
                              const WqArray<tagGeIndex3*>* triangles);

    // ---- fixed sets (whole array replaced, handed to the unit) ------------------
    void triangleCornerCoords();
    void quadCornerCoords();
    void circleCoords();
    void cylinderStripCoords();

    // ---- fitting and alignment (in place, not handed over) -----------------------
    void fitRealSize();
    void fitAspect();
    void fitTriangle();
    void fitCircle();
    void fitAndAlign();
    void align();

    // Gives the unit a copy of the working array.
    void handToUnit();

private:
    void clearCoords();
    // One pair (0, 0) per point.
    void sizeCoords(int count);
    void setPair(int index, double s, double t);
    bool unitWantsUpdate() const;
    // Pair index and point of corner k of triangle i (indexed or read three
    // at a time); false when it names no point.
    template <class Points>
    bool corner(const Points& points, const WqArray<tagGeIndex3*>* triangles, int i, int k,
                int& index, QnGePoint& point) const;
    // The corners of triangle i with their pair indices; false when one of
    // them names no point.
    bool triangleAt(const WqArray<QnGePoint*>& points, const WqArray<tagGeIndex3*>* triangles,
                    int i, QnGePoint corners[3], int indices[3]) const;
    // The steps every mesh generator shares around its work per triangle.
    template <class PerTriangle>
    bool mapTriangles(const WqArray<QnGePoint*>& points, const WqArray<tagGeIndex3*>* triangles,
                      PerTriangle perTriangle);
    int triangleCount(int pointCount, const WqArray<tagGeIndex3*>* triangles) const;
    void planarTriangle(const QnGePoint corners[3], const int indices[3], double scale);

    int32_t m_fitMode = 0;
    int32_t m_alignX = 0;
    int32_t m_alignY = 0;
    QnDbTextureUnit* m_unit = nullptr;
    WqArray<vec2d*> m_coords;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    int32_t m_imageDepth = 0;
    double m_realWidth = 0.0;
    double m_realHeight = 0.0;
    QnGePoint m_triangle[3];
    double m_area = 0.0;
    double m_side12 = 0.0;
    double m_side23 = 0.0;
    double m_side13 = 0.0;
    double m_inverseWidth = 0.0;
    double m_inverseHeight = 0.0;
};

// A table of four rows of two doubles: the corners of a width x height
// rectangle centred on the origin, counter-clockwise from the lower left.
// Allocates the table when given null.
LUMEVAR_API double** centredRectCorners(double** corners, double width, double height);
LUMEVAR_API void freeCornerTable(double** corners);
