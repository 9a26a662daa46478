# Frame time of the 3D view, drawing the program's mesh entities handed over
# by the framework, against the scene-graph library's own viewer (osgviewer)
# on the same scene; both processes have their swaps timed by a preloaded
# swap clock.
if(TARGET Lumevar AND TARGET LumevarQt)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  add_library(LumevarSwapClock MODULE ${CMAKE_CURRENT_LIST_DIR}/lumevar_swap_clock.cpp)
  target_link_libraries(LumevarSwapClock PRIVATE OpenGL::GL ${CMAKE_DL_LIBS})
  vy_add_benchmark(LumevarViewBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumevar_view_bench.cpp
    TEST_DEPS Lumevar LumevarQt OrvandelixTesting)
  add_dependencies(LumevarViewBench LumevarSwapClock)
  vy_build_tree_paths(LumevarViewBench
    LUMEVAR_SWAP_CLOCK "$<TARGET_FILE:LumevarSwapClock>")
  set_tests_properties(LumevarViewBench.smoke PROPERTIES ENVIRONMENT "LUMEVAR_BENCH_SMOKE=1")
endif()
