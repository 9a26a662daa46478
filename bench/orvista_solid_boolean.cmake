# The union of two bodies of 10^5 triangles through the program's command
# (the selection read, both bodies made kernel solids, the union, the first
# body written back) against the kernel's union call alone on the same
# solids.
if(TARGET OrvistaShell AND TARGET Lumevar AND TARGET OrvGeologyFixture)
  vy_add_benchmark(OrvistaSolidBooleanBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_solid_boolean_bench.cpp
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  add_dependencies(OrvistaSolidBooleanBench Formwell)
  if(TARGET Quorrin)
    add_dependencies(OrvistaSolidBooleanBench Quorrin)
  endif()
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaSolidBooleanBench>/OrvistaSolidBooleanBench.dlcfg
       CONTENT "Formwell.dll\nFormwellUI.dll\n")
  # The smoke run takes small bodies and needs an X display.
  set_tests_properties(OrvistaSolidBooleanBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_BOOLEAN_BENCH_SMALL=1")
endif()
