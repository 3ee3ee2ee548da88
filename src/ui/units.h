#pragma once

// Window designs are in twips; Qt works in logical pixels (96 dpi logical,
// scaled by Qt itself on high-DPI screens). This is the one place that converts.
inline constexpr double kTwipsPerPixel = 15.0;

constexpr double twipsToPx(double twips) { return twips / kTwipsPerPixel; }
constexpr double pxToTwips(double px) { return px * kTwipsPerPixel; }
