#include "datafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "catalogue.h"
#include "cp1251.h"
#include "fileattributes.h"
#include "grading.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Splits file content into text lines. Lines end at CR LF or CR, and also at
// a lone LF when `lfEndsLine`; a terminator at the very end opens no new line.
QList<QByteArray> textLines(const QByteArray& content, bool lfEndsLine) {
    QList<QByteArray> lines;
    QByteArray line;
    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = content[i];
        if (c == kCr) {
            lines.append(line);
            line.clear();
            if (i + 1 < size && content[i + 1] == kLf) ++i;
        } else if (c == kLf && lfEndsLine) {
            lines.append(line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

// The decimal number at the start of the shift line (leading blanks and a
// sign allowed); 0 when there is none.
int leadingNumber(const QByteArray& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    long long value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value < 100000) {
        value = value * 10 + (line[i++] - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

int storedCode(unsigned char c) {
    switch (c) {
        case DataEscape::forLineFeed:
            return 10;
        case DataEscape::forCarriageReturn:
            return 13;
        case DataEscape::forEndOfFile:
            return 26;
        default:
            return c;
    }
}

int escapeLetterFor(int stored) {
    switch (stored) {
        case 10:
            return DataEscape::forLineFeed;
        case 13:
            return DataEscape::forCarriageReturn;
        case 26:
            return DataEscape::forEndOfFile;
        default:
            return -1;
    }
}

bool isEscapeLetter(int code) {
    return code == DataEscape::forLineFeed || code == DataEscape::forCarriageReturn ||
           code == DataEscape::forEndOfFile;
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString dataFileError(const QString& detail) {
    return QStringLiteral("Не вдалося прочитати файл даних %1: %2")
        .arg(QString::fromLatin1(kDataFileName), detail);
}

constexpr int kEncodedLineLength = 64;

// Why decoded content is not a whole element table, or empty when it is: it
// must hold a line for each of the 118 slots, and every slot line that is not
// empty must be "name/pronunciation" in letters a pupil can type. A truncated
// file gives too few lines; a damaged one or a wrong shift gives characters
// no name has.
QString incompleteTable(const QByteArray& decoded) {
    QList<QByteArray> lines = textLines(decoded, false);
    if (lines.size() < kElementCount) {
        return QStringLiteral("Файл даних %1 неповний: %2 рядків замість %3")
            .arg(QString::fromLatin1(kDataFileName))
            .arg(lines.size())
            .arg(kElementCount);
    }
    for (int k = 0; k < kElementCount; ++k) {
        const QByteArray& line = lines[k];
        if (line.isEmpty()) continue;
        bool readable = line.indexOf('/') > 0;
        for (qsizetype i = 0; readable && i < line.size(); ++i)
            readable = line[i] == '/' || line[i] == ' ' || line[i] == '-' ||
                       litera(static_cast<unsigned char>(line[i]));
        if (!readable) {
            return QStringLiteral("Файл даних %1 пошкоджений: рядок %2 не містить назви елемента")
                .arg(QString::fromLatin1(kDataFileName))
                .arg(k + 1);
        }
    }
    return {};
}

}  // namespace

QByteArray decodeElementBytes(const QByteArray& source, QString* error) {
    const QList<QByteArray> lines = textLines(source, true);
    if (lines.isEmpty()) {
        setError(error, dataFileError(QStringLiteral("файл порожній")));
        return {};
    }
    const QByteArray& shiftLine = lines.first();
    const int shift = leadingNumber(shiftLine);

    QByteArray collected;
    collected.reserve(source.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] != shiftLine) collected.append(lines[i]);
    }

    QByteArray out;
    out.reserve(collected.size() + collected.size() / 8 + 2);
    for (qsizetype i = 0; i < collected.size(); ++i) {
        int v = storedCode(static_cast<unsigned char>(collected[i])) - shift;
        if (v <= 3) v += 252;
        if (v < 0 || v > 255) {
            setError(error,
                     dataFileError(
                         QStringLiteral("неприпустимий код %1 у позиції %2").arg(v).arg(i + 1)));
            return out;
        }
        if (v == 13) {
            out.append(kCr);
            out.append(kLf);
        } else {
            out.append(static_cast<char>(v));
        }
    }
    out.append(kCr);
    out.append(kLf);
    return out;
}

QByteArray encodeElementBytes(const QByteArray& plain, int shift, QString* error) {
    if (shift < 0 || shift > 251) {
        setError(error, QStringLiteral("Зсув %1 поза межами 0..251").arg(shift));
        return {};
    }
    QByteArray text;
    text.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int c = static_cast<unsigned char>(plain[i]);
        if (c < 4) {
            setError(error,
                     QStringLiteral("Код %1 у позиції %2 не можна закодувати").arg(c).arg(i + 1));
            return {};
        }
        int stored = c + shift;
        if (stored > 255) stored -= 252;
        if (isEscapeLetter(stored)) {
            setError(error, QStringLiteral("Код %1 у позиції %2 зі зсувом %3 збігається з "
                                           "літерою заміни")
                                .arg(c)
                                .arg(i + 1)
                                .arg(shift));
            return {};
        }
        const int escape = escapeLetterFor(stored);
        text.append(static_cast<char>(escape >= 0 ? escape : stored));
    }

    const QByteArray shiftLine = QByteArray::number(shift);
    QByteArray out = shiftLine + "\r\n";
    for (qsizetype start = 0; start < text.size(); start += kEncodedLineLength) {
        const QByteArray line = text.mid(start, kEncodedLineLength);
        if (line == shiftLine) {
            setError(error, QStringLiteral("Рядок закодованого тексту збігається з рядком "
                                           "зсуву %1")
                                .arg(shift));
            return {};
        }
        out += line;
        out += "\r\n";
    }
    return out;
}

DataFileStatus decodeElementData(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString sourcePath = folder.filePath(QString::fromLatin1(kDataFileName));
    const QString targetPath = folder.filePath(QString::fromLatin1(kDecodedFileName));

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        // No stale names from an earlier run may survive a failed decoding.
        QFile::remove(targetPath);
        return {false, dataFileError(source.exists() ? source.errorString()
                                                     : QStringLiteral("файл не знайдено"))};
    }
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        QFile::remove(targetPath);
        return {false, dataFileError(source.errorString())};
    }
    source.close();

    QString error;
    const QByteArray decoded = decodeElementBytes(content, &error);
    if (!error.isEmpty()) {
        QFile::remove(targetPath);
        return {false, error};
    }

    // Written whole or not at all, so a reader never sees half a file. The
    // size is checked after the commit, because commit() can report success
    // after its buffered write has failed (a full disk, a file-size limit).
    // A hidden file left by a run that ended early must be plain again to be replaced.
    FileAttributes::setNormal(targetPath);
    QSaveFile target(targetPath);
    target.setDirectWriteFallback(true);
    const bool written = target.open(QIODevice::WriteOnly) &&
                         target.write(decoded) == decoded.size() && target.flush() &&
                         target.commit();
    if (!written || QFileInfo(targetPath).size() != decoded.size()) {
        const QString why = target.errorString().isEmpty() || target.error() == QFileDevice::NoError
                                ? QStringLiteral("записано не весь файл")
                                : target.errorString();
        QFile::remove(targetPath);
        return {false, QStringLiteral("Не вдалося записати файл %1: %2")
                           .arg(QString::fromLatin1(kDecodedFileName), why)};
    }
    FileAttributes::setHidden(targetPath);
    // The names that were found still serve, but the teacher must know.
    const QString incomplete = incompleteTable(decoded);
    if (!incomplete.isEmpty()) return {false, incomplete};
    return {};
}

DataFileStatus loadElementTexts(const QString& programFolder, ElementCatalogue& catalogue) {
    catalogue.clearTexts();
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(kDecodedFileName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {false,
                QStringLiteral("Не вдалося прочитати файл %1: %2")
                    .arg(QString::fromLatin1(kDecodedFileName),
                         file.exists() ? file.errorString() : QStringLiteral("файл не знайдено"))};
    }
    const QByteArray content = file.readAll();
    file.close();

    // A line feed inside a plain line belongs to the line; only CR LF and CR end it.
    const QList<QByteArray> lines = textLines(content, false);
    for (int k = 0; k < lines.size(); ++k) {
        const qsizetype slash = lines[k].indexOf('/');
        if (slash < 0) continue;
        if (k >= kElementCount) {
            return {false, QStringLiteral("Файл %1: рядок %2 описує елемент, якого немає")
                               .arg(QString::fromLatin1(kDecodedFileName))
                               .arg(k + 1)};
        }
        catalogue[k].name = Cp1251::decode(lines[k].left(slash));
        catalogue[k].pronunciation = Cp1251::decode(lines[k].mid(slash + 1));
    }
    return {};
}

void removeDecodedFile(const QString& programFolder) {
    QFile::remove(QDir(programFolder).filePath(QString::fromLatin1(kDecodedFileName)));
}
