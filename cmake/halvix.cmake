# halvix_library(name SOURCES ... LIBS ...): one shared library per module.
function(halvix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# halvix_test(name SOURCES ... LIBS ... [TIMEOUT s]): a Qt Test program under CTest,
# run on the offscreen platform in its own working folder.
function(halvix_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halvix_test_support Qt6::Test ${A_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${HALVIX_TEST_TIME_SCALE}")
  set(_env QT_QPA_PLATFORM=offscreen HALVIX_UI_DIR=${CMAKE_BINARY_DIR}/bin/ui HALVIX_SIMMODULE=$<TARGET_FILE:simmodule>
      HALVIX_NO_OPENGL=1 HALVIX_TEST_TIME_SCALE=${HALVIX_TEST_TIME_SCALE})
  # Qt Test ends a test function after 5 minutes of its own; CTest's limit,
  # scaled for slower builds, is the one that holds.
  math(EXPR _function_ms "${A_TIMEOUT} * 1000")
  list(APPEND _env QTEST_FUNCTION_TIMEOUT=${_function_ms})
  if(HALVIX_SANITIZE)
    list(APPEND _env ${HALVIX_SANITIZER_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "${_env}"
    LABELS "${A_LABELS}")
  if(HALVIX_SANITIZE)
    # A report in a program the test starts (the simulated module forwards
    # its error output) fails the test too, whatever the test makes of it.
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION
      "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")
  endif()
endfunction()

# halvix_bench(name SOURCES ... LIBS ...): a benchmark program, never run by the tests.
function(halvix_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE halvix_test_support ${A_LIBS})
endfunction()
