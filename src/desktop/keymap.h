#pragma once

#include <QChar>
#include <optional>

// Where a key code of the system's keymap gives a character.
enum class KeyLevel {
    None,   // nowhere: the key code was lent to another character on the way
    Base,   // with or without Shift or Caps Lock, in one of the keymap's groups
    Extra,  // only with a third-level shift such as AltGr
};

// The keymap the system has in force now, asked key code by key code. It tells
// a physical key (its code gives the character typed) from a key code that a
// VNC server, xdotool or an on-screen keyboard lent to a character on the way.
class Keymap {
public:
    virtual ~Keymap() = default;
    // Where key code `x11KeyCode` gives `c` in any group; nullopt when the
    // platform shows the program no keymap.
    virtual std::optional<KeyLevel> levelOf(int x11KeyCode, QChar c) = 0;
};

// Platforms that show the program no keymap (Wayland, the test platform).
class NoKeymap : public Keymap {
public:
    std::optional<KeyLevel> levelOf(int, QChar) override { return std::nullopt; }
};
