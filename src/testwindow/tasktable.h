#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QVector>
#include <optional>

#include "canvas.h"

class QScrollBar;
struct TestState;

// The task table: a header column and one column per answered task, drawn on
// an image wider than the screen and shown through a horizontal scroll bar.
// The image is kept and grown in place; a size change redraws it only when
// its font, width or height change.
class TaskTable : public Canvas {
    Q_OBJECT
public:
    struct Column {
        QString shown;
        QString expected;
        QString mark;
    };

    // `state` supplies the column texts and how many tasks are answered.
    TaskTable(const TestState& state, QWidget* parent = nullptr);

    QScrollBar* scrollBar() const { return m_scrollBar; }

    // The layout pass: the font for the screen, the image's size, the bar's
    // place and range; `leftEdge` is where the first column starts.
    void setUp(double screenWidthPx, double leftEdge, const QRect& scrollBarRect);

    // Column k of a judged answer, drawn into the stored table; the bar moves
    // on when the new column lies beyond the visible part.
    void addColumn(int k, const Column& column);

    const QImage& tableImage() const { return m_tableImage; }
    int tableFontSize() const { return m_fontSize; }
    QFont tableFont() const { return m_font; }
    double rowUnit() const;
    double headerWidth() const;
    double columnUnit() const;
    double leftEdge() const { return m_leftEdge; }
    int canvasWidth() const { return m_tableImage.isNull() ? 0 : m_width; }

private:
    struct Placed {
        double x = 0, w = 0, m = 0;
    };
    void setFontSize(int points);
    double textWidth(const QString& text) const;
    void redrawTable();
    void paintHeader(QImage& canvas) const;
    Placed drawColumn(QImage& canvas, int k, const Column& column,
                      std::optional<double> knownLeft = std::nullopt) const;
    void showScrolled();
    void showStrip(double left, double right);

    const TestState& m_state;
    QScrollBar* m_scrollBar = nullptr;
    int m_fontSize = 0;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    int m_width = 0;
    double m_leftEdge = 0;
    QImage m_tableImage;        // the whole table at scroll position 0
    QVector<Column> m_columns;  // index k: what column k shows, for redrawing
};
