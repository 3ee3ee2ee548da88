#pragma once

#include <QString>

// What the program needs from the window system beyond Qt's widgets.
namespace WindowSystem {

// Hands every request queued for the window system to it now. Qt's X11 event
// loop sends queued requests only when it handles an event from the server, so
// a window sequence driven by timers alone (fades, a window hidden and the
// next one shown) can sit in the queue for seconds on a loaded machine.
void flush();

// Whether windows on `platformName` (a Qt platform plugin name) can be made
// translucent. Wayland gives clients no window opacity; asking there only
// prints a warning per call.
bool supportsWindowOpacity(const QString& platformName);
bool supportsWindowOpacity();

// Whether Qt will pick its Wayland platform, from what it decides by: the
// -platform argument, QT_QPA_PLATFORM, and XDG_SESSION_TYPE (which Qt passes
// over on GNOME, where it stays with X11).
struct PlatformChoice {
    QString platformArgument;  // "-platform" on the command line, "" when none
    QString qpaPlatform;       // QT_QPA_PLATFORM
    QString sessionType;       // XDG_SESSION_TYPE
    QString desktops;          // XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP
};
bool choosesWayland(const PlatformChoice& choice);

// Settings that must be made before the application object exists. On
// Wayland, Qt 6.4's text-input method crashes the first time a text field
// draws its cursor when the compositor has no keyboard seat (kiosks, headless
// compositors); the program types through its own layouts and needs no input
// method, so the plain compose method is used there unless the user chose one.
void prepareEnvironment(int argc, char** argv);

}  // namespace WindowSystem
