// Fuzz entry point of the C-locale number parsers. Any text parses or is
// refused without a crash; a parsed double, formatted and parsed again, gives
// the same value, and both parsers agree on what they both take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GeoPath.h"
#include "vyplat/Locale.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    double value = 0;
    if (vyplat::parseDouble(text, value) && !std::isnan(value)) {
        double again = 0;
        vyfuzz::check(vyplat::parseDouble(vyplat::formatDouble(value), again));
        vyfuzz::check(again == value);
    }
    int64_t whole = 0;
    if (vyplat::parseInt64(text, whole)) {
        int64_t again = 0;
        vyfuzz::check(vyplat::parseInt64(std::to_string(whole), again) && again == whole);
    }
    const std::wstring wide = vyplat::utf8ToWide(text);
    double wideValue = 0;
    vyplat::parseDoubleW(wide, wideValue);
    vyplat::parseInt64W(wide, whole);

    // The kernel's strict parser reads a terminated text.
    const std::string terminated = text.substr(0, text.find('\0'));
    double strict = 0;
    // (It takes an exponent past the double range as infinity, which the
    // platform's parser refuses: only finite results are compared.)
    if (Vask::parseDouble(terminated.c_str(), strict) && std::isfinite(strict)) {
        double loose = 0;
        vyfuzz::check(vyplat::parseDouble(terminated, loose));
        vyfuzz::check(loose == strict || (std::isnan(loose) && std::isnan(strict)));
    }
    return 0;
}
