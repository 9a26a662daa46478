# Turning 2 x 10^5 GBK entity names and codes into wide text, as a search
# over every entity reads them, against the system's converter alone.
vy_add_benchmark(VyPlatformTextBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vyplat_text_bench.cpp
  TEST_DEPS VyPlatform)
