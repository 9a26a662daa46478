// Arbitrary bytes read as a slope file. What a read gives is a surface whose
// triangles name its own vertices, strips that own exactly those triangles,
// sliding-surface triangles that are surface triangles, one value per strip
// for every attribute, finite coordinates, and never more vertices,
// triangles or strips than the text has lines.
#include "fuzz_support.h"
#include "orvista/SlopeReader.h"

#include <algorithm>
#include <cmath>

using namespace orvista::slope;
using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SlopeFile file;
    std::wstring error;
    if (!ReadSlope(text, file, error)) {
        check(!error.empty() && file.model.surface.points.empty());
        return 0;
    }
    const LoadSlopeData& m = file.model;
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    check(m.surface.points.size() + m.surface.triangles.size() + 2 * m.strips.size() <= lines);
    for (double v : file.offset)
        check(std::isfinite(v));
    for (const CGeDataPoint3D& p : m.surface.points)
        check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    const auto n = static_cast<int64_t>(m.surface.points.size());
    for (const auto& t : m.surface.triangles)
        for (int32_t v : t)
            check(v >= 0 && v < n);
    double owned = 0;
    for (const auto& s : m.strips) {
        check(s[2] >= 0 && std::isfinite(s[0]) && std::isfinite(s[1]));
        owned += s[2];
    }
    check(owned == static_cast<double>(m.surface.triangles.size()));
    for (int32_t t : file.sliding)
        check(t >= 0 && static_cast<size_t>(t) < m.surface.triangles.size());
    check(m.names.size() == m.codes.size() && m.names.size() == m.values.size());
    for (const auto& values : m.values) {
        check(values.size() == m.strips.size());
        for (double v : values)
            check(std::isfinite(v));
    }
    check(file.badVertexLines >= 0 && file.skippedTriangles >= 0 && file.skippedSlidingRefs >= 0);
    return 0;
}
