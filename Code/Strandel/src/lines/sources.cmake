# Polyline operations (pieces, vertex editing and measures, warping, text
# files), the engine's plan predicates and plane frame, and the triangle
# exchange records.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_LINES_DEPENDS base)
list(APPEND STRANDEL_SOURCES
  src/lines/CGeoPolyline3dFiles.cpp
  src/lines/CGeoPolyline3dPieces.cpp
  src/lines/CGeoPolyline3dVertices.cpp
  src/lines/CGeoPolyline3dWarp.cpp
  src/lines/CGeoTriangleTopologyRecords.cpp
  src/lines/GeoPlanPredicates.cpp
  src/lines/GeoPlaneFrame.cpp
)

# The area's tests check relations against CGAL's exact predicates in one
# translation unit; they run as an executable of their own.
find_package(Eigen3 3.4 CONFIG REQUIRED)
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL 5.5 CONFIG REQUIRED)
vy_add_gtest(StrandelLinesTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/plan_predicates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/polyline_pieces_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/polyline_vertices_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/polyline_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/triangle_records_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/lines_cgal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/parallel_fits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/kernel_services_test.cpp
  TSAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../tests/lines/parallel_fits_test.cpp
  LIBS Strandel Eigen3::Eigen CGAL::CGAL OpenMP::OpenMP_CXX
  TIMEOUT 300)
target_include_directories(StrandelLinesTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)
