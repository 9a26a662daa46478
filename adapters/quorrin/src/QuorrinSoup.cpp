#include "QuorrinSoup.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>

#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace quorrin {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Face = std::array<std::size_t, 3>;

void readSoup(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
              const std::vector<uint64_t>* extra, const Origin& o, std::vector<Point>& points,
              std::vector<Face>& faces)
{
    points.clear();
    faces.clear();
    points.reserve(coords.size() / 3);
    for (size_t i = 0; i + 2 < coords.size(); i += 3)
        points.emplace_back(coords[i] - o.x, coords[i + 1] - o.y, coords[i + 2] - o.z);
    faces.reserve(idx.size() / 3 + (extra ? extra->size() / 3 : 0));
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        faces.push_back({static_cast<std::size_t>(idx[i]), static_cast<std::size_t>(idx[i + 1]),
                         static_cast<std::size_t>(idx[i + 2])});
    if (extra)
        for (size_t i = 0; i + 2 < extra->size(); i += 3)
            faces.push_back({static_cast<std::size_t>((*extra)[i]),
                             static_cast<std::size_t>((*extra)[i + 1]),
                             static_cast<std::size_t>((*extra)[i + 2])});
}

bool indicesWithin(const std::vector<uint64_t>& idx, uint64_t n)
{
    for (uint64_t i : idx)
        if (i >= n)
            return false;
    return true;
}

} // namespace

bool soupIsSound(const std::vector<double>* coords, const std::vector<uint64_t>* idx)
{
    if (!coords || !idx || coords->size() % 3 != 0 || idx->size() % 3 != 0)
        return false;
    if (!indicesWithin(*idx, coords->size() / 3))
        return false;
    for (double d : *coords)
        if (!std::isfinite(d))
            return false;
    return true;
}

bool soupToMesh(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                const Origin& o, Mesh& mesh, const std::vector<uint64_t>* extra)
{
    if (extra && (extra->size() % 3 != 0 || !indicesWithin(*extra, coords.size() / 3)))
        return false;
    std::vector<Point> points;
    std::vector<Face> faces;
    readSoup(coords, idx, extra, o, points, faces);
    PMP::repair_polygon_soup(points, faces);
    if (faces.empty())
        return false;
    if (!PMP::is_polygon_soup_a_polygon_mesh(faces))
        PMP::orient_polygon_soup(points, faces);
    mesh.clear();
    PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
    return !CGAL::is_empty(mesh);
}

bool soupToMeshStrict(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                      const Origin& o, Mesh& mesh, std::string& why)
{
    std::vector<Point> raw;
    std::vector<Face> faces;
    readSoup(coords, idx, nullptr, o, raw, faces);
    // Equal corners become one point, in order of first use.
    std::map<Point, std::size_t> number;
    std::vector<Point> points;
    std::vector<std::size_t> to(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto ins = number.emplace(raw[i], points.size());
        if (ins.second)
            points.push_back(raw[i]);
        to[i] = ins.first->second;
    }
    for (Face& f : faces) {
        for (std::size_t& v : f)
            v = to[v];
        if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2] ||
            CGAL::collinear(points[f[0]], points[f[1]], points[f[2]])) {
            why = "退化三角形";
            return false;
        }
    }
    if (faces.empty()) {
        why = "无三角形";
        return false;
    }
    if (!PMP::is_polygon_soup_a_polygon_mesh(faces)) {
        why = "三角形方向不一致或非流形边";
        return false;
    }
    mesh.clear();
    PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
    return true;
}

void meshToSoup(const Mesh& mesh, const Origin& o, std::vector<double>& coords,
                std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    std::unordered_map<Mesh::Vertex_index, uint64_t> number;
    number.reserve(mesh.number_of_vertices());
    coords.reserve(3 * mesh.number_of_vertices());
    idx.reserve(3 * mesh.number_of_faces());
    for (Mesh::Vertex_index v : mesh.vertices()) {
        number[v] = coords.size() / 3;
        const Point& p = mesh.point(v);
        coords.push_back(p.x() + o.x);
        coords.push_back(p.y() + o.y);
        coords.push_back(p.z() + o.z);
    }
    for (Mesh::Face_index f : mesh.faces())
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            idx.push_back(number[v]);
}

Origin originOf(const std::vector<double>& coords)
{
    return coords.size() >= 3 ? Origin{coords[0], coords[1], coords[2]} : Origin{};
}

const char* oneMesh(const std::vector<double>* coords, const std::vector<uint64_t>* idx, Origin& o,
                    Mesh& m)
{
    if (!soupIsSound(coords, idx))
        return "无效的三角形列表";
    if (coords->empty() || idx->empty())
        return "三角网为空";
    o = originOf(*coords);
    if (!soupToMesh(*coords, *idx, o, m))
        return "无可用的三角形";
    return nullptr;
}

const char* twoMeshes(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                      const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                      Origin& o, Mesh& a, Mesh& b, const std::vector<uint64_t>* extraA)
{
    if (!soupIsSound(coordsA, idxA) || !soupIsSound(coordsB, idxB))
        return "无效的三角形列表";
    if (coordsA->empty() || coordsB->empty())
        return "三角网为空";
    o = originOf(*coordsA);
    if (!soupToMesh(*coordsA, *idxA, o, a, extraA) || !soupToMesh(*coordsB, *idxB, o, b))
        return "无可用的三角形";
    return nullptr;
}

void clearOutputs(std::vector<double>* coords, std::vector<uint64_t>* idx)
{
    if (coords)
        coords->clear();
    if (idx)
        idx->clear();
}

bool failWith(std::string* text, const char* why)
{
    if (text)
        *text = why;
    return false;
}

} // namespace quorrin
