#pragma once

#include <QString>

#include "keyboardlayouts.h"

class QKeyEvent;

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

    // The text a key event gives in `layoutName` (empty for keys without text).
    static QString translateKey(const QKeyEvent& event, const QString& layoutName);
    // Caps Lock as reported with the event (X11/Wayland lock modifier).
    static bool capsLockOn(const QKeyEvent& event);

private:
    QString m_active;
};
