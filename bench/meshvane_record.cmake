# A Revit mesh entity of 10^6 triangles written and read through the memory
# filer and through an object-database file, against the floor its record's
# layout sets (the same bytes by plain copies, the same compression for the
# file) and OpenSceneGraph's binary scene file with the same mesh.
if(TARGET Meshvane)
  find_package(OpenSceneGraph REQUIRED COMPONENTS osgDB)
  find_package(ZLIB REQUIRED)
  vy_add_benchmark(MeshvaneRecordBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshvane_record_bench.cpp
    LIBS ZLIB::ZLIB ${OPENSCENEGRAPH_LIBRARIES}
    TEST_DEPS Meshvane Orvandelix OrvandelixTesting VyRxClass VyPlatform)
  target_include_directories(MeshvaneRecordBench PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
endif()
