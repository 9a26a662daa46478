#include "QuorrinSoup.h"

#include "vyplat/Processors.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <thread>

namespace quorrin {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Face = std::array<std::size_t, 3>;

void readFaces(const std::vector<uint64_t>& idx, const std::vector<uint64_t>* extra,
               std::vector<Face>& faces)
{
    faces.clear();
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

void readSoup(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
              const std::vector<uint64_t>* extra, const Origin& o, std::vector<Point>& points,
              std::vector<Face>& faces)
{
    points.clear();
    points.reserve(coords.size() / 3);
    for (size_t i = 0; i + 2 < coords.size(); i += 3)
        points.emplace_back(coords[i] - o.x, coords[i + 1] - o.y, coords[i + 2] - o.z);
    readFaces(idx, extra, faces);
}

uint64_t coordinateBits(double d)
{
    uint64_t u;
    d = d == 0.0 ? 0.0 : d;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Every input bit reaches the low bits the slot is taken from: round
// coordinates (whole metres, grid steps) have long runs of zero bits at the
// bottom, which a plain multiply leaves there, and their points would then
// pile up in a few runs of the table.
uint64_t mixBits(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

using Corner = std::array<double, 3>;

// The three coordinates' bits, each times its own odd constant, summed
// and then mixed: the products are independent of each other, so that
// only one mix stands in the way of the next corner's look-up.
uint64_t cornerHash(const Corner& p)
{
    return mixBits(coordinateBits(p[0]) * 0x9E3779B97F4A7C15ull +
                   coordinateBits(p[1]) * 0xC2B2AE3D27D4EB4Full +
                   coordinateBits(p[2]) * 0x165667B19E3779F9ull);
}

// An open-addressing table of distinct corners, numbered in the order they
// are first offered (-0 and 0 count as equal).
class CornerTable {
public:
    // Room for about `expected` distinct corners at first: four slots a
    // corner, small enough to stay in the cache; the table doubles at half
    // full, so any number fits.
    explicit CornerTable(size_t expected)
    {
        size_t slots = 16;
        while (slots < 4 * expected)
            slots <<= 1;
        m_mask = slots - 1;
        m_table.assign(slots, kFree);
        m_at.reserve(expected);
        m_hash.reserve(expected);
    }
    // The number of `p`, whose hash is `h`; `fresh` tells whether it is new.
    uint32_t number(const Corner& p, uint64_t h, bool& fresh)
    {
        size_t slot = static_cast<size_t>(h) & m_mask;
        while (m_table[slot] != kFree && m_at[m_table[slot]] != p)
            slot = (slot + 1) & m_mask;
        fresh = m_table[slot] == kFree;
        if (!fresh)
            return m_table[slot];
        const auto n = static_cast<uint32_t>(m_at.size());
        m_table[slot] = n;
        m_at.push_back(p);
        m_hash.push_back(h);
        if (2 * m_at.size() > m_table.size())
            grow();
        return n;
    }
    // The distinct corners in their order, handed over: the table is spent.
    std::vector<Corner> takeCorners() { return std::move(m_at); }

private:
    // Twice the slots; every corner is filed again, in its order.
    void grow()
    {
        m_table.assign(2 * m_table.size(), kFree);
        m_mask = m_table.size() - 1;
        for (size_t k = 0; k < m_at.size(); ++k) {
            size_t slot = static_cast<size_t>(m_hash[k]) & m_mask;
            while (m_table[slot] != kFree)
                slot = (slot + 1) & m_mask;
            m_table[slot] = static_cast<uint32_t>(k);
        }
    }

    static constexpr uint32_t kFree = UINT32_MAX;
    size_t m_mask = 0;
    std::vector<uint32_t> m_table;
    std::vector<Corner> m_at;
    std::vector<uint64_t> m_hash;
};

Corner cornerAt(const std::vector<double>& coords, const Origin& o, std::size_t v)
{
    return {coords[3 * v] - o.x, coords[3 * v + 1] - o.y, coords[3 * v + 2] - o.z};
}

// Whether the faces use every point of `coords`, each first used in the
// order the points come, and no two points are equal once taken relative to
// `o`: then the weld below leaves every corner's number as it is and makes
// the points as they come, which `points` receives. A soup welded before it
// came (the kernel hands its meshes over welded) needs only this look at
// its points, not one at each of its corners.
bool weldedAlready(const std::vector<double>& coords, const Origin& o,
                   const std::vector<Face>& faces, std::vector<Point>& points)
{
    const size_t n = coords.size() / 3;
    if (n >= UINT32_MAX)
        return false;
    size_t next = 0;
    for (const Face& f : faces)
        for (std::size_t v : f) {
            if (v > next)
                return false;
            next += v == next;
        }
    if (next != n)
        return false;
    CornerTable table(n);
    for (size_t v = 0; v < n; ++v) {
        const Corner p = cornerAt(coords, o, v);
        bool fresh = false;
        table.number(p, cornerHash(p), fresh);
        if (!fresh)
            return false;
    }
    const std::vector<Corner> apart = table.takeCorners();
    points.reserve(n);
    for (const Corner& p : apart)
        points.emplace_back(p[0], p[1], p[2]);
    return true;
}

// Equal points numbered once, in order of first use by the faces (-0 and 0
// count as equal); each face then names the welded points. An open-
// addressing table keeps this linear for the millions of corners a soup of
// unshared triangles brings; a point is made only for each distinct corner.
//
// Large soups are welded side by side. The corners, in face order, are cut
// into runs, one per thread, and dealt by their hash to as many tables, so
// that equal corners meet in one table; each table takes its corners run
// by run, in face order, and numbers them in the order they are first
// used. The corners first used are then counted off run by run, which gives
// each distinct point the number one table taking all corners would give.
void weldUsed(const std::vector<double>& coords, const Origin& o, std::vector<Face>& faces,
              std::vector<Point>& points)
{
    points.clear();
    if (faces.empty() || weldedAlready(coords, o, faces, points))
        return;
    const size_t corners = 3 * faces.size();
    const unsigned cores = vyplat::usableProcessors();
    // Below some 10^5 faces the passes' start-up costs what the parts save.
    const size_t parts = std::min<size_t>({cores, 8, corners / 250000});
    auto cornerOf = [&](size_t c) { return cornerAt(coords, o, faces[c / 3][c % 3]); };
    if (parts < 2) {
        // A closed surface has about half as many points as faces.
        CornerTable table(faces.size() / 2 + 1);
        points.reserve(faces.size() / 2 + 1);
        for (size_t c = 0; c < corners; ++c) {
            const Corner p = cornerOf(c);
            bool fresh = false;
            faces[c / 3][c % 3] = table.number(p, cornerHash(p), fresh);
            if (fresh)
                points.emplace_back(p[0], p[1], p[2]);
        }
        return;
    }
    auto runOf = [&](size_t run, size_t& from, size_t& to) {
        from = corners * run / parts;
        to = corners * (run + 1) / parts;
    };
    // The hash of every corner; its top bits name the corner's table, kept
    // in `which` for the passes that follow.
    std::vector<uint64_t> hash(corners);
    std::vector<unsigned char> which(corners);
    auto tableOf = [&](size_t c) { return static_cast<size_t>(which[c]); };
    // dealt[run * parts + t]: the corners of the run that go to table t.
    std::vector<size_t> dealt(parts * parts, 0);
    runParts(parts, [&](size_t run) {
        size_t from = 0, to = 0;
        runOf(run, from, to);
        std::vector<size_t> count(parts, 0);
        for (size_t c = from; c < to; ++c) {
            hash[c] = cornerHash(cornerOf(c));
            which[c] = static_cast<unsigned char>((hash[c] >> 32) % parts);
            ++count[which[c]];
        }
        std::copy(count.begin(), count.end(),
                  dealt.begin() + static_cast<std::ptrdiff_t>(run * parts));
    });
    // Where each run's corners start in each table's list.
    std::vector<size_t> start(parts * parts, 0), taken(parts, 0);
    for (size_t t = 0; t < parts; ++t)
        for (size_t run = 0; run < parts; ++run) {
            start[run * parts + t] = taken[t];
            taken[t] += dealt[run * parts + t];
        }
    // Each table numbers its corners: `own[t][j]` the number of its j-th
    // corner, `fresh[t][j]` whether that corner is the point's first use.
    std::vector<std::vector<uint32_t>> own(parts);
    std::vector<std::vector<unsigned char>> fresh(parts);
    std::vector<std::vector<Corner>> found(parts);
    runParts(parts, [&](size_t t) {
        own[t].resize(taken[t]);
        fresh[t].resize(taken[t]);
        CornerTable table(taken[t] / 6 + 1);
        size_t j = 0;
        for (size_t c = 0; c < corners; ++c) {
            if (tableOf(c) != t)
                continue;
            bool isNew = false;
            own[t][j] = table.number(cornerOf(c), hash[c], isNew);
            fresh[t][j++] = isNew;
        }
        found[t] = table.takeCorners();
    });
    // Walks a run's corners in order with the table and place of each.
    auto walk = [&](size_t run, const auto& visit) {
        size_t from = 0, to = 0;
        runOf(run, from, to);
        std::vector<size_t> at(start.begin() + static_cast<std::ptrdiff_t>(run * parts),
                               start.begin() + static_cast<std::ptrdiff_t>((run + 1) * parts));
        for (size_t c = from; c < to; ++c) {
            const size_t t = tableOf(c);
            visit(c, t, at[t]++);
        }
    };
    std::vector<size_t> firstUses(parts, 0);
    runParts(parts, [&](size_t run) {
        size_t count = 0;
        walk(run, [&](size_t, size_t t, size_t j) { count += fresh[t][j]; });
        firstUses[run] = count;
    });
    std::vector<size_t> base(parts, 0);
    for (size_t run = 1; run < parts; ++run)
        base[run] = base[run - 1] + firstUses[run - 1];
    points.resize(base[parts - 1] + firstUses[parts - 1]);
    std::vector<std::vector<uint32_t>> number(parts);
    for (size_t t = 0; t < parts; ++t)
        number[t].resize(found[t].size());
    runParts(parts, [&](size_t run) {
        size_t next = base[run];
        walk(run, [&](size_t, size_t t, size_t j) {
            if (!fresh[t][j])
                return;
            const Corner& p = found[t][own[t][j]];
            number[t][own[t][j]] = static_cast<uint32_t>(next);
            points[next++] = Point(p[0], p[1], p[2]);
        });
    });
    runParts(parts, [&](size_t run) {
        walk(run,
             [&](size_t c, size_t t, size_t j) { faces[c / 3][c % 3] = number[t][own[t][j]]; });
    });
}

// Whether every face at a vertex lies in its one fan (`uses` the faces at
// each vertex); the mesh is cleared when not.
bool oneFanEach(Mesh& mesh, const std::vector<uint32_t>& uses)
{
    for (Mesh::Vertex_index v : mesh.vertices()) {
        uint32_t around = 0;
        if (mesh.halfedge(v) != Mesh::null_halfedge())
            for (Mesh::Halfedge_index h : CGAL::halfedges_around_target(mesh.halfedge(v), mesh))
                if (!mesh.is_border(h))
                    ++around;
        if (around != uses[v.idx()]) {
            mesh.clear();
            return false;
        }
    }
    return true;
}

// The welded faces added one by one: false (mesh cleared) when a face
// repeats a corner, an edge runs the same way twice or a vertex joins two
// separate fans, where the caller takes the slower general route.
bool addFaces(const std::vector<Point>& points, const std::vector<Face>& faces, Mesh& mesh)
{
    mesh.clear();
    if (points.size() >= UINT32_MAX || 3 * faces.size() >= UINT32_MAX)
        return false;
    mesh.reserve(static_cast<Mesh::size_type>(points.size()),
                 static_cast<Mesh::size_type>(2 * faces.size() + 3),
                 static_cast<Mesh::size_type>(faces.size()));
    for (const Point& p : points)
        mesh.add_vertex(p);
    std::vector<uint32_t> uses(points.size(), 0);
    for (const Face& f : faces) {
        if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2]) {
            mesh.clear();
            return false;
        }
        const Mesh::Vertex_index a(static_cast<Mesh::size_type>(f[0])),
            b(static_cast<Mesh::size_type>(f[1])), c(static_cast<Mesh::size_type>(f[2]));
        if (mesh.add_face(a, b, c) == Mesh::null_face()) {
            mesh.clear();
            return false;
        }
        ++uses[f[0]];
        ++uses[f[1]];
        ++uses[f[2]];
    }
    return oneFanEach(mesh, uses);
}

// The welded faces linked directly, when every face has three corners,
// every directed edge occurs once and the faces at each vertex form one
// fan; false (mesh cleared) otherwise. The mesh is the one adding the faces
// one by one makes, halfedge for halfedge, but each edge's two halfedges
// are made once, the twin of a face's edge found among the edges filed by
// their first point, and the border's halfedges are chained around the
// holes at the end.
bool linkFaces(const std::vector<Point>& points, const std::vector<Face>& faces, Mesh& mesh)
{
    mesh.clear();
    const size_t nv = points.size(), nf = faces.size();
    if (nv >= UINT32_MAX || 3 * nf >= UINT32_MAX)
        return false;
    for (const Face& f : faces)
        if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2])
            return false;
    // The face corners, three per face, filed by the point their edge
    // leaves (the edge of corner k runs from corner k to corner k + 1).
    std::vector<uint32_t> start(nv + 1, 0);
    for (const Face& f : faces)
        for (std::size_t v : f)
            ++start[v + 1];
    for (size_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    // Each filed corner keeps the point its edge runs to beside it, so that
    // the searches below read one short run of memory per point.
    struct Leaving {
        uint32_t corner, to;
    };
    std::vector<Leaving> leaving(3 * nf);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t f = 0; f < nf; ++f)
            for (unsigned k = 0; k < 3; ++k)
                leaving[fill[faces[f][k]]++] = {static_cast<uint32_t>(3 * f + k),
                                                static_cast<uint32_t>(faces[f][(k + 1) % 3])};
    }
    for (size_t v = 0; v < nv; ++v)
        for (uint32_t i = start[v]; i < start[v + 1]; ++i)
            for (uint32_t j = i + 1; j < start[v + 1]; ++j)
                if (leaving[i].to == leaving[j].to)
                    return false;
    mesh.reserve(static_cast<Mesh::size_type>(nv), static_cast<Mesh::size_type>(2 * nf + 3),
                 static_cast<Mesh::size_type>(nf));
    for (const Point& p : points)
        mesh.add_vertex(p);
    // The halfedge of each corner's edge: the twin's opposite when the twin
    // has one already, else a new edge.
    std::vector<Mesh::Halfedge_index> half(3 * nf);
    for (size_t f = 0; f < nf; ++f)
        for (unsigned k = 0; k < 3; ++k) {
            const std::size_t a = faces[f][k], b = faces[f][(k + 1) % 3];
            Mesh::Halfedge_index h;
            for (uint32_t i = start[b]; i < start[b + 1]; ++i)
                if (leaving[i].to == a) {
                    // The one edge from b to a (each runs once): its
                    // halfedge is made when its corner came first.
                    if (half[leaving[i].corner] != Mesh::null_halfedge())
                        h = mesh.opposite(half[leaving[i].corner]);
                    break;
                }
            if (h == Mesh::null_halfedge())
                h = mesh.add_edge(Mesh::Vertex_index(static_cast<Mesh::size_type>(a)),
                                  Mesh::Vertex_index(static_cast<Mesh::size_type>(b)));
            half[3 * f + k] = h;
        }
    for (size_t f = 0; f < nf; ++f) {
        const Mesh::Face_index fh = mesh.add_face();
        for (unsigned k = 0; k < 3; ++k) {
            mesh.set_next(half[3 * f + k], half[3 * f + (k + 1) % 3]);
            mesh.set_face(half[3 * f + k], fh);
        }
        mesh.set_halfedge(fh, half[3 * f + 2]); // as adding the face makes it
    }
    // The border: at most one border halfedge may leave a vertex of one
    // fan; each border halfedge is followed by the one leaving its target.
    std::vector<Mesh::Halfedge_index> borderFrom(nv);
    std::vector<Mesh::Halfedge_index> border;
    for (size_t c = 0; c < 3 * nf; ++c) {
        const Mesh::Halfedge_index h = mesh.opposite(half[c]);
        if (!mesh.is_border(h))
            continue;
        const std::size_t from = faces[c / 3][(c + 1) % 3];
        if (borderFrom[from] != Mesh::null_halfedge()) {
            mesh.clear();
            return false;
        }
        borderFrom[from] = h;
        border.push_back(h);
    }
    for (Mesh::Halfedge_index h : border) {
        const Mesh::Vertex_index to = mesh.target(h);
        mesh.set_next(h, borderFrom[to.idx()]);
        // A vertex on the border keeps its incoming border halfedge.
        mesh.set_halfedge(to, h);
    }
    // Any other vertex keeps the halfedge into it of the last face around
    // it, where adding the faces one by one leaves it: that face closed the
    // last gap of its fan, whose border halfedge it took.
    for (size_t c = 0; c < 3 * nf; ++c) {
        const Mesh::Vertex_index to = mesh.target(half[c]);
        if (borderFrom[to.idx()] == Mesh::null_halfedge())
            mesh.set_halfedge(to, half[c]);
    }
    std::vector<uint32_t> uses(nv);
    for (size_t v = 0; v < nv; ++v)
        uses[v] = start[v + 1] - start[v];
    return oneFanEach(mesh, uses);
}

bool indicesWithin(const std::vector<uint64_t>& idx, uint64_t n)
{
    for (uint64_t i : idx)
        if (i >= n)
            return false;
    return true;
}

} // namespace

void runParts(size_t parts, const std::function<void(size_t)>& work)
{
    std::vector<std::exception_ptr> failed(parts);
    auto guarded = [&](size_t part) {
        try {
            work(part);
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (size_t part = 1; part < parts; ++part)
            threads.emplace_back(guarded, part);
    } catch (const std::system_error&) {
        // Fewer threads to be had: this thread works the parts left.
    }
    for (size_t part = threads.size() + 1; part < parts; ++part)
        guarded(part);
    guarded(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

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
    // A soup whose equal corners already form an oriented surface needs no
    // repair.
    readFaces(idx, extra, faces);
    weldUsed(coords, o, faces, points);
    // Linked directly, the mesh is the one adding the faces one by one
    // makes; that is tried after for the soups the direct linking refuses
    // (a vertex where two fans meet along the border).
    if (!faces.empty() && (linkFaces(points, faces, mesh) || addFaces(points, faces, mesh)))
        return true;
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
    std::vector<Face> faces;
    readFaces(idx, nullptr, faces);
    // Equal corners become one point, in order of first use.
    std::vector<Point> points;
    weldUsed(coords, o, faces, points);
    for (const Face& f : faces) {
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
    // The mesh these faces make is the same however it is linked: the
    // general route below is taken for the soups the direct one refuses.
    if (linkFaces(points, faces, mesh))
        return true;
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
    // Numbers by the vertex's slot: removed slots are skipped, so they
    // need not be collected first.
    std::vector<uint64_t> number(mesh.num_vertices());
    coords.reserve(3 * mesh.number_of_vertices());
    idx.reserve(3 * mesh.number_of_faces());
    for (Mesh::Vertex_index v : mesh.vertices()) {
        number[v.idx()] = coords.size() / 3;
        const Point& p = mesh.point(v);
        coords.push_back(p.x() + o.x);
        coords.push_back(p.y() + o.y);
        coords.push_back(p.z() + o.z);
    }
    for (Mesh::Face_index f : mesh.faces())
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            idx.push_back(number[v.idx()]);
}

void weldSoup(const std::vector<double>& coords, const std::vector<uint64_t>& idx, const Origin& o,
              std::vector<Point>& points, std::vector<std::array<std::size_t, 3>>& faces)
{
    readFaces(idx, nullptr, faces);
    weldUsed(coords, o, faces, points);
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

namespace {

// One operand of twoMeshes, as far as it got: whether its soup is sound and
// whether it has no points, whether its mesh was made and the reason it is
// not ready, or what either step raised.
struct Operand {
    bool sound = false, empty = true, made = false;
    const char* notReady = nullptr;
    std::exception_ptr buildFailed, readyFailed;
};

// Checks, builds and (with `ready`) readies one operand; whatever a step
// raises is kept for the caller, and the steps after it are left out.
void makeOperand(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                 const Origin& o, Mesh& m, const std::vector<uint64_t>* extra,
                 const char* (*ready)(Mesh&), bool build, Operand& side)
{
    side.sound = soupIsSound(coords, idx);
    if (!side.sound)
        return;
    side.empty = coords->empty();
    if (side.empty || !build)
        return;
    try {
        side.made = soupToMesh(*coords, *idx, o, m, extra);
    } catch (...) {
        side.buildFailed = std::current_exception();
        return;
    }
    if (!side.made || !ready)
        return;
    try {
        side.notReady = ready(m);
    } catch (...) {
        side.readyFailed = std::current_exception();
    }
}

} // namespace

const char* twoMeshes(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                      const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                      Origin& o, Mesh& a, Mesh& b, const std::vector<uint64_t>* extraA,
                      const char* (*ready)(Mesh&))
{
    if (!coordsA || !idxA || !coordsB || !idxB)
        return "无效的三角形列表";
    o = originOf(*coordsA);
    Operand first, second;
    // Two large soups are checked, made into meshes and readied at once,
    // the second on a thread of its own: neither reads or writes what the
    // other does. The second is built only about an origin that the first
    // soup can have; where it cannot, the first soup is refused anyway.
    constexpr size_t kApartIndices = 3 * 20000;
    if (idxA->size() >= kApartIndices && idxB->size() >= kApartIndices) {
        const bool originUsable =
            coordsA->size() >= 3 && std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z);
        std::thread other;
        try {
            other = std::thread(makeOperand, coordsB, idxB, std::cref(o), std::ref(b), nullptr,
                                ready, originUsable, std::ref(second));
        } catch (const std::system_error&) {
            // No thread to be had: this one makes the second after the first.
        }
        makeOperand(coordsA, idxA, o, a, extraA, ready, true, first);
        if (other.joinable())
            other.join();
        else
            makeOperand(coordsB, idxB, o, b, nullptr, ready, originUsable, second);
    } else {
        // One after the other, each step for both before the next, as the
        // reasons below are given.
        makeOperand(coordsA, idxA, o, a, extraA, nullptr, false, first);
        makeOperand(coordsB, idxB, o, b, nullptr, nullptr, false, second);
        if (first.sound && second.sound && !first.empty && !second.empty) {
            first.made = soupToMesh(*coordsA, *idxA, o, a, extraA);
            second.made = first.made && soupToMesh(*coordsB, *idxB, o, b);
            if (first.made && second.made && ready) {
                first.notReady = ready(a);
                second.notReady = first.notReady ? nullptr : ready(b);
            }
        }
    }
    // The reasons in the order the steps run for one operand after the
    // other: a soup that is not sound, then an empty one, then a mesh that
    // could not be made, then the first's readiness, then the second's.
    if (!first.sound || !second.sound)
        return "无效的三角形列表";
    if (first.empty || second.empty)
        return "三角网为空";
    if (first.buildFailed)
        std::rethrow_exception(first.buildFailed);
    if (second.buildFailed)
        std::rethrow_exception(second.buildFailed);
    if (!first.made || !second.made)
        return "无可用的三角形";
    if (first.readyFailed)
        std::rethrow_exception(first.readyFailed);
    if (first.notReady)
        return first.notReady;
    if (second.readyFailed)
        std::rethrow_exception(second.readyFailed);
    return second.notReady;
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
