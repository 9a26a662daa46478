# Fuzz target of the filers: dictionaries, extended-data records and typed
# reads fed from arbitrary bytes.
if(TARGET Orvandelix)
  # The shape records of the shape library and the mesh entity records, when
  # they are part of the build.
  set(filer_fuzz_deps Orvandelix)
  set(filer_fuzz_defs "")
  if(TARGET Formwell)
    list(APPEND filer_fuzz_deps Formwell)
    list(APPEND filer_fuzz_defs FILER_FUZZ_SHAPES)
  endif()
  if(TARGET Meshvane)
    list(APPEND filer_fuzz_deps Meshvane)
    list(APPEND filer_fuzz_defs FILER_FUZZ_MESHVANE)
  endif()
  vy_add_fuzz(filer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filer_fuzz.cpp TEST_DEPS ${filer_fuzz_deps})
  target_compile_definitions(filer_fuzz PRIVATE ${filer_fuzz_defs})
endif()
