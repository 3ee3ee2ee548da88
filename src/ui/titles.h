#pragma once

#include <QString>

// Titles the windows share, typed once.
namespace Titles {
// The splash and the message boxes of the sign-in, selection and viewer windows.
inline const QString program = QStringLiteral("Chemarin");
// The message boxes of the test window, and the sign-in's "not all data" warning.
inline const QString elements = QStringLiteral("Елементи");
}  // namespace Titles
