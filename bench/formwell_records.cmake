# Shape records through the memory filer: a 65,535-point polyline and a
# textured triangle set of 10^5 triangles, written and read (MB/s).
if(TARGET Formwell)
  vy_add_benchmark(FormwellRecordsBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/formwell_records_bench.cpp
    TEST_DEPS Formwell Orvandelix VyRxClass VyPlatform)
endif()
