# Fuzz target of the material catalogue's text: arbitrary bytes decoded as a
# JSON file (GBK, UTF-8 or UTF-16), parsed, its names split and its text
# written back as GBK.
if(TARGET Matterel)
  vy_add_fuzz(material_catalogue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/material_catalogue_fuzz.cpp
              TEST_DEPS Matterel)
endif()
