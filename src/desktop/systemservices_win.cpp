/*
 * Supplies the Windows keyboard; the HTML Help viewer is returned only when it reports itself
 * available, else null.
 */
#include "htmlhelp_win.h"
#include "keyboard_win.h"
#include "systemservices.h"

namespace SystemServices {

std::unique_ptr<KeyboardLayouts> keyboard() { return std::make_unique<WindowsKeyboard>(); }

std::unique_ptr<HelpViewer> helpViewer() {
    auto viewer = std::make_unique<HtmlHelpViewer>();
    if (!viewer->available()) return nullptr;
    return viewer;
}

}  // namespace SystemServices
