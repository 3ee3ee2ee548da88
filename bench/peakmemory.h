#pragma once

#include <QByteArray>
#include <QFile>

// The peak resident memory of this process so far (VmHWM), in KiB; -1 when
// the system does not say.
inline long peakMemoryKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
