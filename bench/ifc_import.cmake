# Opening and triangulating IFC files against web-ifc under Node.js (run
# when node and web-ifc are installed; WEBIFC_DIR names web-ifc's
# node_modules folder).
if(TARGET OrvIfc)
  vy_add_benchmark(OrvIfcBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ifc_import_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/ifc/IfcFixtures.cpp
    LIBS OrvIfc)
  target_include_directories(OrvIfcBench PRIVATE ${CMAKE_SOURCE_DIR}/Program/loaders/ifc
                             ${CMAKE_CURRENT_LIST_DIR}/ifc)
  target_compile_definitions(OrvIfcBench PRIVATE
    IFC_BENCH_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/ifc/web_ifc_count.js"
    IFC_SAMPLE_DIR="/usr/share/assimp/models/IFC")
  # The smoke run writes small files: 100 walls and networks of 2000 and
  # 20000 triangles.
  set_tests_properties(OrvIfcBench.smoke PROPERTIES ENVIRONMENT
                       "ORV_IFC_BENCH_WALLS=100;ORV_IFC_BENCH_TIN=2000;ORV_IFC_BENCH_TIN_SWEEP=2000,20000;ORV_IFC_BENCH_MEMORY_WALLS=100;ORV_IFC_BENCH_RUNS=2")
endif()
