# Saved viewpoints written to their view records and read back, against the
# XML library parsing and printing the same texts alone.
if(TARGET OrvistaViewpoints)
  find_package(pugixml CONFIG REQUIRED)
  vy_add_benchmark(OrvistaViewpointsBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_viewpoints_bench.cpp
    LIBS pugixml::pugixml
    TEST_DEPS OrvistaViewpoints)
endif()
