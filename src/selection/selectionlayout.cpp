/*
 * Maps each element box index 0..117 to a table row and column, and from there to a rectangle in
 * twips; indices 57..70 and 89..102 get no cell and go into two rows below the table. The border
 * segments are computed from boxRect and axisLabelDesign, so moving a box or a label moves its
 * lines too. The pixel helpers turn twips into logical pixels, and placement scales the whole
 * design to fit a screen.
 */
#include "selectionlayout.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "units.h"

namespace SelectionLayout {

namespace {

// boxRect steps main boxes 960 across and 600 down, so neighbours overlap by 15 twips; inner-row
// boxes step 720 with width 730, overlapping by 10.
constexpr int kMainBoxWidth = 975;
constexpr int kMainBoxHeight = 615;
constexpr int kRowBoxWidth = 730;  // lanthanide and actinide rows
constexpr int kRowBoxHeight = 571;

constexpr int kFirstLanthanide = 57;
constexpr int kFirstActinide = 89;
constexpr int kInnerSeriesLength = 14;

bool inRange(int index, int first, int last) { return index >= first && index <= last; }

// A long period in two rows: the first ten members fill row `firstRow`, the
// next eight columns 1..8 of the row below. `position` counts from 0 within the
// period with the inner series already taken out.
TableCell longPeriodCell(int position, int firstRow) {
    // Example: position 12 with firstRow 4 gives row 5, column 3.
    if (position < 10) return {firstRow, position + 1};
    return {firstRow + 1, position - 10 + 1};
}

}  // namespace

TableCell tableCell(int index) {
    // Indices outside 0..117 throw; an inner-series index returns the default {0, 0}.
    if (index < 0 || index > 117) throw std::out_of_range("element box index");
    if (index == 0) return {1, 1};
    if (index == 1) return {1, 8};
    if (index <= 9) return {2, index - 2 + 1};
    if (index <= 17) return {3, index - 10 + 1};
    if (index <= 35) return longPeriodCell(index - 18, 4);
    if (index <= 53) return longPeriodCell(index - 36, 6);
    if (inRange(index, kFirstLanthanide, kFirstLanthanide + kInnerSeriesLength - 1)) return {};
    if (inRange(index, kFirstActinide, kFirstActinide + kInnerSeriesLength - 1)) return {};
    // The 14 inner-series indices are skipped in the count: index 56 gives position 2, index 71
    // gives 71 - 54 - 14 = 3, so row 8, column 4.
    if (index <= 85) {
        const int position =
            index < kFirstLanthanide ? index - 54 : index - 54 - kInnerSeriesLength;
        return longPeriodCell(position, 8);
    }
    // Example: index 117 gives 117 - 86 - 14 = 17, so row 11, column 8.
    const int position = index < kFirstActinide ? index - 86 : index - 86 - kInnerSeriesLength;
    return longPeriodCell(position, 10);
}

QRect boxRect(int index) {
    const TableCell cell = tableCell(index);
    // Example: index 26 is row 4, column 9, so (1080 + 7680, 840 + 1800) = (8760, 2640).
    if (cell.row > 0) {
        return {1080 + 960 * (cell.column - 1), 840 + 600 * (cell.row - 1), kMainBoxWidth,
                kMainBoxHeight};
    }
    // Only inner-series indices reach here. Example: index 60 gives k = 3, so (2640, 7800).
    const bool lanthanide = index < kFirstActinide;
    const int k = index - (lanthanide ? kFirstLanthanide : kFirstActinide);
    return {480 + 720 * k, lanthanide ? 7800 : 8640, kRowBoxWidth, kRowBoxHeight};
}

QColor blockColour(int index) {
    struct Span {
        int first;
        int last;
    };
    struct Block {
        QColor colour;
        std::vector<Span> spans;
    };
    // The spans cover every index 0..117 exactly once with no overlap, so their order does not
    // change the result there, and the loading colour is returned only for other indices.
    static const std::array<Block, 4> blocks = {{
        {QColor(255, 128, 128), {{0, 3}, {10, 11}, {18, 19}, {36, 37}, {54, 55}, {86, 87}}},
        {QColor(255, 255, 128), {{4, 9}, {12, 17}, {30, 35}, {48, 53}, {80, 85}, {112, 117}}},
        {QColor(0, 255, 255), {{20, 29}, {38, 47}, {56, 56}, {71, 79}, {88, 88}, {103, 111}}},
        {QColor(128, 255, 128), {{57, 70}, {89, 102}}},
    }};
    for (const Block& block : blocks) {
        for (const Span& span : block.spans) {
            if (inRange(index, span.first, span.last)) return block.colour;
        }
    }
    return loadingColour();
}

QColor loadingColour() { return {235, 235, 153}; }

QColor tickedCaptionColour() { return {0, 0, 128}; }

LabelDesign axisLabelDesign(int index) {
    static const std::array<const char*, 8> groups = {"I", "II", "III", "IV",
                                                      "V", "VI", "VII", "VIII"};
    static const std::array<int, 7> periodTops = {840, 1440, 2040, 2640, 3840, 5040, 6240};
    if (index >= 0 && index < 8) {
        // Group VIII spans columns 8..10: 975 + 2 × 960 = 2895, from x 7800 to 10695, the right
        // edge of column 10's box.
        const int width = index == 7 ? 2895 : 975;
        return {QString::fromLatin1(groups.at(index)), QRect(1080 + 960 * index, 480, width, 375),
                13.5};
    }
    if (index >= 8 && index < 15) {
        const int period = index - 8 + 1;
        // A two-row period is 600 + 615 = 1215 high. The tops are those of rows 1, 2, 3, 4, 6, 8
        // and 10.
        const int height = period <= 3 ? 615 : 1215;
        return {QString::number(period), QRect(480, periodTops.at(index - 8), 615, height), 18.0};
    }
    throw std::out_of_range("Label1 index");
}

QPointF periodWordOrigin(double a, double b) {
    const LabelDesign corner = axisLabelDesign(8);
    constexpr double label4Top = 120;
    constexpr double label4Height = 375;
    const double groupHeight = axisLabelDesign(0).rect.height();
    // The corner label ends at 480 + 615 = 1095, and the group labels are 375 high. Example: a =
    // 800 and b = 300 give x (1095 + 300) / 2 = 697.5 and y (750 + 800) / 2 + 120 = 895.
    return {(corner.rect.left() + corner.rect.width() + b) / 2.0,
            (label4Height + groupHeight + a) / 2.0 + label4Top};
}

QList<QLineF> cellBorderSegments() {
    constexpr double label4Top = 120;
    constexpr double label4Left = 1080;
    const QRect period1 = axisLabelDesign(8).rect;
    const QRect group1 = axisLabelDesign(0).rect;
    const QRect group8 = axisLabelDesign(7).rect;

    QList<QLineF> lines;
    // The first two segments close the empty top-left corner: x 480 from y 120 down to 840, and y
    // 120 from x 480 to 1080.
    lines << QLineF(period1.left(), label4Top, period1.left(), period1.top());
    lines << QLineF(period1.left(), label4Top, label4Left, label4Top);
    for (int k = 2; k <= 7; ++k) {
        // Six segments at the left edges of groups III..VIII, from the group labels' bottom (855)
        // down to row 2's top (1440).
        const double x = axisLabelDesign(k).rect.left();
        lines << QLineF(x, group1.top() + group1.height(), x, boxRect(2).top());
    }

    // The right edge of the triad columns, on both sides of the noble-gas cells.
    const auto triadPair = [&lines](int widthBox, double fromY, double toY) {
        // Boxes 27, 45, 77 and 109 all sit in column 10, so every call gives x1 = 9720 and x2 =
        // 10685.25; the factor 0.99 keeps x2 9.75 twips short of the box edge at 10695. The y
        // ranges cover rows 1..3 and the second row of each long period.
        const QRect left = boxRect(27);
        const QRect right = boxRect(widthBox);
        const double x1 = left.left();
        const double x2 = right.left() + 0.99 * right.width();
        lines << QLineF(x1, fromY, x1, toY) << QLineF(x2, fromY, x2, toY);
    };
    triadPair(27, boxRect(1).top(), boxRect(26).top());
    triadPair(45, boxRect(35).top(), boxRect(45).top());
    triadPair(77, boxRect(53).top(), boxRect(77).top());
    triadPair(109, boxRect(85).top(), boxRect(109).top());
    triadPair(109, boxRect(117).top(), boxRect(117).top() + boxRect(117).height());

    const QRect he = boxRect(1);
    // Box 1's right edge is 8775. The three lines run from there to 10695, at y 1440, 2040 and
    // 7455 (the bottom of row 11), making 2 + 6 + 10 + 3 segments in all.
    const double fromX = he.left() + he.width();
    const double toX = group8.left() + group8.width();
    for (const double y : {double(boxRect(9).top()), double(boxRect(17).top()),
                           double(boxRect(117).top() + boxRect(117).height())}) {
        lines << QLineF(fromX, y, toX, y);
    }
    return lines;
}

QList<QPointF> tilePositions(QSizeF window, QSizeF tile) {
    QList<QPointF> positions;
    // A zero or negative tile would divide by zero below, so it gets no positions.
    if (tile.width() <= 0 || tile.height() <= 0) return positions;
    // The count is floor(window / tile) + 1, so the last tile overhangs. Example: 11100 / 3075 + 1
    // = 4.61 gives 4 columns, covering up to 12300.
    const double columnLimit = window.width() / tile.width() + 1;
    const double rowLimit = window.height() / tile.height() + 1;
    for (int i = 1; i <= columnLimit; ++i) {
        for (int j = 1; j <= rowLimit; ++j) {
            positions << QPointF((i - 1) * tile.width(), (j - 1) * tile.height());
        }
    }
    return positions;
}

QSize designSizePx() {
    return {int(std::lround(twipsToPx(kClientWidth))), int(std::lround(twipsToPx(kClientHeight)))};
}

QRect scaledPx(const QRect& twips, double scale) {
    // Left, top, width and height are rounded separately, so a right edge can differ by a pixel
    // from rounding left + width directly.
    const auto scaled = [scale](int value) { return int(std::lround(twipsToPx(value) * scale)); };
    return {scaled(twips.left()), scaled(twips.top()), scaled(twips.width()),
            scaled(twips.height())};
}

ScreenFit placement(const QRect& available, const QMargins& frame, double zoom) {
    const QSize design = designSizePx();
    // Zoom at or below 1 leaves the design size, which the fit may still shrink.
    if (zoom <= 1.0) return fitOnScreen(available, design, frame, true);
    const QSize zoomed(int(design.width() * zoom), int(design.height() * zoom));
    // The fit is taken for the zoomed size; multiplying by zoom turns its scale into one for the
    // design size. Example: zoom 1.5 and a fit scale of 0.8 give 1.2.
    ScreenFit fit = fitOnScreen(available, zoomed, frame, true);
    fit.scale *= zoom;
    return fit;
}

}  // namespace SelectionLayout
