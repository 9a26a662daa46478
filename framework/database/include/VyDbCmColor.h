#pragma once
// Entity colour: red, green and blue bytes, a colour index that also tells
// the kind of colour (0-255 an entry of the fixed palette, 256 by layer,
// 260 a colour outside the palette), a flag and a display name.
#include <cstdint>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"

class QnDbFiler;

class ORVANDELIX_API VyDbCmColor {
public:
    static constexpr uint16_t kByLayer = 256;
    static constexpr uint16_t kNotInPalette = 260;
    // Room for the longest name a colour can hold, "(255,255,255)", or the
    // twelve UTF-16 units a stream holds, with the terminator.
    static constexpr int kNameLength = 14;

    VyDbCmColor();
    VyDbCmColor(unsigned char r, unsigned char g, unsigned char b);
    // Red from bits 0-7, green from bits 8-15, blue from bits 16-23.
    explicit VyDbCmColor(unsigned long& rgb);
    VyDbCmColor(const VyDbCmColor& other);
    VyDbCmColor& operator=(const VyDbCmColor& other);
    // Not virtual: the colour's only virtual operation is colorNameForDisplay.
    ~VyDbCmColor();

    // Colours compare by red, green and blue only.
    bool operator==(const VyDbCmColor& other) const;
    bool operator!=(const VyDbCmColor& other) const { return !(*this == other); }

    unsigned char red() const { return m_red; }
    unsigned char green() const { return m_green; }
    unsigned char blue() const { return m_blue; }

    void SetRGB(unsigned char r, unsigned char g, unsigned char b);
    void SetRed(unsigned char r);
    void SetGreen(unsigned char g);
    void SetBlue(unsigned char b);

    uint16_t ColorIndex() const { return m_index; }
    // Stores the index; the components become palette entry i (entry 255
    // above 255); the name is recomputed.
    void SetColorIndex(unsigned short i);

    // Palette lookup: the index becomes that of the first palette entry equal
    // to (r, g, b), or 260 when there is none; the name follows the index.
    void GetColorIndexByRgb(unsigned char r, unsigned char g, unsigned char b);
    // Writes palette entry i (255 above 255) to the outputs and recomputes
    // this colour's name from its own index.
    void GetRgbByColorIndex(unsigned short i, unsigned char& r, unsigned char& g, unsigned char& b);

    bool IsAvailColor() const { return m_flag; }

    // Recomputes the display name from the colour index and answers it.
    virtual const wchar_t* colorNameForDisplay();
    // The stored name as it is, without recomputation.
    const wchar_t* storedName() const { return m_name; }

    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer);

    // Palette entry i (entry 255 for any index above 255).
    static void paletteEntry(unsigned short i, unsigned char& r, unsigned char& g,
                             unsigned char& b);

private:
    void updateName();

    unsigned char m_red = 0;
    unsigned char m_green = 0;
    unsigned char m_blue = 0;
    uint16_t m_index = 0;
    bool m_flag = false;
    wchar_t m_name[kNameLength] = {};
};
