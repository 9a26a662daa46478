#pragma once
// Text drawn with compiled SHX shape fonts: a text font for single-byte
// codes and a big font for double-byte GB2312 characters (lead and trail
// bytes 0xA1..0xFE). Measures widths and turns text into line strips.
//
// Every offset and length of a font file is checked when it is read: a file
// whose header does not fit is refused, a shape whose definition lies
// outside the file is a missing glyph (drawn as the font's shape 63), and
// drawing a shape never reads past the font's data. Objects copy their
// fonts deeply.
#include <cstdint>
#include <vector>

#include "QnGeBox.h"
#include "VennickExport.h"

class VENNICK_API QnGeShx {
public:
    QnGeShx();
    ~QnGeShx();
    QnGeShx(const QnGeShx& other);
    QnGeShx& operator=(const QnGeShx& other);

    // folder + '/' + fileName; backslashes count as '/'. 1 when the font was
    // read; 0 when one is loaded already, the file cannot be opened or its
    // header does not fit.
    int SetTxtFont(const wchar_t* folder, const wchar_t* fileName);
    int SetHzFont(const wchar_t* folder, const wchar_t* fileName);

    // Width of the text with the text font only (0 without it).
    float GetTxtWidth(const wchar_t* text, float height, float widthFactor);
    // Width of the text with both fonts (0 unless both are loaded).
    float GetHzWidth(const wchar_t* text, float height, float widthFactor);
    // Appends the text's strips: points, and the index where each strip
    // starts. Nothing happens unless both fonts are loaded.
    void getLineStripe(const wchar_t* text, float height, float widthFactor,
                       std::vector<int>& stripStarts, QnGePointArray& points, bool flipY);

    // Font parameters as read (for callers that lay text out).
    float TxtHeight() const { return mTxtHeight; }
    float HzHeight() const { return mHzHeight; }
    bool IsTxtLoaded() const { return mTxtLoaded != 0; }
    bool IsHzLoaded() const { return mHzLoaded != 0; }

protected:
    // Draws the shape whose definition starts at `definition` (its name
    // first) and may run to `end`, at (x, y), and advances (x, y).
    void getCharacterLineStripe(const unsigned char* definition, const unsigned char* end, float& x,
                                float& y, float scaleX, float scaleY, std::vector<int>& stripStarts,
                                QnGePointArray& points);
    void GetXY(unsigned char vectorByte, float& dx, float& dy);
    // Advance of one shape in shape units.
    float GetWidth(const unsigned char* definition, const unsigned char* end);

private:
    const unsigned char* txtShape(unsigned char code) const;
    const unsigned char* fallbackShape() const;
    const unsigned char* hzShape(unsigned char lead, unsigned char trail) const;
    const unsigned char* txtEnd() const;
    const unsigned char* hzEnd() const;

    float mTxtHeight;
    std::vector<int32_t> mTxtIndex; // 256 offsets into mTxtData, -1 none
    std::vector<uint8_t> mTxtData;
    int32_t mFallback;
    float mHzHeight;
    std::vector<int32_t> mHzIndex; // 94 x 94: [trail - 0xA1][lead - 0xA1]
    std::vector<uint8_t> mHzData;
    uint8_t mTxtLoaded;
    uint8_t mHzLoaded;
};
