# The program's surface rebuild of a body (the kernel's closed solid with its
# self-check, isotropic remeshing through the algorithm adapter, the
# self-check of the result) against CGAL's isotropic_remeshing called
# directly with the same target length: bare, with the command's checks,
# and with those checks compiled as the adapter is (CGAL's preconditions
# on), from a library of its own.
if(TARGET Strandel AND TARGET Quorrin)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  # The adapter's own compile definitions, so the reference keeps CGAL's
  # preconditions exactly as the adapter does; hidden symbols keep its CGAL
  # code apart from the benchmark's (the same templates compiled with other
  # definitions).
  add_library(OrvistaSurfaceRebuildReference SHARED
              ${CMAKE_CURRENT_LIST_DIR}/orvista_surface_rebuild_reference.cpp)
  target_link_libraries(OrvistaSurfaceRebuildReference PRIVATE CGAL::CGAL)
  target_compile_definitions(OrvistaSurfaceRebuildReference
                             PRIVATE $<TARGET_PROPERTY:Quorrin,COMPILE_DEFINITIONS>)
  set_target_properties(OrvistaSurfaceRebuildReference PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                                  VISIBILITY_INLINES_HIDDEN ON)
  vy_add_benchmark(OrvistaSurfaceRebuildBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_surface_rebuild_bench.cpp
    LIBS CGAL::CGAL OrvistaSurfaceRebuildReference
    TEST_DEPS Strandel)
  add_dependencies(OrvistaSurfaceRebuildBench Quorrin)
endif()
