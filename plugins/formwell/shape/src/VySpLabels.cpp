// Viewer-facing labels, screen texts and billboards.
#include "VySpLabels.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "QnGeMatrix.h"

#include <cfloat>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Copies text into a fixed field that ends up terminated in each case; null empties it. The
// capacity counts wchar_t units with the terminator and must be at least 1: with capacity 4,
// "abcdef" becomes "abc". The text must not be the field itself, because the first unit is cleared
// before the text is read.
void copyWideBounded(wchar_t* field, size_t capacity, const wchar_t* text)
{
    field[0] = L'\0';
    if (!text)
        return;
    // wcsncpy writes no terminator when the text fills all capacity - 1 units, so the last unit is
    // set by hand. For a shorter text it fills the rest with zeros, which leaves nothing of an
    // older, longer text behind.
    std::wcsncpy(field, text, capacity - 1);
    field[capacity - 1] = L'\0';
}

} // namespace

// ---- viewer-facing label ---------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpAutoTransform, VyShapeSymbol, 1u);
const int16_t VySpAutoTransform::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpAutoTransform> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpAutoTransform::kStreamVersion;
    // Version 2 is still read because its records hold the colour among their own fields.
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpAutoTransform"; }
    static auto fields()
    {
        // The order of the fields is the order of the record, so a field must not be moved. The
        // colour names version 2 as its first and red as its value for a record without it.
        return std::make_tuple(
            field(&VySpAutoTransform::m_position, As<QnGePoint>()),
            field(&VySpAutoTransform::m_size, As<double>()),
            field(&VySpAutoTransform::m_minScale, As<double>()),
            field(&VySpAutoTransform::m_maxScale, As<double>()),
            field(&VySpAutoTransform::m_autoScale, As<bool>()),
            field(&VySpAutoTransform::m_text, Ansi()), field(&VySpAutoTransform::m_font, Ansi()),
            field(&VySpAutoTransform::m_color, Colour(), 2, VyDbCmColor(255, 0, 0)));
    }
};

// The upper scale limit is narrowed to float when drawn. FLT_MAX is the largest finite value that
// survives this, so an untouched label has in effect no upper limit.
VySpAutoTransform::VySpAutoTransform() : m_maxScale(FLT_MAX)
{
    formwell::copyGbkBounded(m_font, sizeof m_font, "fonts/simsun.ttc");
}
// The base is default-constructed and the contents arrive through the assignment, so copying is
// spelled out in one place. The font needs no default here, as the assignment brings the other
// label's font.
VySpAutoTransform::VySpAutoTransform(const VySpAutoTransform& other)
    : VyShapeSymbol(),
      m_maxScale(FLT_MAX)
{
    *this = other;
}
VySpAutoTransform& VySpAutoTransform::operator=(const VySpAutoTransform& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpAutoTransform::~VySpAutoTransform() = default;

void VySpAutoTransform::Position(QnGePoint value)
{
    formwell::setMarked(this, &VySpAutoTransform::m_position, value);
}
// The object is asked for write access before the buffer changes; the buffer is filled in place,
// so this setter makes the call itself instead of going through setMarked.
void VySpAutoTransform::text(const char* t)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, t);
}
void VySpAutoTransform::characterSize(double value)
{
    formwell::setMarked(this, &VySpAutoTransform::m_size, value);
}
void VySpAutoTransform::autoScale(bool value)
{
    formwell::setMarked(this, &VySpAutoTransform::m_autoScale, value);
}
void VySpAutoTransform::timesFont(const char* f)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_font, sizeof m_font, f);
}
void VySpAutoTransform::minScale(double value)
{
    formwell::setMarked(this, &VySpAutoTransform::m_minScale, value);
}
void VySpAutoTransform::maxScale(double value)
{
    formwell::setMarked(this, &VySpAutoTransform::m_maxScale, value);
}
// Write access is asked for first, as in the text setters, and the colour is then assigned
// directly.
void VySpAutoTransform::SetColor(VyDbCmColor c)
{
    assertWriteEnabled(1, 1);
    m_color = c;
}

// Only the anchor point moves. Under a scaling by 2 about the origin, a label at (1, 0, 0) goes to
// (2, 0, 0) while its character size and scale limits keep their values.
Ncad::ErrorStatus VySpAutoTransform::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled(1, 1);
    m_position.transformBy(matrix);
    return Ncad::eOk;
}

int VySpAutoTransform::subWorldDraw(QnGiWorldDraw* draw)
{
    // Both scale limits are held and filed as doubles but go over as floats, so values beyond the
    // float range must not be set. Without a geometry nothing is drawn, and the result is 1 either
    // way.
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->autoTransformText(m_position, m_text, m_color, m_size, labelAlignment(), m_autoScale,
                             m_font, static_cast<float>(m_minScale),
                             static_cast<float>(m_maxScale));
    return 1;
}

// Version 1 has no colour (a label read back is red): it travels beside the
// record, in the form version 2 filed it.
Ncad::ErrorStatus VySpAutoTransform::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpAutoTransform::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- screen text ---------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpText, VyShapeSymbol, 1u);
const int16_t VySpText::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpText> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpText::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpText"; }
    static auto fields()
    {
        // Position and alignment belong to version 2 and carry the values that stand in for them
        // when an older record is read. Font, size and text are common to both versions and must
        // stay in front.
        return std::make_tuple(field(&VySpText::m_font, Wide()),
                               field(&VySpText::m_fontSize, As<int16_t>()),
                               field(&VySpText::m_text, Wide()),
                               field(&VySpText::m_position, As<QnGePoint>(), 2, QnGePoint()),
                               field(&VySpText::m_type, As<int32_t>(), 2, kTextLeftBaseline));
    }
};

VySpText::VySpText() = default;
// Default-constructs the base and leaves the copying to the assignment operator.
VySpText::VySpText(const VySpText& other) : VyShapeSymbol() { *this = other; }
VySpText& VySpText::operator=(const VySpText& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpText::~VySpText() = default;

void VySpText::FontName(const wchar_t* f)
{
    assertWriteEnabled(1, 1);
    // The capacity is a count of wchar_t units, not sizeof the array: a size in bytes would let
    // the copy run past the field.
    copyWideBounded(m_font, kFontUnits, f);
}
void VySpText::FontSize(short value) { formwell::setMarked(this, &VySpText::m_fontSize, value); }
void VySpText::ConText(const wchar_t* t) { copyWideBounded(m_text, kTextUnits, t); }
void VySpText::setPos(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpText::m_position, value);
}
void VySpText::TextType(TextAlignEnumOsg t)
{
    assertWriteEnabled(1, 1);
    m_type = t;
}

// Reports success and leaves the caller's box as it came, so the text adds no extent.
bool VySpText::subGetBounds(QnDbExtents&) const { return true; }

// Screen text in red; the font size goes over zero-extended, the alignment
// as the text's value.
int VySpText::subWorldDraw(QnGiWorldDraw* draw)
{
    // The cast through uint16_t makes a size of 12 go over as 12.0, but a size of -1 as 65535.0.
    // The colour is fixed here, since this class files none.
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->text(m_position, static_cast<double>(static_cast<uint16_t>(m_fontSize)), m_text,
                static_cast<double>(m_type), VyDbCmColor(255, 0, 0));
    return 1;
}

// Version 1 has no position and alignment (a text read back sits at the
// origin): they travel beside the record, in the form version 2 filed them.
Ncad::ErrorStatus VySpText::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpText::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- billboard ---------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpBillBoard, VyShapeSymbol, 1u);
const int16_t VySpBillBoard::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpBillBoard> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpBillBoard::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpBillBoard"; }
    static auto fields()
    {
        // Reading and writing share a single version, so no field needs a first version or a
        // substitute value. The centre, radius and display flag precede the text in the record.
        return std::make_tuple(field(&VySpBillBoard::m_center, As<QnGePoint>()),
                               field(&VySpBillBoard::m_radius, As<double>()),
                               field(&VySpBillBoard::m_display, As<bool>()),
                               field(&VySpBillBoard::m_text, Ansi()));
    }
};

VySpBillBoard::VySpBillBoard() = default;
VySpBillBoard::VySpBillBoard(const VySpBillBoard& other) : VyShapeSymbol() { *this = other; }
VySpBillBoard& VySpBillBoard::operator=(const VySpBillBoard& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpBillBoard::~VySpBillBoard() = default;

void VySpBillBoard::Center(QnGePoint value)
{
    formwell::setMarked(this, &VySpBillBoard::m_center, value);
}
void VySpBillBoard::Radius(double value)
{
    formwell::setMarked(this, &VySpBillBoard::m_radius, value);
}
// Null-safe handling and the length limit are left to copyGbkBounded; the field is passed with its
// size in bytes.
void VySpBillBoard::DisplayText(const char* t)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, t);
}
void VySpBillBoard::IsDisplayText(bool value)
{
    formwell::setMarked(this, &VySpBillBoard::m_display, value);
}

// Moves the centre alone. The radius is not scaled, so a matrix that enlarges the drawing leaves
// it at its old value.
Ncad::ErrorStatus VySpBillBoard::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled(1, 1);
    m_center.transformBy(matrix);
    return Ncad::eOk;
}

int VySpBillBoard::subWorldDraw(QnGiWorldDraw*) { return 1; }

Ncad::ErrorStatus VySpBillBoard::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpBillBoard::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
