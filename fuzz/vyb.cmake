# Fuzz target of the object-database file reader: arbitrary bytes are read as
# a .vyb file into a database that already holds one entity, which must stay
# as it was whenever the read fails.
if(TARGET Orvandelix)
  vy_add_fuzz(vyb SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vyb_fuzz.cpp
              TEST_DEPS Orvandelix OrvandelixTesting)
endif()
