# Fuzz target of the configuration files: arbitrary bytes read as a GBK (or
# UTF-8 marked) INI file, then one value written back into it in place.
if(TARGET OrvistaCore)
  vy_add_fuzz(config_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config_ini_fuzz.cpp
              TEST_DEPS OrvistaCore)
endif()
