# Mesh booleans and the self-check through the kernel's backends against
# CGAL called directly on the same meshes.
if(TARGET Strandel AND TARGET VyCgalCheckedPeer)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelAdapterBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_adapter_bench.cpp
    LIBS CGAL::CGAL VyCgalCheckedPeer
    TEST_DEPS Strandel)
  if(TARGET Quorrin)
    add_dependencies(StrandelAdapterBench Quorrin)
  endif()
endif()
