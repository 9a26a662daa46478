#pragma once
// Font files named by the view map onto the fonts installed on this system
// through one alias table, so that Chinese labels render.
#include <string>

#include "LumevarExport.h"

namespace lumevar {

// The installed file for a font name such as "fonts/simsun.ttc" or
// "Fonts/arial.ttf" (case-insensitive, either slash); the name itself when the
// table has no entry or the aliased file is missing.
LUMEVAR_API std::string resolveFontFile(const std::string& name);

} // namespace lumevar
