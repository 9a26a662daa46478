# Fuzz target of the camera-path reader (roaming paths the program imports
# and plays).
if(TARGET Lumevar)
  vy_add_fuzz(camera_path SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_path_fuzz.cpp
              TEST_DEPS Lumevar)
endif()
