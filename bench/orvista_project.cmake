# Saving and reopening a project container of about 300 MB against copying
# its members there and back with cp (goal: at most 1.4 times cp; the save
# syncs its container to the disk, so cp with its copies synced is the like
# for like peer, bare cp reported beside it) and packing and unpacking them
# with tar (reported).
if(TARGET OrvistaCore)
  vy_add_benchmark(OrvistaProjectBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_project_bench.cpp
    TEST_DEPS OrvistaCore VyPlatform)
  # The smoke run takes 3 MB.
  set_tests_properties(OrvistaProjectBench.smoke PROPERTIES ENVIRONMENT "ORV_PROJECT_BENCH_SMALL=1")
endif()
