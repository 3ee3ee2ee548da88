/*
 * Derives the design zoom from two ratios, each at least 1 and 1 when the value read is not
 * positive: a 12-point desktop font at 144 dpi gives 12/9 × 1.5 = 2.
 */
#include "textscale.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace {
constexpr double kUsualDesktopPoints = 9.0;
constexpr double kDesignDpi = 96.0;
}  // namespace

double desktopFontFactor() {
    const double points = QApplication::font().pointSizeF();
    return points > 0 ? std::max(1.0, points / kUsualDesktopPoints) : 1.0;
}

double logicalDpiFactor(const QWidget& widget) {
    const int dpi = widget.logicalDpiY();
    return dpi > 0 ? std::max(1.0, dpi / kDesignDpi) : 1.0;
}

double designZoom(const QWidget& widget) { return desktopFontFactor() * logicalDpiFactor(widget); }
