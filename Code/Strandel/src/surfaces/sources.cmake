# Triangles, regions, hulls, point sets, vertex normals, tetrahedra and
# prisms, quadric solids, the closed spline and the point lattice.
# The areas whose private headers these sources may include (tools/check-areas.sh):
# the triangle relations use the mesh engine's exact primitives.
set(STRANDEL_AREA_SURFACES_DEPENDS base engine)
list(APPEND STRANDEL_SOURCES
  src/surfaces/CGeoBezierCurve.cpp
  src/surfaces/CGeoConvexHull.cpp
  src/surfaces/CGeoConvexHullOutline.cpp
  src/surfaces/CGeoEllipArc3d.cpp
  src/surfaces/CGeoNurbCurve2d.cpp
  src/surfaces/CGeoPointSets.cpp
  src/surfaces/CGeoPrism.cpp
  src/surfaces/CGeoQuadricSurfacEnt.cpp
  src/surfaces/CGeoQuadricSurfacEntQueries.cpp
  src/surfaces/CGeoQuadricSurfacEntRecord.cpp
  src/surfaces/CGeoRegion2d.cpp
  src/surfaces/CGeoSlope.cpp
  src/surfaces/CGeoTetrahedron.cpp
  src/surfaces/CGeoTriangle2d.cpp
  src/surfaces/CGeoTriangle3dMeasures.cpp
  src/surfaces/CGeoTriangle3dRelations.cpp
  src/surfaces/CPointHomogenize.cpp
  src/surfaces/GeoBandClip.cpp
  src/surfaces/GeoNormals.cpp
  src/surfaces/GeoRecordLines.cpp
)
# The ellipsoid's surface area uses Boost.Math's elliptic integrals.
find_package(Boost REQUIRED)
list(APPEND STRANDEL_PRIVATE_DEPS Boost::headers)

# The area's tests compare with CGAL, Boost.Geometry and Eigen; CGAL is
# confined to one translation unit.
find_package(Eigen3 3.4 CONFIG REQUIRED)
find_package(Boost REQUIRED)
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL 5.5 CONFIG REQUIRED)
vy_add_gtest(StrandelSurfacesTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/adapter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/bandclip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/bezier_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/hull_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/surfaces_cgal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/pointsets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/normals_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/quadric_queries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/quadric_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/region_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/slope_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/solids_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/spline_lattice_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/triangle3d_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/surfaces/triangle_relations_test.cpp
  LIBS Strandel Eigen3::Eigen Boost::headers CGAL::CGAL
  TIMEOUT 300)
target_include_directories(StrandelSurfacesTests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(StrandelSurfacesTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)
