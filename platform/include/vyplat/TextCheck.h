#pragma once
// The reference for the GBK decoding of vyplat::ansiToWide (vyplat/Text.h),
// which reads the characters above ASCII from a table that the system's
// converter filled once: the same conversion with every such text handed
// whole to the converter. The two answer alike; this one is slower.
#include "vyplat/Export.h"
#include <string>

namespace vyplat {

VYPLAT_API std::wstring ansiToWideByConverter(const std::string& text);

} // namespace vyplat
