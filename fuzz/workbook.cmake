# Fuzz target of the workbook reader: arbitrary bytes read as an .xlsx
# package, or as sheet and shared-string XML packed into one, then read as
# monitoring points and observations.
if(TARGET OrvSiteData)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  vy_add_fuzz(workbook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/workbook_fuzz.cpp
              LIBS PkgConfig::MINIZIP
              TEST_DEPS OrvSiteData)
endif()
