# Handing appended entities over to the graphics model, and drawing a large
# mesh entity against building the same scene geometry directly.
if(TARGET Lumevar)
  vy_add_benchmark(LumevarSceneBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumevar_scene_bench.cpp
    LIBS Lumevar)
  target_include_directories(LumevarSceneBench PRIVATE
    ${CMAKE_SOURCE_DIR}/framework/database/src/imp)
endif()
