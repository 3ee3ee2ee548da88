/*
 * Blocks the calling thread; zero or negative durations return at once.
 */
#include "pause.h"

#include <QThread>

void SystemPause::pause(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}
