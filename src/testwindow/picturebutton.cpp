/*
 * Draws a custom button onto its canvas and drives its look from the mouse: a move shows it hot, a
 * left press sinks it, a left release inside emits clicked(). Each colour change goes through
 * paintIn, which fills the background and redraws the face, a centred caption or a question-mark
 * image; paintEvent adds a shaded panel while sunken. An accessibility factory, installed by the
 * first button constructed, presents every PictureButton to screen readers as a pressable button.
 */
#include "picturebutton.h"

#include <qdrawutil.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "units.h"

namespace {

// Fonts at point sizes are measured on a 96-dpi image, the same kind of
// device the faces are drawn on.
const QPaintDevice* measureDevice() {
    static const QImage device(1, 1, QImage::Format_RGB32);
    return &device;
}

// Text centred by the width of `measured` (which may differ from the printed
// text), 20 twips above the middle, as the design prints captions.
void printCentred(QImage& image, const QSize& box, const QFont& font, const QColor& colour,
                  const QString& measured, const QString& printed) {
    QPainter p(&image);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF fm(font, measureDevice());
    const double x = (box.width() - fm.horizontalAdvance(measured)) / 2;
    // Half the leftover height puts the line's top at the middle, then it is raised 20 twips; the
    // baseline is that top plus the ascent.
    const double top = (box.height() - fm.height()) / 2 - twipsToPx(20);
    p.drawText(QPointF(x, top + fm.ascent()), printed);
}

// Screen readers see a push button that can be pressed, named by its tooltip.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(PictureButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }
    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        // The tooltip stands in only for the name, and only when the widget has none of its own.
        if (t == QAccessible::Name && own.isEmpty()) return widget()->toolTip();
        return own;
    }
    QStringList actionNames() const override {
        // A disabled button offers no action, and doAction ignores a press then as well.
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !widget()->isEnabled()) return;
        // A press from a screen reader emits clicked() directly, without the pressed look.
        emit static_cast<PictureButton*>(widget())->clicked();
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Only PictureButton widgets are answered; for anything else null is returned so other
    // factories or the default apply.
    if (className == QLatin1String("PictureButton") && object && object->isWidgetType())
        return new PictureButtonAccessible(static_cast<PictureButton*>(object));
    return nullptr;
}

}  // namespace

PictureButton::PictureButton(Face face, const Looks& looks, QWidget* parent)
    : Canvas(parent), m_face(face), m_looks(looks) {
    // A function-local static is initialised once, so the factory is installed a single time
    // however many buttons are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Mouse tracking makes moves without a held button reach mouseMoveEvent and show the hot look.
    setMouseTracking(true);
    setBackground(looks.rest);
}

void PictureButton::setRestColour(const QColor& colour) { m_looks.rest = colour; }

void PictureButton::paintIn(const QColor& background) {
    setBackground(background);
    redrawFace();
}

void PictureButton::redrawFace() {
    switch (m_face) {
        case Face::Cross:
            printCentred(image(), size(), font(), m_looks.text, QStringLiteral("x"),
                         QStringLiteral("x"));
            break;
        case Face::Next:
            // Measured without the second ">": the caption stands a little right of centre.
            printCentred(image(), size(), font(), m_looks.text, QStringLiteral("Далі >"),
                         QStringLiteral("Далі >>"));
            break;
        case Face::Question: {
            // Cleared first: however often it is drawn, one question mark shows.
            clear();
            static const QImage icon(QStringLiteral(":/mainwindow/question.png"));
            QPainter p(&image());
            // The icon is shifted up and left by fractions of the button size: in a 375×375 button
            // it starts at (−53, −80).
            p.drawImage(QPointF(width() * -53.0 / 375, height() * -80.0 / 375), icon);
            break;
        }
    }
    update();
}

void PictureButton::showHot() { paintIn(m_looks.hot); }

void PictureButton::showPressed() {
    m_sunken = true;
    if (m_looks.pressedFromRest) {
        QColor pressed = m_looks.rest;
        // Red is raised by 200 and capped at 255: a rest red of 100 gives 255, not 300.
        pressed.setRed(std::min(255, pressed.red() + 200));
        paintIn(pressed);
    } else {
        paintIn(m_looks.hot);
    }
}

void PictureButton::showReleased() {
    m_sunken = false;
    // Keeping the colour only repaints, which drops the sunken panel now that m_sunken is false.
    if (m_looks.releaseKeepsColour)
        update();
    else
        paintIn(m_looks.hot);
}

void PictureButton::showRest() {
    // While held and not allowed to rest, only the face is redrawn over the background it has, the
    // pressed colour.
    if (m_sunken && !m_looks.restsWhilePressed) {
        redrawFace();
        return;
    }
    paintIn(m_looks.rest);
}

void PictureButton::paintEvent(QPaintEvent* event) {
    Canvas::paintEvent(event);
    if (!m_sunken) return;
    QPainter p(this);
    qDrawShadePanel(&p, rect(), palette(), true, 2);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    showHot();
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Other buttons are accepted but change nothing.
    if (event->button() != Qt::LeftButton) return;
    m_leftDown = true;
    showPressed();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // A click needs the press to have started here and the release inside the rect; dragging off
    // before releasing cancels it.
    const bool click = m_leftDown && rect().contains(event->position().toPoint());
    m_leftDown = false;
    showReleased();
    if (click) emit clicked();
}
