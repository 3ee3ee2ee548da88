#include "splashwindow.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "fonts.h"
#include "gradientpainter.h"
#include "opacity.h"
#include "titles.h"
#include "units.h"

namespace {
constexpr int kFadeIntervalMs = 5;
constexpr int kSplashBlueBase = 140;
}  // namespace

SplashWindow::SplashWindow(WindowOpacity& opacity, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_opacity(opacity),
      m_splashText(QStringLiteral("Завантаження ...")) {
    setWindowTitle(Titles::program);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    setPalette(pal);
    setAutoFillBackground(false);
    setFont(designFont(QStringLiteral("Times New Roman"), 70, true));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorOverridden = true;
    applyOpacityAndShape(m_fade.level());

    m_fadeTimer.setInterval(kFadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &SplashWindow::fadeStep);
    m_fadeTimer.start();
}

SplashWindow::~SplashWindow() { restoreCursor(); }

void SplashWindow::applyOpacityAndShape(int k) {
    m_opacity.setOpacity(this, k);

    const QFontMetrics fm(font());
    const QSize textSize(fm.horizontalAdvance(m_splashText), fm.height());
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
    m_gradientImage = QImage(size(), QImage::Format_RGB32);
    m_gradientImage.fill(QColor(0, 0, 255));
    paintGradient(m_gradientImage, pxToTwips(width()), pxToTwips(height()), kSplashBlueBase);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_gradientImage);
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
