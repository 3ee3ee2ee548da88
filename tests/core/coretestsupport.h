/*
 * Small file helpers shared by the core tests: reading a path from the environment, reading and
 * writing whole files, and locating or building a DATA.elm.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "cp1251.h"
#include "datafile.h"

namespace coretest {

inline QString envPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A file that can't be opened gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The DATA.elm the build produced beside the program.
inline QString shippedDataFile() {
    return QDir(envPath("CHEMARIN_PROGRAM_DIR")).filePath(QStringLiteral("DATA.elm"));
}

// A DATA.elm holding the given plain lines ("name/pronunciation"), shift 37.
inline bool writeDataFile(const QString& folder, const QStringList& lines) {
    // Lines are joined with a bare carriage return and converted to CP1251 before encoding. An
    // empty encoding counts as failure, and then nothing is written.
    const QByteArray encoded =
        encodeElementBytes(Cp1251::encode(lines.join(QLatin1Char('\r'))), 37);
    return !encoded.isEmpty() && writeBytes(QDir(folder).filePath("DATA.elm"), encoded);
}

}  // namespace coretest
