# Fuzz target of the monitoring database: arbitrary bytes opened as the
# SQLite file of monitoring points and observations and read by every query.
if(TARGET OrvSiteData)
  vy_add_fuzz(monitor_db SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/monitor_db_fuzz.cpp
              TEST_DEPS OrvSiteData VyPlatform)
endif()
