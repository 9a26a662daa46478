# Interpolation (inverse distance, Kriging, radial basis), the colour ribbon
# and the kernel octree.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_INTERP_DEPENDS base)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CMINPACK REQUIRED IMPORTED_TARGET cminpack)
list(APPEND STRANDEL_PRIVATE_DEPS PkgConfig::CMINPACK)
list(APPEND STRANDEL_SOURCES
  src/interp/CGeoOctree.cpp
  src/interp/CGeoRibbon.cpp
  src/interp/CInterpolationBase.cpp
  src/interp/CInterpolationIDW.cpp
  src/interp/CInterpolationKriging.cpp
  src/interp/CInterpolationRBF.cpp
)
list(APPEND STRANDEL_TSAN_TEST_SOURCES tests/interp/interpolation_test.cpp)
list(APPEND STRANDEL_TEST_SOURCES
  tests/interp/octree_test.cpp
  tests/interp/ribbon_test.cpp
  tests/interp/interpolation_test.cpp
  tests/interp/gstat_test.cpp
)
