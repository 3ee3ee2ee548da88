/*
 * A widget that shows a stored image instead of drawing each time: the image is kept at the
 * widget's size in device pixels, filled with the background colour, and setImage or clear replace
 * it. With the sunken edge on, the image starts inside the kEdgeWidth border, so image coordinates
 * are those inside the edge.
 */
#include "canvas.h"

#include <qdrawutil.h>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    // Qt then does not erase first, so paintEvent fills the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ensureImageSize();
}

void Canvas::setBackground(const QColor& colour) {
    m_background = colour;
    clear();
}

void Canvas::clear() {
    ensureImageSize();
    m_image.fill(m_background);
    update();
}

void Canvas::setImage(const QImage& image) {
    m_image = image;
    update();
}

QColor Canvas::pixelAt(int x, int y) const {
    const qreal dpr = m_image.devicePixelRatio();
    const QPoint p(qRound(x * dpr), qRound(y * dpr));
    if (!m_image.rect().contains(p)) return {};
    return m_image.pixelColor(p);
}

void Canvas::ensureImageSize() {
    const qreal dpr = devicePixelRatioF();
    // At least 1×1; for example 100×50 at ratio 1.5 gives 150×75. The old content is kept at the
    // top left, cropped if the widget shrank.
    const QSize wanted = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_image.size() == wanted && qFuzzyCompare(m_image.devicePixelRatio(), dpr)) return;
    QImage grown(wanted, QImage::Format_RGB32);
    grown.setDevicePixelRatio(dpr);
    grown.fill(m_background);
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_image);
    }
    m_image = grown;
}

void Canvas::setSunkenEdge(bool sunken) {
    m_sunkenEdge = sunken;
    update();
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), m_background);
    if (!m_sunkenEdge) {
        p.drawImage(QPoint(0, 0), m_image);
        return;
    }
    const QRect inside = rect().adjusted(kEdgeWidth, kEdgeWidth, -kEdgeWidth, -kEdgeWidth);
    p.save();
    p.setClipRect(inside);
    p.drawImage(inside.topLeft(), m_image);
    p.restore();
    qDrawWinPanel(&p, rect(), palette(), true);
}

void Canvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ensureImageSize();
    emit resized();
}
