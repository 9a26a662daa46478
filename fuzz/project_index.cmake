# Fuzz target of the project index reader: arbitrary bytes read as an index,
# and what was read written and read again.
if(TARGET OrvistaViewpoints)
  vy_add_fuzz(project_index SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/project_index_fuzz.cpp
              TEST_DEPS OrvistaViewpoints)
endif()
