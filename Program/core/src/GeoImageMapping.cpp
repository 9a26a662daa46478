#include "orvista/GeoImageMapping.h"

#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvista {

std::wstring GeoImageSideCarPath(const std::wstring& imagePath)
{
    return GetFolderOfPath(imagePath) + GetFileTitle(imagePath) + L".txt";
}

bool ReadGeoImageReference(const std::wstring& path, GeoImageReference& ref)
{
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "r");
    if (!f)
        return false;
    char buffer[1024];
    for (int line = 0; line < 3 && std::fgets(buffer, sizeof buffer, f); ++line) {
        std::vector<std::wstring> pieces;
        SplitString(pieces, TrimString(vyplat::ansiToWide(buffer)), L",");
        auto number = [&](size_t i) { return std::wcstod(pieces[i].c_str(), nullptr); };
        if (line == 0) {
            if (pieces.size() == 2) {
                ref.width = static_cast<int>(std::wcstol(pieces[0].c_str(), nullptr, 10));
                ref.height = static_cast<int>(std::wcstol(pieces[1].c_str(), nullptr, 10));
            }
        } else if (pieces.size() == 4) {
            double* out = line == 1 ? &ref.px1 : &ref.px2;
            for (int k = 0; k < 4; ++k)
                out[k] = number(static_cast<size_t>(k));
        }
    }
    std::fclose(f);
    return true;
}

bool GeoImageReferenceUsable(const GeoImageReference& r)
{
    return r.px1 != r.px2 && r.py1 != r.py2 && r.x1 != r.x2 && r.y1 != r.y2;
}

std::vector<std::array<double, 2>>
ComputeGeoImageTexCoords(const GeoImageReference& r,
                         const std::vector<std::array<double, 2>>& points, double xExtent)
{
    const double pdx = r.px2 - r.px1, pdy = r.py2 - r.py1;
    const double wdx = r.x2 - r.x1, wdy = r.y2 - r.y1;
    const double dPix = std::hypot(pdx, pdy), dWorld = std::hypot(wdx, wdy);
    double scale = dWorld > 0 ? dPix / dWorld : 0.0;
    if (std::fabs(static_cast<float>(scale)) < 0.0001f)
        scale = xExtent != 0 ? r.width / xExtent : 1.0;
    // The signed turn from the world vector to the pixel vector.
    const double turn = std::atan2(pdy, pdx) - std::atan2(wdy, wdx);
    const double c = std::cos(turn) * scale, s = std::sin(turn) * scale;
    const double w = r.width != 0 ? r.width : 1, h = r.height != 0 ? r.height : 1;
    std::vector<std::array<double, 2>> uv;
    uv.reserve(points.size());
    for (const auto& p : points) {
        const double dx = p[0] - r.x1, dy = p[1] - r.y1;
        const double px = r.px1 + c * dx - s * dy;
        const double py = r.py1 + s * dx + c * dy;
        uv.push_back({{px / w, py / h}});
    }
    return uv;
}

} // namespace orvista
