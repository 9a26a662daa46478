# Fuzz target of the kernel's mesh file readers: arbitrary bytes read as STL,
# triangle-list and topology files, and as files into a mesh that must stay
# as it was whenever a read fails.
if(TARGET Strandel)
  add_executable(mesh_file_fuzz
    ${CMAKE_CURRENT_SOURCE_DIR}/mesh_file_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_main.cpp)
  target_link_libraries(mesh_file_fuzz PRIVATE Strandel)
  add_test(NAME mesh_file_fuzz.corpus
           COMMAND mesh_file_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/corpus/mesh_file)
  set_tests_properties(mesh_file_fuzz.corpus PROPERTIES TIMEOUT 120 LABELS fuzz)
endif()
