#pragma once

#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QWidget;

// A caption with its shadow: two labels, the shadow made first so that the
// front one is drawn above it.
struct LabelPair {
    QLabel* front = nullptr;
    QLabel* shadow = nullptr;

    static LabelPair make(QWidget* parent, const QString& name, const QFont& font,
                          const QColor& frontColour, const QColor& shadowColour,
                          bool transparentForMouse);

    // Both captions; an empty one keeps the height of one line, so the answer
    // line stays where a typed answer will be.
    void setText(const QString& text) const;
    void setToolTip(const QString& tip) const;
    // Centred across `width`, keeping the rows; the shadow `offset` to the right.
    void centre(int width, double offset) const;
};

// Moves a widget to a position rounded to whole pixels.
void moveTo(QWidget* widget, double x, double y);
