# Frame time of the 3D view against the scene-graph library's own viewer
# (osgviewer) on the same scene file and window size.
if(TARGET Lumevar AND TARGET LumevarQt)
  vy_add_benchmark(LumevarViewBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumevar_view_bench.cpp
    LIBS Lumevar LumevarQt)
  set_tests_properties(LumevarViewBench.smoke PROPERTIES ENVIRONMENT "LUMEVAR_BENCH_NO_PEER=1")
endif()
