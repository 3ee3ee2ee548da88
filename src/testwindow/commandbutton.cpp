/*
 * Paints the button by hand: a flat face in the palette's Button colour, a Windows-style raised or
 * sunken edge, the caption wrapped and centred, and a focus frame from the style.
 */
#include "commandbutton.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

void CommandButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    qDrawWinButton(&p, rect(), palette(), isDown());
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(font());
    // Keeps the caption inside the edge and shifts it one pixel down and right while pressed, so
    // it sinks with the face.
    const QRect inside =
        rect().adjusted(2, 1, -2, -1).translated(isDown() ? QPoint(1, 1) : QPoint());
    p.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}
