// A mesh's check done the plain way with bare CGAL on the machine's threads,
// shared by the benchmarks that set ours against it: no two faces cross (a
// degenerate face counts as crossing, as in does_self_intersect) and, for a
// solid, closed, bounding a volume and facing outwards. Templates only, so
// each benchmark instantiates it in its own CGAL unit, with its settings.
#pragma once

#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "vyplat/Processors.h"

namespace cgalthreads {

// As many parts as our own crossing search deals a mesh into: no more than
// the processors the thread may run on.
inline size_t partsFor(size_t faces)
{
    const size_t cores = vyplat::usableProcessors();
    return std::min<size_t>({cores, 8, faces / 20000});
}

// The face boxes are made in parallel, one slice of the faces per thread;
// they are dealt by their lowest coordinate along the axis their lowest
// corners spread most on into as many runs as threads (nth_element, no full
// sort), and each thread tests the pairs within its run and those of its run
// with the boxes of later runs that start before its run ends, with CGAL's
// box intersection and its exact face-pair test. Every thread stops at the
// first crossing found. Below two parts, does_self_intersect. Answers
// whether no two faces cross.
template <class Mesh> bool crossingFree(const Mesh& m, size_t parts)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    using K = typename CGAL::Kernel_traits<typename Mesh::Point>::Kernel;
    using Face = typename Mesh::Face_index;
    using Box =
        CGAL::Box_intersection_d::Box_with_info_d<double, 3, Face,
                                                  CGAL::Box_intersection_d::ID_FROM_BOX_ADDRESS>;
    const size_t faces = m.number_of_faces();
    if (parts < 2)
        return !PMP::does_self_intersect(m);
    struct Key {
        double low;
        uint32_t box;
    };
    std::vector<Box> boxes(faces);
    std::vector<std::array<double, 6>> spread(parts);
    std::atomic<bool> degenerate(false);
    const K gt;
    auto runParts = [parts](const std::function<void(size_t)>& work) {
        std::vector<std::thread> threads;
        for (size_t part = 1; part < parts; ++part)
            threads.emplace_back(work, part);
        work(0);
        for (std::thread& t : threads)
            t.join();
    };
    runParts([&](size_t part) {
        std::array<double, 6>& s = spread[part];
        for (size_t k = 0; k < 3; ++k) {
            s[k] = std::numeric_limits<double>::infinity();
            s[k + 3] = -s[k];
        }
        for (size_t i = faces * part / parts; i < faces * (part + 1) / parts; ++i) {
            const Face f(static_cast<typename Mesh::size_type>(i));
            const auto h = m.halfedge(f);
            const auto &p = m.point(m.target(h)), &q = m.point(m.target(m.next(h))),
                       &r = m.point(m.target(m.prev(h)));
            if (gt.collinear_3_object()(p, q, r))
                degenerate = true;
            boxes[i] = Box(p.bbox() + q.bbox() + r.bbox(), f);
            for (size_t k = 0; k < 3; ++k) {
                s[k] = std::min(s[k], boxes[i].min_coord(int(k)));
                s[k + 3] = std::max(s[k + 3], boxes[i].min_coord(int(k)));
            }
        }
    });
    if (degenerate)
        return false;
    int axis = 0;
    double width[3];
    for (size_t k = 0; k < 3; ++k) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const std::array<double, 6>& s : spread) {
            lo = std::min(lo, s[k]);
            hi = std::max(hi, s[k + 3]);
        }
        width[k] = hi - lo;
        if (width[k] > width[axis])
            axis = int(k);
    }
    std::vector<Key> keys(faces);
    for (size_t i = 0; i < faces; ++i)
        keys[i] = {boxes[i].min_coord(axis), static_cast<uint32_t>(i)};
    const auto lower = [](const Key& a, const Key& b) { return a.low < b.low; };
    for (size_t part = 1; part < parts; ++part)
        std::nth_element(keys.begin() + std::ptrdiff_t(faces * (part - 1) / parts),
                         keys.begin() + std::ptrdiff_t(faces * part / parts), keys.end(), lower);
    std::atomic<bool> found(false);
    struct Crossing {};
    runParts([&](size_t part) {
        const size_t from = faces * part / parts, to = faces * (part + 1) / parts;
        std::vector<const Box*> own, later;
        own.reserve(to - from);
        double reach = -std::numeric_limits<double>::infinity();
        for (size_t i = from; i < to; ++i) {
            own.push_back(&boxes[keys[i].box]);
            reach = std::max(reach, own.back()->max_coord(axis));
        }
        for (size_t i = to; i < faces; ++i)
            if (keys[i].low <= reach)
                later.push_back(&boxes[keys[i].box]);
        const auto segment = gt.construct_segment_3_object();
        const auto triangle = gt.construct_triangle_3_object();
        const auto meet = gt.do_intersect_3_object();
        const auto points = get(CGAL::vertex_point, m);
        auto test = [&](const Box* b, const Box* c) {
            if (found.load(std::memory_order_relaxed))
                throw Crossing();
            if (PMP::internal::do_faces_intersect<K>(m.halfedge(b->info()), m.halfedge(c->info()),
                                                     m, points, segment, triangle, meet)) {
                found = true;
                throw Crossing();
            }
        };
        try {
            CGAL::box_self_intersection_d<CGAL::Sequential_tag>(own.begin(), own.end(), test,
                                                                std::ptrdiff_t(2000));
            if (!later.empty())
                CGAL::box_intersection_d<CGAL::Sequential_tag>(
                    own.begin(), own.end(), later.begin(), later.end(), test, std::ptrdiff_t(2000));
        } catch (const Crossing&) {
        }
    });
    return !found;
}

// The whole check: no crossing faces and, when `solid`, closed, bounding a
// volume and facing outwards. Answers whether the mesh passes.
template <class Mesh> bool checkedOnThreads(const Mesh& m, size_t parts, bool solid)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    return crossingFree(m, parts) &&
           (!solid ||
            (CGAL::is_closed(m) && PMP::does_bound_a_volume(m) && PMP::is_outward_oriented(m)));
}

} // namespace cgalthreads
