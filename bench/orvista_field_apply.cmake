# The field graph applied to a 10^6-triangle geology model until the next
# frame, by elevation and by inverse distance, against a plain redraw.
if(TARGET OrvistaShell AND TARGET Lumevar AND TARGET OrvGeologyFixture)
  vy_add_benchmark(OrvistaFieldApplyBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_field_apply_bench.cpp
    LIBS OpenMP::OpenMP_CXX
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  add_dependencies(OrvistaFieldApplyBench Formwell)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaFieldApplyBench>/OrvistaFieldApplyBench.dlcfg
       CONTENT "Formwell.dll\n")
  # The smoke run takes a small model and needs an X display.
  set_tests_properties(OrvistaFieldApplyBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_FIELD_BENCH_SMALL=1")
endif()
