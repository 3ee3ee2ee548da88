#pragma once

#include <QLine>
#include <QRect>

// Where the viewer's controls go for a given inner size, by the window's
// layout rules. All values in logical pixels.
struct ViewerLayoutPx {
    QRect box;          // RichTextBox1
    QRect okButton;     // CancelButton
    QRect printButton;  // Command1
    QLine line1;        // grey half of the etched separator
    QLine line2;        // white half
    QRect statusBar;    // StatusBar1
};

// The box keeps its design margins (120 twips left and top) and the buttons
// stay right-aligned under it. A window smaller than the margins gives an
// empty box rather than a negative size, and nothing is placed left of 0.
ViewerLayoutPx viewerLayout(int innerWidthPx, int innerHeightPx);
