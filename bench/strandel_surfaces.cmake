# Kernel hulls against CGAL, vertex normals, the region quadtree against
# Boost.Geometry and the point lattice.
if(TARGET Strandel)
  find_package(Boost REQUIRED)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelSurfacesBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_surfaces_bench.cpp
    LIBS Boost::headers CGAL::CGAL
    TEST_DEPS Strandel)
endif()
