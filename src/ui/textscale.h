#pragma once

class QWidget;

// Window designs are drawn for text of the usual desktop size at 96 dots per
// inch. A desktop that asks for larger text (a larger font, or a higher
// logical DPI with Qt's own scaling off) gets the design grown to match, so
// that text never outgrows the places the design gives it.

// The desktop's font size over the usual 9 points; never below 1.
double desktopFontFactor();

// Logical DPI of the screen `widget` is on (its primary screen before it is
// shown) over 96: 1 when Qt scales, 1.5 for 144 dpi with Qt's scaling off.
double logicalDpiFactor(const QWidget& widget);

// How much larger than the design a window is drawn: both factors together.
double designZoom(const QWidget& widget);
