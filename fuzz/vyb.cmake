# Fuzz target of the object-database file reader: arbitrary bytes are read as
# a .vyb file into a database that already holds one entity, which must stay
# as it was whenever the read fails.
if(TARGET Orvandelix)
  add_executable(vyb_fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/vyb_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_main.cpp)
  target_link_libraries(vyb_fuzz PRIVATE Orvandelix OrvandelixTesting)
  add_test(NAME vyb_fuzz.corpus
           COMMAND vyb_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/corpus/vyb)
  set_tests_properties(vyb_fuzz.corpus PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
