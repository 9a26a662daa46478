# Fuzz target of the project container: arbitrary bytes, or a container
# built from an arbitrary member list, unpacked into a work folder that
# already holds files, folders and symbolic links.
if(TARGET OrvistaCore)
  vy_add_fuzz(project_container SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/project_container_fuzz.cpp
              TEST_DEPS OrvistaCore)
endif()
