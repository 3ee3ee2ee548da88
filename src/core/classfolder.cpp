/*
 * Reads the class folder from a system INI file and picks the results writer program. The parser
 * keeps the value of the last `Folder` key inside a `[Class]` section and accepts it only when it
 * is absolute.
 */
#include "classfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "buildconfig.h"

namespace ClassFolder {

QString systemConfigPath() { return QString::fromUtf8(BuildConfig::systemConfig); }

QString fromConfig(const QString& configPath) {
    QFile file(configPath);
    // The set-user-ID writer reads this too: a small file, read by hand, with
    // no escapes, includes or environment lookups.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) return {};
    bool inClass = false;
    QString folder;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section header closes `[Class]`, and a later `[Class]` opens it again.
            inClass = line == QLatin1String("[Class]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The key must be exactly `Folder` after trimming, so `folder=` is ignored, and lines with
        // no '=' are skipped.
        if (!inClass || eq < 0 || line.left(eq).trimmed() != QLatin1String("Folder")) continue;
        // Later lines override earlier ones: "Folder=/a" then "Folder=/b" gives "/b".
        folder = line.mid(eq + 1).trimmed();
    }
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return {};
    // Collapses doubled separators and "." and ".." parts, e.g. "/var/lib//x/../class" becomes
    // "/var/lib/class".
    return QDir::cleanPath(folder);
}

QString writerPath(const QString& programFolder) {
    const QString installed = QString::fromUtf8(BuildConfig::journalWriter);
    // The built-in path wins only when it is absolute and executable; otherwise the writer beside
    // the program is returned without checking that it exists.
    if (QDir::isAbsolutePath(installed) && QFileInfo(installed).isExecutable()) return installed;
    return QDir(programFolder).absoluteFilePath(QStringLiteral("chemarin-journal"));
}

}  // namespace ClassFolder
