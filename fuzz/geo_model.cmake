# Fuzz target of the geology model reader: an input is either a whole model
# file or an SQL script that damages a freshly written synthetic model; the
# load must refuse it with a message or build only sound meshes.
if(TARGET OrvGeology)
  find_package(SQLite3 REQUIRED)
  add_executable(geo_model_fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/geo_model_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_main.cpp)
  target_link_libraries(geo_model_fuzz PRIVATE OrvGeology OrvGeologyFixture SQLite::SQLite3)
  add_test(NAME geo_model_fuzz.corpus
           COMMAND geo_model_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/corpus/geo_model)
  set_tests_properties(geo_model_fuzz.corpus PROPERTIES TIMEOUT 300 LABELS fuzz)
endif()
