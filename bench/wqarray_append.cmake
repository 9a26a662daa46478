# Filling the framework array by appends against std::vector's push_back.
vy_add_benchmark(WqArrayAppendBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wqarray_append_bench.cpp
  TEST_DEPS VyRxClass)
