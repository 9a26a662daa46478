# Fuzz target of the viewpoint and roam records: arbitrary bytes read as a
# view record, as a roam record and as a camera path text.
if(TARGET OrvistaViewpoints)
  vy_add_fuzz(viewpoint_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewpoint_records_fuzz.cpp
              TEST_DEPS OrvistaViewpoints OrvistaViewpointsTesting)
endif()
