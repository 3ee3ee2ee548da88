#pragma once

#include <QFontMetricsF>
#include <optional>

#include "canvas.h"
#include "grading.h"

// The grade indicator: "Оцінка N" and a bar as long as the raw grade is of 12,
// laid over the text with XOR so the text stays readable.
class GradeIndicator : public Canvas {
    Q_OBJECT
public:
    explicit GradeIndicator(QWidget* parent = nullptr);

    // The caption is centred on 90 % of the screen width, as the indicator is.
    void showGrade(const Grade& grade, int screenWidth);
    // The caption is placed by its width in the window's own font, whose size
    // the first judged answer sets to the table's.
    void setCaptionMeasureSize(double points) { m_captionMeasureSize = points; }
    // Draws the last grade again after a size change; nothing before the first.
    void redraw(int screenWidth);
    // "Оцінка N" of the last grade; empty before the first.
    QString caption() const;

private:
    std::optional<Grade> m_grade;
    double m_captionMeasureSize = 2.25;
    std::optional<QFontMetricsF> m_measure;
    double m_measureMadeFor = 0;
    int m_screenWidth = 0;
};
