/*
 * Keeps a colour as red, green and blue together with a palette index and a display name. Setting
 * the components looks up the index, setting the index looks up the components, and both ways end
 * in updateName, so the three agree. Filing stores all of them, and reading takes them as stored
 * without a new lookup.
 */
#include "VyDbCmColor.h"

#include <cstring>
#include <cwchar>

#include "QnDbFiler.h"
#include "OrvUtf16.h"

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// The position in this table is the colour index, so entries must not be moved or removed. Some
// colours occur more than once, which matters for the search in GetColorIndexByRgb.
const Rgb kPalette[256] = {
    {0, 0, 0},       {255, 0, 0},     {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
    {0, 0, 255},     {255, 0, 255},   {255, 255, 255}, {162, 162, 162}, {239, 239, 239},
    {255, 0, 0},     {255, 191, 191}, {237, 0, 0},     {237, 161, 161}, {216, 0, 0},
    {216, 130, 130}, {193, 0, 0},     {193, 98, 98},   {164, 0, 0},     {164, 82, 82},
    {255, 63, 0},    {255, 207, 191}, {237, 59, 0},    {237, 180, 161}, {216, 54, 0},
    {216, 151, 130}, {193, 48, 0},    {193, 121, 98},  {164, 41, 0},    {164, 102, 82},
    {255, 127, 0},   {255, 223, 191}, {237, 118, 0},   {237, 199, 161}, {216, 108, 0},
    {216, 173, 130}, {193, 96, 0},    {193, 145, 98},  {164, 82, 0},    {164, 123, 82},
    {255, 191, 0},   {255, 239, 191}, {237, 177, 0},   {237, 218, 161}, {216, 162, 0},
    {216, 195, 130}, {193, 144, 0},   {193, 169, 98},  {164, 123, 0},   {164, 143, 82},
    {255, 255, 0},   {255, 255, 191}, {237, 237, 0},   {237, 237, 161}, {216, 216, 0},
    {216, 216, 130}, {193, 193, 0},   {193, 193, 98},  {164, 164, 0},   {164, 164, 82},
    {191, 255, 0},   {239, 255, 191}, {177, 237, 0},   {218, 237, 161}, {162, 216, 0},
    {195, 216, 130}, {144, 193, 0},   {169, 193, 98},  {123, 164, 0},   {143, 164, 82},
    {127, 255, 0},   {223, 255, 191}, {118, 237, 0},   {199, 237, 161}, {108, 216, 0},
    {173, 216, 130}, {96, 193, 0},    {145, 193, 98},  {82, 164, 0},    {123, 164, 82},
    {63, 255, 0},    {207, 255, 191}, {59, 237, 0},    {180, 237, 161}, {54, 216, 0},
    {151, 216, 130}, {48, 193, 0},    {121, 193, 98},  {41, 164, 0},    {102, 164, 82},
    {0, 255, 0},     {191, 255, 191}, {0, 237, 0},     {161, 237, 161}, {0, 216, 0},
    {130, 216, 130}, {0, 193, 0},     {98, 193, 98},   {0, 164, 0},     {82, 164, 82},
    {0, 255, 63},    {191, 255, 207}, {0, 237, 59},    {161, 237, 180}, {0, 216, 54},
    {130, 216, 151}, {0, 193, 48},    {98, 193, 121},  {0, 164, 41},    {82, 164, 102},
    {0, 255, 127},   {191, 255, 223}, {0, 237, 118},   {161, 237, 199}, {0, 216, 108},
    {130, 216, 173}, {0, 193, 96},    {98, 193, 145},  {0, 164, 82},    {82, 164, 123},
    {0, 255, 191},   {191, 255, 239}, {0, 237, 177},   {161, 237, 218}, {0, 216, 162},
    {130, 216, 195}, {0, 193, 144},   {98, 193, 169},  {0, 164, 123},   {82, 164, 143},
    {0, 255, 255},   {191, 255, 255}, {0, 237, 237},   {161, 237, 237}, {0, 216, 216},
    {130, 216, 216}, {0, 193, 193},   {98, 193, 193},  {0, 164, 164},   {82, 164, 164},
    {0, 191, 255},   {191, 239, 255}, {0, 177, 237},   {161, 218, 237}, {0, 162, 216},
    {130, 195, 216}, {0, 144, 193},   {98, 169, 193},  {0, 123, 164},   {82, 143, 164},
    {0, 127, 255},   {191, 223, 255}, {0, 118, 237},   {161, 199, 237}, {0, 108, 216},
    {130, 173, 216}, {0, 96, 193},    {98, 145, 193},  {0, 82, 164},    {82, 123, 164},
    {0, 63, 255},    {191, 207, 255}, {0, 59, 237},    {161, 180, 237}, {0, 54, 216},
    {130, 151, 216}, {0, 48, 193},    {98, 121, 193},  {0, 41, 164},    {82, 102, 164},
    {0, 0, 255},     {191, 191, 255}, {0, 0, 237},     {161, 161, 237}, {0, 0, 216},
    {130, 130, 216}, {0, 0, 193},     {98, 98, 193},   {0, 0, 164},     {82, 82, 164},
    {63, 0, 255},    {207, 191, 255}, {59, 0, 237},    {180, 161, 237}, {54, 0, 216},
    {151, 130, 216}, {48, 0, 193},    {121, 98, 193},  {41, 0, 164},    {102, 82, 164},
    {127, 0, 255},   {223, 191, 255}, {118, 0, 237},   {199, 161, 237}, {108, 0, 216},
    {173, 130, 216}, {96, 0, 193},    {145, 98, 193},  {82, 0, 164},    {123, 82, 164},
    {191, 0, 255},   {239, 191, 255}, {177, 0, 237},   {218, 161, 237}, {162, 0, 216},
    {195, 130, 216}, {144, 0, 193},   {169, 98, 193},  {123, 0, 164},   {143, 82, 164},
    {255, 0, 255},   {255, 191, 255}, {237, 0, 237},   {237, 161, 237}, {216, 0, 216},
    {216, 130, 216}, {193, 0, 193},   {193, 98, 193},  {164, 0, 164},   {164, 82, 164},
    {255, 0, 191},   {255, 191, 239}, {237, 0, 177},   {237, 161, 218}, {216, 0, 162},
    {216, 130, 195}, {193, 0, 144},   {193, 98, 169},  {164, 0, 123},   {164, 82, 143},
    {255, 0, 127},   {255, 191, 223}, {237, 0, 118},   {237, 161, 199}, {216, 0, 108},
    {216, 130, 173}, {193, 0, 96},    {193, 98, 145},  {164, 0, 82},    {164, 82, 123},
    {255, 0, 63},    {255, 191, 207}, {237, 0, 59},    {237, 161, 180}, {216, 0, 54},
    {216, 130, 151}, {193, 0, 48},    {193, 98, 121},  {164, 0, 41},    {164, 82, 102},
    {93, 93, 93},    {162, 162, 162}, {210, 210, 210}, {239, 239, 239}, {252, 252, 252},
    {255, 255, 255},
};

// Names for indexes 0 to 7, in palette order; updateName uses the index directly, so the order
// must stay in step with kPalette.
const wchar_t* const kBasicNames[8] = {
    L"黑", L"红", L"黄", L"绿", L"青", L"蓝", L"洋红", L"白",
};

} // namespace

void VyDbCmColor::paletteEntry(unsigned short i, unsigned char& r, unsigned char& g,
                               unsigned char& b)
{
    // Indexes above 255 are held to the last entry, so 300 gives the components of entry 255, and
    // the table is not read past its end.
    const Rgb& e = kPalette[i > 255 ? 255 : i];
    r = e.r;
    g = e.g;
    b = e.b;
}

// Index and name are worked out from the members' initial components, so a new object is already
// consistent.
VyDbCmColor::VyDbCmColor() { GetColorIndexByRgb(m_red, m_green, m_blue); }

VyDbCmColor::VyDbCmColor(unsigned char r, unsigned char g, unsigned char b)
    : m_red(r),
      m_green(g),
      m_blue(b)
{
    GetColorIndexByRgb(r, g, b);
}

// Red is in the lowest byte, then green, then blue; higher bits are ignored. For 0x00FF8040 this
// gives red 64, green 128 and blue 255.
VyDbCmColor::VyDbCmColor(unsigned long& rgb)
    : m_red(static_cast<unsigned char>(rgb & 0xFFu)),
      m_green(static_cast<unsigned char>((rgb >> 8) & 0xFFu)),
      m_blue(static_cast<unsigned char>((rgb >> 16) & 0xFFu))
{
    GetColorIndexByRgb(m_red, m_green, m_blue);
}

VyDbCmColor::VyDbCmColor(const VyDbCmColor& other) { *this = other; }

VyDbCmColor& VyDbCmColor::operator=(const VyDbCmColor& other)
{
    if (this != &other) {
        m_red = other.m_red;
        m_green = other.m_green;
        m_blue = other.m_blue;
        m_index = other.m_index;
        m_flag = other.m_flag;
        std::memcpy(m_name, other.m_name, sizeof(m_name));
    }
    return *this;
}

VyDbCmColor::~VyDbCmColor() = default;

// Compares the components only. Indexes 1 and 10 both stand for (255, 0, 0), so colours set from
// them are equal although their indexes and names differ.
bool VyDbCmColor::operator==(const VyDbCmColor& other) const
{
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue;
}

void VyDbCmColor::SetRGB(unsigned char r, unsigned char g, unsigned char b)
{
    m_red = r;
    m_green = g;
    m_blue = b;
    GetColorIndexByRgb(r, g, b);
}

// The single-component setters go through SetRGB so that index and name follow the change. Setting
// red, green and blue one by one repeats the palette search three times; SetRGB does it once.
void VyDbCmColor::SetRed(unsigned char r) { SetRGB(r, m_green, m_blue); }

void VyDbCmColor::SetGreen(unsigned char g) { SetRGB(m_red, g, m_blue); }

void VyDbCmColor::SetBlue(unsigned char b) { SetRGB(m_red, m_green, b); }

void VyDbCmColor::SetColorIndex(unsigned short i)
{
    // The index is kept as given, even above 255, while the components come from the clamped
    // entry. That is how special values such as kByLayer survive here.
    m_index = i;
    paletteEntry(i, m_red, m_green, m_blue);
    updateName();
}

// Sets index and name for the given components. The search runs upwards and stops at the first
// exact match, so (255, 0, 0) gives 1 and not 10. Without a match the index is kNotInPalette; no
// nearest colour is sought.
void VyDbCmColor::GetColorIndexByRgb(unsigned char r, unsigned char g, unsigned char b)
{
    m_index = kNotInPalette;
    for (uint16_t i = 0; i < 256; ++i) {
        const Rgb& e = kPalette[i];
        if (e.r == r && e.g == g && e.b == b) {
            m_index = i;
            break;
        }
    }
    // The name of a colour outside the palette is built from the members, so callers set m_red,
    // m_green and m_blue before they call this function.
    updateName();
}

// A lookup for the caller: the object's own colour and index do not change, and updateName
// rebuilds the name from them, not from i.
void VyDbCmColor::GetRgbByColorIndex(unsigned short i, unsigned char& r, unsigned char& g,
                                     unsigned char& b)
{
    paletteEntry(i, r, g, b);
    updateName();
}

const wchar_t* VyDbCmColor::colorNameForDisplay()
{
    // Rebuilt on each call because fileInFields may have loaded a stored name. The returned
    // pointer is to the member buffer, so its text changes with the colour and it is valid only as
    // long as the object.
    updateName();
    return m_name;
}

// Builds the name from the index: a basic name below 8, then ByLayer, then the components,
// otherwise the number. Index 1 gives the second basic name, index 10 gives "10", and components
// 12, 34, 56, which are not in the palette, give "(12,34,56)".
void VyDbCmColor::updateName()
{
    // Zeroing the whole buffer provides the terminator, as the copies below write at most
    // kNameLength - 1 characters.
    std::memset(m_name, 0, sizeof(m_name));
    if (m_index < 8) {
        std::wcsncpy(m_name, kBasicNames[m_index], kNameLength - 1);
    } else if (m_index == kByLayer) {
        std::wcsncpy(m_name, L"ByLayer", kNameLength - 1);
    } else if (m_index == kNotInPalette) {
        std::swprintf(m_name, kNameLength, L"(%d,%d,%d)", int(m_red), int(m_green), int(m_blue));
    } else {
        std::swprintf(m_name, kNameLength, L"%d", int(m_index));
    }
}

Ncad::ErrorStatus VyDbCmColor::fileOutFields(QnDbFiler* filer) const
{
    // The leading byte is the format version; the order of the fields after it must match
    // fileInFields.
    filer->writeUInt8(1);
    filer->writeUInt8(m_red);
    filer->writeUInt8(m_green);
    filer->writeUInt8(m_blue);
    filer->writeUInt16(m_index);
    filer->writeBool(m_flag);
    // The stream holds the first twelve UTF-16 units of the name.
    unsigned char bytes[24];
    // Twelve units of two bytes fill the 24-byte buffer exactly, so the stored name has a fixed
    // size whatever its length.
    orv::wideToUtf16Units(m_name, kNameLength, bytes, 12);
    filer->writeBytes(bytes, 24);
    return filer->filerStatus();
}

// Reads everything into locals and checks the filer's status once at the end, so a stream that
// breaks off leaves the colour unchanged.
Ncad::ErrorStatus VyDbCmColor::fileInFields(QnDbFiler* filer)
{
    uint8_t version = 0;
    uint8_t r = 0, g = 0, b = 0;
    uint16_t index = 0;
    bool flag = false;
    unsigned char bytes[24] = {};
    filer->readUInt8(&version);
    filer->readUInt8(&r);
    filer->readUInt8(&g);
    filer->readUInt8(&b);
    filer->readUInt16(&index);
    filer->readBool(&flag);
    filer->readBytes(bytes, 24);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    m_red = r;
    m_green = g;
    m_blue = b;
    // The stored index is taken over rather than looked up again; a search by components would
    // turn index 10 into 1 and lose a by-layer setting.
    m_index = index;
    m_flag = flag;
    // The stored name can be shorter than the buffer, so old text is cleared first.
    std::memset(m_name, 0, sizeof(m_name));
    orv::utf16UnitsToWide(bytes, 12, m_name, kNameLength);
    return Ncad::eOk;
}
