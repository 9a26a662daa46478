# The association pane's viewpoint tree filled from a section of 10^3 saved
# viewpoints (in folders), against a plain tree of as many labelled items;
# the goal: under 100 ms.
if(TARGET OrvistaShell)
  vy_add_benchmark(OrvistaViewpointTreeBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_viewpoint_tree_bench.cpp
    TEST_DEPS OrvistaShellTesting)
  set_tests_properties(OrvistaViewpointTreeBench.smoke PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
