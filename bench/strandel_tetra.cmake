# Filling a closed solid of 10^4 triangles with tetrahedra (the kernel's own
# mesher on library 0) against the tetgen program on the same surface.
if(TARGET Strandel)
  find_program(VY_TETGEN_PROGRAM tetgen)
  vy_add_benchmark(StrandelTetraBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_tetra_bench.cpp
    TEST_DEPS Strandel)
  if(VY_TETGEN_PROGRAM)
    target_compile_definitions(StrandelTetraBench PRIVATE
      VY_TETGEN_PROGRAM="${VY_TETGEN_PROGRAM}")
  endif()
endif()
