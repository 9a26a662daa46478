# Fuzz target of the time-axis scene file: arbitrary bytes opened as a scene
# file over a working database of three entities; a scene that opens is
# saved and opened again, one that does not leaves the scene as it was.
if(TARGET Chronobar)
  vy_add_fuzz(scene_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scene_file_fuzz.cpp
              TEST_DEPS Chronobar Orvandelix OrvandelixTesting VyRxClass VyPlatform)
endif()
