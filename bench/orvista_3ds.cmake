# Importing a 3DS file of 10^6 triangles into triangle-mesh entities against
# assimp reading the same file.
if(TARGET OrvistaLoaders AND TARGET OrvGeologyShapes)
  find_package(assimp CONFIG REQUIRED)
  vy_add_benchmark(Orvista3dsBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_3ds_bench.cpp
    LIBS assimp::assimp ${LIB3DS_LIBRARY}
    TEST_DEPS OrvistaLoaders OrvistaLoadersTesting OrvGeologyShapes Formwell Orvandelix VyRxClass
      VyPlatform)
  target_include_directories(Orvista3dsBench SYSTEM PRIVATE ${LIB3DS_INCLUDE_DIR})
  # The smoke run takes 4 meshes.
  set_tests_properties(Orvista3dsBench.smoke PROPERTIES ENVIRONMENT "ORV_3DS_BENCH_MESHES=4")
endif()
