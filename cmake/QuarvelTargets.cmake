# Helpers that keep every area's build declaration to a few lines. Sources are gathered by glob,
# so adding a file to an area needs no edit here.

# qv_unity_sources(OUT NAME [KEEP f...] SOURCES s...): with QV_UNITY, the C++ sources below the
# checkout merged into units of QV_UNITY_BATCH files (NAME_<n>.cxx in the current build folder), and
# the rest (C sources, generated sources, object lists, the KEEP files with options of their own)
# as they are; without it, the sources unchanged. A unit includes each source by its path from the
# checkout's root, which is on every target's include path: the same commit makes the same units
# in any folder, and a clone elsewhere finds them in the compiler cache.
function(qv_unity_sources out name)
  cmake_parse_arguments(ARG "" "" "KEEP;SOURCES" ${ARGN})
  if(NOT QV_UNITY)
    set(${out} ${ARG_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(lines)
  set(count 0)
  set(unit 0)
  list(LENGTH ARG_SOURCES total)
  foreach(src ${ARG_SOURCES})
    string(FIND "${src}" "${CMAKE_SOURCE_DIR}/" at)
    if(NOT src MATCHES "\\.cpp$" OR NOT at EQUAL 0 OR src IN_LIST ARG_KEEP)
      list(APPEND result ${src})
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND lines "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL QV_UNITY_BATCH)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${unit}.cxx)
      file(CONFIGURE OUTPUT ${file} CONTENT "/* Merged unit of ${name} (QV_UNITY) */\n${lines}" @ONLY)
      list(APPEND result ${file})
      math(EXPR unit "${unit} + 1")
      set(lines)
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${unit}.cxx)
    file(CONFIGURE OUTPUT ${file} CONTENT "/* Merged unit of ${name} (QV_UNITY) */\n${lines}" @ONLY)
    list(APPEND result ${file})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qv_area_library(NAME DIR [EXCLUDE_DIRS d...] [FUZZED_DIRS d...] [PIXEL_LOOPS f...] [DEPS t...]):
# a static library of every .cpp below DIR (the repository root is the include root:
# #include "platform/foundation/Value.h"); a shared one with QV_SHARED_LIBS.
# In the fuzzing build the library's objects carry libFuzzer's coverage; FUZZED_DIRS narrows that
# to the folders the fuzz targets reach (the rest compiles a third faster and runs the tests faster).
# PIXEL_LOOPS (paths below DIR) are the CPU pixel loops that the instrumented flavours compile with
# -O1 instead of -O0, still instrumented: unoptimised, each pixel channel is a call, and those few
# files took a fifteenth of the sanitizer suite's time.
function(qv_area_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE_DIRS;FUZZED_DIRS;PIXEL_LOOPS;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(loops)
  foreach(loop ${ARG_PIXEL_LOOPS})
    list(APPEND loops ${dir}/${loop})
    if(NOT EXISTS ${dir}/${loop})
      message(FATAL_ERROR "${name}: the pixel loop file ${loop} is not in ${dir}")
    endif()
    # Only there: a file with options of its own leaves the merged units.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      set_source_files_properties(${dir}/${loop} PROPERTIES COMPILE_OPTIONS -O1)
    endif()
  endforeach()
  set(coverage_all ${QV_FUZZ_COVERAGE})
  if(QV_FUZZ_COVERAGE AND ARG_FUZZED_DIRS)
    # The fuzzed folders compile as an object library of their own, with coverage, whose objects
    # the library takes in.
    set(fuzzed_sources)
    foreach(fuzzed ${ARG_FUZZED_DIRS})
      set(in_dir ${sources})
      list(FILTER in_dir INCLUDE REGEX "^${dir}/${fuzzed}/")
      list(FILTER sources EXCLUDE REGEX "^${dir}/${fuzzed}/")
      list(APPEND fuzzed_sources ${in_dir})
    endforeach()
    qv_unity_sources(fuzzed_sources ${name}_fuzzed KEEP ${loops} SOURCES ${fuzzed_sources})
    add_library(${name}_fuzzed OBJECT ${fuzzed_sources})
    target_include_directories(${name}_fuzzed PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name}_fuzzed PUBLIC ${ARG_DEPS})
    target_compile_options(${name}_fuzzed PRIVATE ${QV_FUZZ_COVERAGE})
    list(APPEND sources $<TARGET_OBJECTS:${name}_fuzzed>)
    set(coverage_all)
  endif()
  qv_unity_sources(sources ${name} KEEP ${loops} SOURCES ${sources})
  if(sources)
    if(QV_SHARED_LIBS)
      add_library(${name} SHARED ${sources})
      # Calls between a library's own functions (its vtables above all) are bound when it is
      # linked, not looked up by name in every program that loads it.
      target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${coverage_all})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qv_test_area(LABEL DIR [EXCLUDE_DIRS d...] DEPS t...): one GoogleTest binary "<LABEL>_tests"
# of every .cpp below DIR, its suites registered with CTest under the label LABEL.
function(qv_test_area label dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE_DIRS;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target ${label}_tests)
  string(REPLACE "/" "_" target ${target})
  qv_unity_sources(sources ${target} SOURCES ${sources})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest GTest::gmock)
  # Test code itself needs no optimisation and no full debug information (line tables give the
  # traces): the code under test keeps its flags and does the work. Unoptimised test code compiles
  # in a quarter less time than at -O1, and the suite runs as fast.
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O0;-g1>")
  # One CTest test per GoogleTest suite, listed when CTest starts (see QuarvelSuiteTests.cmake).
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QV_SUITE_TARGET \"${target}\")
set(QV_SUITE_BINARY \"$<TARGET_FILE:${target}>\")
set(QV_SUITE_LABEL \"${label}\")
set(QV_SUITE_ENV \"QUARVEL_RESOURCES=${CMAKE_SOURCE_DIR}/resources\")
set(QV_SUITE_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(QV_SUITE_CACHE \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake\")
include(\"${CMAKE_SOURCE_DIR}/cmake/QuarvelSuiteTests.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# qv_benchmark(NAME SOURCES... DEPS t...): a Google Benchmark binary, built but not run by the tests.
function(qv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  qv_unity_sources(sources ${name} SOURCES ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
