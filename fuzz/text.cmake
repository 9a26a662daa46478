# Fuzz target of the text conversions: GBK, UTF-8 and UTF-16 from arbitrary
# bytes, and back.
if(TARGET VyPlatform)
  vy_add_fuzz(text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_fuzz.cpp TEST_DEPS VyPlatform)
endif()
