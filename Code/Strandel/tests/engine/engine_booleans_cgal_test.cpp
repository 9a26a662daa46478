// The engine's operations between two meshes checked against CGAL:
// intersection lines against surface_intersection. Every body is also
// checked moved to survey coordinates.
#include "CGeoSegment3d.h"
#include "CQnMeshBoolean.h"
#include "engine_bodies.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <list>

using namespace QmdTriMesh;
using bodies::Body;
using Vask::CGeoPoint3d;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = K::Point_3;
using Mesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;

const CGeoPoint3d kShifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};

Mesh toCgal(const Body& b)
{
    Mesh m;
    std::vector<Mesh::Vertex_index> v;
    for (const CGeoPoint3d& p : b.points)
        v.push_back(m.add_vertex(P3(p.x, p.y, p.z)));
    for (const auto& t : b.tris)
        m.add_face(v[t[0]], v[t[1]], v[t[2]]);
    return m;
}

double cgalIntersectionLength(const Body& a, const Body& b)
{
    Mesh ma = toCgal(a), mb = toCgal(b);
    std::list<std::vector<P3>> lines;
    PMP::surface_intersection(ma, mb, std::back_inserter(lines));
    double l = 0;
    for (const auto& line : lines)
        for (size_t k = 1; k < line.size(); ++k)
            l += std::sqrt(CGAL::to_double(CGAL::squared_distance(line[k - 1], line[k])));
    return l;
}

} // namespace

TEST(EngineMeshBooleanCgal, IntersectionLinesHaveTheLengthCgalFinds)
{
    struct Case {
        const char* name;
        Body a, b;
    };
    const Case cases[] = {
        {"offset icospheres", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 3)},
        {"cubes offset by half", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5)},
        {"sphere through a sheet", bodies::icosphere({0, 0, 0.1}, 1.0, 3),
         bodies::sheet(-2, -2, 2, 2, 0, 7)},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Body a = c.a.moved(s.x, s.y, s.z), b = c.b.moved(s.x, s.y, s.z);
            CQnMeshData sa, sb;
            a.load(sa);
            b.load(sb);
            std::vector<Vask::CGeoLineSeg3d> segs;
            CQnMeshBoolean::intersectLines(sa, sb, segs);
            double l = 0;
            for (Vask::CGeoLineSeg3d& g : segs)
                l += (g.endPoint() - g.startPoint()).length();
            const double expected = cgalIntersectionLength(a, b);
            ASSERT_GT(expected, 0.0);
            EXPECT_NEAR(l, expected, 1e-7 * expected);
        }
}
