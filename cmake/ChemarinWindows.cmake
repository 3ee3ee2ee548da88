# The Windows program: a GUI program file with its icon and version, and an
# install that fills a self-contained program folder (what a school computer
# needs beside the program: Qt, its plugins and translation, the MinGW runtime).

# Icon from the desktop picture, drawn at the sizes Explorer and the task bar ask for.
find_program(CHEMARIN_CONVERT convert REQUIRED)
set(chemarin_ico "${CMAKE_CURRENT_BINARY_DIR}/windows/chemarin.ico")
add_custom_command(OUTPUT "${chemarin_ico}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/windows"
  COMMAND "${CHEMARIN_CONVERT}" "${CMAKE_SOURCE_DIR}/resources/desktop/chemarin.png"
          -define icon:auto-resize=128,64,48,32,16 "${chemarin_ico}"
  DEPENDS "${CMAKE_SOURCE_DIR}/resources/desktop/chemarin.png"
  COMMENT "Drawing the program icon"
  VERBATIM)
set(CHEMARIN_ICO "${chemarin_ico}")
configure_file("${CMAKE_SOURCE_DIR}/resources/windows/chemarin.rc.in"
               "${CMAKE_CURRENT_BINARY_DIR}/windows/chemarin.rc" @ONLY)
add_custom_target(chemarin_icon DEPENDS "${chemarin_ico}")
add_dependencies(chemarin chemarin_icon)
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/windows/chemarin.rc"
  TARGET_DIRECTORY chemarin PROPERTIES OBJECT_DEPENDS "${chemarin_ico}")
target_sources(chemarin PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/windows/chemarin.rc")
# No console window behind the program.
set_target_properties(chemarin PROPERTIES WIN32_EXECUTABLE ON)

# The MinGW run-time libraries the compiler links the programs against.
set(chemarin_mingw_runtime)
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime ${dll} was not found (${path})")
  endif()
  list(APPEND chemarin_mingw_runtime "${path}")
endforeach()
set(CHEMARIN_MINGW_RUNTIME "${chemarin_mingw_runtime}" CACHE INTERNAL "")

# Qt's Ukrainian texts for the standard buttons and dialogs, from the host's
# Qt translations of the same version.
find_file(CHEMARIN_QTBASE_UK qtbase_uk.qm
  PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport DESTINATION .)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin DESTINATION platforms)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin DESTINATION styles)
install(FILES ${chemarin_mingw_runtime} DESTINATION .)
install(FILES "${CHEMARIN_QTBASE_UK}" DESTINATION translations)
install(FILES "${CMAKE_SOURCE_DIR}/resources/windows/qt.conf" DESTINATION .)
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
