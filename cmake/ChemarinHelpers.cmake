# Seconds a test may take; the Windows build under wine is several times slower.
if(NOT DEFINED CHEMARIN_TEST_TIMEOUT)
  set(CHEMARIN_TEST_TIMEOUT 300)
endif()

# Tests named in CHEMARIN_TESTS_LEFT_OUT (a platform that cannot build them)
# keep their target, unbuilt, so their CMakeLists stays the same, and run no test.

# chemarin_add_gtest(name SOURCES ... LIBS ...)
#   A GoogleTest program run by CTest as one test.
function(chemarin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} chemarin_test_support GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(name IN_LIST CHEMARIN_TESTS_LEFT_OUT)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CHEMARIN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;CHEMARIN_PROGRAM_DIR=${CHEMARIN_PROGRAM_DIR}"
    LABELS "unit;${ARG_LABELS}" TIMEOUT ${CHEMARIN_TEST_TIMEOUT})
endfunction()

# chemarin_add_qtest(name SOURCES ... LIBS ...)
#   A Qt Test program run offscreen by CTest.
function(chemarin_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} chemarin_test_support Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(name IN_LIST CHEMARIN_TESTS_LEFT_OUT)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CHEMARIN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;CHEMARIN_PROGRAM_DIR=${CHEMARIN_PROGRAM_DIR}"
    LABELS "widgets;${ARG_LABELS}" TIMEOUT ${CHEMARIN_TEST_TIMEOUT})
endfunction()
