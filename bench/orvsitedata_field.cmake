# Field graph: inverse-distance values at 10^6 vertices from 10^3 samples
# (power 2, every sample) against a plain loop over the samples and against
# R's gstat idw on the same data (set VY_BENCH_GSTAT=1 with R's gstat
# installed; skipped otherwise).
if(TARGET OrvSiteData)
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  vy_add_benchmark(OrvSiteDataFieldBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvsitedata_field_bench.cpp
    LIBS OpenMP::OpenMP_CXX
    TEST_DEPS OrvSiteData VyPlatform)
  # The smoke run takes 10^4 vertices.
  set_tests_properties(OrvSiteDataFieldBench.smoke PROPERTIES ENVIRONMENT "ORV_FIELD_BENCH_SMALL=1")
endif()
