/*
 * Places fixed-size windows on a screen. fitOnScreen does the scaling and centring arithmetic,
 * frameAllowance stands in for the frame until knownFrame reports it, and ScreenCentring ties both
 * to the window's events. ScreenCentring remembers the frame it last placed with and places again
 * whenever the reported frame differs, so the window is centred by its client at first and by its
 * whole frame once framed.
 */
#include "screenfit.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

ScreenFit fitOnScreen(const QRect& available, const QSize& design, const QMargins& frame,
                      bool mayShrink) {
    ScreenFit fit;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // The scale is the smallest of 1 and the two room ratios: a 1000x800 design with 900x900 of
    // room gets 0.9, giving 900x720.
    if (mayShrink && !design.isEmpty()) {
        const double roomWidth = std::max(1, available.width() - frameWidth);
        const double roomHeight = std::max(1, available.height() - frameHeight);
        fit.scale = std::min({1.0, roomWidth / design.width(), roomHeight / design.height()});
    }
    // Rounded down, so a shrunk window never ends a pixel past the screen.
    const QSize size(int(std::floor(design.width() * fit.scale + 1e-9)),
                     int(std::floor(design.height() * fit.scale + 1e-9)));
    const QSize outer(size.width() + frameWidth, size.height() + frameHeight);
    // Half the spare room on each side; a window larger than the area gets 0, so its outer left
    // and top edges sit on the area's edges.
    const int left = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int top = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    fit.client = QRect(QPoint(left + frame.left(), top + frame.top()), size);
    return fit;
}

QMargins knownFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible()) return {};
    return handle->frameMargins();
}

QMargins frameAllowance(const QWidget& window) {
    const QMargins known = knownFrame(window);
    // Until the frame is known, the style's frame width stands in on every side, with the title
    // bar height added on top.
    if (!known.isNull()) return known;
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {border, title + border, border, border};
}

ScreenCentring::ScreenCentring(QWidget& window, ClientSize clientSize)
    : QObject(&window), m_window(window), m_clientSize(std::move(clientSize)) {
    window.installEventFilter(this);
}

void ScreenCentring::place(QScreen* screen) {
    if (screen == nullptr) screen = m_window.screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    // The size is asked for with the allowance, but placement centres with the known frame only,
    // which is empty before mapping.
    const QSize size = m_clientSize(available, frameAllowance(m_window));
    m_frameUsed = knownFrame(m_window);
    // The client rectangle is set directly: Qt's own placement guesses the frame.
    m_window.setGeometry(fitOnScreen(available, size, m_frameUsed, false).client);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Show) {
        place();
        // The window manager frames the window before it is first exposed,
        // usually without moving the client, so the widget hears nothing of it.
        if (QWindow* handle = m_window.windowHandle()) handle->installEventFilter(this);
    } else if ((event->type() == QEvent::Expose || event->type() == QEvent::Move) &&
               m_window.isVisible() && knownFrame(m_window) != m_frameUsed) {
        // Framed now: centre the frame, not the client.
        place();
    }
    return QObject::eventFilter(watched, event);
}
