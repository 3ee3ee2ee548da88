#pragma once

#include <QString>

#include "keyboardlayouts.h"

class QKeyEvent;
class QLocale;

// The program's own keyboard layout. The desktop is not asked to switch: every
// key that reaches the main window is translated by its physical position into
// the active layout, so a pupil types Cyrillic for a name task and Latin for a
// symbol task whatever the system layout is.
class ProgramKeyboard : public KeyboardLayouts {
public:
    // Starts with the layout of the system keyboard locale.
    ProgramKeyboard();
    explicit ProgramKeyboard(QString initialLayout);

    QString activeLayoutName() const override { return m_active; }
    void activate(const QString& layoutName) override;

    // "00000422" when the system keyboard locale is Ukrainian, else "00000409".
    static QString systemLayoutName();
    static QString layoutNameFor(const QLocale& locale);

    // The text a key event gives in `layoutName` (empty for keys without text
    // and for Ctrl, Alt and Meta combinations; Ctrl+H gives the backspace code 8).
    static QString translateKey(const QKeyEvent& event, const QString& layoutName);
    // The key's X11 key code (evdev code + 8), 0 when the event has none.
    static int nativeKeyCode(const QKeyEvent& event);
    // Caps Lock as reported with the event (X11/Wayland lock modifier).
    static bool capsLockOn(const QKeyEvent& event);

private:
    QString m_active;
};
