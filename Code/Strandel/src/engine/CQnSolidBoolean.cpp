#include "CQnSolidBoolean.h"

#include "CGeoTol.h"
#include "CGeoTriangleTopology.h"
#include "GeoAlgorithmAdapter.h"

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

// The topology of a list of triangles: their corners numbered in identity
// order, then duplicates removed.
CGeoTriangleTopology topologyOf(const TriangleList& list)
{
    std::vector<MeshVertex*> corners;
    corners.reserve(3 * list.size());
    for (const MeshTriangle* t : list)
        corners.insert(corners.end(), t->v, t->v + 3);
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::vector<CGeoPoint3d> pts;
    pts.reserve(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        corners[i]->index = static_cast<int32_t>(i);
        pts.push_back(corners[i]->point());
    }
    std::vector<std::vector<int>> tris;
    tris.reserve(list.size());
    for (const MeshTriangle* t : list)
        tris.push_back({t->v[0]->index, t->v[1]->index, t->v[2]->index});
    CGeoTriangleTopology topo;
    topo.set(pts, tris);
    topo.DuplicateRemoval();
    return topo;
}

} // namespace

CQnSolidBoolean::CQnSolidBoolean(CQnMeshData& first, CQnMeshData& second, bool assumeOutside)
{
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
}

CQnSolidBoolean::~CQnSolidBoolean()
{
    for (int i = kListCount - 1; i >= 0; --i)
        TriangleList().swap(m_lists[i]);
}

bool CQnSolidBoolean::assemble(int firstPart, int coplanarPart, int secondPart,
                               CQnMeshData& out) const
{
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
    const CGeoTriangleTopology tp = topologyOf(p);
    const CGeoTriangleTopology tq = topologyOf(q);
    const double radius = Vask::CGeoContext::gTol.equalPoint();
    if (tp.pointSize() > tq.pointSize()) {
        out.setTopology(tp, true, radius);
        out.setTopology(tq, false, radius);
    } else {
        out.setTopology(tq, true, radius);
        out.setTopology(tp, false, radius);
    }
    return true;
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
