/*
 * Supplies the program's own keyboard layouts and no desktop help viewer, so help shows in a
 * program window.
 */
#include "systemservices.h"

#include "helpviewer.h"
#include "programkeyboard.h"

namespace SystemServices {

std::unique_ptr<KeyboardLayouts> keyboard() { return std::make_unique<ProgramKeyboard>(); }

std::unique_ptr<HelpViewer> helpViewer() { return nullptr; }

}  // namespace SystemServices
