# The viewer from a cold start to its first frame, on the small sample and
# on a 10^6-facet STL, each against osgviewer on the same file.
if(TARGET Orvista AND TARGET OrvistaSampleModel AND TARGET LumevarSwapClock)
  vy_add_benchmark(OrvistaStartBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_start_bench.cpp LIBS)
  add_dependencies(OrvistaStartBench Orvista OrvistaSampleModel LumevarSwapClock)
  target_compile_definitions(OrvistaStartBench PRIVATE
    ORVISTA_EXE="$<TARGET_FILE:Orvista>" SAMPLE_EXE="$<TARGET_FILE:OrvistaSampleModel>"
    LUMEVAR_SWAP_CLOCK="$<TARGET_FILE:LumevarSwapClock>")
endif()
