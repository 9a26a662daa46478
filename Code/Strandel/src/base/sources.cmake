# Base types, lines, planes, control-point curves and 3D polylines.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_BASE_DEPENDS "")
list(APPEND STRANDEL_SOURCES
  src/base/CGeoExtents.cpp
  src/base/CGeoLine2d.cpp
  src/base/CGeoLine3d.cpp
  src/base/CGeoMatrix3d.cpp
  src/base/CGeoPlane.cpp
  src/base/CGeoPlaneMembers.cpp
  src/base/CGeoPoint2d.cpp
  src/base/CGeoPoint3d.cpp
  src/base/CGeoPolyline3d.cpp
  src/base/CGeoQuaternion.cpp
  src/base/CGeoSegmentConvert.cpp
  src/base/CGeoSegmentOps.cpp
  src/base/CGeoSplineEnt3d.cpp
  src/base/CGeoSplineMerge.cpp
  src/base/CGeoTol.cpp
  src/base/CGeoVector3d.cpp
  src/base/GeoCompare.cpp
  src/base/GeoObject.cpp
  src/base/GeoPath.cpp
  src/base/GeoPredicates.cpp
)
list(APPEND STRANDEL_TSAN_TEST_SOURCES tests/base/strandel_frame_test.cpp)
list(APPEND STRANDEL_TEST_SOURCES
  tests/base/curve_convert_test.cpp
  tests/base/line2d_test.cpp
  tests/base/line3d_reach_test.cpp
  tests/base/line3d_record_test.cpp
  tests/base/line3d_relations_test.cpp
  tests/base/line_survey_coordinates_test.cpp
  tests/base/path_test.cpp
  tests/base/plane_members_test.cpp
  tests/base/plane_test.cpp
  tests/base/polyline3d_test.cpp
  tests/base/predicates_test.cpp
  tests/base/segment_ops_test.cpp
  tests/base/spline3d_test.cpp
  tests/base/strandel_cgal_test.cpp
  tests/base/strandel_extents_test.cpp
  tests/base/strandel_frame_test.cpp
  tests/base/strandel_matrix_test.cpp
  tests/base/strandel_pointlist_test.cpp
  tests/base/strandel_vector_test.cpp
  tests/base/thread_wait_test.cpp
)
