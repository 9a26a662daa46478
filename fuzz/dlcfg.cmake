# Fuzz target of the module-list reader: arbitrary bytes read as a .dlcfg list.
if(TARGET VyRxClass)
  vy_add_fuzz(dlcfg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dlcfg_fuzz.cpp
              TEST_DEPS VyRxClass VyPlatform)
endif()
