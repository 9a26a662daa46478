# Point-in-polygon of the geometry kernel against Boost.Geometry.
if(TARGET Strandel)
  find_package(Boost REQUIRED)
  vy_add_benchmark(StrandelPipBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_pip_bench.cpp
    LIBS Boost::headers
    TEST_DEPS Strandel)
endif()
