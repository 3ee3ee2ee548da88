#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QVector>
#include <optional>

#include "canvas.h"
#include "tablegeometry.h"

class QPainter;
class QScrollBar;
struct TestState;

// The task table: a header column and one column per answered task, wider
// than the screen and shown through a horizontal scroll bar. Only the part on
// screen is drawn and kept: the columns are kept as texts and places, a step
// draws its new column into the view, a scroll draws the view afresh.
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

    // Column k of a judged answer, drawn into the view; the bar moves on when
    // the new column lies beyond the visible part.
    void addColumn(int k, const Column& column);

    // The whole table drawn afresh at scroll position 0, for tests.
    QImage renderTable() const;
    int tableFontSize() const { return m_fontSize; }
    QFont tableFont() const { return m_font; }
    double rowUnit() const;
    double headerWidth() const;
    double columnUnit() const;
    double leftEdge() const { return m_leftEdge; }
    // The width of the whole table; 0 before the first layout.
    int canvasWidth() const { return m_width; }

private:
    void setFontSize(int points);
    double textWidth(const QString& text) const;
    void placeAnsweredColumns();
    void paintHeader(QImage& canvas) const;
    // Column k at its place in table coordinates (the painter shifts it).
    void drawColumn(QPainter& p, int k) const;
    void showScrolled();
    void showStrip(int k, double left, double right);

    const TestState& m_state;
    QScrollBar* m_scrollBar = nullptr;
    int m_fontSize = 0;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    int m_width = 0;
    double m_leftEdge = 0;
    QVector<Column> m_columns;                // index k: what column k shows
    QVector<TableGeometry::Column> m_placed;  // index k: where column k is
};
