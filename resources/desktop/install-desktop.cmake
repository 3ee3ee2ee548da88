# Run at install time: writes the launcher with the real program folder in it
# (the prefix may be given only now, with cmake --install --prefix).
set(CHEMARIN_DIR "${CMAKE_INSTALL_PREFIX}")
set(CHEMARIN_EXEC "${CMAKE_INSTALL_PREFIX}/Chemarin")
set(CHEMARIN_ICON "${CMAKE_INSTALL_PREFIX}/chemarin.png")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/chemarin.desktop")
configure_file("${CHEMARIN_DESKTOP_IN}" "${target}" @ONLY)
message(STATUS "Installing: ${target}")
