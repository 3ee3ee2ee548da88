# Compiles one help project into a .chm file; run with cmake -P.
#   SOURCE_DIR  the project's folder (UTF-8 pages, .hhc, .hhk, .hhp, pictures)
#   WORK_DIR    scratch folder for the windows-1251 copies
#   PROJECT     the .hhp file name inside SOURCE_DIR
#   OUTPUT      where the compiled file goes
#   ICONV, CHMCMD  the tools
# chmcmd copies bytes as they are, and the help window and the readers of the file expect
# windows-1251, so every text file is recoded here and checked to say so in its own header.
foreach(var SOURCE_DIR WORK_DIR PROJECT OUTPUT ICONV CHMCMD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compile_chm.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(name IN LISTS sources)
  set(from "${SOURCE_DIR}/${name}")
  set(to "${WORK_DIR}/${name}")
  if(name MATCHES "\\.(htm|html|hhc|hhk|hhp)$")
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t WINDOWS-1251 "${from}"
      OUTPUT_FILE "${to}" RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${from}: cannot be written in windows-1251 (${err})")
    endif()
    if(NOT name MATCHES "\\.hhp$")
      file(READ "${from}" text)
      if(NOT text MATCHES "charset=windows-1251")
        message(FATAL_ERROR "${from}: no windows-1251 charset declaration in its header")
      endif()
    endif()
  elseif(name MATCHES "\\.(png|gif|jpg)$")
    file(COPY_FILE "${from}" "${to}")
  endif()
endforeach()

execute_process(COMMAND "${CHMCMD}" "${PROJECT}"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "chmcmd ${PROJECT} failed (exit ${rc}):\n${out}\n${err}")
endif()

file(STRINGS "${SOURCE_DIR}/${PROJECT}" compiled REGEX "^Compiled file=")
string(REPLACE "Compiled file=" "" compiled "${compiled}")
set(built "${WORK_DIR}/${compiled}")
if(NOT EXISTS "${built}")
  message(FATAL_ERROR "chmcmd ${PROJECT} wrote no ${compiled}:\n${out}\n${err}")
endif()
file(SIZE "${built}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "chmcmd ${PROJECT} wrote an empty ${compiled}")
endif()
file(COPY_FILE "${built}" "${OUTPUT}")
