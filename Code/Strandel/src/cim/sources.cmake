# The CIM tools on a map TIN.
# The areas whose private headers these sources may include (tools/check-areas.sh).
set(STRANDEL_AREA_CIM_DEPENDS base adapter)
list(APPEND STRANDEL_SOURCES
  src/cim/CCimToolsInterface.cpp
)

vy_add_gtest(StrandelCimTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/cim/cim_tools_test.cpp
  LIBS Strandel
  TIMEOUT 300)
target_include_directories(StrandelCimTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/base)
