# Opening a geology model of many large bodies and turning it into entities.
if(TARGET OrvGeology)
  vy_add_benchmark(OrvGeologyBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvgeology_load_bench.cpp
    TEST_DEPS OrvGeology OrvGeologyFixture)
  # The smoke run loads small models; full runs take 200 large bodies and
  # 1000 and 2000 small ones.
  set_tests_properties(OrvGeologyBench.smoke PROPERTIES ENVIRONMENT
                       "ORV_GEO_BENCH_BODIES=4;ORV_GEO_BENCH_MANY=4")
endif()
