# Run at install time by the package build: the menu entry in
# /usr/share/applications, named after the AppStream id, starting the program
# in its folder and showing the themed icon.
set(CHEMARIN_DIR "${CMAKE_INSTALL_PREFIX}")
set(CHEMARIN_EXEC "${CMAKE_INSTALL_PREFIX}/Chemarin")
set(CHEMARIN_ICON "${CHEMARIN_APP_ID}")
set(target "$ENV{DESTDIR}/usr/share/applications/${CHEMARIN_APP_ID}.desktop")
configure_file("${CHEMARIN_DESKTOP_IN}" "${target}" @ONLY)
message(STATUS "Installing: ${target}")
