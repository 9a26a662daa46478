// Viewer-facing labels, screen texts and billboards.
#include "VySpLabels.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "QnGeMatrix.h"

#include <cfloat>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr size_t kNarrowUnits = 256;

void copyWideBounded(wchar_t* field, size_t capacity, const wchar_t* text)
{
    field[0] = L'\0';
    if (!text)
        return;
    std::wcsncpy(field, text, capacity - 1);
    field[capacity - 1] = L'\0';
}

} // namespace

// ---- viewer-facing label ---------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpAutoTransform, VyShapeSymbol, 1u);
const int16_t VySpAutoTransform::kStreamVersion = 1;

VySpAutoTransform::VySpAutoTransform() : m_maxScale(FLT_MAX)
{
    formwell::copyGbkBounded(m_font, sizeof m_font, "fonts/simsun.ttc");
}
VySpAutoTransform::VySpAutoTransform(const VySpAutoTransform& other)
    : VyShapeSymbol(),
      m_maxScale(FLT_MAX)
{
    *this = other;
}
VySpAutoTransform& VySpAutoTransform::operator=(const VySpAutoTransform& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_position = other.m_position;
        std::memcpy(m_text, other.m_text, sizeof m_text);
        m_size = other.m_size;
        m_autoScale = other.m_autoScale;
        std::memcpy(m_font, other.m_font, sizeof m_font);
        m_minScale = other.m_minScale;
        m_maxScale = other.m_maxScale;
        m_color = other.m_color;
    }
    return *this;
}
VySpAutoTransform::~VySpAutoTransform() = default;

FORMWELL_MARKED_SETTER(VySpAutoTransform, Position, QnGePoint, m_position)
void VySpAutoTransform::text(const char* t)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, t);
}
FORMWELL_MARKED_SETTER(VySpAutoTransform, characterSize, double, m_size)
FORMWELL_MARKED_SETTER(VySpAutoTransform, autoScale, bool, m_autoScale)
void VySpAutoTransform::timesFont(const char* f)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_font, sizeof m_font, f);
}
FORMWELL_MARKED_SETTER(VySpAutoTransform, minScale, double, m_minScale)
FORMWELL_MARKED_SETTER(VySpAutoTransform, maxScale, double, m_maxScale)
void VySpAutoTransform::SetColor(VyDbCmColor c)
{
    assertWriteEnabled(1, 1);
    m_color = c;
}

Ncad::ErrorStatus VySpAutoTransform::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled(1, 1);
    m_position.transformBy(matrix);
    return Ncad::eOk;
}

int VySpAutoTransform::subWorldDraw(QnGiWorldDraw* draw)
{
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
    formwell::RecordExtras extras(L"VySpAutoTransform", 2);
    m_color.fileOutFields(extras.filer());
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_position);
    for (double v : {m_size, m_minScale, m_maxScale})
        filer->writeDouble(v);
    filer->writeBool(m_autoScale);
    formwell::writeAnsiField(filer, m_text);
    formwell::writeAnsiField(filer, m_font);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpAutoTransform::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpAutoTransform", 2);
    const bool extended = extras.takeFrom(this);
    QnGePoint position;
    double v[3] = {0.0, 0.0, 0.0};
    bool autoScale = false;
    filer->readPoint3d(&position);
    for (double& d : v)
        filer->readDouble(&d);
    filer->readBool(&autoScale);
    const std::wstring text = formwell::readWideField(filer, kNarrowUnits);
    const std::wstring font = formwell::readWideField(filer, kNarrowUnits);
    VyDbCmColor colour(255, 0, 0);
    if (version >= 2 && filer->filerStatus() == Ncad::eOk) {
        colour.fileInFields(filer);
    } else if (extended) {
        VyDbCmColor carried;
        if (carried.fileInFields(extras.filer()) == Ncad::eOk)
            colour = carried;
    }
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_position = position;
    m_size = v[0];
    m_minScale = v[1];
    m_maxScale = v[2];
    m_autoScale = autoScale;
    formwell::copyGbkBounded(m_text, sizeof m_text, text);
    formwell::copyGbkBounded(m_font, sizeof m_font, font);
    m_color = colour;
    return Ncad::eOk;
}

// ---- screen text ---------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpText, VyShapeSymbol, 1u);
const int16_t VySpText::kStreamVersion = 1;

VySpText::VySpText() = default;
VySpText::VySpText(const VySpText& other) : VyShapeSymbol() { *this = other; }
VySpText& VySpText::operator=(const VySpText& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        std::wmemcpy(m_font, other.m_font, kFontUnits);
        m_fontSize = other.m_fontSize;
        std::wmemcpy(m_text, other.m_text, kTextUnits);
        m_position = other.m_position;
        m_type = other.m_type;
    }
    return *this;
}
VySpText::~VySpText() = default;

void VySpText::FontName(const wchar_t* f)
{
    assertWriteEnabled(1, 1);
    copyWideBounded(m_font, kFontUnits, f);
}
FORMWELL_MARKED_SETTER(VySpText, FontSize, short, m_fontSize)
void VySpText::ConText(const wchar_t* t) { copyWideBounded(m_text, kTextUnits, t); }
FORMWELL_MARKED_SETTER(VySpText, setPos, const QnGePoint&, m_position)
void VySpText::TextType(TextAlignEnumOsg t)
{
    assertWriteEnabled(1, 1);
    m_type = t;
}

bool VySpText::subGetBounds(QnDbExtents&) const { return true; }

// Screen text in red; the font size goes over zero-extended, the alignment
// as the text's value.
int VySpText::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->text(m_position, static_cast<double>(static_cast<uint16_t>(m_fontSize)), m_text,
                static_cast<double>(m_type), VyDbCmColor(255, 0, 0));
    return 1;
}

// Version 1 has no position and alignment (a text read back sits at the
// origin): they travel beside the record, in the form version 2 filed them.
Ncad::ErrorStatus VySpText::fileOutFields(QnDbFiler* filer) const
{
    formwell::RecordExtras extras(L"VySpText", 2);
    extras.filer()->writePoint3d(m_position);
    extras.filer()->writeInt32(m_type);
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writeString(m_font);
    filer->writeInt16(m_fontSize);
    filer->writeString(m_text);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpText::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpText", 2);
    const bool extended = extras.takeFrom(this);
    wchar_t font[kFontUnits] = {}, text[kTextUnits] = {};
    int16_t size = 0;
    filer->readString(font, kFontUnits);
    filer->readInt16(&size);
    filer->readString(text, kTextUnits);
    QnGePoint position;
    int32_t type = kTextLeftBaseline;
    if (version >= 2) {
        filer->readPoint3d(&position);
        filer->readInt32(&type);
    } else if (extended) {
        QnDbFiler* more = extras.filer();
        QnGePoint p;
        int32_t t = kTextLeftBaseline;
        more->readPoint3d(&p);
        more->readInt32(&t);
        if (more->filerStatus() == Ncad::eOk) {
            position = p;
            type = t;
        }
    }
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    std::wmemcpy(m_font, font, kFontUnits);
    m_fontSize = size;
    std::wmemcpy(m_text, text, kTextUnits);
    m_position = position;
    m_type = static_cast<TextAlignEnumOsg>(type);
    return Ncad::eOk;
}

// ---- billboard ---------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpBillBoard, VyShapeSymbol, 1u);
const int16_t VySpBillBoard::kStreamVersion = 1;

VySpBillBoard::VySpBillBoard() = default;
VySpBillBoard::VySpBillBoard(const VySpBillBoard& other) : VyShapeSymbol() { *this = other; }
VySpBillBoard& VySpBillBoard::operator=(const VySpBillBoard& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_center = other.m_center;
        m_radius = other.m_radius;
        std::memcpy(m_text, other.m_text, sizeof m_text);
        m_display = other.m_display;
    }
    return *this;
}
VySpBillBoard::~VySpBillBoard() = default;

FORMWELL_MARKED_SETTER(VySpBillBoard, Center, QnGePoint, m_center)
FORMWELL_MARKED_SETTER(VySpBillBoard, Radius, double, m_radius)
void VySpBillBoard::DisplayText(const char* t)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, t);
}
FORMWELL_MARKED_SETTER(VySpBillBoard, IsDisplayText, bool, m_display)

Ncad::ErrorStatus VySpBillBoard::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled(1, 1);
    m_center.transformBy(matrix);
    return Ncad::eOk;
}

int VySpBillBoard::subWorldDraw(QnGiWorldDraw*) { return 1; }

Ncad::ErrorStatus VySpBillBoard::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    filer->writeDouble(m_radius);
    filer->writeBool(m_display);
    formwell::writeAnsiField(filer, m_text);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpBillBoard::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    QnGePoint center;
    double radius = 0.0;
    bool display = true;
    filer->readPoint3d(&center);
    filer->readDouble(&radius);
    filer->readBool(&display);
    const std::wstring text = formwell::readWideField(filer, kNarrowUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_radius = radius;
    m_display = display;
    formwell::copyGbkBounded(m_text, sizeof m_text, text);
    return Ncad::eOk;
}
