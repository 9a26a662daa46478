# Kernel triangle meshes: STL reading and writing against assimp, vertical
# projections against CGAL's AABB tree.
if(TARGET Strandel)
  find_package(assimp CONFIG REQUIRED)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelTrimeshBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_trimesh_bench.cpp
    LIBS assimp::assimp CGAL::CGAL
    TEST_DEPS Strandel)
endif()
