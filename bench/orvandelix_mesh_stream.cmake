# Filing a large mesh entity through the memory filer and reading it back.
vy_add_benchmark(OrvandelixMeshStreamBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_mesh_stream_bench.cpp
  TEST_DEPS Orvandelix)
