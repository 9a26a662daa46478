# The mesh engine's constrained Delaunay triangulation against CGAL's
# Constrained_Delaunay_triangulation_2 on the same input.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelEngineBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_engine_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS Strandel StrandelTesting)
endif()
