// The geology cuts' parallel loops without the algorithm adapter or CGAL,
// so that the thread-sanitiser tree runs them too.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CGeoMeshTrangular3d.h"
#include "geo_cut_support.h"

using namespace geocut;

namespace {

class GeoCutThreads : public CutTest {};

// A body of tens of thousands of triangles is turned into kernel faces by
// several threads: every face keeps its place and its corners, and a face
// naming a missing vertex is left out without moving the others.
TEST_F(GeoCutThreads, ALargeBodyConvertsFaceForFace)
{
    const int n = 100; // 2 n^2 triangles
    WqArray<QnGePoint> points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points.append(QnGePoint(5e5 + i, 3e6 + 0.5 * j, std::sin(0.1 * i) + 0.01 * j));
    WqArray<int> indices;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            for (int k : {a, b, c, a, c, d})
                indices.append(k);
        }
    // The face in the middle names a vertex past the last.
    const int broken = n * n;
    indices[3 * broken + 1] = points.length() + 5;
    VySpTriMesh body;
    body.PointArray(points);
    body.FaceIndexArray(indices);
    Vask::CGeoMeshTrangular3d mesh;
    TriMeshToGeoMesh(&body, mesh);
    const auto& faces = body.FaceIndexArray();
    std::vector<int> expected;
    for (int f = 0; f < faces.length(); ++f)
        if (body.PointByIndex(faces[f]->a) && body.PointByIndex(faces[f]->b) &&
            body.PointByIndex(faces[f]->c))
            expected.push_back(f);
    // The entity keeps the broken face; the conversion leaves it out.
    ASSERT_EQ(faces.length(), 2 * n * n);
    ASSERT_EQ(expected.size(), size_t(2 * n * n - 1));
    ASSERT_EQ(mesh.numTriangles(), expected.size());
    for (size_t f = 0; f < expected.size(); ++f) {
        const tagGeIndex3* t = faces[expected[f]];
        const int corner[3] = {t->a, t->b, t->c};
        for (unsigned k = 0; k < 3; ++k) {
            const QnGePoint& p = *body.PointByIndex(corner[k]);
            const Vask::CGeoPoint3d& q = mesh.faces()[f][k];
            ASSERT_EQ(q.x, p.x) << "face " << f;
            ASSERT_EQ(q.y, p.y) << "face " << f;
            ASSERT_EQ(q.z, p.z) << "face " << f;
        }
    }
}

} // namespace
