// Booleans of two closed meshes on CGAL's corefinement.
#include "Quorrin.h"
#include "QuorrinCorefine.h"
#include "QuorrinSelfCheck.h"
#include "QuorrinSoup.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;

// The kernel joins points of a result that lie within its point tolerance
// of each other (1e-10 apart) and drops the faces that collapse.
constexpr double kJoined = 1e-10;

// The faces of `m` as the kernel will hold them: points within kJoined of
// each other joined (in chains, each to the first of its group), faces
// that collapse dropped, and two faces on the same corners facing each
// other (a sliver closed flat by the joining) dropped as well. The points
// keep their numbers; `joined` tells whether any were joined.
std::vector<std::array<size_t, 3>> joinedFaces(const Mesh& m, std::vector<Point>& points,
                                               bool& joined)
{
    const size_t n = m.number_of_vertices() + m.number_of_removed_vertices();
    points.assign(n, Point(0, 0, 0));
    std::vector<size_t> order;
    order.reserve(m.number_of_vertices());
    for (Mesh::Vertex_index v : m.vertices()) {
        points[v.idx()] = m.point(v);
        order.push_back(v.idx());
    }
    std::vector<size_t> to(n);
    for (size_t i = 0; i < n; ++i)
        to[i] = i;
    auto root = [&to](size_t i) {
        while (to[i] != i)
            i = to[i] = to[to[i]];
        return i;
    };
    std::sort(order.begin(), order.end(), [&points](size_t a, size_t b) {
        return points[a].x() < points[b].x() || (points[a].x() == points[b].x() && a < b);
    });
    joined = false;
    for (size_t i = 0; i < order.size(); ++i) {
        const Point& p = points[order[i]];
        for (size_t j = i + 1; j < order.size() && points[order[j]].x() - p.x() <= kJoined; ++j) {
            const Point& q = points[order[j]];
            const double dy = q.y() - p.y(), dz = q.z() - p.z(), dx = q.x() - p.x();
            if (dx * dx + dy * dy + dz * dz <= kJoined * kJoined) {
                const size_t a = root(order[i]), b = root(order[j]);
                if (a != b) {
                    to[std::max(a, b)] = std::min(a, b);
                    joined = true;
                }
            }
        }
    }
    std::vector<std::array<size_t, 3>> faces;
    faces.reserve(m.number_of_faces());
    for (Mesh::Face_index f : m.faces()) {
        const Mesh::Halfedge_index h = m.halfedge(f);
        const std::array<size_t, 3> c = {root(m.target(h).idx()), root(m.target(m.next(h)).idx()),
                                         root(m.target(m.prev(h)).idx())};
        if (c[0] != c[1] && c[1] != c[2] && c[0] != c[2])
            faces.push_back(c);
    }
    if (!joined)
        return faces;
    // Faces on the same three corners facing each other: both dropped. A
    // face's corners sorted are its key; whether they ran in the sorted
    // order's turn or against it is its facing.
    std::vector<std::array<size_t, 3>> keys(faces.size());
    std::vector<bool> facing(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const std::array<size_t, 3>& c = faces[i];
        const size_t at = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
        const size_t next = c[(at + 1) % 3], last = c[(at + 2) % 3];
        facing[i] = next < last;
        keys[i] = {c[at], std::min(next, last), std::max(next, last)};
    }
    std::vector<size_t> byKey(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<bool> drop(faces.size(), false);
    for (size_t i = 0; i + 1 < byKey.size(); ++i) {
        const size_t a = byKey[i], b = byKey[i + 1];
        if (keys[a] == keys[b] && facing[a] != facing[b]) {
            drop[a] = drop[b] = true;
            ++i;
        }
    }
    std::vector<std::array<size_t, 3>> rest;
    rest.reserve(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        if (!drop[i])
            rest.push_back(faces[i]);
    return rest;
}

// The signed volume and the area of each piece of `faces` (faces joined
// across their edges, by `piece`), the volume summed about a corner of the
// piece's own.
struct Piece {
    double volume = 0, area = 0;
    Point low, high;
    bool started = false;
};
std::vector<Piece> piecesOf(const std::vector<Point>& points,
                            const std::vector<std::array<size_t, 3>>& faces,
                            std::vector<uint32_t>& piece)
{
    // Pieces by the edges faces share.
    std::vector<uint32_t> to(faces.size());
    for (uint32_t i = 0; i < to.size(); ++i)
        to[i] = i;
    auto root = [&to](uint32_t i) {
        while (to[i] != i)
            i = to[i] = to[to[i]];
        return i;
    };
    std::vector<std::pair<std::pair<size_t, size_t>, uint32_t>> edges;
    edges.reserve(3 * faces.size());
    for (uint32_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const size_t a = faces[f][k], b = faces[f][(k + 1) % 3];
            edges.push_back({{std::min(a, b), std::max(a, b)}, f});
        }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        if (edges[i].first == edges[i + 1].first) {
            const uint32_t a = root(edges[i].second), b = root(edges[i + 1].second);
            if (a != b)
                to[std::max(a, b)] = std::min(a, b);
        }
    std::vector<uint32_t> number(faces.size(), UINT32_MAX);
    std::vector<Piece> pieces;
    std::vector<Point> origin;
    piece.resize(faces.size());
    for (uint32_t f = 0; f < faces.size(); ++f) {
        const uint32_t r = root(f);
        if (number[r] == UINT32_MAX) {
            number[r] = static_cast<uint32_t>(pieces.size());
            pieces.emplace_back();
            origin.push_back(points[faces[f][0]]);
        }
        const uint32_t id = number[r];
        piece[f] = id;
        Piece& pc = pieces[id];
        const Point& o = origin[id];
        const Point &p = points[faces[f][0]], &q = points[faces[f][1]], &r3 = points[faces[f][2]];
        const double ax = p.x() - o.x(), ay = p.y() - o.y(), az = p.z() - o.z();
        const double bx = q.x() - o.x(), by = q.y() - o.y(), bz = q.z() - o.z();
        const double cx = r3.x() - o.x(), cy = r3.y() - o.y(), cz = r3.z() - o.z();
        pc.volume +=
            (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6;
        const double ux = bx - ax, uy = by - ay, uz = bz - az;
        const double vx = cx - ax, vy = cy - ay, vz = cz - az;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        pc.area += std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
        for (const Point* c : {&p, &q, &r3}) {
            if (!pc.started) {
                pc.low = pc.high = *c;
                pc.started = true;
            }
            pc.low = Point(std::min(pc.low.x(), c->x()), std::min(pc.low.y(), c->y()),
                           std::min(pc.low.z(), c->z()));
            pc.high = Point(std::max(pc.high.x(), c->x()), std::max(pc.high.y(), c->y()),
                            std::max(pc.high.z(), c->z()));
        }
    }
    return pieces;
}

// A boolean's result made ready to keep, as the kernel will hold it: its
// points joined at the kernel's tolerance (faces that collapse dropped), and
// pieces that bound no volume (the two sides of a contact the operands
// share, which the corefinement leaves as a sheet of faces lying on each
// other: thinner than a millionth of their extent) dropped; then answers
// whether it is empty or a solid: a polygon mesh (no point where pieces
// touch), closed, free of crossings and faces without area, and facing
// outward.
bool settled(Mesh& m)
{
    if (m.is_empty())
        return true;
    std::vector<Point> points;
    bool joined = false;
    std::vector<std::array<size_t, 3>> faces = joinedFaces(m, points, joined);
    std::vector<uint32_t> piece;
    const std::vector<Piece> pieces = piecesOf(points, faces, piece);
    double total = 0, flat = 0;
    bool allFlat = true;
    std::vector<bool> sheet(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& pc = pieces[i];
        const double extent = std::max(
            {pc.high.x() - pc.low.x(), pc.high.y() - pc.low.y(), pc.high.z() - pc.low.z()});
        total += pc.volume;
        if (std::fabs(pc.volume) <= 1e-6 * pc.area * extent) {
            sheet[i] = true;
            flat += std::fabs(pc.volume);
        } else {
            allFlat = false;
        }
    }
    // What is dropped must not weigh in the volume (within a ten-millionth);
    // a result all of sheets is empty.
    if (!allFlat && flat > 1e-7 * std::fabs(total))
        return false;
    const bool anySheet = std::find(sheet.begin(), sheet.end(), true) != sheet.end();
    if (joined || anySheet) {
        std::vector<std::array<size_t, 3>> rest;
        rest.reserve(faces.size());
        for (size_t f = 0; f < faces.size(); ++f)
            if (!sheet[piece[f]])
                rest.push_back(faces[f]);
        // Built face by face (fast, in the order the corefinement gave);
        // where that order will not do, from the soup as CGAL orders it.
        Mesh built;
        bool byFaces = true;
        {
            std::vector<Mesh::Vertex_index> at(points.size(), Mesh::null_vertex());
            for (const std::array<size_t, 3>& f : rest) {
                std::array<Mesh::Vertex_index, 3> v;
                for (int k = 0; k < 3; ++k) {
                    if (at[f[k]] == Mesh::null_vertex())
                        at[f[k]] = built.add_vertex(points[f[k]]);
                    v[k] = at[f[k]];
                }
                if (built.add_face(v[0], v[1], v[2]) == Mesh::null_face()) {
                    byFaces = false;
                    break;
                }
            }
        }
        if (!byFaces) {
            built.clear();
            if (!PMP::is_polygon_soup_a_polygon_mesh(rest))
                return false;
            PMP::polygon_soup_to_polygon_mesh(points, rest, built);
            PMP::remove_isolated_vertices(built);
            built.collect_garbage();
        }
        m = std::move(built);
        if (m.is_empty())
            return true;
    }
    // No vertex with more than one fan of faces (the result touching
    // itself there). CGAL's test of one vertex walks the whole mesh: here
    // every vertex's halfedges are counted once, and the fan around it must
    // hold them all.
    std::vector<uint32_t> incoming(m.number_of_vertices() + m.number_of_removed_vertices(), 0);
    for (Mesh::Halfedge_index h : m.halfedges())
        ++incoming[m.target(h).idx()];
    for (Mesh::Vertex_index v : m.vertices()) {
        uint32_t fan = 0;
        for (Mesh::Halfedge_index h : CGAL::halfedges_around_target(m.halfedge(v), m)) {
            (void)h;
            ++fan;
        }
        if (fan != incoming[v.idx()])
            return false;
    }
    // Then the self-check's tests: no face crossing another or without
    // area, closed, bounding its volume facing outward.
    return checkedMeshFault(m, true) == nullptr;
}

bool boolean(BooleanOp op, const std::vector<double>* c1, const std::vector<uint64_t>* i1,
             const std::vector<double>* c2, const std::vector<uint64_t>* i2,
             const std::vector<uint64_t>* extra, std::vector<double>* rc, std::vector<uint64_t>* ri,
             std::string* error, Status* status)
{
    try {
        if (!rc || !ri)
            return failWith(error, "缺少输出列表");
        clearOutputs(rc, ri);
        Origin o;
        Mesh first, second;
        // Both made and readied, the first's reason given first.
        if (const char* why = twoMeshes(c1, i1, c2, i2, o, first, second, extra, solidReady))
            return failWith(error, why);
        // The operands are closed and bound their volumes (solidReady); what
        // else CGAL's corefinement asks of them is tested once here: no face
        // crossing another of its mesh, none without area.
        if (meshCrossesItself(first) || meshCrossesItself(second))
            return failWith(error, "三角网自相交");
        // The result is judged where the kernel will hold it: at the
        // operands' own coordinates, as the doubles its points become there.
        auto place = [&o](Mesh& m) {
            for (Mesh::Vertex_index v : m.vertices()) {
                const Point& p = m.point(v);
                m.point(v) = Point(p.x() + o.x, p.y() + o.y, p.z() + o.z);
            }
        };
        Mesh out;
        switch (corefinedBoolean(op, first, second, out, place, settled)) {
        case Corefined::NotManifold:
            return failWith(error, "布尔运算结果不是流形");
        case Corefined::Unsound:
            return failWith(error, "布尔运算结果不是封闭、不自相交、法向朝外的实体");
        case Corefined::Unfinished:
            return failWith(error, "布尔运算无法完成：两个实体的面在接触处无法一致地切分");
        case Corefined::TooLong:
            return failWith(error,
                            "布尔运算未在限定时间内完成：两个实体的面在接触处无法一致地切分");
        case Corefined::Done:
            break;
        }
        meshToSoup(out, Origin(), *rc, *ri);
        if (status)
            *status = out.is_empty() ? Status(false, "布尔运算结果为空") : Status(true, "成功");
        return true;
    } catch (...) {
        clearOutputs(rc, ri);
        return failWith(error, "布尔运算失败");
    }
}

} // namespace

extern "C" {

bool Bool_CGAL_Union(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                     const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                     std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                     std::string* error, std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Union, coordsA, idxA, coordsB, idxB, nullptr, outCoords, outIdx,
                   error, status);
}

bool Bool_CGAL_Intersection(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                            const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                            std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                            std::string* error, std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Intersection, coordsA, idxA, coordsB, idxB, nullptr, outCoords,
                   outIdx, error, status);
}

bool Bool_CGAL_Difference(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                          const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                          std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                          std::string* error, std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Difference, coordsA, idxA, coordsB, idxB, nullptr, outCoords, outIdx,
                   error, status);
}

bool Bool_CGAL_UnionEx(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                       const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                       std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                       std::vector<uint64_t>* extra, std::string* error,
                       std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Union, coordsA, idxA, coordsB, idxB, extra, outCoords, outIdx, error,
                   status);
}

bool Bool_CGAL_IntersectionEx(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                              const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                              std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                              std::vector<uint64_t>* extra, std::string* error,
                              std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Intersection, coordsA, idxA, coordsB, idxB, extra, outCoords, outIdx,
                   error, status);
}

bool Bool_CGAL_DifferenceEx(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                            const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                            std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                            std::vector<uint64_t>* extra, std::string* error,
                            std::pair<bool, std::string>* status)
{
    return boolean(BooleanOp::Difference, coordsA, idxA, coordsB, idxB, extra, outCoords, outIdx,
                   error, status);
}
}
