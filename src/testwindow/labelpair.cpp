/*
 * Builds and lays out a caption drawn twice: a shadow label and a front label sharing font, text,
 * tooltip and row, the shadow shifted right by an offset. make creates the pair, setText sizes
 * both, centre places them across a width.
 */
#include "labelpair.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "accessibility.h"

void moveTo(QWidget* widget, double x, double y) { widget->move(qRound(x), qRound(y)); }

LabelPair LabelPair::make(QWidget* parent, const QString& name, const QFont& font,
                          const QColor& frontColour, const QColor& shadowColour,
                          bool transparentForMouse) {
    LabelPair pair;
    // The shadow is created before the front; later-created siblings are drawn on top, so the
    // front covers it.
    for (QLabel** member : {&pair.shadow, &pair.front}) {
        auto* label = new QLabel(parent);
        label->setFont(font);
        QPalette pal = label->palette();
        // The member pointer being filled tells which colour this label gets.
        pal.setColor(QPalette::WindowText, member == &pair.front ? frontColour : shadowColour);
        label->setPalette(pal);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, transparentForMouse);
        label->setFocusPolicy(Qt::NoFocus);
        *member = label;
    }
    // The shadow repeats the front caption: a screen reader reads it once.
    hideFromScreenReaders(pair.shadow);
    pair.front->setObjectName(name + QStringLiteral("_1"));
    pair.shadow->setObjectName(name + QStringLiteral("_0"));
    return pair;
}

void LabelPair::setText(const QString& text) const {
    for (QLabel* label : {front, shadow}) {
        label->setText(text);
        QSize size = label->sizeHint();
        // The height is at least one line of the font, even when the size hint is shorter.
        size.setHeight(std::max(size.height(), QFontMetrics(label->font()).height()));
        size.setWidth(std::max(size.width(), 0));
        label->resize(size);
    }
}

void LabelPair::setToolTip(const QString& tip) const {
    front->setToolTip(tip);
    shadow->setToolTip(tip);
}

void LabelPair::centre(int width, double offset) const {
    // Both use the front's width: a 100-px label in 300 px starts at 100, the shadow at 100 +
    // offset.
    const double left = (width - front->width()) / 2.0;
    moveTo(front, left, front->y());
    moveTo(shadow, left + offset, shadow->y());
}
