# The material catalogue: 10^4 materials loaded and filtered against a plain
# JSON parse of the same file, and browser thumbnails made per second.
if(TARGET MatterelQt)
  vy_add_benchmark(MatterelCatalogueBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/matterel_catalogue_bench.cpp
    TEST_DEPS MatterelQt Matterel VyPlatform)
endif()
