# Colouring a terrain mesh by values interpolated from samples, in value
# bands, at two mesh sizes (the cost per face should stay flat).
if(TARGET Strandel)
  vy_add_benchmark(StrandelColourBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_colour_bench.cpp
    TEST_DEPS Strandel)
endif()
