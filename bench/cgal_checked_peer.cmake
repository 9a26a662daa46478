# CGAL's own operations compiled with the adapter's precondition settings:
# the reference side that does the same work as the adapter, beside the bare
# CGAL sides the benchmarks build with NDEBUG. A shared library of its own,
# with hidden symbols, so that its CGAL instantiations (preconditions on) and
# the benchmark's (preconditions off) never stand in for each other.
if(TARGET Quorrin)
  set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
  find_package(CGAL 5.5 CONFIG REQUIRED)
  add_library(VyCgalCheckedPeer SHARED ${CMAKE_CURRENT_LIST_DIR}/cgal_checked/CgalCheckedPeer.cpp)
  target_include_directories(VyCgalCheckedPeer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/cgal_checked)
  target_link_libraries(VyCgalCheckedPeer PRIVATE CGAL::CGAL)
  set_target_properties(VyCgalCheckedPeer PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
  # The very definitions the adapter is compiled with.
  get_target_property(quorrin_definitions Quorrin COMPILE_DEFINITIONS)
  target_compile_definitions(VyCgalCheckedPeer PRIVATE ${quorrin_definitions})
endif()
