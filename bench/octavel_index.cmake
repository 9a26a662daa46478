# The octree index over entity boxes and its picks against CGAL's AABB tree
# on the same boxes.
if(TARGET Octavel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(OctavelIndexBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/octavel_index_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS Octavel Orvandelix OrvandelixTesting VyRxClass VyPlatform)
endif()
