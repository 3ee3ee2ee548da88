#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "cp1251.h"
#include "filesizelimit.h"
#include "results.h"

namespace RecordsTest {

inline QDateTime fixedTime() { return QDateTime(QDate(2009, 7, 13), QTime(14, 35, 22)); }

// The scrambling rule written differently from the library: for plain codes
// 1..255, code + key wrapped into 1..255.
inline QByteArray scrambledByRule(const QByteArray& plain, int key) {
    QByteArray out;
    for (const char c : plain) {
        const int code = static_cast<unsigned char>(c);
        out.append(static_cast<char>((code + key - 1) % 255 + 1));
    }
    return out;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a results folder, hidden ones included, except the lock file
// that stays beside the results file once a copy has used it.
inline QStringList filesBesideTheLock(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".Results.sum.lock"));
    return names;
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Results content of exactly `size` bytes made of whole records, with the
// plain text of those records in `plain`.
inline QByteArray resultsContentOfSize(qint64 size, int key, QByteArray* plain) {
    const QDateTime when = fixedTime();
    const QByteArray header = Cp1251::encode(buildHeaderRecord(
        QStringLiteral("9-А"), QStringLiteral("Коваленко"), QStringLiteral("Галина"), when));
    const QByteArray finalPlain = Cp1251::encode(buildFinalRecord(24, 19, 10, when));
    const qint64 shortestHeader = Cp1251::encode(buildHeaderRecord({}, QStringLiteral("Коваленко"),
                                                                   QStringLiteral("Галина"), when))
                                      .size() +
                                  2;
    QByteArray content;
    content.reserve(size);
    plain->clear();
    while (size - content.size() > header.size() + finalPlain.size() + 4 + shortestHeader) {
        for (const QByteArray& record : {header, finalPlain}) {
            plain->append(record);
            content.append(scrambleLine(record, key)).append("\r\n");
        }
    }
    const QString padding(int(size - content.size() - shortestHeader), QLatin1Char('x'));
    const QByteArray last = Cp1251::encode(
        buildHeaderRecord(padding, QStringLiteral("Коваленко"), QStringLiteral("Галина"), when));
    plain->append(last);
    content.append(scrambleLine(last, key)).append("\r\n");
    return content;
}

}  // namespace RecordsTest
