#include "splashwindow.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "fonts.h"
#include "gradientpainter.h"
#include "opacity.h"
#include "titles.h"
#include "units.h"
#include "windowsystem.h"

namespace {
constexpr int kFadeIntervalMs = 5;
constexpr int kSplashBlueBase = 140;
}  // namespace

SplashWindow::Presentation SplashWindow::presentationForPlatform() {
    return WindowSystem::supportsWindowOpacity() ? Presentation::ShapedWindow
                                                 : Presentation::PaintedTranslucent;
}

SplashWindow::SplashWindow(WindowOpacity& opacity, QWidget* parent, Presentation presentation)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_opacity(opacity),
      m_presentation(presentation),
      m_splashText(QStringLiteral("Завантаження ...")) {
    setWindowTitle(Titles::program);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    setPalette(pal);
    setAutoFillBackground(false);
    setFont(designFont(QStringLiteral("Times New Roman"), 70, true));
    if (m_presentation == Presentation::PaintedTranslucent) {
        // A Wayland client cannot place its window: a maximised one is placed
        // over the screen's free area by the compositor, and the text is
        // centred in it. Everything but the letters stays see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setWindowState(Qt::WindowMaximized);
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorOverridden = true;
    applyOpacityAndShape(m_fade.level());

    m_fadeTimer.setInterval(kFadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &SplashWindow::fadeStep);
    m_fadeTimer.start();
}

SplashWindow::~SplashWindow() { restoreCursor(); }

QSize SplashWindow::textSize() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_splashText), fm.height()};
}

QPointF SplashWindow::textOrigin() const {
    if (m_presentation == Presentation::ShapedWindow) return {0, 0};
    const QSize text = textSize();
    return {std::floor((width() - text.width()) / 2.0),
            std::floor((height() - text.height()) / 2.0)};
}

void SplashWindow::applyOpacityAndShape(int k) {
    if (m_presentation == Presentation::PaintedTranslucent) {
        // No window opacity here: the painting fades instead.
        m_paintedLevel = std::clamp(k, 0, 255);
        if (m_textPath.isEmpty()) {
            const QFontMetrics fm(font());
            m_textPath.setFillRule(Qt::WindingFill);
            m_textPath.addText(0, fm.ascent(), font(), m_splashText);
            const QSize text = textSize();
            m_gradientImage = QImage(text, QImage::Format_RGB32);
            m_gradientImage.fill(QColor(0, 0, 255));
            paintGradient(m_gradientImage, pxToTwips(text.width()), pxToTwips(text.height()),
                          kSplashBlueBase);
        }
        update();
        return;
    }
    m_opacity.setOpacity(this, k);

    const QFontMetrics fm(font());
    const QSize textSize = this->textSize();
    if (size() != textSize || mask().isEmpty()) {
        resize(textSize);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addText(0, fm.ascent(), font(), m_splashText);
        QBitmap shape(textSize);
        shape.fill(Qt::color0);
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(path, Qt::color1);
        p.end();
        setMask(shape);
    }

    // Centre on the screen every time: the screen may have changed size meanwhile.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

bool SplashWindow::waitingForTheScreen() {
    // A window manager can take its time to put the splash on the screen (seconds
    // on a loaded machine); the fade waits for it so that every step is seen, but
    // not for ever: a window manager that never shows it must not stop the program.
    constexpr qint64 kLongestWaitMs = 3000;
    const QWindow* window = windowHandle();
    if (!isVisible() || !window || window->isExposed()) return false;
    if (!m_sinceShown.isValid()) m_sinceShown.start();
    return m_sinceShown.elapsed() < kLongestWaitMs;
}

void SplashWindow::fadeStep() {
    if (waitingForTheScreen()) return;
    switch (m_fade.tick()) {
        case SplashFade::Step::Paint:
            update();
            applyOpacityAndShape(m_fade.level());
            break;
        case SplashFade::Step::Turn:
            break;
        case SplashFade::Step::Finish:
            m_fadeTimer.stop();
            hide();
            emit finished();
            close();
            break;
    }
}

void SplashWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    raise();
    if (m_presentation == Presentation::PaintedTranslucent) {
        // Clicks go through everywhere but on the letters, wherever the
        // compositor has put the window.
        setMask(QRegion(m_textPath.translated(textOrigin()).toFillPolygon().toPolygon(),
                        Qt::WindingFill));
        return;
    }
    m_gradientImage = QImage(size(), QImage::Format_RGB32);
    m_gradientImage.fill(QColor(0, 0, 255));
    paintGradient(m_gradientImage, pxToTwips(width()), pxToTwips(height()), kSplashBlueBase);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_presentation == Presentation::ShapedWindow) {
        p.drawImage(0, 0, m_gradientImage);
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_paintedLevel / 255.0);
    p.translate(textOrigin());
    p.fillPath(m_textPath, QBrush(m_gradientImage));
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    m_fadeTimer.stop();
    restoreCursor();
    event->accept();
}

void SplashWindow::restoreCursor() {
    if (!m_cursorOverridden) return;
    m_cursorOverridden = false;
    QApplication::restoreOverrideCursor();
}
