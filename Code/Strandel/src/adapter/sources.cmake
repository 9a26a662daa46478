# The calls into the algorithm adapter Quorrin: its binding (loaded for each
# operation, entries resolved, its storage handed back), the call context a
# mesh operation loads (MeshAdapterCall.h) and the operations on meshes,
# point lists and topologies, with the conversion of their results.
# The areas whose private headers these sources may include (tools/check-areas.sh).
# The adapter writes its results into the kernel's meshes through the meshes'
# weld and face contacts, and the meshes call it: see ../trimesh/sources.cmake.
set(STRANDEL_AREA_ADAPTER_DEPENDS base trimesh)
list(APPEND STRANDEL_SOURCES
  src/adapter/GeoAdapterOperations.cpp
  src/adapter/GeoAdapterShapes.cpp
  src/adapter/GeoAlgorithmAdapter.cpp
)
