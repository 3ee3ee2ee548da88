#pragma once

#include <QChar>
#include <QString>

// Turning a key into the character the same physical key gives in the
// program's active layout: US QWERTY ("00000409") or Ukrainian ЙЦУКЕН
// ("00000422"). Keys are identified by their X11 key code (evdev code + 8,
// e.g. Q = 24); Windows set-1 scan codes are the evdev codes, so they map by
// adding 8.
namespace KeyTranslation {

// The character of key position `x11KeyCode` in `layoutName`, or a null QChar
// when the key is not on the translated block. `upper` picks the capital of a
// letter; `shifted` picks the shifted symbol of a non-letter key.
QChar characterAt(const QString& layoutName, int x11KeyCode, bool shifted, bool upper);

// The key position that gives `typed` in `layoutName` (x11KeyCode 0 when
// none), and whether it is the shifted character of that key.
struct KeyPosition {
    int x11KeyCode = 0;
    bool shifted = false;
};
KeyPosition positionOf(const QString& layoutName, QChar typed);

// What a key gives in `layoutName`.
//  x11KeyCode: the native key code, 0 when unknown. It is trusted only when
//              the tables know it and `typed` is one of that key's own
//              characters; otherwise (synthesised events, input methods,
//              remote desktops and on-screen keyboards, which deliver on spare
//              key codes) `typed` is looked up in the other layout's table and
//              moved to the same key of this one.
//  typed:      the character the system produced for the key.
//  shift, capsLock: the modifier state; a letter key gives a capital when
//              exactly one of them is on.
// Keys outside the letter block (digits, space, control keys) and characters
// neither table holds come back unchanged.
QChar translate(const QString& layoutName, int x11KeyCode, QChar typed, bool shift, bool capsLock);

}  // namespace KeyTranslation
