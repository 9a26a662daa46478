# A stratum of the shared test models cut by an upright and an inclined
# plane, against CGAL's clip of the same body, and the sorting of a model's
# bodies before a cut, against CGAL's checks of the same bodies.
if(TARGET OrvGeoCuts AND TARGET OrvGeologyShapes AND TARGET StrandelModelTesting)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  vy_add_benchmark(OrvGeoCutStrataBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvsitedata_cut_strata_bench.cpp
    LIBS CGAL::CGAL
    TEST_DEPS OrvGeoCuts OrvGeologyShapes OrvLoadHostTesting StrandelModelTesting)
  if(TARGET Quorrin)
    add_dependencies(OrvGeoCutStrataBench Quorrin)
  endif()
  # The smoke run cuts the models as drawn, some 10^4 triangles.
  set_tests_properties(OrvGeoCutStrataBench.smoke PROPERTIES ENVIRONMENT "ORV_CUT_BENCH_SMALL=1")
endif()
