/*
 * Computes task-table positions from a supplied text-width function: a column's left edge is the
 * left edge plus the widths of earlier column texts plus one "M" gap per earlier column.
 */
#include "tablegeometry.h"

#include "grading.h"

namespace TableGeometry {

QString columnTextFor(const QString& shown, const QString& expected) {
    return expected.size() < shown.size() ? shown : expected;
}

Column column(int k, const QVector<QString>& columnTexts, const QString& shown,
              const QString& expected, double leftEdge, const TextWidth& width) {
    Column c;
    c.m = width(QStringLiteral("M"));
    double x = leftEdge;
    // Entries past the end of columnTexts add nothing; entry 0 is never read. Example: M = 10,
    // leftEdge 50, entries 1 and 2 of widths 30 and 40: column 3 starts at 50 + 30 + 40 + 2·10 =
    // 140.
    for (int j = 1; j < k; ++j) {
        if (j < columnTexts.size()) x += width(columnTexts[j]);
    }
    c.x = x + (k - 1) * c.m;
    c.text = columnTextFor(shown, expected);
    c.w = width(c.text);
    return c;
}

QVector<double> columnLefts(int count, const QVector<QString>& columnTexts, double leftEdge,
                            const TextWidth& width) {
    QVector<double> lefts;
    lefts.reserve(count);
    const double m = width(QStringLiteral("M"));
    double sum = leftEdge;
    for (int k = 1; k <= count; ++k) {
        // Same sum as column(), built up once: column k's left is recorded before entry k's width
        // is added.
        lefts << sum + (k - 1) * m;
        if (k < columnTexts.size()) sum += width(columnTexts[k]);
    }
    return lefts;
}

double headerWidth(const TextWidth& width) {
    return width(QStringLiteral("Прав. в-дь")) + width(QStringLiteral("M")) / 2;
}

int tableFontSizeFor(double screenWidthTwips) {
    // Example: 11520 twips gives 5.25, rounded to 5.
    return roundHalfEven(screenWidthTwips * 7.0 / 15360.0);
}

}  // namespace TableGeometry
