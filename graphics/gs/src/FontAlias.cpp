#include "LumevarFonts.h"

#include <algorithm>
#include <cctype>

#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace lumevar {

namespace {

struct FontAlias {
    const char* name;     // file name, lower case, without folder
    const char* files[3]; // installed candidates, first existing wins
};

// SimSun covers the Chinese labels: WenQuanYi Zen Hei has the same coverage.
// Arial becomes DejaVu Sans.
const FontAlias kAliases[] = {
    {"simsun.ttc",
     {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr}},
    {"simsun.ttf",
     {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr}},
    {"arial.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr, nullptr}},
};

bool fileExists(const char* path)
{
    return vyplat::pathKind(vyplat::utf8ToWide(path)) == vyplat::PathKind::File;
}

} // namespace

std::string resolveFontFile(const std::string& name)
{
    std::string base = name;
    const auto slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FontAlias& alias : kAliases) {
        if (base != alias.name)
            continue;
        for (const char* file : alias.files) {
            if (file && fileExists(file))
                return file;
        }
    }
    return name;
}

} // namespace lumevar
