# Point transform and matrix product throughput of the geometry library,
# measured against the same loops written on Eigen.
if(TARGET Vennick AND TARGET Eigen3::Eigen)
  vy_add_benchmark(VennickBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vennick_bench.cpp
                   LIBS Eigen3::Eigen TEST_DEPS Vennick)
endif()
