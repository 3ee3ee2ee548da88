/*
 * Draws the grade indicator into its canvas image: the caption in blue, placed by a width measured
 * in a separate font, then a white bar XORed over it whose length is the raw grade's share of 12.
 * showGrade stores the grade and redraws; redraw repeats the drawing for a new screen width.
 */
#include "gradeindicator.h"

#include <QFontMetricsF>
#include <QPainter>

#include "accessibility.h"
#include "fonts.h"

GradeIndicator::GradeIndicator(QWidget* parent) : Canvas(parent) {
    setObjectName(QStringLiteral("Picture3"));
    setBackground(Qt::yellow);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    setToolTip(QStringLiteral("Індикатор правильних відповідей"));
    setSunkenEdge(true);
    setAccessibleDescription(toolTip());
}

void GradeIndicator::showGrade(const Grade& grade, int screenWidth) {
    m_grade = grade;
    redraw(screenWidth);
    // The caption is pixels: screen readers get it as the name, and hear of
    // every change.
    setAccessibleNameAndTell(this, caption());
}

QString GradeIndicator::caption() const {
    return m_grade ? QStringLiteral("Оцінка ") + QString::number(m_grade->grade) : QString();
}

void GradeIndicator::redraw(int screenWidth) {
    m_screenWidth = screenWidth;
    // Before any grade only the width is kept.
    if (!m_grade) return;
    clear();
    // A 1×1 image is the measuring device, so measurements do not follow the widget's screen.
    static const QImage measureDevice(1, 1, QImage::Format_RGB32);
    QPainter p(&image());
    p.setFont(font());
    p.setPen(QColor(0, 0, 255));
    const QString text = caption();
    if (!m_measure || m_measureMadeFor != m_captionMeasureSize) {
        // Made once per size: finding a font is far dearer than measuring with it.
        m_measure.emplace(designFont(QStringLiteral("Times New Roman"), m_captionMeasureSize),
                          &measureDevice);
        m_measureMadeFor = m_captionMeasureSize;
    }
    const double measured = m_measure->horizontalAdvance(text);
    const double ascent = QFontMetricsF(font(), &measureDevice).ascent();
    // Example: screen 1000 px, caption 80 px wide: x = (900 − 80) / 2 = 410; y is the ascent, so
    // the text's top meets the image's top.
    p.drawText(QPointF((m_screenWidth * 0.9 - measured) / 2, ascent), text);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts what lies under the bar: raw 6 on a 240-px indicator inverts the left
    // 120 px, text included.
    p.fillRect(QRectF(0, 0, width() * m_grade->raw / 12, height()), Qt::white);
    p.end();
    update();
}
