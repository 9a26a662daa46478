# Triangle-mesh shapes saved to and read from an object-database file, against
# OpenSceneGraph's binary scene file with the same meshes.
if(TARGET Formwell)
  find_package(OpenSceneGraph REQUIRED COMPONENTS osgDB)
  vy_add_benchmark(FormwellTriMeshBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/formwell_trimesh_bench.cpp
    LIBS ${OPENSCENEGRAPH_LIBRARIES}
    TEST_DEPS Formwell Orvandelix VyRxClass VyPlatform)
  target_include_directories(FormwellTriMeshBench PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
endif()
