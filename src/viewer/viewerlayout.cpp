/*
 * Converts the inner size to twips and places the box, buttons and the two separator lines from
 * fixed design measures in that unit, then converts each one back to pixels. The status bar is
 * placed directly in pixels along the bottom edge.
 */
#include "viewerlayout.h"

#include <QtMath>
#include <algorithm>

#include "units.h"

namespace {
// Design values in twips.
constexpr double kBoxLeft = 120;  // m
constexpr double kBoxTop = 120;   // t
constexpr double kOkWidth = 1215;
constexpr double kPrintWidth = 615;
constexpr double kButtonHeight = 375;
constexpr double kStatusHeight = 255;
}  // namespace

ViewerLayoutPx viewerLayout(int innerWidthPx, int innerHeightPx) {
    // Negative sizes are clamped to 0 before conversion, so every derived value starts from a
    // non-negative size.
    const double w = pxToTwips(std::max(0, innerWidthPx));
    const double h = pxToTwips(std::max(0, innerHeightPx));
    const double m = kBoxLeft;
    const double t = kBoxTop;

    // Each size and left edge is clamped at 0, so a window narrower than the margins gives zero
    // width rather than a negative rectangle.
    const double boxW = std::max(0.0, w - 2 * m);
    const double boxH = std::max(0.0, h - 9.375 * t);
    const double okTop = 2.875 * t + boxH;
    const double okLeft = std::max(0.0, m + boxW - kOkWidth);
    const double printLeft = std::max(0.0, okLeft - 1.17073170731707 * kPrintWidth);
    const double line1Y = 1.875 * t + boxH;
    const double line2Y = 2 * t + boxH;

    ViewerLayoutPx l;
    l.box = QRect(px(m), px(t), px(boxW), px(boxH));
    l.okButton = QRect(px(okLeft), px(okTop), px(kOkWidth), px(kButtonHeight));
    l.printButton = QRect(px(printLeft), px(okTop), px(kPrintWidth), px(kButtonHeight));
    l.line1 = QLine(px(m), px(line1Y), px(m + boxW), px(line1Y));
    l.line2 = QLine(px(m), px(line2Y), px(m + boxW), px(line2Y));
    // The bar is never taller than the window. If the window is shorter than the bar's design
    // height, statusH equals the window height and the bar's top is 0.
    const int statusH = std::min(px(kStatusHeight), std::max(0, innerHeightPx));
    l.statusBar =
        QRect(0, std::max(0, innerHeightPx) - statusH, std::max(0, innerWidthPx), statusH);
    return l;
}
