#pragma once
// Faces textured with an image composed at drawing time:
//   VySpRectFace    a flat four-cornered face whose texture is a base image
//                   scaled to a pixel size with a window image pasted at a
//                   list of pixel positions;
//   VySpArcRectFace a piece of a cylinder wall between two angles, textured
//                   with one image scaled to a pixel size.
//
// Records (after the shape-symbol part):
//   VySpRectFace    Int16 2; UInt16 n; n Point3d window positions; Point3d
//                   corners 1-4; Point3d vec; Int32 width; Int32 height;
//                   String base image; String window image. Version 1 holds
//                   width as UInt16 and height as Int16.
//   VySpArcRectFace Int16 1; Point3d centre; Double radius; Double height;
//                   Double step; Double start angle; Double end angle;
//                   String image path.
// A null window slot is filed as the position before it (the origin for the
// first); at most 65,535 positions (the setter refuses more). Paths hold at
// most 199 (rectangular face) or 252 (arc face) bytes of GBK text. An arc
// step that is not a positive number is refused by the setter and replaced
// by 10 degrees when read.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <cstdint>

class FORMWELL_API VySpRectFace : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpRectFace);
    static const int16_t kStreamVersion;
    static constexpr int kImageBytes = 200; // terminator included
    static constexpr int kMaxWindows = 65535;
    using PointArray_t = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;

    VySpRectFace();
    VySpRectFace(const VySpRectFace& other);
    VySpRectFace& operator=(const VySpRectFace& other);
    ~VySpRectFace() override;

    // i in 0..3; other indexes read the origin and change nothing.
    QnGePoint points(int i) const;
    void points(int i, QnGePoint p);
    void points(const QnGePoint* corners);
    const PointArray_t* PointArray() const { return &m_windows; }
    void PointArray(const WqArray<QnGePoint*>& positions);
    QnGePoint vec() const { return m_vec; }
    void vec(QnGePoint p) { m_vec = p; }
    int width() const { return m_width; }
    void width(int v) { m_width = v; }
    int height() const { return m_height; }
    void height(int v) { m_height = v; }
    const char* Image_RectFace() const { return m_image; }
    void Image_RectFace(const char* path);
    const char* Image_Window() const { return m_window; }
    void Image_Window(const char* path);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpRectFace>;
    void pointerRelease();

    QnGePoint m_corners[4];
    PointArray_t m_windows;
    int32_t m_width = 0;
    int32_t m_height = 0;
    QnGePoint m_vec;
    char m_image[kImageBytes] = {};
    char m_window[kImageBytes] = {};
};

class FORMWELL_API VySpArcRectFace : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpArcRectFace);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253;
    static const double kDefaultStep; // 10 degrees

    VySpArcRectFace();
    VySpArcRectFace(const VySpArcRectFace& other);
    VySpArcRectFace& operator=(const VySpArcRectFace& other);
    ~VySpArcRectFace() override;

    QnGePoint Center() const { return m_center; }
    void Center(QnGePoint p) { m_center = p; }
    double Radius() const { return m_radius; }
    void Radius(double v) { m_radius = v; }
    double Height() const { return m_height; }
    void Height(double v) { m_height = v; }
    double DetaAngle() const { return m_step; }
    // A step that is not a positive finite number is refused.
    void DetaAngle(double v);
    double StratAngle() const { return m_start; }
    void StratAngle(double v) { m_start = v; }
    double EndAngle() const { return m_end; }
    void EndAngle(double v) { m_end = v; }
    const char* ImagePath() const { return m_image; }
    void ImagePath(const char* path);
    int ImageWidth() const { return m_imageWidth; }
    void ImageWidth(int v) { m_imageWidth = v; }
    int ImageHeight() const { return m_imageHeight; }
    void ImageHeight(int v) { m_imageHeight = v; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpArcRectFace>;
    QnGePoint m_center;
    double m_radius = 0.0;
    double m_height = 0.0;
    double m_step;
    double m_start = 0.0;
    double m_end = 0.0;
    char m_image[kTextBytes] = {};
    int32_t m_imageWidth = 1024;
    int32_t m_imageHeight = 1024;
};
