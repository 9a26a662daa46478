# Fuzz target of the 3D Studio reader: arbitrary bytes checked and read by
# lib3ds, evaluated, and given normals as the import does.
if(TARGET OrvistaLoaders)
  vy_add_fuzz(three_ds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/three_ds_fuzz.cpp
              LIBS ${LIB3DS_LIBRARY}
              TEST_DEPS OrvistaLoaders OrvistaLoadersTesting)
  target_include_directories(three_ds_fuzz SYSTEM PRIVATE ${LIB3DS_INCLUDE_DIR})
endif()
