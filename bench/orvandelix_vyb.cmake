# Saving a database of entities to an object-database file and reading it back.
vy_add_benchmark(OrvandelixVybBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvandelix_vyb_bench.cpp
  LIBS Orvandelix OrvandelixTesting)
