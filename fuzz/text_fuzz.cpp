// Fuzz entry point of the text conversions. Any bytes convert without a
// crash; what comes out of a conversion converts back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "vyplat/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // GBK: what a wide text converts to reads back to the same wide text.
    const std::wstring fromAnsi = vyplat::ansiToWide(bytes);
    const std::string ansi = vyplat::wideToAnsi(fromAnsi);
    vyfuzz::check(vyplat::wideToAnsi(vyplat::ansiToWide(ansi)) == ansi);

    // UTF-8: the same.
    const std::wstring fromUtf8 = vyplat::utf8ToWide(bytes);
    const std::string utf8 = vyplat::wideToUtf8(fromUtf8);
    vyfuzz::check(vyplat::wideToUtf8(vyplat::utf8ToWide(utf8)) == utf8);

    // UTF-16LE bytes, also of odd length.
    const std::wstring fromUtf16 = vyplat::utf16leToWide(bytes.data(), bytes.size());
    const std::string utf16 = vyplat::wideToUtf16le(fromUtf16);
    vyfuzz::check(utf16.size() % 2 == 0);
    vyfuzz::check(vyplat::wideToUtf16le(vyplat::utf16leToWide(utf16.data(), utf16.size())) ==
                  utf16);
    const std::u16string units = vyplat::wideToUtf16(fromUtf16);
    vyfuzz::check(vyplat::wideToUtf16(vyplat::utf16ToWide(units)) == units);

    // Wide text of arbitrary code points (surrogates, beyond U+10FFFF).
    std::wstring wide;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k)
            c |= uint32_t(data[i + k]) << (8 * k);
        wide.push_back(static_cast<wchar_t>(c));
    }
    vyplat::wideToAnsi(wide);
    vyplat::wideToUtf8(wide);
    vyplat::wideToUtf16le(wide);
    vyplat::foldCase(wide.empty() ? L'a' : wide[0]);
    return 0;
}
