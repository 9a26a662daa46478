/*
 * Cuts the part of a map that lies within the outline of a solid, and hands dividing, facade and
 * simplification work to adapter functions. setMap scales, thins and triangulates the points into
 * this object's own base surface. The converges overloads scale their solid the same way and pass
 * it to drape, which cuts that surface with a curtain through the outline, triangulates the patch
 * in a scratch mesh and scales it back. A valid map is therefore needed before converges, which
 * otherwise returns false. The adapter calls at the end work on their arguments and leave the
 * stored map points alone.
 */
#include "CCimToolsInterface.h"

#include "CGeoPointSets.h"
#include "GeoAlgorithmAdapter.h"
#include "MeshAdapterCall.h"
#include "GeoCompare.h"
#include "GeoParallel.h"

#include <cstdio>

namespace Vask {

namespace {

// The ellipsoid of the converter the tools hold.
CCimCoordinate mapCoordinate()
{
    CCimCoordinate c(eGeodeticWgs84);
    c.semiMajorAxis = 6378137.0;
    c.semiMinorAxis = 6356752.3142;
    c.axisFlattening = 0.0033528106718309896;
    c.eccentricitySquared = 0.0066943799013;
    c.secondEccentricitySquared = 0.00673949674223;
    c.flattening = 0.0033528106647474805;
    return c;
}

// The text is spliced in by position instead of going through a printf call, so a percent sign
// inside it stays an ordinary character. The pattern has to contain %s, because the position found
// is used without a test.
std::wstring formatted(const wchar_t* pattern, const std::wstring& text)
{
    std::wstring out;
    const std::wstring p(pattern);
    const size_t at = p.find(L"%s");
    out = p.substr(0, at) + text + p.substr(at + 2);
    return out;
}

// The boundary of the points' triangulation (mesh engine), empty on failure.
CGeoPolyline3d outlineOf(const std::vector<CGeoPoint3d>& points)
{
    CGeoPointSets3d set(points);
    CGeoPolyline3d outline;
    set.boundary(outline);
    return outline;
}

// Points welded at 1e-10 in space, then at the kernel's tolerance in plan.
void thin(std::vector<CGeoPoint3d>& points)
{
    // The set is built from the points as they come in, so its result has to be fetched back
    // before the pass in plan starts. Two points at the same x and y with z 0 and 5 survive the
    // weld in space and are left to the second pass.
    CGeoPointSets3d set(points);
    set.uniquePoint(1e-10);
    set.getPoints(points);
    pointSimilarity2d(points, CGeoContext::gTol);
}

} // namespace

CCimToolsInterface::CCimToolsInterface() : m_coordinate(mapCoordinate())
{
    clearPara();
    clearRes();
    m_valid = false;
    setLastError(eMeshSuccess, CString());
}

CCimToolsInterface::CCimToolsInterface(const CCimToolsInterface& other)
    : CGeoMeshTinSurface3d(other),
      m_mapPoints(other.m_mapPoints),
      m_coordinate(other.m_coordinate),
      m_lastErrorMessage(other.m_lastErrorMessage),
      m_transform(other.m_transform),
      m_scaling(other.m_scaling)
{
}

// The members are listed by hand here and in the copy constructor, so a new field has to be added
// to both or copies will lose it.
CCimToolsInterface& CCimToolsInterface::operator=(const CCimToolsInterface& other)
{
    if (this == &other)
        return *this;
    CGeoMeshTinSurface3d::operator=(other);
    m_mapPoints = other.m_mapPoints;
    m_coordinate = other.m_coordinate;
    m_lastErrorMessage = other.m_lastErrorMessage;
    m_transform = other.m_transform;
    m_scaling = other.m_scaling;
    return *this;
}

CCimToolsInterface::~CCimToolsInterface()
{
    clearPara();
    clearRes();
    m_valid = false;
    m_lastErrorMessage.clear();
    m_scaling = 1.0;
}

// Only x and y are scaled, z keeps its value; m_coordinate and m_transform play no part. With a
// scaling of 100 the point (2, 3, 7) becomes (200, 300, 7). Each pass of the loop touches one
// point only, so the passes can run in any order.
void CCimToolsInterface::transformToXYZ(std::vector<CGeoPoint3d>& points) const
{
    const long n = static_cast<long>(points.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)].x *= m_scaling;
        points[static_cast<size_t>(i)].y *= m_scaling;
    }
}

// Undoes transformToXYZ by division, so m_scaling must not be zero.
void CCimToolsInterface::transformToBLH(std::vector<CGeoPoint3d>& points) const
{
    const long n = static_cast<long>(points.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)].x /= m_scaling;
        points[static_cast<size_t>(i)].y /= m_scaling;
    }
}

// m_mapPoints keeps the scaled and thinned points, because drape later compares them with outlines
// in the same scaled units. It is replaced before the mesh is built, so after a failed build it
// already holds the new points.
bool CCimToolsInterface::setMap(const std::vector<CGeoPoint3d>& points)
{
    clearPara();
    clearRes();
    m_valid = false;
    m_mapPoints = points;
    transformToXYZ(m_mapPoints);
    thin(m_mapPoints);
    const CGeoPolyline3d boundary = outlineOf(m_mapPoints);
    if (refresh(boundary, {}, {}, m_mapPoints, CGeoContext::gTal))
        return true;
    // The qualified call reads the message of the mesh base class, which is then wrapped in this
    // class's own message.
    m_lastErrorMessage = formatted(L"地图构网错误:%s。", CGeoMesh3d::getLastErrorMsg().str());
    return false;
}

// Only the points are used. The triangles of the topology are dropped and the map is triangulated
// anew.
bool CCimToolsInterface::setMap(const CGeoTriangleTopology& topology)
{
    return setMap(topology.points());
}

bool CCimToolsInterface::setMap(const CGeoMeshTinSurface3d& surface)
{
    CGeoTriangleTopology topo;
    surface.get(topo);
    return setMap(topo);
}

// Points and outline come by value because both are altered on the way. They must already be
// scaled by transformToXYZ and the map must be valid; the callers see to both. The patch is
// written only after the scratch mesh has been built, so the earlier failures leave it as it was.
bool CCimToolsInterface::drape(std::vector<CGeoPoint3d> points, CGeoPolyline3d outline,
                               bool closeOutline, CGeoTriangleTopology& patch)
{
    // A curtain through the outline from above the map to below it.
    const CGeoExtents3d ext = extents();
    std::vector<CGeoPoint3d> top = outline.controlPoints(), bottom = top;
    // The margin of 10 takes the curtain past the highest and lowest parts of the map: heights
    // from 20 to 50 give a curtain from 60 down to 10.
    for (CGeoPoint3d& p : top)
        p.z = ext.maxPoint().z + 10.0;
    for (CGeoPoint3d& p : bottom)
        p.z = ext.minPoint().z - 10.0;
    CGeoMeshTinSurface3d curtain;
    curtain.fromBoundary(CGeoPolyline3d(top), CGeoPolyline3d(bottom));
    std::vector<CGeoPolyline3d> lines;
    if (!intersectWith(curtain, lines)) {
        m_lastErrorMessage = L"实体边界在地图上投影失败。";
        return false;
    }
    // The next steps need one connected line as the outline. No line at all, or a cut that falls
    // into several pieces, ends here with the count in the message.
    if (lines.size() != 1) {
        wchar_t text[128];
        std::swprintf(text, 128, L"构网边界在地图网上的投影错误:边界线数量为%d个。",
                      static_cast<int>(lines.size()));
        m_lastErrorMessage = text;
        return false;
    }
    // From here on the outline carries the heights of the map and no longer those of the solid.
    outline.setControlPoints(lines.front().controlPoints());
    // Points at z exactly 0 lie on the map; the others keep their height
    // and bound the inner outline.
    std::vector<CGeoPoint3d> raised;
    for (CGeoPoint3d& p : points) {
        // The test is exact, so a height of 1e-9 already counts as raised. The projection gets a
        // temporary copy as its input because p is also its output. Raised points stay in the list
        // as well as bounding the inner outline.
        if (p.z == 0.0)
            verticalProjection(CGeoPoint3d(p), p);
        else
            raised.push_back(p);
    }
    CGeoPolyline3d inner;
    if (!raised.empty()) {
        inner = outlineOf(raised);
        inner.setClosed(true);
        inner.converges(outline, CGeoContext::gTol);
    }
    outline.mergeCoincidencePnt2D(CGeoContext::gTol);
    // Map points fill the space between the two outlines. An inner outline of two points or fewer
    // encloses nothing, and then every map point inside the outer outline is taken.
    for (const CGeoPoint3d& m : m_mapPoints)
        if (outline.isInside(m) && !(inner.numControlPoints() > 2 && inner.isInside(m)))
            points.push_back(m);
    thin(points);
    std::vector<CGeoPoint3d> kept;
    // Points on the outline are left out because the outline itself goes into the triangulation as
    // its boundary.
    for (const CGeoPoint3d& p : points)
        if (outline.isInside(p) && !outline.isOn(p, CGeoContext::gTol))
            kept.push_back(p);
    if (closeOutline) {
        std::vector<CGeoPoint3d> v = outline.controlPoints();
        // An outline of four distinct corners becomes five points, the last a copy of the first;
        // one whose ends already meet stays as it is.
        if (v.size() > 2 && !v.front().isEqualTo(v.back(), CGeoContext::gTol)) {
            v.push_back(v.front());
            outline.setControlPoints(v);
        }
    }
    CGeoMeshTinSurface3d scratch;
    // A separate mesh is built so that the map in this object stays in place for the next solid.
    if (!scratch.refresh(outline, {}, {}, kept, CGeoContext::gTal)) {
        m_lastErrorMessage =
            formatted(L"实体构网错误:%s。", scratch.CGeoMesh3d::getLastErrorMsg().str());
        return false;
    }
    patch.clear();
    scratch.get(patch);
    // Only the coordinates are scaled back. Their order does not change, so the triangle indices
    // still fit.
    std::vector<CGeoPoint3d> pts = patch.points();
    transformToBLH(pts);
    patch.set(pts, patch.indexs());
    patch.DuplicateRemoval();
    return true;
}

// The outline comes from triangulating the scaled points, since bare points have no boundary of
// their own.
bool CCimToolsInterface::converges(const std::vector<CGeoPoint3d>& solid,
                                   CGeoTriangleTopology& patch)
{
    if (!isValid())
        return false;
    std::vector<CGeoPoint3d> points = solid;
    transformToXYZ(points);
    return drape(points, outlineOf(points), false, patch);
}

// Here the solid's own triangles give the outline, and drape is asked to close it.
bool CCimToolsInterface::converges(const CGeoTriangleTopology& solid, CGeoTriangleTopology& patch)
{
    if (!isValid())
        return false;
    std::vector<CGeoPoint3d> points = solid.points();
    transformToXYZ(points);
    CGeoMeshTrangular3d shape;
    shape.set(points, solid.indexs(), true);
    CGeoPolyline3d outline;
    shape.get(outline);
    return drape(points, outline, true, patch);
}

bool CCimToolsInterface::converges(const CGeoMeshTinSurface3d& solid, CGeoTriangleTopology& patch)
{
    CGeoTriangleTopology topo;
    solid.get(topo);
    return converges(topo, patch);
}

namespace {

// The call stands before "&& all" so that one failure does not keep the remaining inputs from
// being worked on. Each patch has the index of its input, and an empty input gives true.
template <class Input>
bool convergesEach(CCimToolsInterface& tools, const std::vector<Input>& in,
                   std::vector<CGeoTriangleTopology>& out)
{
    out.resize(in.size());
    bool all = true;
    for (size_t i = 0; i < in.size(); ++i)
        all = tools.converges(in[i], out[i]) && all;
    return all;
}

} // namespace

bool CCimToolsInterface::converges(const std::vector<std::vector<CGeoPoint3d>>& solids,
                                   std::vector<CGeoTriangleTopology>& patches)
{
    return convergesEach(*this, solids, patches);
}

bool CCimToolsInterface::converges(const std::vector<CGeoTriangleTopology>& solids,
                                   std::vector<CGeoTriangleTopology>& patches)
{
    return convergesEach(*this, solids, patches);
}

bool CCimToolsInterface::converges(const std::vector<CGeoMeshTinSurface3d>& solids,
                                   std::vector<CGeoTriangleTopology>& patches)
{
    return convergesEach(*this, solids, patches);
}

// The adapter tools leave their reports on the meshes they work on.
namespace {

// The pointers lead into the caller's vector, so they hold only while that vector lives and is not
// resized.
template <class Mesh> std::vector<const CGeoMesh3d*> meshPointers(const std::vector<Mesh>& meshes)
{
    std::vector<const CGeoMesh3d*> out;
    for (const Mesh& m : meshes)
        out.push_back(&m);
    return out;
}

} // namespace

bool CCimToolsInterface::divide(const CGeoMeshTrangular3d& surface, const CGeoMeshTinSolid3d& solid,
                                CGeoMeshTrangular3d& part)
{
    return callAdapterOn(
        surface, [&](tagAlgorithmAdapter& ctx) { return adapterDivideSurface(ctx, solid, part); },
        nullptr);
}

bool CCimToolsInterface::divide(const CGeoMeshTrangular3d& surface,
                                const std::vector<CGeoMeshTinSolid3d>& solids,
                                std::vector<CGeoMeshTrangular3d>& parts)
{
    // The adapter fills tin surfaces while the caller wants the other mesh type, so they are
    // converted one by one afterwards. The parts are replaced whatever the adapter reports.
    std::vector<CGeoMeshTinSurface3d> out;
    const bool ok = callAdapterOn(
        surface,
        [&](tagAlgorithmAdapter& ctx) {
            return adapterDivideSurfaceMulti(ctx, meshPointers(solids), out);
        },
        nullptr);
    parts.assign(out.begin(), out.end());
    return ok;
}

void CCimToolsInterface::buildingFacades(const std::vector<CGeoMeshTinSurface3d>& buildings,
                                         CGeoMeshTinSurface3d& facade, std::vector<size_t>& ids,
                                         double value)
{
    // The adapter hands out 64-bit numbers, which are converted to size_t at the end; the old
    // content of ids is replaced.
    std::vector<uint64_t> found;
    callAdapterOn(
        facade,
        [&](tagAlgorithmAdapter& ctx) {
            return adapterBuildingFacades(ctx, meshPointers(buildings), found, value);
        },
        nullptr);
    ids.assign(found.begin(), found.end());
}

void CCimToolsInterface::simplification(const CGeoMeshTrangular3d& in, CGeoMeshTrangular3d& out,
                                        double value)
{
    // The adapter works on the mesh it is given, so the input is copied first and stays unchanged.
    out = in;
    callAdapterOn(
        out, [&](tagAlgorithmAdapter& ctx) { return adapterSimplification(ctx, value); }, nullptr);
}

void CCimToolsInterface::simplification(const std::vector<CGeoMeshTrangular3d>& in,
                                        std::vector<CGeoMeshTrangular3d>& out, double value)
{
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        simplification(in[i], out[i], value);
}

} // namespace Vask
