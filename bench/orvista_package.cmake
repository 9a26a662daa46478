# Publishing a package of 10^6 triangles in 10^3 entities against OpenCTM's
# own converter writing the same de-indexed triangles as MG1 (left out when
# ctmconv is not installed), and reading them back.
if(TARGET OrvistaPackage)
  find_package(jsoncpp CONFIG REQUIRED)
  find_library(OPENCTM_LIBRARY openctm REQUIRED)
  vy_add_benchmark(OrvistaPackageBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_package_bench.cpp
    LIBS JsonCpp::JsonCpp ${OPENCTM_LIBRARY}
    TEST_DEPS OrvistaPackage VyPlatform)
  # The smoke run takes 10^4 triangles.
  set_tests_properties(OrvistaPackageBench.smoke PROPERTIES ENVIRONMENT "ORV_PACKAGE_BENCH_SMALL=1")
endif()
