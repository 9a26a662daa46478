// 10^6 points over China's extent (longitudes 73 to 135 degrees, latitudes
// 18 to 54 degrees, zone edges included) projected to Gauss-Krueger plane
// coordinates and back, against PROJ's transverse Mercator
// (`proj_trans_generic`, one operation per 3-degree zone, scale 1, false
// easting with the zone number in the millions) on the same points, WGS 84
// both. Each repetition times both sides in turn; the eastings and
// northings must agree within 1 mm and both inverses must give the points
// back within 1e-9 degrees, else the run stops.
#include "CCimCoordinate.h"

#include "bench_pairs.h"

#include <proj.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Vask;

namespace {

constexpr double kDeg = M_PI / 180.0;

// The points grouped by zone, so that PROJ takes each zone in one call.
struct Zone {
    PJ* op = nullptr;
    std::vector<double> lat, lon; // degrees
};

std::map<int, Zone> makePoints(size_t count, PJ_CONTEXT* ctx)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lat(18.0, 54.0), lon(73.0, 135.0), edge(-1e-7, 1e-7);
    std::map<int, Zone> zones;
    for (size_t i = 0; i < count; ++i) {
        double l = lon(rng);
        // One point in eight sits just beside a zone edge (3n + 1.5 degrees).
        if (i % 8 == 0)
            l = 3.0 * std::round((l - 1.5) / 3.0) + 1.5 + edge(rng);
        const int n = static_cast<int>(std::floor((l + 1.5) / 3.0));
        Zone& z = zones[n];
        z.lat.push_back(lat(rng));
        z.lon.push_back(l);
    }
    for (auto& [n, z] : zones) {
        const std::string def =
            "+proj=tmerc +ellps=WGS84 +lat_0=0 +k=1 +y_0=0 +lon_0=" + std::to_string(3 * n) +
            " +x_0=" + std::to_string(n * 1000000.0 + 500000.0);
        z.op = proj_create(ctx, def.c_str());
        if (!z.op)
            vybench::failLoudly("PROJ refused " + def);
    }
    return zones;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void gaussKrueger(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    std::map<int, Zone> zones = makePoints(static_cast<size_t>(state.range(0)), ctx);
    const CCimCoordinate wgs84(eGeodeticWgs84);
    vybench::Pairs pairs;
    double worstPlane = 0.0, worstBack = 0.0;
    // Every output list is made before the timing starts, on both sides.
    std::vector<std::vector<CGeoPoint3d>> plane, back;
    std::vector<std::vector<double>> xs, ys, bx, by;
    for (const auto& [n, z] : zones) {
        const size_t m = z.lat.size();
        plane.emplace_back(m);
        back.emplace_back(m);
        xs.emplace_back(m);
        ys.emplace_back(m);
        bx.emplace_back(m);
        by.emplace_back(m);
    }
    for (auto _ : state) {
        // Ours: each point forward, then back.
        auto t0 = std::chrono::steady_clock::now();
        size_t k = 0;
        for (const auto& [n, z] : zones) {
            std::vector<CGeoPoint3d>& p = plane[k];
            std::vector<CGeoPoint3d>& b = back[k++];
            for (size_t i = 0; i < z.lat.size(); ++i)
                p[i] = wgs84.gaussForward(CGeoPoint3d(z.lat[i], z.lon[i], 0.0));
            for (size_t i = 0; i < z.lat.size(); ++i)
                b[i] = wgs84.gaussInverse(p[i]);
        }
        const double ours = seconds(t0);

        // PROJ: each zone's arrays forward in place, kept, then back.
        k = 0;
        for (const auto& [n, z] : zones) {
            for (size_t i = 0; i < z.lat.size(); ++i) {
                xs[k][i] = z.lon[i] * kDeg;
                ys[k][i] = z.lat[i] * kDeg;
            }
            ++k;
        }
        t0 = std::chrono::steady_clock::now();
        k = 0;
        for (const auto& [n, z] : zones) {
            const size_t m = z.lat.size();
            proj_trans_generic(z.op, PJ_FWD, xs[k].data(), sizeof(double), m, ys[k].data(),
                               sizeof(double), m, nullptr, 0, 0, nullptr, 0, 0);
            std::copy(xs[k].begin(), xs[k].end(), bx[k].begin());
            std::copy(ys[k].begin(), ys[k].end(), by[k].begin());
            proj_trans_generic(z.op, PJ_INV, bx[k].data(), sizeof(double), m, by[k].data(),
                               sizeof(double), m, nullptr, 0, 0, nullptr, 0, 0);
            ++k;
        }
        const double peer = seconds(t0);
        pairs.add(ours, peer);

        k = 0;
        for (const auto& [n, z] : zones) {
            for (size_t i = 0; i < z.lat.size(); ++i) {
                const double dp = std::hypot(plane[k][i].x - xs[k][i], plane[k][i].y - ys[k][i]);
                const double db = std::max(
                    {std::fabs(back[k][i].x - z.lat[i]), std::fabs(back[k][i].y - z.lon[i]),
                     std::fabs(by[k][i] / kDeg - z.lat[i]), std::fabs(bx[k][i] / kDeg - z.lon[i])});
                worstPlane = std::max(worstPlane, dp);
                worstBack = std::max(worstBack, db);
                if (!(dp <= 1e-3))
                    vybench::failLoudly("plane coordinates differ by " + std::to_string(dp) +
                                        " m in zone " + std::to_string(n));
                if (!(db <= 1e-9))
                    vybench::failLoudly("a round trip misses by " + std::to_string(db) +
                                        " degrees in zone " + std::to_string(n));
            }
            ++k;
        }
    }
    pairs.report(state, "ours", "proj", "ratio");
    state.counters["points"] = static_cast<double>(state.range(0));
    state.counters["zones"] = static_cast<double>(zones.size());
    state.counters["worst_plane_mm"] = worstPlane * 1e3;
    state.counters["worst_back_deg"] = worstBack;
    for (auto& [n, z] : zones)
        proj_destroy(z.op);
    proj_context_destroy(ctx);
}

} // namespace

VY_PAIRED_BENCHMARK(gaussKrueger, ->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond));
