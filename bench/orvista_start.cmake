# The viewer from a cold start to its first frame, on the small sample, on a
# 10^6-facet STL and on a package of 10^6 triangles, each against osgviewer
# on the same meshes; the package also against its floor.
if(TARGET Orvista AND TARGET OrvistaSampleModel AND TARGET LumevarSwapClock
   AND TARGET OrvistaPackage)
  find_package(OpenSceneGraph 3.6 REQUIRED COMPONENTS osgDB osgUtil osgViewer osgGA)
  vy_add_benchmark(OrvistaStartBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_start_bench.cpp
    LIBS OrvistaPackage VyPlatform ${OPENSCENEGRAPH_LIBRARIES})
  target_include_directories(OrvistaStartBench SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  # The floor of the package's start: what the reader cannot leave out,
  # then a first frame drawn as osgviewer draws the same meshes.
  add_executable(OrvistaStartFloor ${CMAKE_CURRENT_LIST_DIR}/orvista_start_floor.cpp)
  target_link_libraries(OrvistaStartFloor PRIVATE OrvistaPackage Vennick Orvandelix VyPlatform
    ${OPENCTM_LIBRARY} ${OPENSCENEGRAPH_LIBRARIES})
  target_include_directories(OrvistaStartFloor SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  add_dependencies(OrvistaStartBench Orvista OrvistaSampleModel LumevarSwapClock OrvistaStartFloor)
  target_compile_definitions(OrvistaStartBench PRIVATE
    ORVISTA_EXE="$<TARGET_FILE:Orvista>" SAMPLE_EXE="$<TARGET_FILE:OrvistaSampleModel>"
    LUMEVAR_SWAP_CLOCK="$<TARGET_FILE:LumevarSwapClock>"
    START_FLOOR_EXE="$<TARGET_FILE:OrvistaStartFloor>")
  # The smoke run starts on small models only.
  set_tests_properties(OrvistaStartBench.smoke PROPERTIES ENVIRONMENT "ORVISTA_START_BENCH_SMOKE=1")
endif()
