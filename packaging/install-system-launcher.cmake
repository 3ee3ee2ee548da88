# Run at install time by the package build: the menu entry in
# /usr/share/applications, named after the AppStream id, starting the program
# from the PATH's folder and showing the themed icon. It needs no working
# folder: the program finds its data by its built-in paths.
set(CHEMARIN_DIR "${CMAKE_INSTALL_PREFIX}")
set(CHEMARIN_EXEC "${CMAKE_INSTALL_PREFIX}/${CHEMARIN_INSTALL_BINDIR}/Chemarin")
set(CHEMARIN_ICON "${CHEMARIN_APP_ID}")
set(target "$ENV{DESTDIR}/usr/share/applications/${CHEMARIN_APP_ID}.desktop")
file(READ "${CHEMARIN_DESKTOP_IN}" entry)
string(REGEX REPLACE "\nPath=[^\n]*" "" entry "${entry}")
string(CONFIGURE "${entry}" entry @ONLY)
file(WRITE "${target}" "${entry}")
message(STATUS "Installing: ${target}")
