# Region point tests against Boost.Geometry's within and the convex hull
# against CGAL's convex_hull_2, each reported as a ratio in one run.
if(TARGET Vennick)
  find_package(Boost REQUIRED)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(VennickPlanarBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vennick_planar_bench.cpp
    LIBS Boost::headers CGAL::CGAL
    TEST_DEPS Vennick)
endif()
