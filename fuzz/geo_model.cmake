# Fuzz target of the geology model reader: an input is either a whole model
# file or an SQL script that damages a freshly written synthetic model; the
# load must refuse it with a message or build only sound meshes.
if(TARGET OrvGeology)
  find_package(SQLite3 REQUIRED)
  vy_add_fuzz(geo_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/geo_model_fuzz.cpp
              LIBS SQLite::SQLite3
              TEST_DEPS OrvGeology OrvGeologyFixture TIMEOUT 300)
endif()
