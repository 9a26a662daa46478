# Handing appended entities over to the graphics model, and drawing a large
# mesh entity against building the same scene geometry directly.
if(TARGET Lumevar)
  vy_add_benchmark(LumevarSceneBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumevar_scene_bench.cpp
    TEST_DEPS Lumevar OrvandelixTesting)
  set_tests_properties(LumevarSceneBench.smoke PROPERTIES ENVIRONMENT "LUMEVAR_BENCH_SMOKE=1")
endif()
