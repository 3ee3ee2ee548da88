/*
 * Paints a checkable tile itself rather than through the widget style: a solid fill, a shaded
 * bevel that sinks while ticked or held, the centred caption, and a focus frame. Each colour
 * setter stores the colour and calls update, so the next paintEvent shows it.
 */
#include "elementbox.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyleOptionFocusRect>

ElementBox::ElementBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // The palette's Button colour is the fill until setBackgroundColour gives another.
    m_background = palette().color(QPalette::Button);
}

void ElementBox::setBackgroundColour(const QColor& colour) {
    m_background = colour;
    update();
}

void ElementBox::setCaptionColour(const QColor& colour) {
    m_caption = colour;
    update();
}

QSize ElementBox::sizeHint() const { return {65, 41}; }

void ElementBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, m_background);

    // Pressed in while ticked or held down, raised otherwise.
    const bool sunken = isChecked() || isDown();
    qDrawShadePanel(&painter, area, palette(), sunken, 2);

    // The text stays inside the 2-pixel bevel, and moves one pixel down and right while sunken, as
    // if pressed.
    QRect textArea = area.adjusted(2, 2, -2, -2);
    if (sunken) textArea.translate(1, 1);
    painter.setFont(font());
    painter.setPen(isEnabled() ? m_caption : palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(textArea, Qt::AlignCenter, text());

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Inset by 4, the focus frame lies just inside the bevel.
        option.rect = area.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
