#pragma once
// CDbGeoSlope: a landslide slope's triangulated surface divided into soil
// strips (each owns a run of consecutive faces), with named indexes that
// give one value per strip. The surface is drawn with every face coloured by
// the current index's value for its strip, through the client's shared colour
// ramp, which the slope fills as its legend. With per-strip values off (a
// flag only a record sets) the current index is interpolated by ordinary
// Kriging from one sample per strip, at the centre of its faces, and every
// face corner gets its own value, so the colours blend across strips.
//
// Record (after the shape-symbol part): Int16 2; Bool per-strip values;
// UInt64 C and C x (UInt8 red, green, blue) colours; Int32 current index;
// UInt64 N and N String names; UInt64 and that many Int32 codes; UInt64 L and
// L x (UInt64 m, m Double) values; UInt64 strip count A; UInt64 strip count
// B; UInt64 S and S x (UInt64 x, y, z) strips. Version 1 holds each code as
// its low byte (UInt8). Names hold at most 127 UTF-16 units; counts are
// checked against the data left; a record is taken over only when whole.
#include "CGeDataTriMesh.h"
#include "CGeoAttributePoint3d.h"
#include "CGeoPoint3d.h"
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <cstdint>
#include <string>
#include <vector>

class FORMWELL_API CDbGeoSlope : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(CDbGeoSlope);
    static const int16_t kStreamVersion;
    static constexpr int kNameUnits = 128; // terminator included

    CDbGeoSlope();
    CDbGeoSlope(const CDbGeoSlope& other);
    CDbGeoSlope& operator=(const CDbGeoSlope& other);
    ~CDbGeoSlope() override;

    // Clears everything else, then takes the surface; triangles with two
    // equal corners are left out.
    void SetParameter(const CGeDataTriMesh& mesh);
    void SetSoilStrips(const std::vector<Vask::CGeoPoint3d>& strips, size_t countA, size_t countB);
    void SetIndexAttributes(const std::vector<std::wstring>& names, const std::vector<int>& codes,
                            const std::vector<std::vector<double>>& values);
    // The first index of that name (exact comparison); no match changes
    // nothing.
    void SetCurIndex(std::wstring name);
    // An empty list is ignored.
    void SetColors(const std::vector<unsigned long>& colours);
    void InitData();

    int GetCurIndex() const { return m_current; }
    void GetColors(std::vector<unsigned long>& colours) const { colours = m_colours; }
    void GetIndexAttributes(std::vector<std::wstring>& names) const { names = m_names; }
    // Name, code and values of the current index; false when there is none.
    bool GetIndexAttributes(std::wstring& name, int& code, std::vector<double>& values) const;
    void GetSoilStrips(std::vector<Vask::CGeoPoint3d>& strips, size_t& countA,
                       size_t& countB) const;
    void GetSoilStrips(std::vector<Vask::CGeoPoint3d>& vertices,
                       std::vector<std::vector<int>>& triangles) const;
    const std::vector<Vask::CGeoAttributePoint3d>& samples() const { return m_samples; }
    double valueMaximum() const { return m_max; }
    double valueMinimum() const { return m_min; }

    // Hiding the slope also clears the colours of the shared ramp.
    Ncad::ErrorStatus setVisibility(WqDb::Visibility visibility, int flag = 1) override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<CDbGeoSlope>;
    // One value per face from the current index, or, with per-strip values
    // off, three per face: the Kriging estimates at its corners. False
    // (nothing filled) when the index, its values or the strips' face counts
    // do not match the faces.
    bool CalculationoFieldGraphProperty(WqArray<double>& faceValues) const;
    // Replaces one value per face by the three corner estimates per face.
    void krigeCorners(WqArray<double>& values) const;
    void fillRamp() const;

    std::vector<Vask::CGeoPoint3d> m_strips;
    uint64_t m_countA = 0;
    uint64_t m_countB = 0;
    std::vector<Vask::CGeoAttributePoint3d> m_samples;
    bool m_perStrip = true;
    std::vector<std::wstring> m_names;
    std::vector<int> m_codes;
    std::vector<std::vector<double>> m_values;
    int32_t m_current = 0;
    std::vector<unsigned long> m_colours;
    double m_max;
    double m_min;
};
