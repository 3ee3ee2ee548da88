#pragma once

#include <QRect>
#include <QtGlobal>

// Window designs are in twips; Qt works in logical pixels (96 dpi logical,
// scaled by Qt itself on high-DPI screens). This is the one place that converts.
inline constexpr double kTwipsPerPixel = 15.0;

constexpr double twipsToPx(double twips) { return twips / kTwipsPerPixel; }
constexpr double pxToTwips(double pixels) { return pixels * kTwipsPerPixel; }

// Whole logical pixels, as controls are placed: each edge rounds on its own.
inline int px(double twips) { return qRound(twipsToPx(twips)); }
inline QRect twipsRect(double left, double top, double width, double height) {
    return {px(left), px(top), px(width), px(height)};
}
