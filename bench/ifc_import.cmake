# Opening and triangulating IFC files against web-ifc under Node.js (the
# folder tools/install-deps.sh fills, or WEBIFC_DIR): written files and the
# sample files, failing when the two sides differ.
if(TARGET OrvIfcCrossCheck)
  vy_add_benchmark(OrvIfcBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ifc_import_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ifc/IfcFixtures.cpp
    LIBS OrvIfcCrossCheck)
  target_include_directories(OrvIfcBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ifc)
  target_compile_definitions(OrvIfcBench PRIVATE IFC_SAMPLE_DIR="/usr/share/assimp/models/IFC")
  # The smoke run writes small files (100 walls, networks of 2000 and 20000
  # triangles) and takes one round per sample file.
  set_tests_properties(OrvIfcBench.smoke PROPERTIES ENVIRONMENT
                       "ORV_IFC_BENCH_WALLS=100;ORV_IFC_BENCH_TIN=2000;ORV_IFC_BENCH_ROUNDS=1;ORV_IFC_BENCH_TIN_SWEEP=2000,20000;ORV_IFC_BENCH_MEMORY_WALLS=100;ORV_IFC_BENCH_RUNS=2")
endif()
