# Triangle meshes: triangle records, the mesh base, triangle meshes with their
# surface and solid kinds, the bridges to the mesh engine and the mesh files.
# The areas whose private headers these sources may include (tools/check-areas.sh).
# The meshes and the adapter use each other: a mesh hands an operation to the
# algorithm adapter through its call context (src/adapter/MeshAdapterCall.h),
# and the adapter's calls write their results back into meshes through the
# meshes' weld and face contacts (TopologyMerge.h, FaceContact.h). It is the
# one such pair (STRANDEL_AREA_MUTUAL in ../../CMakeLists.txt).
set(STRANDEL_AREA_TRIMESH_DEPENDS base engine surfaces adapter)
list(APPEND STRANDEL_SOURCES
  src/trimesh/CGeoMesh3d.cpp
  src/trimesh/CGeoMeshTrangular3d.cpp
  src/trimesh/CGeoMeshTrangular3dCollision.cpp
  src/trimesh/CGeoMeshTrangular3dArcSection.cpp
  src/trimesh/CGeoMeshTrangular3dColour.cpp
  src/trimesh/CGeoMeshTrangular3dCutting.cpp
  src/trimesh/CGeoMeshTrangular3dLineQueries.cpp
  src/trimesh/CGeoMeshTrangular3dProximity.cpp
  src/trimesh/CGeoMeshTrangular3dEdit.cpp
  src/trimesh/CGeoMeshTrangular3dBoolean.cpp
  src/trimesh/CGeoMeshTrangular3dEngine.cpp
  src/trimesh/CGeoMeshTrangular3dFiles.cpp
  src/trimesh/CGeoMeshTrangular3dFromPlane.cpp
  src/trimesh/CGeoMeshTrangular3dSelfIntersection.cpp
  src/trimesh/CGeoMeshTetrahedron3d.cpp
  src/trimesh/CGeoMeshTetrahedron3dFiles.cpp
  src/trimesh/CGeoTriangle3d.cpp
  src/trimesh/CGeoTriangleTopology.cpp
  src/trimesh/FaceContact.cpp
  src/trimesh/GeoMeshEngine.cpp
  src/trimesh/GeoMeshFile.cpp
  src/trimesh/GeoSolidClip.cpp
  src/trimesh/MeshFaceIndex.cpp
  src/trimesh/SolidTetrahedra.cpp
)
# The bridges to the mesh engine: one engine operation each, for the mesh
# classes above. Built into the engine's archive as the engine is, so that
# their calls into the engine bind inside the library; the process's one
# in-house engine instance stays in GeoMeshEngine.cpp.
set(STRANDEL_TRIMESH_BRIDGES
  src/trimesh/MeshEditBridge.cpp
  src/trimesh/MeshEngineBridge.cpp
)
list(APPEND STRANDEL_ENGINE_SOURCES ${STRANDEL_TRIMESH_BRIDGES})
set_source_files_properties(${STRANDEL_TRIMESH_BRIDGES}
  PROPERTIES COMPILE_OPTIONS -fno-semantic-interposition)

# Closed solids are filled with tetrahedra by TetGen (Debian's libtet).
find_path(TETGEN_INCLUDE_DIR tetgen.h REQUIRED)
find_library(TETGEN_LIBRARY NAMES tet REQUIRED)
list(APPEND STRANDEL_PRIVATE_DEPS ${TETGEN_LIBRARY})

# The area's tests read third-party STL files through assimp as well, and
# compare the self-intersection search with CGAL's.
find_package(assimp CONFIG REQUIRED)
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL 5.5 CONFIG REQUIRED)
vy_add_gtest(StrandelTrimeshTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_adapter_entries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_adapter_shapes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_base_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_boolean_models_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_boolean_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_checks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_colour_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_contact_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_cutting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_layered_solids_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_linequery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_proximity_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_solidclip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_tetra_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_weld_test.cpp
  TSAN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_boolean_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_checks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/trimesh/trimesh_weld_test.cpp
  LIBS Strandel StrandelEngine StrandelCgalReference StrandelModelTesting assimp::assimp CGAL::CGAL
  TIMEOUT 300)
# The solid-clipping tests reach the engine's store and classes.
target_include_directories(StrandelTrimeshTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../engine)
# The corner weld's tests compare its two ways with each other.
target_include_directories(StrandelTrimeshTests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(StrandelTrimeshTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)
