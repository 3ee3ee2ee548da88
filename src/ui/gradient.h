#pragma once

// The background gradient of the main window, the results viewer and the
// splash: horizontal bands 100 twips high, blue at the top, green below.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour of the band starting at y (twips) in a window `height` twips high.
// blueBase is 100 for the main window and the viewer, 140 for the splash.
Rgb gradientBandColour(double y, double height, int blueBase = 100);
