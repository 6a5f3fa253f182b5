# Read by CTest before it runs (the include file of a test binary sets QV_SUITE_* first): registers
# the binary's GoogleTest suites as CTest tests, a few suites to a test, run as
# `<binary> --gtest_filter=<Suite>.*:<Suite>.*`. Starting a test binary (it loads well over a hundred
# shared libraries, and under AddressSanitizer registers every global and scans for leaks at exit)
# costs one to two CPU-seconds, more than most suites, so consecutive suites share a process until
# it holds about QV_SUITE_GROUP_TESTS tests; a suite with more runs alone. A CTest test is named
# after its first suite and the number of others ("SuiteA+3"); `ctest -N -V` shows each test's
# filter, and `<binary> --gtest_filter=SuiteB.*` runs one suite. The list is read again
# whenever the binary (or this file) is newer than the cached one.
# Each CTest test keeps the application's folders under its own root: tests run side by side, and
# the application clears some of its folders when it starts using them (the in-feature history's).
set(QV_SUITE_GROUP_TESTS 40)
if(NOT EXISTS "${QV_SUITE_BINARY}")
  add_test("${QV_SUITE_TARGET}_NOT_BUILT" "${QV_SUITE_BINARY}")
  return()
endif()
if(NOT EXISTS "${QV_SUITE_CACHE}" OR "${QV_SUITE_BINARY}" IS_NEWER_THAN "${QV_SUITE_CACHE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QV_SUITE_CACHE}")
  execute_process(COMMAND "${QV_SUITE_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE listing_status TIMEOUT 120)
  if(NOT listing_status EQUAL 0)
    # Listing failed: one failing entry shows it instead of a silently empty area.
    file(WRITE "${QV_SUITE_CACHE}"
      "add_test(\"${QV_SUITE_TARGET}_LISTING_FAILED\" \"${QV_SUITE_BINARY}\" --gtest_list_tests)\n"
      "set_tests_properties(\"${QV_SUITE_TARGET}_LISTING_FAILED\" PROPERTIES LABELS \"${QV_SUITE_LABEL}\")\n")
  else()
    # Suite lines start in the first column and end their name with a dot; test lines are indented.
    # Comments (a parameter's value) go first, and a semicolon would split CMake's list.
    string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
    string(REPLACE ";" "_" listing "${listing}")
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    set(script "")
    set(group "")
    set(filter "")
    set(count 0)
    set(index 0)
    set(others 0)
    macro(qv_flush_group)
      if(NOT group STREQUAL "")
        if(others GREATER 0)
          string(APPEND group "+${others}")
        endif()
        string(APPEND script
          "add_test(\"${group}\" \"${QV_SUITE_BINARY}\" \"--gtest_filter=${filter}\")\n"
          "set_tests_properties(\"${group}\" PROPERTIES LABELS \"${QV_SUITE_LABEL}\" "
          "ENVIRONMENT \"${QV_SUITE_ENV};QUARVEL_ROOT=${QV_SUITE_WORKDIR}/app-roots/${QV_SUITE_TARGET}-${index}\" "
          "WORKING_DIRECTORY \"${QV_SUITE_WORKDIR}\")\n")
        math(EXPR index "${index} + 1")
      endif()
      set(group "")
      set(filter "")
      set(count 0)
      set(others 0)
    endmacro()
    # Counts the tests of each suite first, then packs consecutive suites.
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[^ ].*\\.$")
        string(REGEX REPLACE "\\.$" "" suite "${line}")
        list(APPEND suites "${suite}")
        set(tests_${suite} 0)
      elseif(line MATCHES "^ +[^ ]" AND DEFINED suite)
        math(EXPR tests_${suite} "${tests_${suite}} + 1")
      endif()
    endforeach()
    foreach(suite IN LISTS suites)
      math(EXPR after "${count} + ${tests_${suite}}")
      # A road test launches the whole application, as a user's start does: it runs in a process
      # of its own, never after screens that other suites built and tore down in the same process.
      if(after GREATER QV_SUITE_GROUP_TESTS OR suite MATCHES "RoadTest$")
        qv_flush_group()
      endif()
      if(group STREQUAL "")
        set(group "${suite}")
        set(filter "${suite}.*")
      else()
        math(EXPR others "${others} + 1")
        string(APPEND filter ":${suite}.*")
      endif()
      math(EXPR count "${count} + ${tests_${suite}}")
      if(suite MATCHES "RoadTest$")
        qv_flush_group()
      endif()
    endforeach()
    qv_flush_group()
    file(WRITE "${QV_SUITE_CACHE}" "${script}")
  endif()
endif()
include("${QV_SUITE_CACHE}")
