/*
 * Draws the task table into the canvas image: a fixed header column of four headings and blue
 * rules, then one column per answered task, scrolled sideways by a scroll bar. setUp picks the
 * font from the screen width and sizes the scroll range; addColumn stores a column, places it
 * through TableGeometry and either scrolls on or draws only its strip; showScrolled redraws the
 * whole view; renderTable paints the full table into a new image. m_columns and m_placed are
 * indexed by task number and grow together; the drawing loops start at 1.
 */
#include "tasktable.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "fonts.h"
#include "tablegeometry.h"
#include "testengine.h"
#include "units.h"

namespace {

constexpr double kRowUnit = twipsToPx(255);  // h: one row is two of these
const QColor kBlue(0, 0, 255);
const QColor kTableBack(255, 247, 222);
const QColor kHeadingGreen(0, 64, 0);
const QString kLongestName = QStringLiteral("Унунквадрій");

// Fonts at point sizes are measured on a 96-dpi image, the same kind of
// device the table is drawn on.
const QPaintDevice* measureDevice() {
    static const QImage device(1, 1, QImage::Format_RGB32);
    return &device;
}

void printText(QPainter& p, double x, double top, const QString& text) {
    // Text is placed by its top, not its baseline: the ascent from the shared device is added.
    p.drawText(QPointF(x, top + QFontMetricsF(p.font(), measureDevice()).ascent()), text);
}

}  // namespace

TaskTable::TaskTable(const TestState& state, QWidget* parent) : Canvas(parent), m_state(state) {
    setObjectName(QStringLiteral("Picture4"));
    setSunkenEdge(true);
    setBackground(kTableBack);
    // Size 0 marks that no table size is chosen yet: the font falls back to 12 pt while m_fontSize
    // stays 0, which addColumn checks.
    setFontSize(0);
    setFont(m_font);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("FlatScrollBar1"));
    m_scrollBar->setGeometry(twipsRect(0, 1080, 6015, 255));
    // Provisional range and steps; setUp replaces them from the font and table width.
    m_scrollBar->setRange(0, 32767);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(1);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &TaskTable::showScrolled);
}

void TaskTable::setFontSize(int points) {
    m_fontSize = points;
    // Measured thousands of times per redraw of a full table: made once per size.
    m_font = designFont(QStringLiteral("Times New Roman"), points > 0 ? points : 12);
    // textWidth reads m_metrics without a check, so it must be set before any measuring; the
    // constructor does this.
    m_metrics.emplace(m_font, measureDevice());
}

double TaskTable::textWidth(const QString& text) const {
    return m_metrics->horizontalAdvance(text);
}

double TaskTable::rowUnit() const { return kRowUnit; }

double TaskTable::columnUnit() const { return textWidth(QStringLiteral("M")); }

double TaskTable::headerWidth() const {
    return TableGeometry::headerWidth([this](const QString& t) { return textWidth(t); });
}

void TaskTable::setUp(double screenWidthPx, double leftEdge, const QRect& scrollBarRect) {
    const int oldFontSize = m_fontSize;
    const double oldLeft = m_leftEdge;
    setFontSize(TableGeometry::tableFontSizeFor(pxToTwips(screenWidthPx)));
    setFont(m_font);
    const double longest = textWidth(kLongestName);
    // The scroll range is 120 longest-name widths: a 60-px name gives 7200, the bar running
    // 0..7200.
    m_width = qRound(120 * longest);
    m_leftEdge = leftEdge;

    m_scrollBar->setGeometry(scrollBarRect);
    m_scrollBar->setMaximum(m_width);
    m_scrollBar->setMinimum(0);
    // One step is one longest name; a page is the bar's own width.
    m_scrollBar->setSingleStep(qRound(longest));
    m_scrollBar->setPageStep(m_scrollBar->width());

    // Placed columns are recomputed only when font or left edge changed; the view is repainted
    // either way.
    if (oldFontSize != m_fontSize || oldLeft != leftEdge) placeAnsweredColumns();
    showScrolled();
}

void TaskTable::placeAnsweredColumns() {
    // One pass over the answered columns: a new font or left edge moves them all.
    const int answered = std::min<int>(m_state.taskNo, m_columns.size() - 1);
    const QVector<double> lefts =
        TableGeometry::columnLefts(answered, m_state.columnTexts, m_leftEdge,
                                   [this](const QString& t) { return textWidth(t); });
    const double m = textWidth(QStringLiteral("M"));
    for (int k = 1; k <= answered; ++k) {
        TableGeometry::Column& c = m_placed[k];
        c.x = lefts[k - 1];
        c.m = m;
        c.text = TableGeometry::columnTextFor(m_columns[k].shown, m_columns[k].expected);
        c.w = textWidth(c.text);
    }
}

void TaskTable::paintHeader(QImage& canvas) const {
    const double h = kRowUnit;
    // Widths are logical pixels: image width divided by its device pixel ratio.
    const double canvasWidth = canvas.width() / canvas.devicePixelRatio();
    QPainter p(&canvas);
    p.setFont(m_font);
    p.setPen(kHeadingGreen);
    const QStringList headings{QStringLiteral("№ з/п"), QStringLiteral("Завдання"),
                               QStringLiteral("Прав. в-дь"), QStringLiteral("Зарах.")};
    for (int row = 0; row < headings.size(); ++row)
        printText(p, 0, TableGeometry::rowTextTop(row, h), headings[row]);
    const auto rule = [&](double width, QPointF from, QPointF to) {
        p.setPen(QPen(kBlue, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(from, to);
    };
    // One-pixel rules sit on half-pixel lines so each covers a single pixel row; the two-pixel
    // rule at 2h is centred on the row line.
    rule(1, {0, 0.5}, {canvasWidth, 0.5});
    rule(2, {0, 2 * h}, {canvasWidth, 2 * h});
    for (double y : {4 * h, 6 * h, 8 * h}) rule(1, {0, y + 0.5}, {canvasWidth, y + 0.5});
    const double xh = headerWidth();
    rule(2, {xh, 0}, {xh, 8 * h});
}

void TaskTable::drawColumn(QPainter& p, int k) const {
    const Column& column = m_columns[k];
    const TableGeometry::Column& c = m_placed[k];
    const auto width = [this](const QString& t) { return textWidth(t); };
    p.setFont(m_font);
    p.setPen(kBlue);
    const double h = kRowUnit;
    const QString number = QString::number(k);
    printText(p, c.centred(width(number)), TableGeometry::rowTextTop(0, h), number);
    printText(p, c.centred(width(column.shown)), TableGeometry::rowTextTop(1, h), column.shown);
    printText(p, c.centred(width(column.expected)), TableGeometry::rowTextTop(2, h),
              column.expected);
    if (!column.mark.isEmpty()) {
        printText(p, c.centred(width(column.mark)), TableGeometry::rowTextTop(3, h), column.mark);
        p.setPen(QPen(kBlue, 1, Qt::SolidLine, Qt::FlatCap));
        // The separator is drawn only once a mark exists, snapped to a pixel centre: 140.7 gives
        // 140.5.
        const double sep = std::floor(c.separator()) + 0.5;
        p.drawLine(QPointF(sep, 0), QPointF(sep, 8 * h));
    }
}

void TaskTable::addColumn(int k, const Column& column) {
    // A column may arrive before setUp; a 12-pt font is then chosen so measuring works.
    if (m_fontSize == 0) setFontSize(12);
    if (m_columns.size() <= k) {
        m_columns.resize(k + 1);
        m_placed.resize(k + 1);
    }
    m_columns[k] = column;
    const TableGeometry::Column c =
        TableGeometry::column(k, m_state.columnTexts, column.shown, column.expected, m_leftEdge,
                              [this](const QString& t) { return textWidth(t); });
    m_placed[k] = c;
    const double separator = c.separator();
    const int position = m_scrollBar->value();
    // If the new column closes beyond the view, scroll one step; a changed value makes
    // valueChanged run showScrolled, which redraws all, so no strip is needed. At the maximum the
    // value stays and the strip is drawn.
    if (TableGeometry::advancesScroll(separator, position, m_scrollBar->width())) {
        m_scrollBar->setValue(position + m_scrollBar->singleStep());  // shows it all again
        if (m_scrollBar->value() != position) return;
    }
    // A cell text wider than the column text spills over both sides alike.
    double widest = c.w;
    for (const QString& t : {QString::number(k), column.shown, column.expected, column.mark})
        widest = std::max(widest, textWidth(t));
    const double spill = (widest - c.w) / 2;
    // Example: x 100, w 40, widest 60, separator 145: spill 10, strip from 88 to max(145, 150) + 2
    // = 152.
    showStrip(k, c.x - spill - 2, std::max(separator, c.x + c.w + spill) + 2);
}

void TaskTable::showStrip(int k, double left, double right) {
    // Only the new column changed: draw it into its strip of the view, right
    // of the header column, which stays put.
    const double offset = m_scrollBar->value();
    // The strip goes into view coordinates, clipped right of the header column and at the widget's
    // width; a strip wholly hidden draws nothing.
    const double viewLeft = std::max(left - offset, headerWidth() + 1);
    const double viewRight = std::min(right - offset, double(width()));
    if (viewRight <= viewLeft) return;
    const QRectF target(viewLeft, 0, viewRight - viewLeft, 8 * kRowUnit + 1);
    {
        QPainter p(&image());
        p.setClipRect(target);
        p.translate(-offset, 0);
        drawColumn(p, k);
    }
    // The image sits inside the sunken edge, so the update rectangle is shifted by kEdgeWidth and
    // widened a pixel each way to cover rounding.
    update(target.translated(kEdgeWidth, kEdgeWidth).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TaskTable::showScrolled() {
    clear();  // sized to the widget and filled with the table's colour
    QImage& view = image();
    const double offset = m_scrollBar->value();
    // Cell texts may spill past their column by up to half the longest name.
    const double spill = textWidth(kLongestName);
    const int answered = std::min<int>(m_state.taskNo, m_placed.size() - 1);
    {
        QPainter p(&view);
        p.translate(-offset, 0);
        for (int k = 1; k <= answered; ++k) {
            const TableGeometry::Column& c = m_placed[k];
            // Columns run left to right, so the first one starting past the right edge ends the
            // loop; ones ending before the left edge are skipped.
            if (c.separator() + spill < offset) continue;
            if (c.x - spill > offset + width()) break;
            drawColumn(p, k);
        }
        p.resetTransform();
        // The header column stays put: hide what scrolled under it.
        p.fillRect(QRectF(0, 0, headerWidth() + 1, 8 * kRowUnit + 1), kTableBack);
    }
    // The header goes on last, over the strip just cleared.
    paintHeader(view);
    update();
}

QImage TaskTable::renderTable() const {
    const qreal dpr = devicePixelRatioF();
    // At least one pixel wide, so an m_width of 0 before setUp still gives an image, scaled by the
    // device pixel ratio.
    QImage table((QSizeF(std::max(m_width, 1), height()) * dpr).toSize(), QImage::Format_RGB32);
    table.setDevicePixelRatio(dpr);
    table.fill(kTableBack);
    paintHeader(table);
    QPainter p(&table);
    const int answered = std::min<int>(m_state.taskNo, m_placed.size() - 1);
    // Every answered column is drawn at its placed x, with no scroll offset.
    for (int k = 1; k <= answered; ++k) drawColumn(p, k);
    return table;
}
