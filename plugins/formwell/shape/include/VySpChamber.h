#pragma once
// VySpChamber: a construction chamber drawn as a closed section outline swept
// along a path polyline, with an optional mileage line (the path shifted to
// an edge of the section, with ticks and chainage labels).
// VySpMileageLine: the same fields, drawing and stream; it offers fewer
// operations and most of its setters do not mark the entity as changed.
//
// Field stream, after the shape-symbol part: Int16 version (1); UInt16 count
// and Point3d section points; UInt16 count and Point3d path points; Bool
// mileage shown; line colour; Double line width; label colour; Double label
// size; Double interval; String label pattern; UInt32 start count; Double
// start value; UInt32 alignment; Double offset A; Double offset B.
//
// Counts are 16-bit: the setter refuses arrays of more than 65,535 points.
// The label pattern is handed to a printf-style formatter by the graphics
// module: only patterns with at most two integer conversions are kept (any
// other is stored empty, which draws no labels), at most 127 bytes of GBK.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "VyDbCmColor.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"
#include "vyplat/CString.h"

#include <cstdint>

class QnGiWorldGeometry;

// The fields both classes keep, with their stream and drawing.
struct FORMWELL_API VySpMileageFields {
    static constexpr int kPatternBytes = 128; // terminator included
    static constexpr int kMaxPoints = 65535;

    WqArray<QnGePoint> sectPolygon;
    WqArray<QnGePoint> pathPline;
    bool mileageShown = false;
    VyDbCmColor lineColor;
    double lineWidth = 0.5;
    VyDbCmColor labelColor;
    double labelSize = 3.0;
    double interval = 20.0;
    char labelPattern[kPatternBytes] = {};
    uint32_t mileageStartCount = 0;
    double mileageStartValue = 0.0;
    int32_t alignment = 0;
    double offsetA = 0.0;
    double offsetB = 0.0;

    // Stores the pattern when it is safe to format, else an empty one.
    void setPattern(const char* pattern);
    // The path moved to where the alignment puts the mileage line.
    WqArray<QnGePoint> mileagePath() const;
    void fileOut(QnDbFiler* filer) const;
    // Reads the fields of version 1 and takes them over when all were read.
    Ncad::ErrorStatus fileIn(QnDbFiler* filer);
    // The sweep, the entity label and (when shown) the mileage line.
    int draw(QnGiWorldGeometry* geometry, const VyDbEntity& entity) const;
};

class FORMWELL_API VySpChamber : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpChamber);
    static const int16_t kStreamVersion;

    enum AlignmentType : int32_t {
        kNone = 0,
        kOnPath = 1,
        kLeft = 2,
        kRight = 3,
        kTop = 4,
        kBottom = 5,
        kBottomLeft = 6,
        kBottomRight = 7
    };

    VySpChamber();
    VySpChamber(const VySpChamber& other);
    VySpChamber& operator=(const VySpChamber& other);
    ~VySpChamber() override;

    // 0 for an empty path or an array of more than 65,535 points (nothing
    // changes), else both arrays are copied and the answer is 1.
    int SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect, const WqArray<QnGePoint>& path);
    int GetSectPloyGonAndPline(WqArray<QnGePoint>& sect, WqArray<QnGePoint>& path);
    // Colours are packed RGB values (red in the low byte); the pattern is
    // converted to the ANSI code page.
    void SetMileageLine(unsigned long lineColor, double lineWidth, unsigned long labelColor,
                        double labelSize, double interval, CString pattern,
                        unsigned long startCount, double startValue, AlignmentType alignment,
                        double offsetA, double offsetB);
    void SetMileageLineColor(unsigned long lineColor, unsigned long labelColor);
    void ShowMileageLine(bool show);
    bool GetShowMileageLine() const { return m_fields.mileageShown; }
    void SetOffset(double a, double b);
    void SetAlignment(AlignmentType a);
    void SetInterval(double v);
    void SetMileageStart(unsigned long count, double value);

    const VySpMileageFields& fields() const { return m_fields; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpChamber>;
    VySpMileageFields m_fields;
};

class FORMWELL_API VySpMileageLine : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpMileageLine);
    static const int16_t kStreamVersion;

    using AlignmentType = VySpChamber::AlignmentType;

    VySpMileageLine();
    VySpMileageLine(const VySpMileageLine& other);
    VySpMileageLine& operator=(const VySpMileageLine& other);
    ~VySpMileageLine() override;

    int SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect, const WqArray<QnGePoint>& path);
    void SetMileageLine(unsigned long lineColor, double lineWidth, unsigned long labelColor,
                        double labelSize, double interval, CString pattern,
                        unsigned long startCount, double startValue, AlignmentType alignment,
                        double offsetA, double offsetB);
    void ShowMileageLine(bool show);
    void SetOffset(double a, double b);
    void SetAlignment(AlignmentType a);
    void SetInterval(double v);
    void SetMileageStart(unsigned long count, double value);

    const VySpMileageFields& fields() const { return m_fields; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpMileageLine>;
    VySpMileageFields m_fields;
};
