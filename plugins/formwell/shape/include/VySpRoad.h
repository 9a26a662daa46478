#pragma once
// VySpRoad: a textured road band of a given width with railings, laid along
// a polyline of road points. The road points are set directly or built from
// an input polyline that runs along one edge of the road and back along the
// other. The surface texture is chosen by the number of lanes: road1.jpeg,
// road2.jpeg, ... in the folder of the stored road image path.
//
// Record (after the shape-symbol part): Int16 1; UInt16 count and Point3d
// road points; UInt16 count and Point3d input polyline points; Point3d
// point 1; Point3d point 2; UInt16 line mode; UInt16 lane count; Double road
// width; Double lane width; String road image, side railing image and main
// railing image paths. Point arrays hold at most 65,535 points (setters
// refuse more); image paths at most 252 bytes of GBK text.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <cstdint>
#include <string>

class FORMWELL_API VySpRoad : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpRoad);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253; // terminator included
    static constexpr int kMaxPoints = 65535;
    using PointArray_t = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;

    VySpRoad();
    VySpRoad(const VySpRoad& other);
    VySpRoad& operator=(const VySpRoad& other);
    ~VySpRoad() override;

    void points(QnGePoint p1, QnGePoint p2);
    // i is 0 (point 1) or 1 (point 2); any other index changes nothing.
    void points(int i, QnGePoint p);
    QnGePoint points(int i) const { return i == 1 ? m_point2 : m_point1; }
    int IsLineMode() const { return m_lineMode; }
    void IsLineMode(int v) { m_lineMode = v; }
    // Sets the width; a width and a lane width above 0.0001 give the lanes.
    void Wide(double w);
    int Wide() const { return static_cast<int>(m_roadWidth); }
    double roadWidth() const { return m_roadWidth; }
    void wide_each(double w) { m_laneWidth = w; }
    int Wide_each() const { return static_cast<int>(m_laneWidth); }
    // Sets the lanes; a road without a width gets lanes times lane width.
    void Row(int n);
    int Row() const { return m_laneCount; }
    const char* ImagePath_Road() const { return m_roadImage; }
    void ImagePath_Road(const char* path);
    const char* ImagePath_railingSide() const { return m_sideImage; }
    void ImagePath_railingSide(const char* path);
    const char* ImagePath_railingMain() const { return m_mainImage; }
    void ImagePath_railingMain(const char* path);
    // Copies the points (null entries are skipped); more than 65,535 points
    // are refused and the array stays as it was.
    void PointArray(const WqArray<QnGePoint*>& points);
    const PointArray_t& PointArray() const { return m_roadPoints; }
    void PointArray_polyline(const WqArray<QnGePoint*>& points);
    const PointArray_t& PointArray_polyline() const { return m_inputPolyline; }

    // The texture file for a road image path and a lane count: the path's
    // folder (up to its last backslash or slash) with "road<lanes>.jpeg".
    static std::string GetRoadImagePath(const char* path, int lanes);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;
    // Road points (midpoints across the road) and width from the input
    // polyline.
    void CreateRoad_by_polyline();

private:
    friend struct formwell::FieldTable<VySpRoad>;
    QnGePoint m_point1;
    QnGePoint m_point2;
    int32_t m_lineMode = 0;
    double m_roadWidth = 0.0;
    double m_laneWidth = 3.0;
    int32_t m_laneCount = 1;
    char m_roadImage[kTextBytes] = {};
    char m_sideImage[kTextBytes] = {};
    char m_mainImage[kTextBytes] = {};
    PointArray_t m_roadPoints;
    PointArray_t m_inputPolyline;
};
