# Fuzz target of the colour-scheme file: arbitrary bytes read as the scheme
# file of a store that holds a scheme of its own; a file that loads is saved
# and read back to the same schemes, one that does not leaves the store and
# the file as they were.
if(TARGET Chromaven)
  vy_add_fuzz(colour_scheme SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_scheme_fuzz.cpp
              TEST_DEPS Chromaven VyPlatform)
endif()
