# A saved viewpoint applied to the 3D view until its frame is drawn, against
# the one-frame budget of a 60 Hz display and a plain camera change.
if(TARGET OrvistaViewpoints AND TARGET Lumevar AND TARGET LumevarQt)
  vy_add_benchmark(OrvistaViewpointApplyBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_viewpoint_apply_bench.cpp
    TEST_DEPS OrvistaViewpoints Lumevar LumevarQt)
  # The smoke run needs an X display; without one it reports an error.
  set_tests_properties(OrvistaViewpointApplyBench.smoke PROPERTIES LABELS "bench;gl")
endif()
