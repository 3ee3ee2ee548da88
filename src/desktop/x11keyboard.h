#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "desktoplayoutswitch.h"
#include "keymap.h"

// The X server's keyboard through XKB, each on a connection of its own (so
// that the exit paths can reach the server whatever Qt's connection is doing).
// `display` is an X display name; empty takes DISPLAY, as Qt does.

struct X11KeyboardConnection;

// The server's keymap, read again whenever the server reports a new one, and
// once more when a key code does not give what was typed (xdotool and VNC
// servers change the keymap just before they send a key).
class X11Keymap : public Keymap {
public:
    static std::unique_ptr<X11Keymap> connect(const QByteArray& display = {});
    ~X11Keymap() override;
    std::optional<KeyLevel> levelOf(int x11KeyCode, QChar c) override;

private:
    explicit X11Keymap(std::unique_ptr<X11KeyboardConnection> connection);
    std::unique_ptr<X11KeyboardConnection> m_x;
};

// The XKB group lock: when the keymap holds a Ukrainian and a US English
// group, the program's two layouts are those groups, and every other group is
// named by its own name in the keymap ("Russian"). Until the group the user
// had before the first switch is locked again, it is given back at process
// exit, on SIGTERM, SIGINT, SIGHUP, SIGQUIT, on a crash signal and on
// std::terminate; the destructor gives it back too.
class X11LayoutSwitch : public DesktopLayoutSwitch {
public:
    static std::unique_ptr<X11LayoutSwitch> connect(const QByteArray& display = {});
    ~X11LayoutSwitch() override;
    QString activeLayoutName() override;
    bool activate(const QString& layoutName) override;

private:
    explicit X11LayoutSwitch(std::unique_ptr<X11KeyboardConnection> connection);
    bool lockGroup(int group);
    std::unique_ptr<X11KeyboardConnection> m_x;
    int m_userGroup = -1;  // the group before the program's first switch
};
