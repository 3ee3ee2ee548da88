#pragma once

#include <QString>
#include <QVector>
#include <functional>

// Where the task table puts things, in logical pixels. Kept free of widgets
// so that tests can call it with any text measure.
namespace TableGeometry {

using TextWidth = std::function<double(const QString&)>;

// The text that sizes a column: the shown text when it has more characters
// than the correct answer, otherwise (ties included) the correct answer.
QString columnTextFor(const QString& shown, const QString& expected);

struct Column {
    double x = 0;  // left edge
    double w = 0;  // width of the column text
    double m = 0;  // the unit: width of "M"
    QString text;  // the column text
    // The closing line of the column.
    double separator() const { return x + w + m / 2; }
    // Left edge of a cell text of width `textWidth`, centred in the column.
    double centred(double textWidth) const { return x + (w - textWidth) / 2; }
};

// Column k (1-based) after columns 1..k-1 sized by columnTexts[1..k-1];
// leftEdge is the left edge of the grade indicator, where the first column starts.
Column column(int k, const QVector<QString>& columnTexts, const QString& shown,
              const QString& expected, double leftEdge, const TextWidth& width);

// Left edges of columns 1..count in one pass (entry k-1 for column k); the
// same places as column(), for redrawing a whole table.
QVector<double> columnLefts(int count, const QVector<QString>& columnTexts, double leftEdge,
                            const TextWidth& width);

// The header column's right edge: width of "Прав. в-дь" + m / 2.
double headerWidth(const TextWidth& width);

// Rows: text tops at 0.5, 2.5, 4.5, 6.5 h; rules at 0, 2, 4, 6, 8 h.
inline double rowTextTop(int row, double h) { return (0.5 + 2.0 * row) * h; }

// True when a column closing at `separator` lies beyond the visible part at
// scroll position `position` and the table should move on by its small step.
inline bool advancesScroll(double separator, int position, int visibleWidth) {
    return separator - position > visibleWidth;
}

// Table point size for a screen `screenWidthTwips` wide (7 pt at 1024 pixels).
int tableFontSizeFor(double screenWidthTwips);

}  // namespace TableGeometry
