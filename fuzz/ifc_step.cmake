# Fuzz target of the IFC exchange-file reader: arbitrary bytes opened as an
# exchange file, every instance's arguments parsed, and the IFC engine's
# walk over the schema's names, relations, placements and product bodies.
if(TARGET OrvIfc)
  vy_add_fuzz(ifc_step SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ifc_step_fuzz.cpp TEST_DEPS OrvIfc)
endif()
