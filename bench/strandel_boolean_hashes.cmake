# Hashes of the engine's solid boolean results on fixed pairs, for telling
# that a change left every result bit for bit as it was (compare the output
# of two builds).
if(TARGET Strandel)
  add_executable(StrandelBooleanHashes ${CMAKE_CURRENT_LIST_DIR}/strandel_boolean_hashes.cpp)
  target_link_libraries(StrandelBooleanHashes PRIVATE Strandel StrandelTesting)
endif()
