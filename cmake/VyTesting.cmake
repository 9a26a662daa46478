# Test and benchmark helpers shared by every deliverable.
include(GoogleTest)
find_package(GTest REQUIRED)

# Each tree's test programs keep their scratch files in a folder of the
# tree's own (GoogleTest's TempDir()): two trees or two clones testing side by
# side would otherwise write and read the same fixed-name files in /tmp.
set(VY_TEST_SCRATCH ${CMAKE_BINARY_DIR}/test-scratch)
file(MAKE_DIRECTORY ${VY_TEST_SCRATCH})

set(VY_TEST_TIMEOUT 120 CACHE STRING "Default CTest timeout of one test (seconds)")
# A test process starts slowly in the address-sanitised tree (its libraries'
# instrumentation data is relocated and its globals registered at every start,
# a quarter to a third of a second): there each suite's tests may run in one
# process, one CTest test per suite.
option(VY_TESTS_BY_SUITE "One CTest test per GoogleTest suite instead of per test" OFF)
set(VY_SUITE_TIMEOUT_FACTOR 3 CACHE STRING "A suite's timeout in timeouts of one test")
set(VY_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VyGtestSuites.cmake)
# A sanitised test runs several times slower than the optimised one, and
# slower again on a busy machine: its timeout, given or default, is scaled.
if(VY_SANITIZE OR VY_SANITIZE_THREAD)
  set(VY_TEST_TIMEOUT_SCALE 3)
else()
  set(VY_TEST_TIMEOUT_SCALE 1)
endif()

# vy_add_gtest(<target> [WINDOW] SOURCES ... [TSAN_SOURCES ...] LIBS ...
#              [TEST_DEPS ...] [TIMEOUT sec] [LABELS ...])
# WINDOW marks a program whose every test drives the program's window; with
# VY_WINDOW_TESTS off (the sanitised trees, where those tests do not run) it
# is left out of the build and registers no test.
# TSAN_SOURCES, where given, is the part of SOURCES the thread-sanitised tree
# builds: the files holding the tests that tree runs (tools/test.sh) and the
# helpers they need. The other trees build all of SOURCES.
# TEST_DEPS names what a test takes from other deliverables, and is the only
# way it names them (tools/check-layout.sh): only their test-support
# libraries (`<Name>Testing`, and those marked with vy_test_support) and their
# public libraries (those declared with vy_add_library, modules excepted) are
# accepted; anything else (a test helper, an object library, another
# deliverable's internals) stops the configuration. They are linked as LIBS
# are.
function(vy_add_gtest target)
  cmake_parse_arguments(ARG "WINDOW" "TIMEOUT" "SOURCES;TSAN_SOURCES;LIBS;TEST_DEPS;LABELS" ${ARGN})
  if(VY_SANITIZE_THREAD AND ARG_TSAN_SOURCES)
    set(ARG_SOURCES ${ARG_TSAN_SOURCES})
  endif()
  vy_test_deps(${target} ${ARG_TEST_DEPS})
  list(APPEND ARG_LIBS ${ARG_TEST_DEPS})
  if(ARG_WINDOW AND NOT VY_WINDOW_TESTS)
    add_executable(${target} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_property(TARGET ${target} PROPERTY VY_TESTS_LEFT_OUT TRUE)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${VY_TEST_TIMEOUT})
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${VY_TEST_TIMEOUT_SCALE}")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program's own code is not what is timed or shipped: it builds at
  # -O1 in the optimised tree (the libraries it tests keep their -O2), and
  # unoptimised in the address-sanitised tree, where the sanitizers'
  # instrumentation of large test bodies otherwise costs most of the build.
  if(VY_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  elseif(NOT VY_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -O1)
  endif()
  set(labels unit ${ARG_LABELS})
  if(VY_TESTS_BY_SUITE)
    _vy_add_suite_tests(${target} ${ARG_TIMEOUT} "${labels}")
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}" ENVIRONMENT "TEST_TMPDIR=${VY_TEST_SCRATCH}/")
endfunction()

# One CTest test per GoogleTest suite of the program, its tests run in one
# process, listed just before the tests run (as gtest_discover_tests does in
# PRE_TEST mode, cmake/VyGtestSuites.cmake). A suite's timeout is that of
# one test times VY_SUITE_TIMEOUT_FACTOR.
function(_vy_add_suite_tests target timeout labels)
  math(EXPR timeout "${timeout} * ${VY_SUITE_TIMEOUT_FACTOR}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(exe "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list_file}]==] OR [==[${exe}]==] IS_NEWER_THAN [==[${list_file}]==])
    include([==[${VY_GTEST_SUITES_SCRIPT}]==])
    vy_write_suite_tests([==[${exe}]==] ${target} [==[${list_file}]==] ${timeout}
                         [==[${labels}]==] [==[${VY_TEST_SCRATCH}/]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vy_test_support(<target>...): libraries a deliverable builds for tests,
# benchmarks and tools alone (a fixture writer, an independent reference)
# that other deliverables' tests may name in TEST_DEPS as they name its
# *Testing library.
function(vy_test_support)
  set_target_properties(${ARGN} PROPERTIES VY_TEST_SUPPORT TRUE)
endfunction()

# vy_test_deps(<target> <dep>...): records what a test, benchmark or fuzz
# target takes from other deliverables (its TEST_DEPS), for the check below;
# the caller links them.
function(vy_test_deps target)
  if(ARGN)
    set_property(GLOBAL APPEND PROPERTY VY_TEST_DEPS_TARGETS ${target})
    set_property(GLOBAL PROPERTY VY_TEST_DEPS_OF_${target} "${ARGN}")
  endif()
endfunction()

# The TEST_DEPS of every test, benchmark and fuzz program, checked once all
# deliverables are declared (a test may name a library declared after it).
function(_vy_check_test_deps)
  get_property(targets GLOBAL PROPERTY VY_TEST_DEPS_TARGETS)
  set(errors "")
  foreach(target IN LISTS targets)
    get_property(deps GLOBAL PROPERTY VY_TEST_DEPS_OF_${target})
    foreach(dep IN LISTS deps)
      set(why "")
      if(NOT TARGET ${dep})
        # A tree narrowed to some deliverables (VY_COMPONENTS) leaves the
        # others out; their tests are not built there.
        if(NOT VY_COMPONENTS)
          set(why "is not a target")
        endif()
      elseif(dep MATCHES "Testing$")
      else()
        get_target_property(public ${dep} VY_PUBLIC_LIBRARY)
        get_target_property(support ${dep} VY_TEST_SUPPORT)
        if(NOT public AND NOT support)
          set(why "is neither a test-support library (*Testing, vy_test_support) nor a public library")
        endif()
      endif()
      if(why)
        string(APPEND errors "\n  ${target}: TEST_DEPS ${dep} ${why}")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "vy_add_gtest:${errors}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vy_check_test_deps)

# vy_gtest_run_alone(<target> <test name>...)
# Tests of <target> (discovered when CTest starts) that read what the shared
# display shows run with no other test beside them: another test's window
# could otherwise stand over theirs. Call after vy_add_gtest(<target>).
function(vy_gtest_run_alone target)
  get_property(left_out TARGET ${target} PROPERTY VY_TESTS_LEFT_OUT)
  if(left_out)
    return()
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_run_alone.cmake")
  set(content "")
  foreach(name IN LISTS ARGN)
    # With a test per suite the test's whole suite runs alone.
    if(VY_TESTS_BY_SUITE)
      string(REGEX REPLACE "\\.[^.]*$" ".* (${target})" name "${name}")
    endif()
    string(APPEND content "set_tests_properties(\"${name}\" PROPERTIES RUN_SERIAL TRUE)\n")
  endforeach()
  file(WRITE "${script}" "${content}")
  # After the discovered tests' own file, which defines them.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# vy_build_tree_paths(<target> [PUBLIC] <NAME> <path> [<NAME> <path>]...)
# Each NAME becomes a macro of the target's sources that gives <path> (a
# program, file or folder of the build tree or of the source tree) as a
# std::string, found at run time from the test program's own place in the
# tree's bin folder (vyplat/BuildTreePath.h, included into every source of
# the target). Compiled in as absolute paths they would put the clone's
# folder into every object that names one, and a second clone of the same
# commit would compile those again instead of taking them from the cache.
# PUBLIC hands the macros on to what links the target.
function(vy_build_tree_paths target)
  cmake_parse_arguments(ARG "PUBLIC" "" "" ${ARGN})
  set(scope PRIVATE)
  if(ARG_PUBLIC)
    set(scope PUBLIC)
  endif()
  set(args ${ARG_UNPARSED_ARGUMENTS})
  while(args)
    list(POP_FRONT args name path)
    target_compile_definitions(${target} ${scope}
      "${name}=vyplat_testing::inBuildTree(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
  endwhile()
  target_link_libraries(${target} ${scope} VyPlatformTesting)
  target_compile_options(${target} ${scope} "SHELL:-include vyplat/BuildTreePath.h")
endfunction()

# vy_reference_sources(<file> ...): test sources that compile an independent
# reference into themselves (CGAL, Boost.Geometry) and spend their running
# time in it. In the address-sanitised tree they build at -O1 without the
# sanitizers' instrumentation: the reference is not the code under test, and
# instrumented at -O0 it took twice the compile time and ran tens of times
# slower. The code under test lives in the libraries these tests link, which
# keep their instrumentation, and the heap of the whole program stays the
# sanitizer's. Call it in the folder that declares the test program.
function(vy_reference_sources)
  if(VY_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-O1;-fno-sanitize=all")
  endif()
  vy_compile_alone(${ARGN})
endfunction()

# vy_compile_alone(<file> ...): sources that compile on their own instead of
# in their target's batches (VY_UNITY_BUILD), called where their target is
# made: files whose local helpers, constants or aliases share a name with a
# batch neighbour's, and heavy references that would make a batch too large
# to compile in the memory one job has.
# TARGET <target> names a target made in another folder that the files join.
function(vy_compile_alone)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  set(scope)
  if(ARG_TARGET)
    set(scope TARGET_DIRECTORY ${ARG_TARGET})
  endif()
  set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} ${scope}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# vy_add_benchmark(<target> SOURCES ... LIBS ... [TEST_DEPS ...]
#                  [SMOKE_FILTER <regex>])
# Builds a Google Benchmark program and registers one short smoke run so a
# broken benchmark is noticed; speed itself is read from full runs by hand.
# TEST_DEPS, as vy_add_gtest's, names what it takes from the deliverables
# (their test-support and public libraries).
# SMOKE_FILTER narrows the smoke run (a leading "-" leaves the matches out),
# for programs whose largest cases take minutes on a busy machine. The smoke
# run leaves out the rows held to two cores ("<name>/cores:2/...", the same
# work as the row before them) unless SMOKE_FILTER names rows to run.
function(vy_add_benchmark target)
  cmake_parse_arguments(ARG "" "SMOKE_FILTER" "SOURCES;LIBS;TEST_DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${ARG_SOURCES})
  vy_test_deps(${target} ${ARG_TEST_DEPS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${ARG_TEST_DEPS} benchmark::benchmark
                        benchmark::benchmark_main)
  set(smoke_args --benchmark_min_time=0.001)
  if(NOT ARG_SMOKE_FILTER)
    list(APPEND smoke_args "--benchmark_filter=-/cores:2")
  elseif(ARG_SMOKE_FILTER MATCHES "^-")
    list(APPEND smoke_args "--benchmark_filter=${ARG_SMOKE_FILTER}|/cores:2")
  else()
    list(APPEND smoke_args --benchmark_filter=${ARG_SMOKE_FILTER})
  endif()
  add_test(NAME ${target}.smoke COMMAND ${target} ${smoke_args})
  set_tests_properties(${target}.smoke PROPERTIES TIMEOUT 300 LABELS bench)
endfunction()
