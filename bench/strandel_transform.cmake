# Transforming a million points with the kernel's matrix against Eigen.
vy_add_benchmark(StrandelTransformBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_transform_bench.cpp
  LIBS Eigen3::Eigen
  TEST_DEPS Strandel)
