# Fuzz target of the shape-font reader: arbitrary bytes read as a text font
# and as a big font, then measured and drawn.
if(TARGET Vennick)
  vy_add_fuzz(shx_font SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shx_font_fuzz.cpp
              TEST_DEPS Vennick VyPlatform)
endif()
