#pragma once

#include <QFont>
#include <QRect>

#include "fonts.h"
#include "units.h"

// What the test window's controls are built from: design places in twips and
// the design's Times New Roman.

inline QFont times(double points, bool bold = false) {
    return designFont(QStringLiteral("Times New Roman"), points, bold);
}

// Shadows sit 60 twips right of and below what casts them.
inline constexpr double kShadow = twipsToPx(60);

// The task text's design size; a short window shrinks it.
inline constexpr double kTaskFontSize = 129.75;
