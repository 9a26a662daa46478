# A Revit mesh entity of 10^6 triangles saved to and read from an
# object-database file, against OpenSceneGraph's binary scene file with the
# same mesh.
if(TARGET Meshvane)
  find_package(OpenSceneGraph REQUIRED COMPONENTS osgDB)
  vy_add_benchmark(MeshvaneRecordBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshvane_record_bench.cpp
    LIBS Meshvane Orvandelix OrvandelixTesting VyRxClass VyPlatform ${OPENSCENEGRAPH_LIBRARIES})
  target_include_directories(MeshvaneRecordBench PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
endif()
