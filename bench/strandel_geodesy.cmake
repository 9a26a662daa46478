# Gauss-Krueger plane coordinates in 3-degree zones, forward and inverse,
# against PROJ's transverse Mercator on the same points.
if(TARGET Strandel)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PROJ IMPORTED_TARGET proj)
  endif()
  if(PROJ_FOUND)
    vy_add_benchmark(StrandelGeodesyBench
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_geodesy_bench.cpp
      LIBS PkgConfig::PROJ
      TEST_DEPS Strandel)
  endif()
endif()
