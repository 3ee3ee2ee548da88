#pragma once

#include <QImage>

// Paints the band gradient into an image covering a window of widthTwips x
// heightTwips, each band filled in one go (the same pixels as square by square).
void paintGradient(QImage& image, double widthTwips, double heightTwips, int blueBase = 100);
