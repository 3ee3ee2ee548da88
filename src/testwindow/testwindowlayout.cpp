#include "testwindowlayout.h"

#include <QtMath>

#include "canvas.h"
#include "units.h"

namespace {
constexpr double kRowUnit = twipsToPx(255);  // the indicator's height in the design
constexpr double kShadow = twipsToPx(60);
}  // namespace

TestWindowGeometry layoutTestWindow(const TestWindowMeasures& m) {
    TestWindowGeometry g;
    const double W = m.window.width();
    const double H = m.window.height();

    g.answerTop = qRound(H - m.answerLabelHeight - 2 * kRowUnit);
    g.exitButton = QPoint(qRound(W - m.exitButton.width() - kRowUnit / 2.55), px(100));
    g.helpButton = QPoint(qRound(g.exitButton.x() - 1.28 * m.helpButton.width()), g.exitButton.y());
    g.nextButton = QPoint(qRound((W - m.nextButton.width()) / 2.0),
                          qRound(double(g.answerTop) - m.nextButton.height()));

    const int indicatorWidth = qRound(0.9 * m.screenWidth);
    g.indicator =
        QRect(qRound((W - indicatorWidth) / 2.0), qRound(kRowUnit * 1192 / 255 + m.taskLabelHeight),
              indicatorWidth, m.indicatorHeight);
    g.table = QRect(0, qRound(g.indicator.y() + 1.5 * kRowUnit), qRound(W),
                    qRound(m.scrollBarHeight + 8.05 * kRowUnit));
    // The design places the bar by the table's outer height in the coordinates
    // inside its edge: the bottom rule stays visible above it.
    g.scrollBar = QRect(0, Canvas::kEdgeWidth + g.table.height() - m.scrollBarHeight, qRound(W),
                        m.scrollBarHeight);
    g.countLabel = QPoint(qRound(g.indicator.x() + (indicatorWidth - m.countLabel.width()) / 2.0),
                          qRound(g.indicator.y() - 1.1 * m.countLabel.height()));

    // Next and the answer line never cover the table's mark row or its scroll
    // bar: on a short window they follow the table and its shadow.
    const int clearTop = g.table.bottom() + 1 + qCeil(kShadow);
    if (g.nextButton.y() < clearTop) {
        g.nextButton.setY(clearTop);
        g.answerTop = clearTop + m.nextButton.height();
    }
    const int overflow = g.answerTop + m.answerLabelHeight + qCeil(kShadow) - m.window.height();
    g.taskLabelMaxHeight = m.taskLabelHeight - std::max(0, overflow);
    return g;
}
