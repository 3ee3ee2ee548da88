#pragma once

#include <memory>

class HelpViewer;
class KeyboardLayouts;

// The desktop's own services where the platform has them (one implementation
// file per platform).
namespace SystemServices {

// The keyboard layouts the program activates for its tasks.
std::unique_ptr<KeyboardLayouts> keyboard();

// The desktop's compiled-help viewer, or nullptr where the program shows its
// help in a window of its own.
std::unique_ptr<HelpViewer> helpViewer();

}  // namespace SystemServices
