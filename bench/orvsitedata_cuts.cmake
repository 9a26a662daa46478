# Cutting a geology body by a plane and sectioning a model by a 10 x 10 grid,
# against CGAL's split and slicer on the same mesh.
if(TARGET OrvGeoCuts AND TARGET OrvGeologyShapes AND TARGET VyCgalCheckedPeer)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(OrvGeoCutsBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvsitedata_cuts_bench.cpp
    LIBS CGAL::CGAL VyCgalCheckedPeer
    TEST_DEPS OrvGeoCuts OrvGeologyShapes OrvLoadHostTesting)
  if(TARGET Quorrin)
    add_dependencies(OrvGeoCutsBench Quorrin)
  endif()
  # The smoke run cuts small bodies.
  set_tests_properties(OrvGeoCutsBench.smoke PROPERTIES ENVIRONMENT "ORV_CUT_BENCH_SMALL=1")
endif()
