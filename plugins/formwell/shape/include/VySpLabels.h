#pragma once
// Free-standing texts: VySpAutoTransform (a label facing the viewer that may
// keep its size on the screen), VySpText (screen-space text with a font of
// its own) and VySpBillBoard (a stored billboard record; draws nothing).
//
// Records (after the shape-symbol part):
//   VySpAutoTransform Int16 2; Point3d position; Double character size;
//                     Double min scale; Double max scale; Bool auto-scale;
//                     String text; String font file; then the colour (the
//                     colour stream). Version 1 ends after the font file and
//                     reads as red.
//   VySpText          Int16 2; String font name; Int16 font size; String
//                     text; Point3d position; Int32 alignment. Version 1 ends
//                     after the text and reads at the origin with alignment
//                     9.
//   VySpBillBoard     Int16 1; Point3d centre; Double size; Bool display
//                     flag; String text.
// Narrow texts hold at most 252 bytes of GBK text; the font name at most 14
// and the text of VySpText at most 252 UTF-16 units (longer ones are cut by
// the setters and refused in records).
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "VyDbCmColor.h"
#include "VyShapeSymbol.h"

#include <cstdint>

// Text alignments of the scene graph's text (0 left-top ... 14
// right-bottom-baseline).
enum TextAlignEnumOsg : int32_t { kTextLeftBaseline = 9 };

class FORMWELL_API VySpAutoTransform : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpAutoTransform);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253;

    VySpAutoTransform();
    VySpAutoTransform(const VySpAutoTransform& other);
    VySpAutoTransform& operator=(const VySpAutoTransform& other);
    ~VySpAutoTransform() override;

    QnGePoint Position() const { return m_position; }
    void Position(QnGePoint p);
    const char* text() const { return m_text; }
    void text(const char* t);
    double characterSize() const { return m_size; }
    void characterSize(double v);
    bool autoScale() const { return m_autoScale; }
    void autoScale(bool v);
    const char* timesFont() const { return m_font; }
    void timesFont(const char* f);
    double minScale() const { return m_minScale; }
    void minScale(double v);
    double maxScale() const { return m_maxScale; }
    void maxScale(double v);
    VyDbCmColor GetColor() const { return m_color; }
    void SetColor(VyDbCmColor c);

    // Moves the anchor; the entity's placement stays.
    Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix) override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpAutoTransform>;
    QnGePoint m_position;
    char m_text[kTextBytes] = {};
    double m_size = 3.0;
    bool m_autoScale = false;
    char m_font[kTextBytes] = {};
    double m_minScale = 0.0;
    double m_maxScale;
    VyDbCmColor m_color{255, 0, 0};
};

class FORMWELL_API VySpText : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpText);
    static const int16_t kStreamVersion;
    static constexpr int kFontUnits = 15; // terminator included
    static constexpr int kTextUnits = 253;

    VySpText();
    VySpText(const VySpText& other);
    VySpText& operator=(const VySpText& other);
    ~VySpText() override;

    const wchar_t* FontName() const { return m_font; }
    void FontName(const wchar_t* f);
    short FontSize() const { return m_fontSize; }
    void FontSize(short v);
    const wchar_t* ConText() const { return m_text; }
    void ConText(const wchar_t* t);
    QnGePoint pos() const { return m_position; }
    void setPos(const QnGePoint& p);
    TextAlignEnumOsg TextType() const { return m_type; }
    void TextType(TextAlignEnumOsg t);

    // True, the extents left as they are.
    bool subGetBounds(QnDbExtents& box) const override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpText>;
    wchar_t m_font[kFontUnits] = {};
    int16_t m_fontSize = 0;
    wchar_t m_text[kTextUnits] = {};
    QnGePoint m_position;
    TextAlignEnumOsg m_type = kTextLeftBaseline;
};

class FORMWELL_API VySpBillBoard : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpBillBoard);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253;

    VySpBillBoard();
    VySpBillBoard(const VySpBillBoard& other);
    VySpBillBoard& operator=(const VySpBillBoard& other);
    ~VySpBillBoard() override;

    QnGePoint Center() const { return m_center; }
    void Center(QnGePoint p);
    double Radius() const { return m_radius; }
    void Radius(double v);
    const char* DisplayText() const { return m_text; }
    void DisplayText(const char* t);
    bool IsDisplayText() const { return m_display; }
    void IsDisplayText(bool v);

    // Moves the centre; the entity's placement stays.
    Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix) override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpBillBoard>;
    QnGePoint m_center;
    double m_radius = 1.0;
    char m_text[kTextBytes] = {};
    bool m_display = true;
};
