# Fuzz target of the entity cache's files: arbitrary bytes read as a
# configuration file, as a slice of entities and as an index.
if(TARGET Orvandelix)
  vy_add_fuzz(cache SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cache_fuzz.cpp
              TEST_DEPS Orvandelix OrvandelixTesting)
endif()
