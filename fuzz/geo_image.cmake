# Fuzz target of the side-car file of a draped picture: arbitrary bytes read
# as its reference points, then mapped.
if(TARGET OrvistaCore)
  vy_add_fuzz(geo_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/geo_image_fuzz.cpp
              TEST_DEPS OrvistaCore)
endif()
