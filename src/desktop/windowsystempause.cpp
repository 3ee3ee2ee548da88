/*
 * Flushes queued window requests before sleeping, so the screen shows them during the pause.
 */
#include <QThread>

#include "pause.h"
#include "windowsystem.h"

void WindowSystemPause::pause(int milliseconds) {
    WindowSystem::flush();
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}
