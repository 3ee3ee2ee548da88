#pragma once

#include <QFont>
#include <QString>

// A font of a window design by its family name. Families the machine lacks are
// replaced by their metric-compatible stand-ins ("Times New Roman" ->
// Liberation Serif, "Arial" -> Liberation Sans, "Arial Black" -> a heavy sans,
// "MS Sans Serif" -> Liberation Sans).
QFont designFont(const QString& family, double pointSize, bool bold = false);
