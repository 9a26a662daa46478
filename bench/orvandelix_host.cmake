# Framework start-up to the working database, and one hand-over of 10^4
# modified entities to the recording graphics model of the host tests. Runs
# from the host tests' folder, beside that module and its module lists.
if(TARGET OrvHostGraphics)
  vy_add_benchmark(OrvandelixHostBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_host_bench.cpp
    TEST_DEPS Orvandelix OrvandelixTesting OrvHostTestLog)
  set_target_properties(OrvandelixHostBench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/orvhost
    BUILD_RPATH "\$ORIGIN;\$ORIGIN/..")
  add_dependencies(OrvandelixHostBench OrvHostPlain OrvHostModA OrvHostModB OrvHostModC
                   OrvHostGraphics)
endif()
