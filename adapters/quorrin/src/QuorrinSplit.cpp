// The clip of a mesh by a closed mesh and the split of a mesh by a plane,
// on CGAL's corefinement.
#include "Quorrin.h"
#include "QuorrinCorefine.h"
#include "QuorrinPlaneCut.h"
#include "QuorrinSelfCheck.h"
#include "QuorrinSoup.h"

#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include "vyplat/Processors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <future>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;

// The part of `m` on the negative side of the plane.
void keepBelow(Mesh& m, const K::Plane_3& plane, bool volume)
{
    PMP::clip(m, plane, CGAL::parameters::clip_volume(volume && CGAL::is_closed(m)));
}

// Both closed sides of a closed mesh from one corefinement, with the part
// of the mesh's box (enlarged as the clip by a plane enlarges it) below the
// plane: their intersection is the side below, the mesh less it the side
// above, and both take the same section vertices. The mesh is taken: it is
// corefined in place, or moved to the side that holds all of it. False,
// with the outputs empty and the mesh spoilt, when either side would not be
// a manifold; the two clips decide then, on the mesh built anew.
bool splitClosed(Mesh& m, const K::Plane_3& plane, Mesh& above, Mesh& below)
{
    CGAL::Bbox_3 box = PMP::bbox(m);
    const double dx = std::max(1.0, (box.xmax() - box.xmin()) / 100);
    const double dy = std::max(1.0, (box.ymax() - box.ymin()) / 100);
    const double dz = std::max(1.0, (box.zmax() - box.zmin()) / 100);
    box = CGAL::Bbox_3(box.xmin() - dx, box.ymin() - dy, box.zmin() - dz, box.xmax() + dx,
                       box.ymax() + dy, box.zmax() + dz);
    Mesh clipper;
    switch (PMP::internal::clip_to_bbox(plane, box, clipper, CGAL::parameters::default_values())) {
    case CGAL::ON_NEGATIVE_SIDE:
        below = std::move(m);
        return true;
    case CGAL::ON_POSITIVE_SIDE:
        above = std::move(m);
        return true;
    default:
        break;
    }
    std::array<boost::optional<Mesh*>, 4> out;
    out[PMP::Corefinement::INTERSECTION] = &below;
    out[PMP::Corefinement::TM1_MINUS_TM2] = &above;
    const std::array<bool, 4> manifold =
        PMP::corefine_and_compute_boolean_operations(m, clipper, out);
    if (manifold[PMP::Corefinement::INTERSECTION] && manifold[PMP::Corefinement::TM1_MINUS_TM2])
        return true;
    above.clear();
    below.clear();
    return false;
}

// Whether every edge of the faces is used once each way: at every point the
// points its edges lead to are distinct and are the points whose edges lead
// to it, as many. The edges are filed both ways by point and each point's
// lists compared through a stamp per point, so that the test is linear.
bool closedOriented(const std::vector<std::array<std::size_t, 3>>& faces, std::size_t points)
{
    if (points >= (std::size_t(1) << 31) || 3 * faces.size() >= UINT32_MAX)
        return false;
    // outStart/inStart[v]: where the points v leads to / that lead to v begin.
    std::vector<uint32_t> outStart(points + 1, 0), inStart(points + 1, 0);
    for (const std::array<std::size_t, 3>& f : faces)
        for (int k = 0; k < 3; ++k) {
            const std::size_t a = f[k], b = f[(k + 1) % 3];
            if (a >= points || b >= points || a == b)
                return false;
            ++outStart[a + 1];
            ++inStart[b + 1];
        }
    for (std::size_t v = 0; v < points; ++v) {
        outStart[v + 1] += outStart[v];
        inStart[v + 1] += inStart[v];
    }
    std::vector<uint32_t> out(3 * faces.size()), in(3 * faces.size());
    std::vector<uint32_t> outAt(outStart.begin(), outStart.end() - 1);
    std::vector<uint32_t> inAt(inStart.begin(), inStart.end() - 1);
    for (const std::array<std::size_t, 3>& f : faces)
        for (int k = 0; k < 3; ++k) {
            const std::size_t a = f[k], b = f[(k + 1) % 3];
            out[outAt[a]++] = static_cast<uint32_t>(b);
            in[inAt[b]++] = static_cast<uint32_t>(a);
        }
    std::vector<uint32_t> stamp(points, UINT32_MAX);
    for (std::size_t v = 0; v < points; ++v) {
        if (outStart[v + 1] - outStart[v] != inStart[v + 1] - inStart[v])
            return false;
        const uint32_t mark = static_cast<uint32_t>(v);
        for (uint32_t e = outStart[v]; e < outStart[v + 1]; ++e) {
            if (stamp[out[e]] == mark)
                return false; // an edge used twice the same way
            stamp[out[e]] = mark;
        }
        for (uint32_t e = inStart[v]; e < inStart[v + 1]; ++e)
            if (stamp[in[e]] != mark)
                return false; // an edge not used the other way
    }
    return true;
}

} // namespace

extern "C" {

bool Clip_CGAL_Surface(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                       const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                       std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                       bool clipVolume, std::string* error, std::pair<bool, std::string>* status)
{
    try {
        if (!outCoords || !outIdx)
            return failWith(error, "缺少输出列表");
        clearOutputs(outCoords, outIdx);
        Origin o;
        Mesh a, b;
        if (const char* why = twoMeshes(coordsA, idxA, coordsB, idxB, o, a, b))
            return failWith(error, why);
        if (const char* why = solidReady(b))
            return failWith(error, why);
        if (PMP::does_self_intersect(b))
            return failWith(error, "三角网自相交");
        if (!PMP::clip(a, b, CGAL::parameters::clip_volume(clipVolume && CGAL::is_closed(a)),
                       CGAL::parameters::default_values()))
            return failWith(error, "裁剪结果不是流形");
        meshToSoup(a, o, *outCoords, *outIdx);
        if (status)
            *status = a.is_empty() ? Status(false, "裁剪结果为空") : Status(true, "成功");
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return failWith(error, "裁剪失败");
    }
}

bool Subdivision_CGAL_Plane(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                            const std::vector<double>* plane, std::vector<double>* coordsAbove,
                            std::vector<uint64_t>* idxAbove, std::vector<double>* coordsBelow,
                            std::vector<uint64_t>* idxBelow, bool solid, std::string* error,
                            std::pair<bool, std::string>* statusAbove,
                            std::pair<bool, std::string>* statusBelow)
{
    try {
        if (!coordsAbove || !idxAbove || !coordsBelow || !idxBelow)
            return failWith(error, "缺少输出列表");
        clearOutputs(coordsAbove, idxAbove);
        clearOutputs(coordsBelow, idxBelow);
        if (!plane || plane->size() != 9)
            return failWith(error, "无效的平面");
        const double* p = plane->data();
        // A closed solid is split on exact side tests, each side checked;
        // only when that cannot be done soundly do the corefinement and the
        // clips below take it, their sides then checked whole.
        bool checkSides = false;
        if (solid && soupIsSound(coords, idx) && !idx->empty()) {
            const PlanePoints raw{Point(p[0], p[1], p[2]), Point(p[3], p[4], p[5]),
                                  Point(p[6], p[7], p[8])};
            if (CGAL::collinear(raw.p0, raw.p1, raw.p2))
                return failWith(error, "无效的平面");
            std::vector<Point> points;
            std::vector<std::array<std::size_t, 3>> faces;
            weldSoup(*coords, *idx, Origin(), points, faces);
            if (closedOriented(faces, points.size())) {
                IndexedMesh up, down;
                const PlaneCutResult result = splitByPlane(points, faces, raw, up, down);
                switch (result) {
                case PlaneCutResult::Done:
                    *coordsAbove = std::move(up.coords);
                    *idxAbove = std::move(up.idx);
                    *coordsBelow = std::move(down.coords);
                    *idxBelow = std::move(down.idx);
                    if (statusAbove)
                        *statusAbove = Status(true, "成功");
                    if (statusBelow)
                        *statusBelow = Status(true, "成功");
                    return true;
                case PlaneCutResult::AllAbove:
                case PlaneCutResult::AllBelow: {
                    // Beside the solid or touching it only: nothing to cut.
                    const bool above = result == PlaneCutResult::AllAbove;
                    if (statusAbove)
                        *statusAbove =
                            above ? Status(true, "成功") : Status(false, "平面一侧无三角形");
                    if (statusBelow)
                        *statusBelow =
                            above ? Status(false, "平面一侧无三角形") : Status(true, "成功");
                    return failWith(error, "平面未切分三角网");
                }
                case PlaneCutResult::Unsound:
                    checkSides = true;
                    break;
                }
            }
        }
        Origin o;
        Mesh whole;
        if (const char* why = oneMesh(coords, idx, o, whole))
            return failWith(error, why);
        const Point p0(p[0] - o.x, p[1] - o.y, p[2] - o.z), p1(p[3] - o.x, p[4] - o.y, p[5] - o.z),
            p2(p[6] - o.x, p[7] - o.y, p[8] - o.z);
        if (CGAL::collinear(p0, p1, p2))
            return failWith(error, "无效的平面");
        const K::Plane_3 cut(p0, p1, p2);
        Mesh above, below;
        const bool closed = solid && CGAL::is_closed(whole);
        if (!closed || !splitClosed(whole, cut, above, below)) {
            // A split that failed has corefined the mesh: the clips take it
            // as it was given.
            if (closed) {
                whole.clear();
                if (const char* why = oneMesh(coords, idx, o, whole))
                    return failWith(error, why);
            }
            above = whole;
            below = std::move(whole);
            keepBelow(below, cut, solid);
            keepBelow(above, cut.opposite(), solid);
        }
        if (checkSides)
            for (const Mesh* side : {&above, &below})
                if (!side->is_empty() && checkedMeshFault(*side, true))
                    return failWith(error, "切分结果不是有效的实体");
        // Two large sides go out at once, the second on a thread of its own.
        if (above.number_of_faces() >= 20000 && below.number_of_faces() >= 20000) {
            std::future<void> second = std::async(
                std::launch::async, [&] { meshToSoup(below, o, *coordsBelow, *idxBelow); });
            meshToSoup(above, o, *coordsAbove, *idxAbove);
            second.get();
        } else {
            meshToSoup(above, o, *coordsAbove, *idxAbove);
            meshToSoup(below, o, *coordsBelow, *idxBelow);
        }
        const auto verdict = [](const Mesh& m) {
            return m.is_empty() ? Status(false, "平面一侧无三角形") : Status(true, "成功");
        };
        if (statusAbove)
            *statusAbove = verdict(above);
        if (statusBelow)
            *statusBelow = verdict(below);
        if (above.is_empty() || below.is_empty())
            return failWith(error, "平面未切分三角网");
        return true;
    } catch (...) {
        clearOutputs(coordsAbove, idxAbove);
        clearOutputs(coordsBelow, idxBelow);
        return failWith(error, "平面切分失败");
    }
}
}

extern "C" {

bool Section_CGAL_Planes(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                         const std::vector<double>* planes, std::vector<double>* outCoords,
                         std::vector<uint64_t>* outIdx, std::vector<uint64_t>* tags,
                         std::string* error)
{
    try {
        if (!outCoords || !outIdx || !tags)
            return failWith(error, "缺少输出列表");
        clearOutputs(outCoords, outIdx);
        tags->clear();
        if (!planes || planes->size() % 9 != 0)
            return failWith(error, "无效的平面");
        if (!soupIsSound(coords, idx))
            return failWith(error, "无效的三角形列表");
        if (idx->empty())
            return failWith(error, "三角网为空");
        std::vector<Point> points;
        std::vector<std::array<std::size_t, 3>> faces;
        weldSoup(*coords, *idx, Origin(), points, faces);
        if (!closedOriented(faces, points.size()))
            return failWith(error, "三角网不封闭");
        const size_t count = planes->size() / 9;
        std::vector<PlanePoints> given(count);
        for (size_t k = 0; k < count; ++k) {
            const double* p = planes->data() + 9 * k;
            given[k] = {Point(p[0], p[1], p[2]), Point(p[3], p[4], p[5]), Point(p[6], p[7], p[8])};
            if (CGAL::collinear(given[k].p0, given[k].p1, given[k].p2))
                return failWith(error, "无效的平面");
        }
        // The planes side by side, each section made alone.
        std::vector<IndexedMesh> sections(count);
        std::vector<std::vector<uint32_t>> regions(count);
        std::vector<unsigned char> made(count, 0);
        std::atomic<size_t> next(0);
        const size_t parts = std::max<size_t>(
            1, std::min<size_t>({count, vyplat::usableProcessors(), faces.size() / 5000 + 1}));
        runParts(parts, [&](size_t) {
            for (size_t k = next++; k < count; k = next++)
                made[k] = sectionByPlane(points, faces, given[k], sections[k], regions[k]);
        });
        for (size_t k = 0; k < count; ++k) {
            if (!made[k]) {
                clearOutputs(outCoords, outIdx);
                tags->clear();
                return failWith(error, "截面不能可靠地求出");
            }
            const uint64_t base = outCoords->size() / 3;
            outCoords->insert(outCoords->end(), sections[k].coords.begin(),
                              sections[k].coords.end());
            for (uint64_t v : sections[k].idx)
                outIdx->push_back(base + v);
            for (uint32_t r : regions[k]) {
                tags->push_back(k);
                tags->push_back(r);
            }
        }
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        if (tags)
            tags->clear();
        return failWith(error, "截面失败");
    }
}
}
