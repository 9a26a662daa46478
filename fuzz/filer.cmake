# Fuzz target of the filers: dictionaries, extended-data records and typed
# reads fed from arbitrary bytes.
if(TARGET Orvandelix)
  vy_add_fuzz(filer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filer_fuzz.cpp LIBS Orvandelix)
endif()
