# Fuzz target of the package's geometry files: arbitrary bytes read as one
# geometry file of OpenCTM meshes, each mesh that loads placed in the world.
if(TARGET OrvistaPackage)
  vy_add_fuzz(package_geometry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_geometry_fuzz.cpp
              LIBS ${OPENCTM_LIBRARY}
              TEST_DEPS OrvistaPackage VyPlatform)
endif()
