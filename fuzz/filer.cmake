# Fuzz target of the filers: dictionaries, extended-data records and typed
# reads fed from arbitrary bytes.
if(TARGET Orvandelix)
  vy_add_fuzz(filer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filer_fuzz.cpp LIBS Orvandelix)
  # The shape records of the shape library, when it is part of the build.
  if(TARGET Formwell)
    target_link_libraries(filer_fuzz PRIVATE Formwell)
    target_compile_definitions(filer_fuzz PRIVATE FILER_FUZZ_SHAPES)
  endif()
  # The mesh entity records, likewise.
  if(TARGET Meshvane)
    target_link_libraries(filer_fuzz PRIVATE Meshvane)
    target_compile_definitions(filer_fuzz PRIVATE FILER_FUZZ_MESHVANE)
  endif()
endif()
