# Fuzz target of the kernel's mesh file readers: arbitrary bytes read as STL,
# triangle-list and topology files, and as files into a mesh that must stay
# as it was whenever a read fails.
if(TARGET Strandel)
  vy_add_fuzz(mesh_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mesh_file_fuzz.cpp TEST_DEPS Strandel)
endif()
