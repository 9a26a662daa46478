# Welding and splitting a mesh of about a million triangles.
# The smoke run leaves out the four-million-triangle cases and the shuffled
# soups.
vy_add_benchmark(OrvandelixMeshBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_mesh_bench.cpp
  TEST_DEPS Orvandelix
  SMOKE_FILTER "-1415|shuffled:1")
