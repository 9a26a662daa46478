# The mesh engine: its store of linked vertices, edges and triangles, the box
# octree, geometric primitives, the constrained Delaunay triangulator, vertex
# thinning and mesh borders. The kernel's meshes reach it through their
# bridges (src/trimesh/MeshEngineBridge.h, MeshEditBridge.h); the engine's
# stores load and write back the meshes through their public classes only.
#
# The engine exports nothing: its sources (STRANDEL_ENGINE_SOURCES, with the
# bridges) build the internal archive StrandelEngine, which the library
# takes in whole and the engine's white-box tests, the kernel's testing
# library and through it the engine benchmarks link for the classes they
# drive (../../CMakeLists.txt). The polyline members defined here belong to
# the public CGeoPolyline3d and build with the library's other sources.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_ENGINE_DEPENDS base)
set(STRANDEL_ENGINE_POLYLINE_SOURCES
  src/engine/CGeoPolyline3dLink.cpp
  src/engine/CGeoPolyline3dMesh.cpp
  src/engine/CGeoPolyline3dPlan.cpp
)
list(APPEND STRANDEL_SOURCES ${STRANDEL_ENGINE_POLYLINE_SOURCES})
set(STRANDEL_ENGINE_SOURCES
  src/engine/BoxOctree.cpp
  src/engine/CQnDelaunay.cpp
  src/engine/CQnDelaunayEx.cpp
  src/engine/CQnDelaunayInsert.cpp
  src/engine/CQnMeshBoolean.cpp
  src/engine/CQnMeshBooleanImprint.cpp
  src/engine/CQnMeshBooleanSeparate.cpp
  src/engine/CQnMeshBorder.cpp
  src/engine/CQnMeshData.cpp
  src/engine/CQnMeshQuery.cpp
  src/engine/CQnMeshQueryPlan.cpp
  src/engine/CQnMeshQueryUbiety.cpp
  src/engine/CQnMeshTrans.cpp
  src/engine/CQnMeshTransCut.cpp
  src/engine/CQnMeshTransExplode.cpp
  src/engine/CQnMeshTransPart.cpp
  src/engine/CQnMeshTransRegions.cpp
  src/engine/CQnMeshTransVertices.cpp
  src/engine/CQnSolidBoolean.cpp
  src/engine/DelaunayCore.cpp
  src/engine/MeshEditRecords.cpp
  src/engine/MeshPrimitives.cpp
  src/engine/PlanGrid.cpp
  src/engine/PolylineClip.cpp
  src/engine/TriangleTree.cpp
  src/engine/VertexThinning.cpp
)
# The engine's calls to its own functions inside the library (the
# triangulation kernel's predicates and links, the store's record helpers)
# are bound when the library is linked and may be inlined: nothing outside
# replaces them.
set_source_files_properties(${STRANDEL_ENGINE_SOURCES} ${STRANDEL_ENGINE_POLYLINE_SOURCES}
  PROPERTIES COMPILE_OPTIONS -fno-semantic-interposition)

# The engine's tests check triangulations against CGAL's exact predicates
# and its constrained Delaunay triangulation, in a program of their own,
# built with OpenMP like the library so that the engine templates they
# instantiate (the box grid) have the library's parallel loops.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL 5.5 CONFIG REQUIRED)
vy_add_gtest(StrandelEngineTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_store_flat_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_primitives_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_polyline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_delaunay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_kernel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_borders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_cgal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_query_cgal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_polyline_ops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_regions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_editing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_booleans_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_booleans_cgal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/engine/engine_meshedit_test.cpp
  LIBS Strandel StrandelEngine StrandelTesting StrandelCgalReference CGAL::CGAL
       OpenMP::OpenMP_CXX
  TIMEOUT 300)
target_include_directories(StrandelEngineTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${CMAKE_CURRENT_LIST_DIR}/../trimesh)
