#pragma once

#include <QString>
#include <memory>

#include "desktoplayoutswitch.h"
#include "keyboardlayouts.h"
#include "keymap.h"

class QKeyEvent;
class QLocale;

// The program's own keyboard layout. Every key that reaches the main window is
// translated by its physical position into the layout the task needs, so a
// pupil types Cyrillic for a name task and Latin for a symbol task whatever the
// system layout is. Where the desktop allows it, the desktop's layout follows
// too, so its layout indicator and on-screen keyboards show the right letters;
// the name read back is then the desktop's, so a layout switched by hand is
// seen and switched back, and the user's own layout is restored by name.
class ProgramKeyboard : public KeyboardLayouts {
public:
    // Starts with the desktop's layout where it is one of the two, else with
    // the layout of the system keyboard locale; follows the task on the
    // desktop where it can.
    ProgramKeyboard();
    explicit ProgramKeyboard(QString initialLayout,
                             std::unique_ptr<DesktopLayoutSwitch> desktop = nullptr);
    ~ProgramKeyboard() override;

    QString activeLayoutName() const override;
    void activate(const QString& layoutName) override;

    // The Ukrainian layout when the system keyboard locale is Ukrainian, else English.
    static QString systemLayoutName();
    static QString layoutNameFor(const QLocale& locale);
    // The desktop's layout switch, or null where the desktop offers none.
    static std::unique_ptr<DesktopLayoutSwitch> systemDesktopSwitch();

    // The text a key event gives in `layout`: backspace code 8 for Backspace
    // and Ctrl+H, nothing for other Ctrl, Alt and Meta combinations and for
    // keys without text off the letter block. `keymap` tells physical keys from lent key codes; the
    // first form asks the system's.
    static QString translateKey(const QKeyEvent& event, KeyboardLayout layout);
    static QString translateKey(const QKeyEvent& event, KeyboardLayout layout, Keymap& keymap);
    // The keymap of the window system the program runs on (none offscreen
    // and on Wayland).
    static Keymap& systemKeymap();
    // The key's X11 key code (evdev code + 8), 0 when the event has none.
    static int nativeKeyCode(const QKeyEvent& event);
    // Caps Lock as reported with the event (X11/Wayland lock modifier).
    static bool capsLockOn(const QKeyEvent& event);

private:
    QString m_active;
    std::unique_ptr<DesktopLayoutSwitch> m_desktop;
};
