# The mesh engine's editing against CGAL on the same meshes: digging along
# an outline against clipping by the outline's prism, exploding against
# connected components, and how pressing one surface under another grows.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(StrandelMeshEditBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_meshedit_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS Strandel StrandelTesting)
endif()
