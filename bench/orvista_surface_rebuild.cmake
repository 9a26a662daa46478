# The program's surface rebuild of a body (the kernel's closed solid with its
# self-check, isotropic remeshing through the algorithm adapter, the
# self-check of the result) against CGAL's isotropic_remeshing called
# directly with the same target length.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(OrvistaSurfaceRebuildBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_surface_rebuild_bench.cpp
    LIBS Strandel CGAL::CGAL)
  if(TARGET Quorrin)
    add_dependencies(OrvistaSurfaceRebuildBench Quorrin)
  endif()
endif()
