# Geodetic coordinates and the 3-degree Gauss-Krueger projection.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_GEODESY_DEPENDS base)
list(APPEND STRANDEL_SOURCES
  src/geodesy/CCimCoordinate.cpp
)

vy_add_gtest(StrandelGeodesyTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/geodesy/geodesy_test.cpp
  LIBS Strandel
  TIMEOUT 120)

# GeographicLib is a second oracle for the same conversions; the test is left
# out where the library is not installed.
find_library(STRANDEL_GEOGRAPHICLIB NAMES GeographicLib)
find_path(STRANDEL_GEOGRAPHICLIB_INCLUDE GeographicLib/TransverseMercatorExact.hpp)
if(STRANDEL_GEOGRAPHICLIB AND STRANDEL_GEOGRAPHICLIB_INCLUDE)
  vy_add_gtest(StrandelGeodesyOracleTests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/../../tests/geodesy/geodesy_geographiclib_test.cpp
    LIBS Strandel ${STRANDEL_GEOGRAPHICLIB}
    TIMEOUT 120)
  target_include_directories(StrandelGeodesyOracleTests PRIVATE ${STRANDEL_GEOGRAPHICLIB_INCLUDE})
else()
  message(STATUS "GeographicLib not found: the second geodesy oracle test is left out")
endif()
