#pragma once

#include <QChar>
#include <QList>

#include "keyboardlayouts.h"
#include "keymap.h"

// Turning a key into the character the same physical key gives in the
// program's active layout: US QWERTY or Ukrainian ЙЦУКЕН. Keys are identified
// by their X11 key code (evdev code + 8, e.g. Q = 24); Windows set-1 scan codes
// are the evdev codes, so they map by adding 8.
namespace KeyTranslation {

// The key codes of the translated block: the digit row, the three letter rows,
// the key left of 1 and the backslash key.
QList<int> blockKeyCodes();

// The character of key position `x11KeyCode` in `layout`, or a null QChar when
// the key is not on the translated block. `upper` picks the capital of a
// letter; `shifted` picks the shifted symbol of a non-letter key.
QChar characterAt(KeyboardLayout layout, int x11KeyCode, bool shifted, bool upper);

// The key position that gives `typed` in `layout` (x11KeyCode 0 when none),
// and whether it is the shifted character of that key.
struct KeyPosition {
    int x11KeyCode = 0;
    bool shifted = false;
};
KeyPosition positionOf(KeyboardLayout layout, QChar typed);

// What a key gives in `layout`.
//  x11KeyCode: the native key code, 0 when unknown.
//  typed:      the character the system produced for the key.
//  shift, capsLock: the modifier state; a letter key gives a capital when
//              exactly one of them is on.
//  keymap:     the system's keymap, which says whether the key code gives
//              `typed`. If it does, the code is the physical key the pupil
//              pressed, whatever layout the system has active, and the same
//              key of `layout` answers. If it does not (a key code lent on the
//              way), one of the layout's own letters (or the Ukrainian
//              apostrophe) stays. Otherwise, and whenever the code is 0, one
//              of the other layout's characters moves to the same key of this
//              one.
// Keys outside the letter block (space, control keys), third-level (AltGr)
// characters and characters neither table holds come back unchanged.
QChar translate(KeyboardLayout layout, int x11KeyCode, QChar typed, bool shift, bool capsLock,
                Keymap& keymap);

}  // namespace KeyTranslation
