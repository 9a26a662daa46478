# The dynamic octree against a Boost.Geometry R*-tree: 10^5 box insertions
# and 10^4 box queries, reported as a ratio in one run.
if(TARGET Vennick)
  find_package(Boost REQUIRED)
  vy_add_benchmark(VennickTreesBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vennick_trees_bench.cpp
    LIBS Boost::headers
    TEST_DEPS Vennick)
endif()
