// Arbitrary bytes as the side-car file of a draped picture. What is read is
// finite; a usable reference maps each of its two world points onto its own
// pixel (unless the scale is so small that the picture's width spans the
// model instead), and every point onto finite texture coordinates.
#include "fuzz_support.h"
#include "orvista/GeoImageMapping.h"

#include <vyplat/Text.h>

#include <cmath>
#include <cstdlib>

using namespace orvista;
using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("geo_image_fuzz");
    if (!scratch.ready())
        return 0;
    const std::string path = scratch.write("terrain.txt", data, size);
    if (path.empty())
        return 0;
    GeoImageReference ref;
    check(ReadGeoImageReference(vyplat::utf8ToWide(path), ref));
    for (double v : {ref.px1, ref.py1, ref.x1, ref.y1, ref.px2, ref.py2, ref.x2, ref.y2})
        check(std::isfinite(v));
    if (!GeoImageReferenceUsable(ref))
        return 0;
    const std::vector<std::array<double, 2>> points = {
        {{ref.x1, ref.y1}}, {{ref.x2, ref.y2}}, {{(ref.x1 + ref.x2) / 2, ref.y1}}};
    const double extent = 1000; // the x extent of a model
    const auto uv = ComputeGeoImageTexCoords(ref, points, extent);
    check(uv.size() == points.size());
    for (const auto& p : uv)
        check(std::isfinite(p[0]) && std::isfinite(p[1]));
    const double scale = std::hypot(ref.px2 - ref.px1, ref.py2 - ref.py1) /
                         std::hypot(ref.x2 - ref.x1, ref.y2 - ref.y1);
    if (std::fabs(static_cast<float>(scale)) < 0.0001f)
        return 0;
    const double w = ref.width != 0 ? ref.width : 1, h = ref.height != 0 ? ref.height : 1;
    const double tolerance =
        1e-9 * (std::fabs(ref.px1) + std::fabs(ref.py1) + std::fabs(ref.px2) + std::fabs(ref.py2));
    check(std::fabs(uv[0][0] * w - ref.px1) <= tolerance &&
          std::fabs(uv[0][1] * h - ref.py1) <= tolerance);
    check(std::fabs(uv[1][0] * w - ref.px2) <= tolerance &&
          std::fabs(uv[1][1] * h - ref.py2) <= tolerance);
    return 0;
}
