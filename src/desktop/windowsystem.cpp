/*
 * Covers window-system needs beyond Qt's widgets: flushing the X11 request queue, telling which
 * platforms honour window opacity, and predicting a Wayland start. prepareEnvironment runs before
 * the application object exists, since it sets an environment variable Qt reads then.
 */
#include "windowsystem.h"

#include <QGuiApplication>

#if !defined(CHEMARIN_HAS_XCB) && __has_include(<xcb/xcb.h>)
#define CHEMARIN_HAS_XCB 1
#endif
#ifdef CHEMARIN_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace WindowSystem {

void flush() {
#ifdef CHEMARIN_HAS_XCB
    // With no application object or a non-X11 platform there is no connection, so nothing is sent.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
#endif
}

bool supportsWindowOpacity(const QString& platformName) {
    // The desktops with layered windows, and the test platform, which keeps the
    // value for reading back.
    return platformName == QLatin1String("xcb") || platformName == QLatin1String("windows") ||
           platformName == QLatin1String("cocoa") || platformName == QLatin1String("offscreen");
}

bool choosesWayland(const PlatformChoice& choice) {
    // Only the first entry of a semicolon-separated list decides, e.g. "wayland;xcb" gives
    // "wayland".
    const auto first = [](const QString& list) { return list.section(QLatin1Char(';'), 0, 0); };
    if (!choice.platformArgument.isEmpty())
        return choice.platformArgument.startsWith(QLatin1String("wayland"));
    if (!choice.qpaPlatform.isEmpty())
        return first(choice.qpaPlatform).startsWith(QLatin1String("wayland"));
    // desktops joins both XDG variables with ':', so e.g. "ubuntu:GNOME" matches gnome
    // case-insensitively and counts as X11.
    return choice.sessionType == QLatin1String("wayland") &&
           !choice.desktops.contains(QLatin1String("gnome"), Qt::CaseInsensitive);
}

void prepareEnvironment(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_IM_MODULE")) return;
    PlatformChoice choice;
    // i + 1 < argc keeps the flag's value in range; a later -platform overrides an earlier one.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            choice.platformArgument = QString::fromLocal8Bit(argv[i + 1]);
    choice.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    choice.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    choice.desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP") + QLatin1Char(':') +
                      qEnvironmentVariable("XDG_SESSION_DESKTOP");
    if (choosesWayland(choice)) qputenv("QT_IM_MODULE", "compose");
}

bool supportsWindowOpacity() { return supportsWindowOpacity(QGuiApplication::platformName()); }

}  // namespace WindowSystem
