# Fuzz target of the filers: dictionaries, extended-data records and typed
# reads fed from arbitrary bytes. Built with the replay driver; CTest runs the
# checked-in seeds.
if(TARGET Orvandelix)
  add_executable(filer_fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/filer_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_main.cpp)
  target_link_libraries(filer_fuzz PRIVATE Orvandelix)
  add_test(NAME filer_fuzz.corpus
           COMMAND filer_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/corpus/filer)
  set_tests_properties(filer_fuzz.corpus PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
