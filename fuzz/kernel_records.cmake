# Fuzz target of the kernel's point and solid records: polyline point files,
# ellipse arcs, cones, cuboids, cylinders, ellipsoids and spheres.
if(TARGET Strandel)
  vy_add_fuzz(kernel_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kernel_records_fuzz.cpp
              TEST_DEPS Strandel VyPlatform)
endif()
