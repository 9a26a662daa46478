// Fixtures of the triangle-mesh tests: a terrain grid, a closed box split
// into many faces, temporary folders and file bytes.
#pragma once

#include "CGeoMeshTrangular3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TrimeshFixtures {

using Vask::CGeoPoint3d;
using Vask::CGeoTriangle3d;

inline double terrainHeight(double x, double y)
{
    return 3.0 * std::sin(0.13 * x) + 2.0 * std::cos(0.07 * y) + 0.01 * x * y / 10.0;
}

// The signed plan area of a mesh's triangles (positive for faces turned
// counter-clockwise seen from above), summed from their corners.
inline double planArea(const Vask::CGeoMeshTrangular3d& mesh)
{
    std::vector<CGeoTriangle3d> tris;
    mesh.get(tris);
    double a = 0.0;
    for (const CGeoTriangle3d& t : tris)
        a += 0.5 * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y));
    return a;
}

// n x n cells of side `cell` from (x0, y0), two triangles per cell, facing up.
inline std::vector<CGeoTriangle3d> terrain(int n, double cell = 1.0, double x0 = 0.0,
                                           double y0 = 0.0)
{
    std::vector<CGeoTriangle3d> tris;
    tris.reserve(static_cast<size_t>(2 * n * n));
    auto at = [&](int i, int j) {
        const double x = x0 + i * cell, y = y0 + j * cell;
        return CGeoPoint3d(x, y, terrainHeight(x - x0, y - y0));
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return tris;
}

// A closed box from lo to hi with every side split into k x k squares (two
// triangles each), all faces pointing outward.
inline std::vector<CGeoTriangle3d> splitBox(const CGeoPoint3d& lo, const CGeoPoint3d& hi, int k)
{
    std::vector<CGeoTriangle3d> tris;
    // Each side: an origin corner and two edge vectors with u x v outward.
    struct Side {
        CGeoPoint3d o;
        Vask::CGeoVector3d u, v;
    };
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const Side sides[6] = {
        {lo, {0, dy, 0}, {dx, 0, 0}},                 // bottom, -z
        {{lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, dy, 0}}, // top, +z
        {lo, {dx, 0, 0}, {0, 0, dz}},                 // front, -y
        {{lo.x, hi.y, lo.z}, {0, 0, dz}, {dx, 0, 0}}, // back, +y
        {lo, {0, 0, dz}, {0, dy, 0}},                 // left, -x
        {{hi.x, lo.y, lo.z}, {0, dy, 0}, {0, 0, dz}}, // right, +x
    };
    for (const Side& s : sides) {
        auto at = [&](int i, int j) {
            return s.o + s.u * (static_cast<double>(i) / k) + s.v * (static_cast<double>(j) / k);
        };
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < k; ++i) {
                tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }
    return tris;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "trimesh-XXXXXX").string();
        char* made = ::mkdtemp(&tmpl[0]);
        m_path = made ? std::filesystem::path(made) : std::filesystem::path();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::wstring wfile(const std::string& name) const { return (m_path / name).wstring(); }

private:
    std::filesystem::path m_path;
};

// A mesh of the triangles flagged valid without the self-check, as an
// adapter result is: for meshes the check would refuse (faces crossing each
// other) that an operation must still refuse on its own.
template <class Mesh> inline Mesh flaggedValid(const std::vector<CGeoTriangle3d>& tris)
{
    const Mesh raw(tris, false);
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    raw.get(coords, idx, true);
    Mesh m;
    m.set(coords, idx, true, CString(L"成功"));
    return m;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace TrimeshFixtures
