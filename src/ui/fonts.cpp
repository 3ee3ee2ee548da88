/*
 * Builds a design font, keeping the family when it is installed and otherwise swapping in a
 * substitute; for Arial Black the substitute also changes the weight, which is passed back through
 * the pointer.
 */
#include "fonts.h"

#include <QFontDatabase>

namespace {
QString availableFamily(const QString& family, int* weight) {
    if (QFontDatabase::hasFamily(family)) return family;
    if (family == QLatin1String("Times New Roman")) return QStringLiteral("Liberation Serif");
    // Arial Black overwrites the requested weight with Black, so the bold flag makes no difference
    // to it.
    if (family == QLatin1String("Arial Black")) {
        *weight = QFont::Black;
        return QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))
                   ? QStringLiteral("DejaVu Sans")
                   : QStringLiteral("Liberation Sans");
    }
    return QStringLiteral("Liberation Sans");  // Arial, MS Sans Serif and anything else
}
}  // namespace

QFont designFont(const QString& family, double pointSize, bool bold) {
    int weight = bold ? QFont::Bold : QFont::Normal;
    QFont font(availableFamily(family, &weight));
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
