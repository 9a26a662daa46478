// Tools of the CIM programs on a map TIN: the object is itself the terrain
// surface triangulated from map points; outlines of solids and surfaces are
// draped onto it and triangulated, and surfaces are divided, joined into
// facades and simplified through the algorithm adapter. Plan coordinates x
// and y are scaled by one factor on the way in and out; z never is.
#pragma once

#include "StrandelExport.h"
#include "CCimCoordinate.h"
#include "CGeoMatrix3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangleTopology.h"

#include <string>
#include <vector>

namespace Vask {

class STRANDEL_API CCimToolsInterface : public CGeoMeshTinSurface3d {
public:
    CCimToolsInterface();
    CCimToolsInterface(const CCimToolsInterface& other);
    CCimToolsInterface& operator=(const CCimToolsInterface& other);
    ~CCimToolsInterface() override;

    void setScaling(double scaling) { m_scaling = scaling; }
    double scaling() const { return m_scaling; }

    // The map TIN from points (scaled, de-duplicated, bounded by their
    // outline); false with "地图构网错误:%s。" when it cannot be triangulated.
    bool setMap(const std::vector<CGeoPoint3d>& points);
    bool setMap(const CGeoTriangleTopology& topology);
    bool setMap(const CGeoMeshTinSurface3d& surface);

    // The outline of the solid's points draped onto the map and the patch
    // inside it triangulated (points at z exactly 0 lie on the map, others
    // keep their height and bound an inner outline), in the caller's units.
    bool converges(const std::vector<CGeoPoint3d>& solid, CGeoTriangleTopology& patch);
    bool converges(const CGeoTriangleTopology& solid, CGeoTriangleTopology& patch);
    bool converges(const CGeoMeshTinSurface3d& solid, CGeoTriangleTopology& patch);
    // Every element in turn, whatever the others gave; true only when every
    // one succeeded. The output list takes the input's length.
    bool converges(const std::vector<std::vector<CGeoPoint3d>>& solids,
                   std::vector<CGeoTriangleTopology>& patches);
    bool converges(const std::vector<CGeoTriangleTopology>& solids,
                   std::vector<CGeoTriangleTopology>& patches);
    bool converges(const std::vector<CGeoMeshTinSurface3d>& solids,
                   std::vector<CGeoTriangleTopology>& patches);

    // The adapter tools (they report on the mesh they work on).
    bool divide(const CGeoMeshTrangular3d& surface, const CGeoMeshTinSolid3d& solid,
                CGeoMeshTrangular3d& part);
    bool divide(const CGeoMeshTrangular3d& surface, const std::vector<CGeoMeshTinSolid3d>& solids,
                std::vector<CGeoMeshTrangular3d>& parts);
    void buildingFacades(const std::vector<CGeoMeshTinSurface3d>& buildings,
                         CGeoMeshTinSurface3d& facade, std::vector<size_t>& ids, double value);
    void simplification(const CGeoMeshTrangular3d& in, CGeoMeshTrangular3d& out, double value);
    void simplification(const std::vector<CGeoMeshTrangular3d>& in,
                        std::vector<CGeoMeshTrangular3d>& out, double value);

    // The text of the last failure of setMap or converges.
    std::wstring getLastErrorMsg() const { return m_lastErrorMessage; }

    const std::vector<CGeoPoint3d>& mapPoints() const { return m_mapPoints; }

private:
    void transformToXYZ(std::vector<CGeoPoint3d>& points) const;
    void transformToBLH(std::vector<CGeoPoint3d>& points) const;
    // The draping once the points and the outline are known.
    bool drape(std::vector<CGeoPoint3d> points, CGeoPolyline3d outline, bool closeOutline,
               CGeoTriangleTopology& patch);

    std::vector<CGeoPoint3d> m_mapPoints;
    CCimCoordinate m_coordinate;
    std::wstring m_lastErrorMessage;
    CGeoMatrix3d m_transform;
    double m_scaling = 1.0;
};

} // namespace Vask
