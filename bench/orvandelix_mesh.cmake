# Welding and splitting a mesh of about a million triangles.
vy_add_benchmark(OrvandelixMeshBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_mesh_bench.cpp
  LIBS Orvandelix)
