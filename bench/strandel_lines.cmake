# Triangle records: building shared-point records from 10^6 loose triangles
# and welding them, against CGAL's polygon-soup repair and orientation.
if(TARGET Strandel)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  vy_add_benchmark(StrandelLinesBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strandel_lines_bench.cpp
    LIBS CGAL::CGAL OpenMP::OpenMP_CXX
    TEST_DEPS Strandel)
endif()
