#include "opacity.h"

#include <QWidget>
#include <algorithm>

#include "windowsystem.h"

void QtWindowOpacity::setOpacity(QWidget* window, int k) {
    if (!window || !WindowSystem::supportsWindowOpacity()) return;
    window->setWindowOpacity(std::clamp(k, 0, 255) / 255.0);
    // Each step of a fade is to be seen: send it now, not with the next event.
    WindowSystem::flush();
}

void QtWindowOpacity::makeOpaque(QWidget* window) {
    if (!window || !WindowSystem::supportsWindowOpacity()) return;
    window->setWindowOpacity(1.0);
    WindowSystem::flush();
}
