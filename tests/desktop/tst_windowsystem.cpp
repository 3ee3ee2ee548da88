/*
 * Tests WindowSystem's choice of Wayland over X11 from a command-line platform argument, a
 * platform setting, the session type and a colon-separated desktop list. It also tests which
 * platform names it treats as supporting window opacity. A final check sets a real widget's
 * opacity through QtWindowOpacity from a 0–255 value.
 */
#include <QTest>
#include <QWidget>

#include "opacity.h"
#include "windowsystem.h"

class TstWindowSystem : public QObject {
    Q_OBJECT
private slots:
    void choosesWayland_data();
    void choosesWayland();
    void opacityOnlyWhereThePlatformHasIt_data();
    void opacityOnlyWhereThePlatformHasIt();
    void opacityIsKeptOnTheTestPlatform();
};

// The rows set an order of precedence. The command-line argument counts first, then the first
// entry of the platform list. Otherwise a "wayland" session chooses Wayland unless GNOME is among
// the desktops, and "offscreen" never counts as Wayland.
void TstWindowSystem::choosesWayland_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("desktops");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nothing set: X11") << ""
                                      << ""
                                      << ""
                                      << "" << false;
    QTest::newRow("X11 session") << ""
                                 << ""
                                 << "x11"
                                 << "XFCE:xfce" << false;
    QTest::newRow("Wayland session") << ""
                                     << ""
                                     << "wayland"
                                     << "KDE:plasma" << true;
    QTest::newRow("Wayland session on GNOME stays X11") << ""
                                                        << ""
                                                        << "wayland"
                                                        << "ubuntu:GNOME:gnome" << false;
    QTest::newRow("forced Wayland") << ""
                                    << "wayland"
                                    << ""
                                    << "" << true;
    QTest::newRow("forced Wayland with EGL") << ""
                                             << "wayland-egl"
                                             << "x11"
                                             << "" << true;
    QTest::newRow("forced X11 in a Wayland session") << ""
                                                     << "xcb"
                                                     << "wayland"
                                                     << "" << false;
    QTest::newRow("first of a platform list") << ""
                                              << "wayland;xcb"
                                              << ""
                                              << "" << true;
    QTest::newRow("xcb first in a list") << ""
                                         << "xcb;wayland"
                                         << "wayland"
                                         << "" << false;
    QTest::newRow("command line beats the environment") << "wayland"
                                                        << "xcb"
                                                        << ""
                                                        << "" << true;
    QTest::newRow("command line X11 beats a Wayland session") << "xcb"
                                                              << ""
                                                              << "wayland"
                                                              << "" << false;
    QTest::newRow("test platform") << ""
                                   << "offscreen"
                                   << "wayland"
                                   << "" << false;
}

void TstWindowSystem::choosesWayland() {
    QFETCH(QString, argument);
    QFETCH(QString, qpaPlatform);
    QFETCH(QString, sessionType);
    QFETCH(QString, desktops);
    QFETCH(bool, expected);
    // The braced list fills the input in column order: argument, platform setting, session type,
    // desktops.
    QCOMPARE(WindowSystem::choosesWayland({argument, qpaPlatform, sessionType, desktops}),
             expected);
}

// Opacity is reported for xcb, windows and offscreen, but not for either Wayland variant, linuxfb
// or eglfs.
void TstWindowSystem::opacityOnlyWhereThePlatformHasIt_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("expected");
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("Windows") << "windows" << true;
    QTest::newRow("test platform keeps the value") << "offscreen" << true;
    QTest::newRow("Wayland") << "wayland" << false;
    QTest::newRow("Wayland with EGL") << "wayland-egl" << false;
    QTest::newRow("frame buffer") << "linuxfb" << false;
    QTest::newRow("EGL full screen") << "eglfs" << false;
}

void TstWindowSystem::opacityOnlyWhereThePlatformHasIt() {
    QFETCH(QString, platform);
    QFETCH(bool, expected);
    QCOMPARE(WindowSystem::supportsWindowOpacity(platform), expected);
}

// On the test platform, opacity is applied to a shown widget as a fraction of 255.
void TstWindowSystem::opacityIsKeptOnTheTestPlatform() {
    QWidget window;
    window.show();
    QtWindowOpacity opacity;
    opacity.setOpacity(&window, 51);
    // 51 / 255 is 0.2, and rounding to the stored value may move it by up to one step, 1/255.
    QVERIFY(qAbs(window.windowOpacity() - 0.2) < 1.0 / 255);
    opacity.setOpacity(&window, 300);  // out of range: clamped, not wrapped
    QCOMPARE(window.windowOpacity(), 1.0);
    opacity.setOpacity(&window, 0);
    QCOMPARE(window.windowOpacity(), 0.0);
    // makeOpaque brings the window back to full opacity after it was set to 0.
    opacity.makeOpaque(&window);
    QCOMPARE(window.windowOpacity(), 1.0);
}

QTEST_MAIN(TstWindowSystem)
#include "tst_windowsystem.moc"
