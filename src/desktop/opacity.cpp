#include "opacity.h"

#include <QWidget>
#include <algorithm>

void QtWindowOpacity::setOpacity(QWidget* window, int k)
{
    if (!window) return;
    window->setWindowOpacity(std::clamp(k, 0, 255) / 255.0);
}

void QtWindowOpacity::makeOpaque(QWidget* window)
{
    if (window) window->setWindowOpacity(1.0);
}
