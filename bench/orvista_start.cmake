# The viewer from a cold start to its first frame, on the small sample, on a
# 10^6-facet STL and on a package of 10^6 triangles, each against osgviewer
# on the same meshes and against a floor: on the STL files a bare Qt program
# whose one widget hosts an OpenSceneGraph viewer of the same file, drawn
# straight to its window and, as a second floor, multisampled in the viewer's
# own host widget as the viewer's view draws; on the
# package a bare Qt program of the same window that does what the package's
# open cannot leave out, then draws a first frame as osgviewer draws the same
# meshes.
if(TARGET Orvista AND TARGET OrvistaSampleModel AND TARGET LumevarSwapClock
   AND TARGET OrvistaPackage AND TARGET LumevarQt)
  find_package(OpenSceneGraph 3.6 REQUIRED COMPONENTS osgDB osgUtil osgGA osgViewer)
  find_package(Qt6 6.4 COMPONENTS Widgets OpenGL REQUIRED)
  add_executable(OrvistaStartFloor ${CMAKE_CURRENT_LIST_DIR}/orvista_start_floor.cpp)
  # The view's surface format comes from the view's header alone: the floor
  # loads none of the viewer's libraries.
  target_include_directories(OrvistaStartFloor SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  target_include_directories(OrvistaStartFloor PRIVATE
    $<TARGET_PROPERTY:LumevarQt,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:VyPlatform,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(OrvistaStartFloor PRIVATE Qt6::Widgets Qt6::OpenGL
                        ${OPENSCENEGRAPH_LIBRARIES})
  add_executable(OrvistaPackageFloor ${CMAKE_CURRENT_LIST_DIR}/orvista_package_floor.cpp)
  find_package(pugixml CONFIG REQUIRED)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(OrvistaPackageFloor PRIVATE OrvistaPackage Vennick Orvandelix VyPlatform
    Qt6::Widgets Qt6::OpenGL pugixml::pugixml SQLite::SQLite3
    ${OPENCTM_LIBRARY} ${OPENSCENEGRAPH_LIBRARIES})
  target_include_directories(OrvistaPackageFloor SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  target_include_directories(OrvistaPackageFloor PRIVATE
    $<TARGET_PROPERTY:LumevarQt,INTERFACE_INCLUDE_DIRECTORIES>)
  vy_add_benchmark(OrvistaStartBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_start_bench.cpp
    LIBS ${OPENSCENEGRAPH_LIBRARIES}
    TEST_DEPS OrvistaPackage VyPlatform)
  target_include_directories(OrvistaStartBench SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  add_dependencies(OrvistaStartBench Orvista OrvistaSampleModel LumevarSwapClock
                   OrvistaStartFloor OrvistaPackageFloor)
  vy_build_tree_paths(OrvistaStartBench
    ORVISTA_EXE "$<TARGET_FILE:Orvista>"
    SAMPLE_EXE "$<TARGET_FILE:OrvistaSampleModel>"
    LUMEVAR_SWAP_CLOCK "$<TARGET_FILE:LumevarSwapClock>"
    FLOOR_EXE "$<TARGET_FILE:OrvistaStartFloor>"
    PACKAGE_FLOOR_EXE "$<TARGET_FILE:OrvistaPackageFloor>")
  # The smoke run starts on small models only.
  set_tests_properties(OrvistaStartBench.smoke PROPERTIES ENVIRONMENT "ORVISTA_START_BENCH_SMOKE=1")
endif()
