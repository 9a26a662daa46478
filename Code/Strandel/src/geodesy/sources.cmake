# Geodetic coordinates and the 3-degree Gauss-Krueger projection.
list(APPEND STRANDEL_SOURCES
  src/geodesy/CCimCoordinate.cpp
)

vy_add_gtest(StrandelGeodesyTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/geodesy/geodesy_test.cpp
  LIBS Strandel
  TIMEOUT 120)
