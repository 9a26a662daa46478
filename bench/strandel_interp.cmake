# Kriging of 10^5 targets from 5 x 10^5 samples, and the neighbour search
# alone against a grid k-nearest search. Set VY_BENCH_GSTAT=1 to time R's
# gstat on the same data (about 20 s).
if(TARGET Strandel)
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  vy_add_benchmark(StrandelInterpBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_interp_bench.cpp
    LIBS OpenMP::OpenMP_CXX
    TEST_DEPS Strandel)
endif()
