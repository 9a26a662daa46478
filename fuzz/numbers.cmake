# Fuzz target of the C-locale number parsers of the platform and the kernel.
if(TARGET VyPlatform AND TARGET Strandel)
  vy_add_fuzz(numbers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/numbers_fuzz.cpp
              TEST_DEPS VyPlatform Strandel)
endif()
