// Booleans of two closed meshes on CGAL's corefinement.
#include "Quorrin.h"
#include "QuorrinCorefine.h"
#include "QuorrinSoup.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include <algorithm>
#include <array>
#include <future>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;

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
        // else CGAL's preconditions would ask holds by construction.
        Mesh out;
        switch (corefinedBoolean(op, first, second, out)) {
        case Corefined::CrossesItself:
            return failWith(error, "三角网自相交");
        case Corefined::NotManifold:
            return failWith(error, "布尔运算结果不是流形");
        case Corefined::Done:
            break;
        }
        meshToSoup(out, o, *rc, *ri);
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
