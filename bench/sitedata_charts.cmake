# Twenty monitoring series of 10^4 points built and drawn by the chart
# window against the same points through a bare chart's line series.
if(TARGET OrvSiteDataCharts)
  vy_add_benchmark(SiteDataChartsBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sitedata_charts_bench.cpp
    TEST_DEPS OrvSiteDataCharts)
endif()
