// Arbitrary bytes as a compiled shape font. The reader must refuse what does
// not fit or read it without leaving the file's bytes; widths and strips of
// a text with single-byte, double-byte, unknown and line-feed characters
// must keep their strip starts in order and within the points.
#include <cstdint>
#include <string>
#include <vector>

#include "QnGeShx.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("shx_font_fuzz");
    return folder;
}

// A small well-formed font of either kind, to pair with the input.
std::string fixedFont(bool big)
{
    static std::string paths[2];
    std::string& path = paths[big ? 1 : 0];
    if (!path.empty())
        return path;
    std::vector<uint8_t> b(big ? 25 : 24, ' ');
    auto put16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v & 0xff));
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    const uint8_t desc[] = {'T', 0, 0, 2, 0, 0};
    const uint8_t glyph[] = {'G', 0, 1, 0x12, 0x10, 2, 0x10, 0};
    if (!big) {
        put16(0);
        put16(255);
        put16(2);
        put16(0);
        put16(sizeof(desc));
        put16(63);
        put16(sizeof(glyph));
    } else {
        put16(0);
        put16(2);
        put16(1);
        put16(0xA1A1);
        put16(0xFEFE);
        const int at = 35 + 16;
        put16(0);
        put16(sizeof(desc));
        put16(at);
        put16(0);
        put16(0xD6D0);
        put16(sizeof(glyph));
        put16(at + static_cast<int>(sizeof(desc)));
        put16(0);
    }
    b.insert(b.end(), desc, desc + sizeof(desc));
    b.insert(b.end(), glyph, glyph + sizeof(glyph));
    path = scratch().write(big ? "fixed_big.shx" : "fixed_text.shx", b.data(), b.size());
    return path;
}

void draw(QnGeShx& shx, bool flip)
{
    const wchar_t* text = L"A?z09\n\x4E2D\x6587\x3000#~\xFF21";
    shx.GetTxtWidth(text, 2.5f, 0.8f);
    shx.GetHzWidth(text, 2.5f, 0.8f);
    std::vector<int> starts;
    QnGePointArray points;
    shx.getLineStripe(text, 2.5f, 0.8f, starts, points, flip);
    int last = 0;
    for (int s : starts) {
        vyfuzz::check(s >= last && s < points.length());
        last = s;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = scratch().write("font.shx", data, size);
    if (input.empty())
        return 0;
    const std::wstring path = vyplat::utf8ToWide(input);

    QnGeShx shx;
    const int txt = shx.SetTxtFont(L"", path.c_str());
    const int hz = shx.SetHzFont(L"", path.c_str());
    vyfuzz::check(shx.IsTxtLoaded() == (txt == 1) && shx.IsHzLoaded() == (hz == 1));
    draw(shx, false);
    QnGeShx copy(shx);
    draw(copy, true);

    // The input beside a well-formed font of the other kind, so that its
    // shapes are drawn as strips.
    QnGeShx asText, asBig;
    if (asText.SetTxtFont(L"", path.c_str()) &&
        asText.SetHzFont(L"", vyplat::utf8ToWide(fixedFont(true)).c_str()))
        draw(asText, false);
    if (asBig.SetHzFont(L"", path.c_str()) &&
        asBig.SetTxtFont(L"", vyplat::utf8ToWide(fixedFont(false)).c_str()))
        draw(asBig, true);
    return 0;
}
