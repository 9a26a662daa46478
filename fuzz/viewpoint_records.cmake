# Fuzz target of the viewpoint and roam records: arbitrary bytes read as a
# view record, as a roam record and as a camera path text.
if(TARGET OrvistaViewpoints)
  vy_add_fuzz(viewpoint_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewpoint_records_fuzz.cpp
              LIBS OrvistaViewpoints)
  # The two ways of reading a view record, held against each other.
  target_include_directories(viewpoint_records_fuzz PRIVATE
                             ${CMAKE_SOURCE_DIR}/Program/viewpoints/src)
endif()
