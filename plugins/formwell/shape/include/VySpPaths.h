#pragma once
// VySpSectPline: a closed section swept along a polyline (like a chamber
// without a mileage line); the section is an outline, or a circle or a
// rectangle centred on the path. VyDriverPathLine: a driving path of path
// points, filed with the database and not drawn.
//
// Records (after the shape-symbol part):
//   VySpSectPline    Int16 1; UInt16 count and Point3d section points;
//                    UInt16 count and Point3d path points. The number of
//                    points of a circle section is not filed.
//   VyDriverPathLine Int16 1; UInt16 count; one DriverPathPoint each.
// Counts are 16-bit: setters refuse arrays of more than 65,535 entries.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGeDriverPathPoint.h"
#include "QnGePoint.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <cstdint>

class FORMWELL_API VySpSectPline : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpSectPline);
    static const int16_t kStreamVersion;
    static constexpr int kMaxPoints = 65535;

    VySpSectPline();
    VySpSectPline(const VySpSectPline& other);
    VySpSectPline& operator=(const VySpSectPline& other);
    ~VySpSectPline() override;

    // Each answers 0 and changes nothing for an empty path or more than
    // 65,535 points, else sets section and path and answers 1.
    int SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect, const WqArray<QnGePoint>& path);
    int SetSectCircleAndPline(double radius, const WqArray<QnGePoint>& path);
    int SetSectRectAndPline(double width, double height, const WqArray<QnGePoint>& path);
    void setratioFine(int n) { m_ratioFine = n; }
    int ratioFine() const { return m_ratioFine; }
    const WqArray<QnGePoint>& sectPolygon() const { return m_sect; }
    const WqArray<QnGePoint>& pathPline() const { return m_path; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpSectPline>;
    WqArray<QnGePoint> m_sect;
    WqArray<QnGePoint> m_path;
    int32_t m_ratioFine = 12;
};

class FORMWELL_API VyDriverPathLine : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VyDriverPathLine);
    static const int16_t kStreamVersion;
    static constexpr int kMaxPoints = 65535;

    VyDriverPathLine();
    VyDriverPathLine(const VyDriverPathLine& other);
    VyDriverPathLine& operator=(const VyDriverPathLine& other);
    ~VyDriverPathLine() override;

    // Copies the records pointed to (null entries are skipped); more than
    // 65,535 records are refused and the path stays as it was.
    void PointArray(const WqArray<QnGeDriverPathPoint*>& points);
    // Marks the attributes changed, then copies every record (the same
    // limit).
    void PointArray(const WqArray<QnGeDriverPathPoint>& points);
    const WqArray<QnGeDriverPathPoint*>& PointArray() const { return m_points; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VyDriverPathLine>;
    void pointerRelease();

    WqArray<QnGeDriverPathPoint*> m_points;
};
