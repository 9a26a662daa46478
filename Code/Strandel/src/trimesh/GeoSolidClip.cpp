/*
 * Clips vertical triangular prisms to the height range a solid covers under each one, and
 * separately writes the pieces of two solids split against each other to text files. Clipping asks
 * a mesh query for the heights at a prism's plan centroid, so that single point stands for the
 * whole triangle. The split runs through a boolean object whose eight lists go to one file each.
 */
#include "GeoSolidClip.h"

#include "CGeoMeshTrangular3d.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "CQnSolidBoolean.h"

#include "vyplat/System.h"

#include <algorithm>

namespace Vask {

bool TriPrismsInterSolid3d(const std::vector<CGeoPrism>& in, const CGeoMeshTinSolid3d& solid,
                           std::vector<CGeoPrism>& out)
{
    // Cleared before `in` is read, so the two must be different vectors.
    out.clear();
    if (in.empty())
        return false;
    out = in;
    const double tol = CGeoContext::gTol.equalPoint();
    QmdTriMesh::CQnMeshData store;
    store.setTopology(solid.topology(), true, tol);
    const QmdTriMesh::CQnMeshQuery query(&store);
    std::vector<char> keep(out.size(), 0);
    for (size_t k = out.size(); k-- > 0;) {
        CGeoPrism& prism = out[k];
        const double third = 0.3333333333333333;
        const double cx = (prism.vertex(0).x + prism.vertex(1).x + prism.vertex(2).x) * third;
        const double cy = (prism.vertex(0).y + prism.vertex(1).y + prism.vertex(2).y) * third;
        std::vector<double> zs;
        if (!query.queryAtPlanPoint(cx, cy, zs, tol) || zs.size() < 2)
            continue;
        // Only the first and last heights count: with 0, 3, 6 and 9 the solid is taken as 0 to 9,
        // and the gap between 3 and 6 does not split the prism.
        const double z0 = zs.front(), z1 = zs.back();
        if (prism.bottom() >= z1 || z0 >= prism.top())
            continue;
        // The ranges are known to overlap here, so the middle two of the four sorted values bound
        // the common part: solid 2 to 10 and prism 5 to 14 sort to 2, 5, 10, 14, giving 5 to 10.
        double v[4] = {z0, z1, prism.bottom(), prism.top()};
        std::sort(v, v + 4);
        prism.set(v[1], v[2], prism.vertex(0), prism.vertex(1), prism.vertex(2));
        keep[k] = 1;
    }
    // Kept prisms move forward in their original order; `n` never passes `k`, so none is
    // overwritten before it is read.
    size_t n = 0;
    for (size_t k = 0; k < out.size(); ++k)
        if (keep[k])
            out[n++] = out[k];
    out.resize(n);
    return true;
}

void OutputSplitData(const CString& folder, CGeoMeshTinSolid3d& a, CGeoMeshTinSolid3d& b,
                     bool option)
{
    using QmdTriMesh::CQnSolidBoolean;
    const double tol = CGeoContext::gTol.equalPoint();
    CGeoTriangleTopology ta, tb;
    a.get(ta);
    b.get(tb);
    QmdTriMesh::CQnMeshData sa, sb;
    sa.setTopology(ta, false, tol);
    sb.setTopology(tb, false, tol);
    const CQnSolidBoolean split(sa, sb, option);
    if (!vyplat::isFolder(folder.str()))
        return;
    static const struct {
        const wchar_t* name;
        int list;
    } files[] = {
        {L"//MeshA_In.txt", CQnSolidBoolean::kFirstInside},
        {L"//MeshA_Out.txt", CQnSolidBoolean::kFirstOutside},
        {L"//MeshA_Same.txt", CQnSolidBoolean::kFirstSame},
        {L"//MeshA_Opposite.txt", CQnSolidBoolean::kFirstOpposite},
        {L"//MeshB_In.txt", CQnSolidBoolean::kSecondInside},
        {L"//MeshB_Out.txt", CQnSolidBoolean::kSecondOutside},
        {L"//MeshB_Same.txt", CQnSolidBoolean::kSecondSame},
        {L"//MeshB_Opposite.txt", CQnSolidBoolean::kSecondOpposite},
    };
    for (const auto& f : files)
        QmdTriMesh::writeSplitTriangles(folder + f.name, split.list(f.list));
}

} // namespace Vask
