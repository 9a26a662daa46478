# Fuzz target of the slope file reader: arbitrary bytes read as a slope file.
if(TARGET OrvistaLoaders)
  vy_add_fuzz(slope SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/slope_fuzz.cpp TEST_DEPS OrvistaLoaders)
endif()
