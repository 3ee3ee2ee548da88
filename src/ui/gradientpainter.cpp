#include "gradientpainter.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "gradient.h"
#include "units.h"

void paintGradient(QImage& image, double widthTwips, double heightTwips, int blueBase) {
    QPainter p(&image);
    paintGradient(p, widthTwips, heightTwips, blueBase);
}

void paintGradient(QPainter& p, double widthTwips, double heightTwips, int blueBase,
                   const QRectF& exposed) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const double widthPx = twipsToPx(widthTwips) + twipsToPx(100) + 1;
    // A band wholly outside what is exposed would be clipped away anyway.
    const QRectF wanted = exposed.isValid() ? exposed.adjusted(-2, -2, 2, 2) : QRectF();
    for (double y = 0; y <= heightTwips; y += 100) {
        // Edges included: a band covers y..y+100 twips; the next band overdraws its last row.
        const QRectF band(0, twipsToPx(y), widthPx, twipsToPx(100) + 1);
        if (wanted.isValid() && !band.intersects(wanted)) continue;
        const Rgb c = gradientBandColour(y, heightTwips, blueBase);
        p.fillRect(band, QColor(c.r, c.g, c.b));
    }
}

GradientColumn::GradientColumn(double heightPx, qreal devicePixelRatio, int blueBase)
    : m_column(QSize(1, std::max(1, qRound(heightPx * devicePixelRatio))), QImage::Format_RGB32) {
    m_column.setDevicePixelRatio(devicePixelRatio);
    // Painted as the window paints itself, so the colours are the same pixels.
    paintGradient(m_column, 0, pxToTwips(heightPx), blueBase);
}

QColor GradientColumn::at(double yPx) const {
    const int row = qFloor(yPx * m_column.devicePixelRatio());
    if (m_column.isNull() || row < 0 || row >= m_column.height()) return {};
    return m_column.pixelColor(0, row);
}
