# Saving and reading an object-database file of one large mesh entity against
# OpenSceneGraph's binary format of the same mesh, and against the floor the
# file's compressed record sets (libdeflate inflates the floor's record).
find_package(OpenSceneGraph 3.6 QUIET COMPONENTS osgDB)
if(OPENSCENEGRAPH_FOUND)
  find_package(ZLIB REQUIRED)
  vy_add_benchmark(OrvandelixVybMeshBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_vyb_mesh_bench.cpp
    LIBS PkgConfig::LIBDEFLATE ZLIB::ZLIB ${OPENSCENEGRAPH_LIBRARIES} ${CMAKE_DL_LIBS}
    TEST_DEPS Orvandelix OrvandelixTesting
    SMOKE_FILTER -shuffled:1)
  target_include_directories(OrvandelixVybMeshBench SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  # The smoke run checks two paired repetitions a row, not seven, on the
  # terrain in grid order.
  set_tests_properties(OrvandelixVybMeshBench.smoke PROPERTIES ENVIRONMENT VYB_BENCH_REPS=2)
endif()
