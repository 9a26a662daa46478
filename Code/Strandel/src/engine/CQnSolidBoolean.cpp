#include "CQnSolidBoolean.h"

#include "CQnMeshBoolean.h"

#include "CGeoTol.h"
#include "CGeoTriangleTopology.h"
#include "GeoAlgorithmAdapter.h"
#include "GeoSideBySide.h"

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"

#include <algorithm>
#include <cstdio>

using Vask::CGeoPoint3d;
using Vask::CGeoTriangleTopology;

namespace QmdTriMesh {

namespace {

// Reloads `store` with an adapter result and files each of its triangles in
// the list its code names (lists base .. base + 4).
void loadClassified(CQnMeshData& store, const std::vector<double>& coords,
                    const std::vector<uint64_t>& idx, const std::vector<uint64_t>& codes,
                    TriangleList* lists)
{
    CGeoTriangleTopology topo;
    topo.set(coords, idx);
    store.setTopology(topo, true, 0.0);
    const std::vector<CGeoPoint3d>& pts = topo.points();
    const std::vector<std::vector<int>>& tris = topo.indexs();
    for (size_t k = 0; k < tris.size() && k < codes.size(); ++k) {
        MeshVertex* v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = store.vertices().at(pts[static_cast<size_t>(tris[k][i])]);
        MeshTriangle* t = v[0] && v[1] && v[2] ? store.findFace(v[0], v[1], v[2]) : nullptr;
        if (t)
            lists[std::min<uint64_t>(codes[k], 4)].push_back(t);
    }
}

// Per axis, a local origin that leaves the coordinates' differences exact:
// the middle of the range when the range lies far from zero (every value
// then lies within a factor two of it), else zero.
double localOrigin(double lo, double hi)
{
    const double extent = hi - lo;
    if (lo > extent || hi < -extent)
        return (lo + hi) / 2.0;
    return 0.0;
}

// Hands the local store's triangles, moved back by +o, to `store` and files
// each in the list it was sorted into (lists[0 .. 4] in m_lists' order:
// inside, outside, same, opposite, undetermined), in the local store's
// triangle order; a triangle in no list counts as undetermined. The local
// store's records change hands where no two of its vertices come to one
// position on the way back; else `store` is loaded with a copy that welds
// them.
void loadClassified(CQnMeshData& store, CQnMeshData& local, const TriangleList* split,
                    const CGeoPoint3d& o, TriangleList* lists)
{
    // The five lists of a split (outside, inside, same, opposite,
    // undetermined) as positions among the solid boolean's lists; a
    // triangle keeps the first list it is found in.
    static const uint8_t kListOf[5] = {1, 0, 2, 3, 4};
    constexpr uint8_t kNone = 0xff;
    size_t slots = 0;
    for (const MeshTriangle* t : local.triangles())
        slots = std::max<size_t>(slots, t->slot + 1);
    std::vector<uint8_t> code(slots, kNone);
    for (int l = 0; l < 5; ++l)
        for (const MeshTriangle* t : split[l])
            if (t->slot < slots && code[t->slot] == kNone)
                code[t->slot] = kListOf[l];
    std::vector<MeshTriangle*> faces(local.triangles().begin(), local.triangles().end());
    std::vector<uint8_t> listOf(faces.size());
    for (size_t k = 0; k < faces.size(); ++k)
        listOf[k] = code[faces[k]->slot] == kNone ? 4 : code[faces[k]->slot];
    std::vector<uint8_t>().swap(code);
    const bool inPlace = &store == &local;
    if (!(inPlace ? store.moveBy(o) : store.takeShifted(local, o))) {
        std::vector<MeshTriangle*> copied;
        if (inPlace) {
            // The store welded by way of a copy that it then takes over.
            CQnMeshData copy;
            copy.setShiftedCopy(local, o, &copied);
            store.takeShifted(copy, CGeoPoint3d(0.0, 0.0, 0.0));
        } else {
            store.setShiftedCopy(local, o, &copied);
            local.clear();
        }
        faces.swap(copied);
    }
    for (size_t k = 0; k < faces.size(); ++k)
        if (faces[k])
            lists[listOf[k]].push_back(faces[k]);
}

} // namespace

void CQnSolidBoolean::cutInEngine(CQnMeshData& first, CQnMeshData& second, bool assumeOutside,
                                  Operands operands)
{
    if (first.triangles().empty() || second.triangles().empty())
        return;
    const CGeoPoint3d o(
        localOrigin(std::min(first.minX, second.minX), std::max(first.maxX, second.maxX)),
        localOrigin(std::min(first.minY, second.minY), std::max(first.maxY, second.maxY)),
        localOrigin(std::min(first.minZ, second.minZ), std::max(first.maxZ, second.maxZ)));
    // The two stores moved to the local origin as they would load from
    // their triangles listed corner by corner (exact points welded).
    const CGeoPoint3d back(-o.x, -o.y, -o.z);
    // Stores the caller gives up are cut in place, moved to the local
    // origin; else (or where the move would make two vertices one) copies
    // are cut.
    const bool givenUp = operands == Operands::GivenUp;
    CQnMeshData copyA, copyB;
    auto local = [&](CQnMeshData& store, CQnMeshData& copy) -> CQnMeshData& {
        if (givenUp && store.moveBy(back))
            return store;
        copy.setShiftedCopy(store, back);
        if (givenUp)
            store.clear();
        return copy;
    };
    CQnMeshData* movedA = nullptr;
    CQnMeshData* movedB = nullptr;
    using Vask::parallel::kSideBySideItems;
    Vask::parallel::sideBySide(
        first.triangles().size() >= kSideBySideItems &&
            second.triangles().size() >= kSideBySideItems,
        [&] { movedA = &local(first, copyA); }, [&] { movedB = &local(second, copyB); });
    CQnMeshData& a = *movedA;
    CQnMeshData& b = *movedB;
    TriangleList la[5], lb[5];
    if (!CQnMeshBoolean::splitAndClassifyBoth(a, b, la, lb, assumeOutside))
        return;
    loadClassified(first, a, la, o, m_lists);
    loadClassified(second, b, lb, o, m_lists + 5);
    m_ok = true;
}

CQnSolidBoolean::CQnSolidBoolean(CQnMeshData& first, CQnMeshData& second, bool assumeOutside,
                                 Path path, Operands operands)
{
    if (path == Path::Engine ||
        (path == Path::Settings && Vask::CGeoContext::gTal.algorithmLibrary() == 0)) {
        cutInEngine(first, second, assumeOutside, operands);
        return;
    }
    CGeoTriangleTopology a, b;
    first.getTopology(a);
    second.getTopology(b);
    if (a.indexSize() == 0 || b.indexSize() == 0)
        return;
    Vask::AdapterSplitResult split;
    {
        Vask::AlgorithmAdapterConnection adapter;
        if (!Vask::adapterSplitClassify(adapter.context(), a, b, assumeOutside, split))
            return;
    }
    loadClassified(first, split.coords[0], split.indices[0], split.codes[0], m_lists);
    loadClassified(second, split.coords[1], split.indices[1], split.codes[1], m_lists + 5);
    m_ok = true;
}

CQnSolidBoolean::~CQnSolidBoolean()
{
    for (int i = kListCount - 1; i >= 0; --i)
        TriangleList().swap(m_lists[i]);
}

bool CQnSolidBoolean::assemble(int firstPart, int coplanarPart, int secondPart, CQnMeshData& out,
                               bool reverseSecond) const
{
    const Parts made = parts(firstPart, coplanarPart, secondPart, reverseSecond);
    return made.ok && join(made, out);
}

CQnSolidBoolean::Parts CQnSolidBoolean::parts(int firstPart, int coplanarPart, int secondPart,
                                              bool reverseSecond,
                                              const std::function<void()>& firstTaken) const
{
    if (!m_ok)
        return Parts();
    TriangleList p;
    if (firstPart == 1 || firstPart == 2) {
        const TriangleList& l = m_lists[firstPart == 1 ? kFirstOutside : kFirstInside];
        p.insert(p.end(), l.begin(), l.end());
    }
    if (coplanarPart == 3 || coplanarPart == 4) {
        const TriangleList& l = m_lists[coplanarPart == 3 ? kFirstSame : kFirstOpposite];
        p.insert(p.end(), l.begin(), l.end());
    }
    const TriangleList& q = m_lists[secondPart == 1   ? kSecondOutside
                                    : secondPart == 2 ? kSecondInside
                                                      : kSecondOpposite];
    auto second = [&] {
        if (firstTaken)
            firstTaken();
        return topologyOfTriangles(q, reverseSecond);
    };
    // Each topology made in its place (the type copies, it does not move),
    // the first before the second.
    return Parts{topologyOfTriangles(p, false), second(), true};
}

bool CQnSolidBoolean::join(const Parts& parts, CQnMeshData& out)
{
    const CGeoTriangleTopology& tp = parts.first;
    const CGeoTriangleTopology& tq = parts.second;
    const double radius = Vask::CGeoContext::gTol.equalPoint();
    RefusedList r1, r2;
    if (tp.pointSize() > tq.pointSize()) {
        r1 = out.setTopology(tp, true, radius);
        r2 = out.setTopology(tq, false, radius);
    } else {
        r1 = out.setTopology(tq, true, radius);
        r2 = out.setTopology(tp, false, radius);
    }
    return r1.empty() && r2.empty() && isClosedOriented(out);
}

void writeSplitTriangles(const CString& path, const TriangleList& triangles)
{
    if (triangles.empty())
        return;
    // Written whole or not at all: a file that cannot be completed leaves
    // any earlier one as it was.
    vyplat::ReplacingFile file(path.str());
    FILE* f = file.file();
    if (!f)
        return;
    char line[512];
    for (const MeshTriangle* t : triangles) {
        const int n = vyplat::c_snprintf(line, sizeof line, "%f,%f,%f,%f,%f,%f,%f,%f,%f\n",
                                         t->v[0]->x, t->v[0]->y, t->v[0]->z, t->v[1]->x, t->v[1]->y,
                                         t->v[1]->z, t->v[2]->x, t->v[2]->y, t->v[2]->z);
        if (n > 0)
            std::fwrite(line, 1, static_cast<size_t>(std::min<int>(n, sizeof line - 1)), f);
    }
    file.commit();
}

} // namespace QmdTriMesh
