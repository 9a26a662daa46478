# Saving a database of entities to an object-database file and reading it back.
# The smoke run leaves out the million-entity peak-memory case.
vy_add_benchmark(OrvandelixVybBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_vyb_bench.cpp
  TEST_DEPS Orvandelix OrvandelixTesting
  SMOKE_FILTER -PeakMemory)
