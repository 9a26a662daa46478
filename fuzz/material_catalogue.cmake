# Fuzz target of the material catalogue's file: arbitrary bytes read by the
# catalogue (GBK, UTF-8 or UTF-16), looked up, saved as GBK and read back.
if(TARGET Matterel)
  vy_add_fuzz(material_catalogue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/material_catalogue_fuzz.cpp
              TEST_DEPS Matterel)
endif()
