# Run by CTest before the tests of a tree built with VY_TESTS_BY_SUITE: lists
# the tests of one GoogleTest program and writes one CTest test per suite,
# which runs the suite's tests in one process (--gtest_filter=<suite>.*).
# The list is written again whenever the program is newer than it.
function(vy_write_suite_tests exe target out timeout labels scratch)
  execute_process(COMMAND "${exe}" --gtest_list_tests
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${result}):\n${listing}${errors}")
  endif()
  # Only the suites' lines matter: a parameter's value shown on a test's
  # line may hold a semicolon, which would split that line.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(count 0)
  foreach(line IN LISTS lines)
    # "Suite.", "Prefix/Suite." or "Suite/0.  # TypeParam = ..."
    if(NOT line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    # A suite may have tests in two programs: the program names its test.
    set(name "${suite}.* (${target})")
    string(APPEND script
      "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout} "
      "LABELS [==[${labels}]==] ENVIRONMENT [==[TEST_TMPDIR=${scratch}]==])\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${exe} lists no test suite")
  endif()
  file(WRITE "${out}.part" "${script}")
  file(RENAME "${out}.part" "${out}")
endfunction()
