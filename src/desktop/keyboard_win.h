#pragma once

#include <QList>
#include <QString>

#include "programkeyboard.h"

// The Windows keyboard: besides the program's own translation of every key
// (ProgramKeyboard), the thread's input layout is switched with the task, so
// the language bar and any other input follow it. Where the switch does not
// happen (the layout is not installed, a remote session, wine) the
// translation alone gives the right characters.
class WindowsKeyboard : public ProgramKeyboard {
public:
    // Starts with the active system layout when it is one of the program's
    // two, else with the layout of the system keyboard locale.
    WindowsKeyboard();
    // Gives back the layout the user had at start and unloads the layouts
    // only the program loaded.
    ~WindowsKeyboard() override;
    WindowsKeyboard(const WindowsKeyboard&) = delete;
    WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;

    void activate(const QString& layoutName) override;

    // The name of the thread's active input layout ("00000409"), "" on failure.
    static QString desktopLayoutName();
    // Whether Caps Lock is toggled on, as of the key message being handled.
    static bool capsLockToggled();

private:
    void* m_startLayout = nullptr;
    QList<void*> m_layoutsBefore;
    QList<void*> m_loadedLayouts;
};
