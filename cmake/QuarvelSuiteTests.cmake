# Read by CTest before it runs (the include file of a test binary sets QV_SUITE_* first): registers
# one CTest test per GoogleTest suite of the binary, run as `<binary> --gtest_filter=<Suite>.*`.
# A suite's tests share one process: starting a test binary (it loads well over a hundred shared
# libraries) costs more than most single tests, so one process per test would spend most of the
# run on start-ups. The list is read again whenever the binary is newer than the cached one.
# Each suite keeps the application's folders under its own root: suites run side by side, and the
# application clears some of its folders when it starts using them (the in-feature history's).
if(NOT EXISTS "${QV_SUITE_BINARY}")
  add_test("${QV_SUITE_TARGET}_NOT_BUILT" "${QV_SUITE_BINARY}")
  return()
endif()
if(NOT EXISTS "${QV_SUITE_CACHE}" OR "${QV_SUITE_BINARY}" IS_NEWER_THAN "${QV_SUITE_CACHE}")
  execute_process(COMMAND "${QV_SUITE_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE listing_status TIMEOUT 120)
  if(NOT listing_status EQUAL 0)
    # Listing failed: one failing entry shows it instead of a silently empty area.
    file(WRITE "${QV_SUITE_CACHE}"
      "add_test(\"${QV_SUITE_TARGET}_LISTING_FAILED\" \"${QV_SUITE_BINARY}\" --gtest_list_tests)\n"
      "set_tests_properties(\"${QV_SUITE_TARGET}_LISTING_FAILED\" PROPERTIES LABELS \"${QV_SUITE_LABEL}\")\n")
  else()
    # Suite lines start in the first column and end their name with a dot; test lines are indented.
    string(REGEX MATCHALL "(^|\n)[^ \n#][^ \n]*\\." suites "${listing}")
    set(script "")
    foreach(suite IN LISTS suites)
      string(STRIP "${suite}" suite)
      string(REGEX REPLACE "\\.$" "" suite "${suite}")
      string(APPEND script
        "add_test(\"${suite}\" \"${QV_SUITE_BINARY}\" \"--gtest_filter=${suite}.*\")\n"
        "set_tests_properties(\"${suite}\" PROPERTIES LABELS \"${QV_SUITE_LABEL}\" "
        "ENVIRONMENT \"${QV_SUITE_ENV};QUARVEL_ROOT=${QV_SUITE_WORKDIR}/app-roots/${suite}\" "
        "WORKING_DIRECTORY \"${QV_SUITE_WORKDIR}\")\n")
    endforeach()
    file(WRITE "${QV_SUITE_CACHE}" "${script}")
  endif()
endif()
include("${QV_SUITE_CACHE}")
