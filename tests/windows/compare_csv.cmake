# Runs chemarin-results --csv on INPUT with the key of the account KEY that
# wrote it and compares the output with EXPECTED, byte for byte.
file(READ "${EXPECTED}" expected)
get_filename_component(folder "${INPUT}" DIRECTORY)
get_filename_component(name "${INPUT}" NAME)
# The file is named relative to its folder, so the output is the same wherever the sources are.
execute_process(COMMAND ${EMULATOR} "${TOOL}" --csv --key-from "${KEY}" "${name}"
  WORKING_DIRECTORY "${folder}"
  OUTPUT_VARIABLE output RESULT_VARIABLE code ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "chemarin-results failed (${code}): ${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "CSV of ${name} differs.\nExpected:\n${expected}\nGot:\n${output}")
endif()
