# The mesh engine's solid booleans and intersection lines against CGAL's
# corefinement on the same closed meshes.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelBooleansBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_booleans_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS Strandel StrandelTesting)
endif()
