#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Paints the band gradient into an image covering a window of widthTwips x
// heightTwips, each band filled in one go (the same pixels as square by square).
void paintGradient(QImage& image, double widthTwips, double heightTwips, int blueBase = 100);

// The same bands painted straight onto a device (a window's own paint event);
// only bands meeting `exposed` (logical pixels) when it is given.
void paintGradient(QPainter& painter, double widthTwips, double heightTwips, int blueBase = 100,
                   const QRectF& exposed = QRectF());

// The colours of the bands down a window `heightPx` logical pixels high, one
// per device pixel row, for reading the colour under a control.
class GradientColumn {
public:
    GradientColumn() = default;
    GradientColumn(double heightPx, qreal devicePixelRatio, int blueBase = 100);
    // The colour at a logical row; invalid outside the window.
    QColor at(double yPx) const;

private:
    QImage m_column;
};
