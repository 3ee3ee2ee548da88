#include "gradientpainter.h"

#include <QPainter>

#include "gradient.h"
#include "units.h"

void paintGradient(QImage& image, double widthTwips, double heightTwips, int blueBase)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double widthPx = twipsToPx(widthTwips) + twipsToPx(100) + 1;
    for (double y = 0; y <= heightTwips; y += 100) {
        const Rgb c = gradientBandColour(y, heightTwips, blueBase);
        // Edges included: a band covers y..y+100 twips; the next band overdraws its last row.
        p.fillRect(QRectF(0, twipsToPx(y), widthPx, twipsToPx(100) + 1), QColor(c.r, c.g, c.b));
    }
}
