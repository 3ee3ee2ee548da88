#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// What the layout of the test window depends on, in logical pixels.
struct TestWindowMeasures {
    QSize window;
    int screenWidth = 0;
    QSize exitButton;
    QSize helpButton;
    QSize nextButton;
    int taskLabelHeight = 0;    // the element's text, under the prompt
    int answerLabelHeight = 0;  // the typed answer
    QSize countLabel;           // the number of tasks, above the indicator
    int indicatorHeight = 0;
    int scrollBarHeight = 0;
};

// Where the layout pass puts the controls.
struct TestWindowGeometry {
    QPoint exitButton;
    QPoint helpButton;
    QPoint nextButton;
    int answerTop = 0;
    QRect indicator;
    QRect table;
    QRect scrollBar;  // inside the table
    QPoint countLabel;
    // The tallest the task text may be for the answer line and the Next box
    // to fit under the table; below taskLabelHeight the window must shrink it.
    int taskLabelMaxHeight = 0;
};

// The layout pass as a function of the window, the screen and the measured
// controls: the design's places, except that on a window too short for them
// the Next box and the answer line move below the table rather than over it.
TestWindowGeometry layoutTestWindow(const TestWindowMeasures& m);
