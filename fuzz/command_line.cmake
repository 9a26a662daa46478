# Fuzz target of the command line: arbitrary text run as a command line whose
# command reads its argument fields as texts and numbers.
if(TARGET VyRxClass)
  vy_add_fuzz(command_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_line_fuzz.cpp
              TEST_DEPS VyRxClass VyPlatform)
endif()
