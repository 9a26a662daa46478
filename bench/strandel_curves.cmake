# Curve algorithms of the geometry kernel against Boost.Geometry, segment
# linking and circle sampling.
if(TARGET Strandel)
  find_package(Boost REQUIRED)
  vy_add_benchmark(StrandelCurvesBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_curves_bench.cpp
    LIBS Boost::headers
    TEST_DEPS Strandel)
endif()
