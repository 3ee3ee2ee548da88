/*
 * Turns a band's position into its colour: with blueBase 100 the top band is (0,100,255), the
 * bottom (0,255,100), and a zero height gives the top colour.
 */
#include "gradient.h"

#include <algorithm>

#include "grading.h"

Rgb gradientBandColour(double y, double height, int blueBase) {
    const double t = height > 0 ? 255.0 - 255.0 * y / height : 255.0;
    const auto channel = [](double v) { return std::clamp(roundHalfEven(v), 0, 255); };
    return Rgb{0, channel(355.0 - t), channel(blueBase + t)};
}
