# Fuzz target of the program's STL import: arbitrary bytes read as an STL
# file and imported into a database that already holds an entity.
if(TARGET OrvistaLoaders AND TARGET OrvGeologyTesting)
  vy_add_fuzz(stl_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stl_import_fuzz.cpp
              TEST_DEPS OrvistaLoaders OrvGeologyTesting)
endif()
