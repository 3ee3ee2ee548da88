#include "picturebutton.h"

#include <qdrawutil.h>

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget* parent) : Canvas(parent) { setMouseTracking(true); }

void PictureButton::setSunken(bool sunken) {
    if (m_sunken == sunken) return;
    m_sunken = sunken;
    update();
}

void PictureButton::paintEvent(QPaintEvent* event) {
    Canvas::paintEvent(event);
    if (!m_sunken) return;
    QPainter p(this);
    qDrawShadePanel(&p, rect(), palette(), true, 2);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    emit mouseMoved();
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) m_leftDown = true;
    emit mousePressed(event->button());
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool click = event->button() == Qt::LeftButton && m_leftDown &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) m_leftDown = false;
    emit mouseReleased(event->button());
    if (click) emit clicked();
}
