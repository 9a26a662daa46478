/*
 * Ties an image to the world by two control points and turns world points into texture
 * coordinates. ReadGeoImageReference takes the image size and the points from a text file, and
 * GeoImageReferenceUsable tells whether they define a finite scale. ComputeGeoImageTexCoords then
 * applies one shift, one turn and one uniform scale; it does not run that check itself and has
 * fallbacks for a zero distance, extent or image size.
 */
#include "orvista/GeoImageMapping.h"

#include "orvista/Utilities.h"

#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cwctype>

namespace orvista {

std::wstring GeoImageSideCarPath(const std::wstring& imagePath)
{
    return GetFolderOfPath(imagePath) + GetFileTitle(imagePath) + L".txt";
}

namespace {

// The number at the start of a piece as the run time's conversion reads it
// ("12.5m" reads 12.5, "abc" 0), always in the C locale: the text of that
// number, or "0".
std::wstring leadingNumber(const std::wstring& piece, bool fraction)
{
    // Answers false past the end as well, so the loops that use it need no bounds test of their
    // own.
    auto digit = [&](size_t i) { return i < piece.size() && piece[i] >= L'0' && piece[i] <= L'9'; };
    size_t i = 0;
    while (i < piece.size() && std::iswspace(piece[i]))
        ++i;
    const size_t start = i;
    if (i < piece.size() && (piece[i] == L'+' || piece[i] == L'-'))
        ++i;
    const size_t first = i;
    while (digit(i))
        ++i;
    bool any = i > first;
    if (fraction && i < piece.size() && piece[i] == L'.') {
        // Digits on either side of the point are enough: ".5" and "5." are numbers, a lone "."
        // gives "0".
        const size_t point = ++i;
        while (digit(i))
            ++i;
        any = any || i > point;
    }
    if (!any)
        return L"0";
    if (fraction && i < piece.size() && (piece[i] == L'e' || piece[i] == L'E')) {
        // Scanned with an index of its own, so that an exponent without digits is left off: "3e+"
        // gives "3", "3e2x" gives "3e2".
        size_t e = i + 1;
        if (e < piece.size() && (piece[e] == L'+' || piece[e] == L'-'))
            ++e;
        const size_t exponent = e;
        while (digit(e))
            ++e;
        if (e > exponent)
            i = e;
    }
    return piece.substr(start, i - start);
}

} // namespace

bool ReadGeoImageReference(const std::wstring& path, GeoImageReference& ref)
{
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "r");
    if (!f)
        return false;
    char buffer[1024];
    for (int line = 0; line < 3 && std::fgets(buffer, sizeof buffer, f); ++line) {
        std::vector<std::wstring> pieces;
        SplitString(pieces, TrimString(vyplat::ansiToWide(buffer)), L",");
        // A line whose numbers do not fit (beyond the range of their type)
        // leaves its defaults, like a line of the wrong length.
        if (line == 0) {
            // Read as 64 bits so that the casts below can notice a size beyond 32 bits: 4294967297
            // would come back as 1 and is refused.
            int64_t size[2];
            if (pieces.size() == 2 &&
                vyplat::parseInt64W(leadingNumber(pieces[0], false), size[0]) &&
                vyplat::parseInt64W(leadingNumber(pieces[1], false), size[1]) &&
                size[0] == int32_t(size[0]) && size[1] == int32_t(size[1])) {
                ref.width = static_cast<int>(size[0]);
                ref.height = static_cast<int>(size[1]);
            }
        } else if (pieces.size() == 4) {
            // All four numbers are read before one is stored, so a line counts whole or not at
            // all.
            double values[4];
            bool fits = true;
            for (int k = 0; k < 4; ++k)
                fits = fits &&
                       vyplat::parseDoubleW(leadingNumber(pieces[size_t(k)], true), values[k]) &&
                       std::isfinite(values[k]);
            // Filled through a pointer: the four doubles from px1 on, and those from px2 on, must
            // stay adjacent in the struct and in the order of the file's columns.
            double* out = line == 1 ? &ref.px1 : &ref.px2;
            for (int k = 0; fits && k < 4; ++k)
                out[k] = values[k];
        }
    }
    std::fclose(f);
    return true;
}

bool GeoImageReferenceUsable(const GeoImageReference& r)
{
    const double values[] = {r.px1, r.py1, r.x1, r.y1, r.px2, r.py2, r.x2, r.y2};
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    // The scale between the two distances must be a number too.
    const double scale =
        std::hypot(r.px2 - r.px1, r.py2 - r.py1) / std::hypot(r.x2 - r.x1, r.y2 - r.y1);
    // Both coordinates must differ, so two points on one pixel row or one world meridian are
    // refused although they are distinct.
    return r.px1 != r.px2 && r.py1 != r.py2 && r.x1 != r.x2 && r.y1 != r.y2 &&
           std::isfinite(scale) && scale > 0;
}

std::vector<std::array<double, 2>>
ComputeGeoImageTexCoords(const GeoImageReference& r,
                         const std::vector<std::array<double, 2>>& points, double xExtent)
{
    const double pdx = r.px2 - r.px1, pdy = r.py2 - r.py1;
    const double wdx = r.x2 - r.x1, wdy = r.y2 - r.y1;
    const double dPix = std::hypot(pdx, pdy), dWorld = std::hypot(wdx, wdy);
    double scale = dWorld > 0 ? dPix / dWorld : 0.0;
    // Without a usable scale the image width is spread over xExtent: 1000 pixels over 500 units
    // give 2 pixels a unit.
    if (std::fabs(static_cast<float>(scale)) < 0.0001f)
        scale = xExtent != 0 ? r.width / xExtent : 1.0;
    // The signed turn from the world vector to the pixel vector.
    const double turn = std::atan2(pdy, pdx) - std::atan2(wdy, wdx);
    // The turn's cosine and sine with the scale folded in, so each point needs only the two sums
    // below.
    const double c = std::cos(turn) * scale, s = std::sin(turn) * scale;
    const double w = r.width != 0 ? r.width : 1, h = r.height != 0 ? r.height : 1;
    std::vector<std::array<double, 2>> uv;
    uv.reserve(points.size());
    for (const auto& p : points) {
        // With x1 = 10, px1 = 100, scale 2, no turn and width 1000, the point x = 60 gives dx =
        // 50, px = 200 and u = 0.2.
        const double dx = p[0] - r.x1, dy = p[1] - r.y1;
        const double px = r.px1 + c * dx - s * dy;
        const double py = r.py1 + s * dx + c * dy;
        uv.push_back({{px / w, py / h}});
    }
    return uv;
}

} // namespace orvista
