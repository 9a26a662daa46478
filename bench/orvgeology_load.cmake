# Opening a geology model of many large bodies and turning it into entities.
if(TARGET OrvGeology)
  vy_add_benchmark(OrvGeologyBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvgeology_load_bench.cpp
    LIBS OrvGeology OrvGeologyFixture)
  # The smoke run loads a small model; full runs take 200 bodies.
  set_tests_properties(OrvGeologyBench.smoke PROPERTIES ENVIRONMENT "ORV_GEO_BENCH_BODIES=4")
endif()
