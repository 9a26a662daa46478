# Finding an entity by name among 10^5 until its highlighted frame is drawn,
# against choosing the same entity directly and drawing the same frame.
if(TARGET OrvistaShell AND TARGET Lumevar AND TARGET OrvGeologyFixture)
  vy_add_benchmark(OrvistaFindBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_find_bench.cpp
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  add_dependencies(OrvistaFindBench Formwell)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaFindBench>/OrvistaFindBench.dlcfg
       CONTENT "Formwell.dll\n")
  # The smoke run takes 10^3 entities and needs an X display.
  set_tests_properties(OrvistaFindBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_FIND_BENCH_SMALL=1")
endif()
