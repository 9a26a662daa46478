# Appending entities to model space and handing the pending lists over.
vy_add_benchmark(OrvandelixAppendBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_append_bench.cpp
  TEST_DEPS Orvandelix OrvandelixTesting)
