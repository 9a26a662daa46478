# Colour and transparency given to 10^4 selected entities through the
# ribbon until the next frame, against a plain redraw of the same view.
if(TARGET OrvistaShell AND TARGET Lumevar)
  vy_add_benchmark(OrvistaSelectionLookBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_selection_look_bench.cpp
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  add_dependencies(OrvistaSelectionLookBench Formwell)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaSelectionLookBench>/OrvistaSelectionLookBench.dlcfg
       CONTENT "Formwell.dll\n")
  # The smoke run takes 10^3 entities and needs an X display.
  set_tests_properties(OrvistaSelectionLookBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_SELECTION_LOOK_SMALL=1")
endif()
