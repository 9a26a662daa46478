# Picking in the view against the scene-graph library's own intersectors on
# the same scene: the mouse-ray pick (kd-trees on and off) against a plain
# line-segment intersector, and box selection against the polytope
# intersector. LUMEVAR_PICK_BENCH_SMALL=1 (the smoke run) picks in a small
# scene.
if(TARGET Lumevar)
  vy_add_benchmark(LumevarPickBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumevar_pick_bench.cpp
    TEST_DEPS Lumevar)
  set_tests_properties(LumevarPickBench.smoke PROPERTIES ENVIRONMENT "LUMEVAR_PICK_BENCH_SMALL=1")
endif()
