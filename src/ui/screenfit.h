#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>

class QScreen;
class QWidget;

// Where a fixed-size window goes on a screen: the client size after any
// shrinking, and the client rectangle that puts the whole window (frame
// included) in the middle of the screen's free area.
struct ScreenFit {
    double scale = 1.0;
    QRect client;
};

// `available` is the screen's free area, `design` the window's client size at
// full scale, `frame` what the window manager adds around it. With `mayShrink`
// a design that does not fit is scaled down as a whole, keeping its
// proportions; never up. A window larger than the screen keeps its title bar
// on the screen.
ScreenFit fitOnScreen(const QRect& available, const QSize& design, const QMargins& frame,
                      bool mayShrink);

// The frame the window manager has put around `window`, or none while it is
// not known (before mapping, or on a bare X server).
QMargins knownFrame(const QWidget& window);

// Room kept for a title bar and borders while the real frame is unknown, so
// that a window shrunk to fit does not push its title bar off the screen.
QMargins frameAllowance(const QWidget& window);

// Keeps a top-level window centred on the screen it opens on: placed when it
// is shown, and again once the window manager's frame becomes known. The
// window's own code decides the client size through `clientSize`, which gets
// the screen's free area and the frame to leave room for.
class ScreenCentring : public QObject {
    Q_OBJECT
public:
    using ClientSize = std::function<QSize(const QRect& available, const QMargins& frame)>;

    ScreenCentring(QWidget& window, ClientSize clientSize);

    // Sizes and centres the window now on `screen` (its own screen when null).
    void place(QScreen* screen = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    ClientSize m_clientSize;
    QMargins m_frameUsed;
};
