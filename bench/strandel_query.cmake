# The mesh engine's plan heights, point positions against a closed mesh and
# draping against CGAL's AABB tree and Side_of_triangle_mesh on the same
# meshes.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelQueryBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_query_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS Strandel StrandelTesting)
endif()
