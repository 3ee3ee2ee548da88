#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include "screenfit.h"

// Geometry and colours of the element selection window, in twips, as plain
// functions of the index so they can be checked without a window.
namespace SelectionLayout {

inline constexpr int kClientWidth = 10980;
inline constexpr int kClientHeight = 9975;
inline constexpr int kTileWidth = 3075;  // Image1(0): 205 x 190 px
inline constexpr int kTileHeight = 2850;

// Row 1..11 and column 1..10 of a main-table box; {0, 0} for the lanthanide
// and actinide rows below the table.
struct TableCell {
    int row = 0;
    int column = 0;
};
TableCell tableCell(int index);

// Where element box `index` (0..117) sits in the client area.
QRect boxRect(int index);

// The block colour s/p/d/f of a box (first matching block wins).
QColor blockColour(int index);
// What every box shows until the block colours are given.
QColor loadingColour();
// The symbol of a ticked box: dark enough to read on every block colour
// (contrast above 4.5 : 1), and set apart from the black of an unticked one.
QColor tickedCaptionColour();

struct LabelDesign {
    QString caption;
    QRect rect;
    double pointSize = 0.0;
};
// axisLabel(0..14): groups "I".."VIII", then periods "1".."7" (captions as designed,
// without the line break that the load puts before "4".."7").
LabelDesign axisLabelDesign(int index);

// Top-left of the rotated word "Період" for a word `a` twips long on a line
// `b` twips high; the word runs upwards from there.
QPointF periodWordOrigin(double a, double b);

// The 21 cell-border segments that no box or label draws.
QList<QLineF> cellBorderSegments();

// Top-left corners of the background tiles, column by column, for a window of
// outer size `window` and a tile of size `tile`; both in twips.
QList<QPointF> tilePositions(QSizeF window, QSizeF tile);

// The client area at full scale, in logical pixels.
QSize designSizePx();
// A design rectangle (twips) in logical pixels of a window drawn at `scale`.
QRect scaledPx(const QRect& twips, double scale);
// Size and place of the window on a screen with free area `available` and a
// window frame `frame`: shrunk as a whole when the design does not fit, and
// centred with its frame. `zoom` grows the design first for a desktop with
// larger text; the screen still bounds it.
ScreenFit placement(const QRect& available, const QMargins& frame, double zoom = 1.0);

}  // namespace SelectionLayout
