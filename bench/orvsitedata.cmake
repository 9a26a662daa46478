# Monitoring data: observations stored against the sqlite3 program's .import
# of the same rows, and an observation workbook read against openpyxl's
# read-only mode (left out when python has no openpyxl).
if(TARGET OrvSiteData)
  find_package(SQLite3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  vy_add_benchmark(OrvSiteDataBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvsitedata_bench.cpp
    LIBS SQLite::SQLite3 PkgConfig::XLSXWRITER
    TEST_DEPS OrvSiteData VyPlatform)
  # The smoke run takes small sizes; full runs 10^5 observations and a
  # workbook of 5 x 10^4 rows.
  set_tests_properties(OrvSiteDataBench.smoke PROPERTIES ENVIRONMENT "ORV_SITEDATA_BENCH_SMALL=1")
endif()
