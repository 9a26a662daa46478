// A triangle-mesh record becomes the kernel's surface as it stands.
#include "CGeDataTriMesh.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"
#include "DataTriMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using Vask::CGeoMeshTrangular3d;
using Vask::CGeoTriangle3d;

namespace {

// Builds a mesh record from plain tables: each point and each face becomes its own heap element,
// appended in table order, so a face's numbers are zero-based positions in the point table.
// Nothing is checked here, which lets the tests build broken records too.
CGeDataTriMesh record(const std::vector<std::array<double, 3>>& points,
                      const std::vector<std::array<int32_t, 3>>& faces)
{
    CGeDataTriMesh data;
    for (const auto& p : points)
        data.points.append(new CGeDataPoint3D{p[0], p[1], p[2]});
    for (const auto& f : faces)
        data.indexes.append(new CGeDataIndex3{f[0], f[1], f[2]});
    return data;
}

// The corners of every face as the kernel answers them.
std::vector<std::array<double, 9>> corners(const CGeoMeshTrangular3d& mesh)
{
    std::vector<CGeoTriangle3d> tris;
    mesh.get(tris);
    std::vector<std::array<double, 9>> out;
    for (const CGeoTriangle3d& t : tris)
        out.push_back({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
    return out;
}

} // namespace

TEST(DataTriMeshToGeoMesh, KeepsPointsAndFacesInTheirOrderWithoutTheSelfCheck)
{
    // Large site coordinates, a face wound clockwise in plan and a face of
    // no area: the self-check would refuse the last, the copy keeps it.
    const double x0 = 512345.125, y0 = 3456789.5;
    // In plan, face {0, 3, 2} goes up 4 and then right 5, a cross product of -20, hence clockwise.
    // Points 0, 1 and 4 advance by the same step (5, 0, 1), so they lie on one line.
    const CGeDataTriMesh data = record(
        {{x0, y0, 10}, {x0 + 5, y0, 11}, {x0 + 5, y0 + 4, 12}, {x0, y0 + 4, 13}, {x0 + 10, y0, 12}},
        {{0, 1, 2}, {0, 3, 2}, {0, 1, 4}});
    CGeoMeshTrangular3d mesh;
    ASSERT_TRUE(DataTriMeshToGeoMesh(data, mesh));
    EXPECT_EQ(mesh.numTriangles(), 3u);
    EXPECT_FALSE(mesh.isValid());
    const auto got = corners(mesh);
    // Must stop the test on a mismatch, since the loop below indexes three faces.
    ASSERT_EQ(got.size(), 3u);
    const std::array<int32_t, 3> faces[] = {{0, 1, 2}, {0, 3, 2}, {0, 1, 4}};
    for (size_t f = 0; f < 3; ++f)
        for (int k = 0; k < 3; ++k) {
            const CGeDataPoint3D* p = data.points[faces[f][k]];
            SCOPED_TRACE(testing::Message() << "face " << f << " corner " << k);
            // Corner k starts at 3 * k: face 1, corner 2 is point 2, held in slots 6 to 8.
            EXPECT_EQ(got[f][3 * k], p->x);
            EXPECT_EQ(got[f][3 * k + 1], p->y);
            EXPECT_EQ(got[f][3 * k + 2], p->z);
        }
    // The same record through the self-check is refused: the copy did not run it.
    CGeoMeshTrangular3d checked;
    // The face without area again, its points 0, 1 and 4 renumbered 0, 1 and 2.
    checked.set(std::vector<Vask::CGeoPoint3d>{{x0, y0, 10}, {x0 + 5, y0, 11}, {x0 + 10, y0, 12}},
                std::vector<int>{0, 1, 2}, true);
    EXPECT_FALSE(checked.isValid());
}

TEST(DataTriMeshToGeoMesh, BrokenRecordsLeaveTheMeshAsItWas)
{
    CGeoMeshTrangular3d mesh;
    // The mesh starts with one good triangle, so a refusal that emptied or partly refilled it
    // would show against this snapshot.
    ASSERT_TRUE(DataTriMeshToGeoMesh(record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), mesh));
    const auto before = corners(mesh);

    struct Case {
        const char* what;
        CGeDataTriMesh data;
    };
    std::vector<Case> cases;
    cases.push_back({"no faces", record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {})});
    cases.push_back({"no points", record({}, {{0, 1, 2}})});
    // Three points allow indices 0 to 2, so 3 is the first one out of range.
    cases.push_back({"index past the end", record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}})});
    cases.push_back({"negative index", record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, -1, 2}})});
    CGeDataTriMesh nullPoint = record({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
    // The null takes position 2, so the face's index 2 is in range and only the missing element
    // can cause the refusal.
    nullPoint.points.append(nullptr);
    cases.push_back({"missing point record", nullPoint});
    CGeDataTriMesh nullFace = record({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The null follows a good face.
    nullFace.indexes.append(nullptr);
    cases.push_back({"missing face record", nullFace});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DataTriMeshToGeoMesh(c.data, mesh));
        EXPECT_EQ(corners(mesh), before);
    }
}
