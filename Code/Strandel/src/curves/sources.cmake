# 2D control-point curves and polylines, circles, the curve queries,
# thinning and offsets of both dimensions, and segment linking.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_CURVES_DEPENDS base)
list(APPEND STRANDEL_SOURCES
  src/curves/CGeoCircArc3d.cpp
  src/curves/CGeoPolyline2d.cpp
  src/curves/CGeoPolyline2dLink.cpp
  src/curves/CGeoPolyline2dOffset.cpp
  src/curves/CGeoPolyline2dThin.cpp
  src/curves/CGeoPolyline3dFrom2d.cpp
  src/curves/CGeoSplineEnt2d.cpp
  src/curves/CGeoSplineEnt2dQueries.cpp
  src/curves/CGeoSplineEnt3dPlanar.cpp
  src/curves/CGeoSplineEnt3dQueries.cpp
  src/curves/GeoCurveHelpers.cpp
  src/curves/GeoSegmentLink.cpp
)

# The area's tests check against CGAL's exact kernel and Boost.Geometry.
find_package(Boost REQUIRED)
find_package(Eigen3 3.4 CONFIG REQUIRED)
vy_add_gtest(StrandelCurvesTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/curves/spline2d_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/curves/polyline2d_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/curves/curve_ops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/curves/curves_reference_test.cpp
  LIBS Strandel Boost::headers Eigen3::Eigen
  TIMEOUT 300)
target_include_directories(StrandelCurvesTests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)
