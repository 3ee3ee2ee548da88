/*
 * Paints a push button by hand: a Windows-style bevel filled with the palette's Button brush, then
 * the centred text and a focus frame, all shifted when pressed.
 */
#include "graphicalbutton.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyleOptionFocusRect>

GraphicalButton::GraphicalButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {}

void GraphicalButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    const bool sunken = isDown() || isChecked();
    // The fill comes from the palette, so setting the Button colour alone recolours the face.
    qDrawWinButton(&painter, area, palette(), sunken, &palette().brush(QPalette::Button));

    QRect textArea = area.adjusted(2, 2, -2, -2);
    if (sunken) textArea.translate(1, 1);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // TextShowMnemonic underlines the letter after an ampersand instead of drawing the ampersand.
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Inset 3 keeps the focus frame inside the bevel.
        option.rect = area.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
