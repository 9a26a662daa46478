#include "GeoMeshEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace Vask {

CGeoMeshEngine::~CGeoMeshEngine() = default;

bool CGeoMeshEngine::triangulatePoints(const std::vector<CGeoPoint3d>&, CGeoTriangleTopology&)
{
    return false;
}

bool CGeoMeshEngine::borderLines(const CGeoTriangleTopology& topo,
                                 std::vector<CGeoPolyline3d>& lines)
{
    lines.clear();
    const std::vector<CGeoPoint3d>& pts = topo.points();
    // Directed edges; a border edge has no twin running the other way.
    std::unordered_map<uint64_t, int> count;
    auto key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
    for (const std::vector<int>& t : topo.indexs()) {
        if (t.size() < 3)
            continue;
        for (unsigned k = 0; k < 3; ++k)
            ++count[key(static_cast<uint32_t>(t[k]), static_cast<uint32_t>(t[(k + 1) % 3]))];
    }
    std::unordered_multimap<uint32_t, uint32_t> next;
    std::vector<std::pair<uint32_t, uint32_t>> border;
    for (const std::vector<int>& t : topo.indexs()) {
        if (t.size() < 3)
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t[k]);
            const uint32_t b = static_cast<uint32_t>(t[(k + 1) % 3]);
            if (count.find(key(b, a)) == count.end()) {
                next.emplace(a, b);
                border.emplace_back(a, b);
            }
        }
    }
    std::unordered_map<uint64_t, bool> used;
    for (const auto& start : border) {
        if (used[key(start.first, start.second)])
            continue;
        std::vector<CGeoPoint3d> ring{pts[start.first]};
        uint32_t at = start.first;
        uint32_t to = start.second;
        while (true) {
            used[key(at, to)] = true;
            ring.push_back(pts[to]);
            if (to == start.first)
                break;
            bool found = false;
            auto range = next.equal_range(to);
            for (auto it = range.first; it != range.second; ++it) {
                if (!used[key(to, it->second)]) {
                    at = to;
                    to = it->second;
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
        }
        lines.emplace_back(ring);
    }
    return !lines.empty();
}

bool CGeoMeshEngine::borderLinesByPoints(const CGeoTriangleTopology&,
                                         const std::vector<CGeoVertex3d>&,
                                         std::vector<CGeoPolyline3d>&,
                                         std::vector<std::vector<CGeoPolyline3d>>&)
{
    return false;
}

bool CGeoMeshEngine::refresh(CGeoMeshTrangular3d&, const CGeoPolyline3d&,
                             const std::vector<CGeoPolyline3d>&, const std::vector<CGeoPolyline3d>&,
                             const std::vector<CGeoPoint3d>&)
{
    return false;
}

bool CGeoMeshEngine::swapEdges(CGeoMeshTrangular3d&, const CGeoPolyline3d&) { return false; }

bool CGeoMeshEngine::separate(CGeoMeshTinSurface3d&, const CGeoMeshTinSurface3d&, double, double)
{
    return false;
}

namespace {

CGeoMeshEngine& ownEngine()
{
    static CGeoMeshEngine engine;
    return engine;
}

std::atomic<CGeoMeshEngine*> g_engine{nullptr};

double planArea(const std::vector<CGeoPoint3d>& ring)
{
    double a = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    if (ring.size() > 1)
        a += ring.back().x * ring.front().y - ring.front().x * ring.back().y;
    return std::fabs(0.5 * a);
}

} // namespace

CGeoMeshEngine& meshEngine()
{
    CGeoMeshEngine* e = g_engine.load();
    return e ? *e : ownEngine();
}

void setMeshEngine(CGeoMeshEngine* engine) { g_engine.store(engine); }

bool ExplainBjxAndHolds(const std::vector<CGeoPolyline3d>& lines, CGeoPolyline3d& outer,
                        std::vector<CGeoPolyline3d>& holes)
{
    holes.clear();
    if (lines.empty())
        return false;
    size_t best = 0;
    double bestArea = -1.0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double a = planArea(lines[i].controlPoints());
        if (a > bestArea) {
            bestArea = a;
            best = i;
        }
    }
    outer = lines[best];
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != best)
            holes.push_back(lines[i]);
    return true;
}

} // namespace Vask
