# What every test program finds in its environment: the platform plugin, then
# the test data and the built program folder.
function(_chemarin_test_environment out platform)
  set(${out}
    "QT_QPA_PLATFORM=${platform};CHEMARIN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;CHEMARIN_PROGRAM_DIR=${CHEMARIN_PROGRAM_DIR}"
    PARENT_SCOPE)
endfunction()

# The offscreen platform, on a screen described in tests/data/screens when given.
function(_chemarin_offscreen out screen)
  if(screen)
    set(${out} "offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/data/screens/${screen}" PARENT_SCOPE)
  else()
    set(${out} "offscreen" PARENT_SCOPE)
  endif()
endfunction()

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
  _chemarin_test_environment(environment offscreen)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}" LABELS "unit;${ARG_LABELS}" TIMEOUT ${CHEMARIN_TEST_TIMEOUT})
endfunction()

# chemarin_add_qtest(name SOURCES ... LIBS ... [SCREEN file.json])
#   A Qt Test program run offscreen by CTest, on the screen SCREEN describes
#   (tests/data/screens) when given.
function(chemarin_add_qtest name)
  cmake_parse_arguments(ARG "" "SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} chemarin_test_support Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(name IN_LIST CHEMARIN_TESTS_LEFT_OUT)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  _chemarin_offscreen(platform "${ARG_SCREEN}")
  _chemarin_test_environment(environment "${platform}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}" LABELS "widgets;${ARG_LABELS}" TIMEOUT ${CHEMARIN_TEST_TIMEOUT})
endfunction()

# chemarin_add_scaled_test(name OF program SCALE factor [SCREEN file.json] [ARGS ...])
#   The Qt Test program `program` run again at QT_SCALE_FACTOR `factor`, on the
#   screen SCREEN describes when given; ARGS picks test functions.
function(chemarin_add_scaled_test name)
  cmake_parse_arguments(ARG "" "OF;SCALE;SCREEN" "ARGS" ${ARGN})
  if(ARG_OF IN_LIST CHEMARIN_TESTS_LEFT_OUT)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${ARG_OF} ${ARG_ARGS})
  _chemarin_offscreen(platform "${ARG_SCREEN}")
  _chemarin_test_environment(environment "${platform}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment};QT_SCALE_FACTOR=${ARG_SCALE}" LABELS "widgets"
    TIMEOUT ${CHEMARIN_TEST_TIMEOUT})
endfunction()
