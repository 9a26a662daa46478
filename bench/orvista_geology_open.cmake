# A geology model of 4x10^6 triangles opened in the program's window until
# its first frame, with the longest time the window's event loop did not
# turn, on two cores and on all.
if(TARGET OrvistaShell AND TARGET Lumevar AND TARGET OrvGeologyFixture)
  vy_add_benchmark(OrvistaGeologyOpenBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_geology_open_bench.cpp
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  add_dependencies(OrvistaGeologyOpenBench Formwell)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaGeologyOpenBench>/OrvistaGeologyOpenBench.dlcfg
       CONTENT "Formwell.dll\n")
  # The smoke run opens a small model and needs an X display.
  set_tests_properties(OrvistaGeologyOpenBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_GEO_OPEN_SMALL=1")
endif()
