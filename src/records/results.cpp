#include "results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <array>
#include <cstring>

#include "cp1251.h"
#include "displaywiden.h"
#include "logonname.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

using ByteTable = std::array<char, 256>;

ByteTable scrambleTable(int key) {
    ByteTable table{};
    for (int code = 0; code < 256; ++code) {
        int v = code + key;
        if (v > 255) v -= 255;
        table[code] = static_cast<char>(v);
    }
    return table;
}

ByteTable unscrambleTable(int key) {
    ByteTable table{};
    for (int code = 0; code < 256; ++code) {
        int v = code - key;
        if (v <= 0) v += 255;
        table[code] = static_cast<char>(v);
    }
    return table;
}

QByteArray mapBytes(const QByteArray& in, const ByteTable& table) {
    QByteArray out(in.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const unsigned char*>(in.constData());
    char* dst = out.data();
    for (qsizetype i = 0; i < in.size(); ++i) dst[i] = table[src[i]];
    return out;
}

char scrambledCr(int key) {
    return static_cast<char>(kCr + key);  // key <= 100, so it never wraps
}

// Physical lines of a results file as [begin, end) ranges, line ends excluded.
// Every record ends with its scrambled CR followed by CR LF, so only that
// three-byte sequence ends a record: a CR or CR LF that scrambling produced
// inside a record is record content. A file without a single such sequence
// was written under another key; it is cut at every CR (an LF right after it
// belonging to the line end) so that it still reads line by line.
template <typename Visit>
void forEachPhysicalLine(const QByteArray& data, int key, Visit visit) {
    const char* p = data.constData();
    const qsizetype n = data.size();
    const char s = scrambledCr(key);
    const char endMark[] = {s, kCr, kLf};
    const bool ownKey = data.contains(QByteArrayView(endMark, 3));

    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const auto* hit = static_cast<const char*>(memchr(p + i, kCr, size_t(n - i)));
        if (!hit) break;
        i = hit - p;
        const bool lfFollows = i + 1 < n && p[i + 1] == kLf;
        bool ends;
        if (ownKey)
            ends = i > start && p[i - 1] == s && (lfFollows || i + 1 == n);
        else
            ends = true;
        if (ends) {
            visit(start, i);
            i += lfFollows ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) visit(start, n);
}

QByteArray encoded(const QString& text) { return Cp1251::encode(text); }

QString describe(const QString& what, const QString& path, const QString& reason) {
    QString text = what + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

bool syncToDisk(QFile& file) {
    if (!file.flush()) return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// Makes a rename or delete in the folder survive a power cut.
void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

// Writes the display text of a results file's content into `out` (room for
// content size + 1 characters) and gives its length. `shown` maps a scrambled
// byte to the character displayed for it. Each physical line is shown
// unscrambled with the unscrambled form of a CR after it; that extra character
// goes again when the next line starts a record, and at the end.
template <typename Char>
qsizetype renderDisplay(const QByteArray& content, int key, const std::array<Char, 256>& shown,
                        Char* out) {
    const ByteTable plain = unscrambleTable(key);
    static const QByteArray finalStart = Cp1251::encode(QStringLiteral("Кількість завдань"));
    const auto* src = reinterpret_cast<const unsigned char*>(content.constData());
    const Char shownCr = shown[static_cast<unsigned char>(kCr)];

    // Does the unscrambled line, with its extra character, begin with `prefix`?
    const auto startsWith = [&](qsizetype begin, qsizetype length, const QByteArray& prefix) {
        if (prefix.size() > length + 1) return false;
        for (qsizetype k = 0; k < prefix.size(); ++k) {
            const unsigned char scrambled = k < length ? src[begin + k] : kCr;
            if (plain[scrambled] != prefix[k]) return false;
        }
        return true;
    };

    Char* dst = out;
    forEachPhysicalLine(content, key, [&](qsizetype begin, qsizetype end) {
        const qsizetype length = end - begin;
        if (dst != out && (startsWith(begin, length, QByteArrayLiteral("_")) ||
                           startsWith(begin, length, finalStart)))
            --dst;
        // Plain locals let the compiler keep the copy loop in registers.
        const unsigned char* from = src + begin;
        const Char* table = shown.data();
        Char* to = dst;
        for (qsizetype k = 0; k < length; ++k) to[k] = table[from[k]];
        to[length] = shownCr;
        dst = to + length + 1;
    });
    if (dst != out) --dst;
    return dst - out;
}

// The same display text as renderDisplay, as UTF-16, in one pass over the
// bytes: the line ends are found while the bytes are widened, 16 at a time
// where the processor can. `out` has room for content size + 1 characters.
qsizetype renderDisplayText(const QByteArray& content, int key, char16_t* out) {
    const ScrambledWidener widener(key);
    const ByteTable plain = unscrambleTable(key);
    static const QByteArray finalStart = Cp1251::encode(QStringLiteral("Кількість завдань"));
    const auto* src = reinterpret_cast<const unsigned char*>(content.constData());
    const qsizetype n = content.size();
    const char s = scrambledCr(key);
    const char endMark[] = {s, kCr, kLf};
    const bool ownKey = content.contains(QByteArrayView(endMark, 3));
    const char16_t shownCr = widener.at(static_cast<unsigned char>(kCr));

    const auto startsWith = [&](qsizetype begin, qsizetype length, const QByteArray& prefix) {
        if (prefix.size() > length + 1) return false;
        for (qsizetype k = 0; k < prefix.size(); ++k) {
            const unsigned char scrambled = k < length ? src[begin + k] : kCr;
            if (plain[scrambled] != prefix[k]) return false;
        }
        return true;
    };

    // The current physical line [start, i) is widened to line[0, i - start).
    // Output never runs ahead of input, so writing a whole step past the
    // line's end stays inside `out`.
    char16_t* line = out;
    qsizetype start = 0;
    const auto finishLine = [&](qsizetype end) {
        const qsizetype length = end - start;
        // A header or a final record takes the place of the extra line end before it.
        if (line != out && (startsWith(start, length, QByteArrayLiteral("_")) ||
                            startsWith(start, length, finalStart))) {
            std::memmove(line - 1, line, size_t(length) * sizeof(char16_t));
            --line;
        }
        line[length] = shownCr;
        line += length + 1;
    };
    qsizetype i = 0;
    while (i < n) {
        i +=
            widener.widenUntil(src + i, n - i, line + (i - start), static_cast<unsigned char>(kCr));
        if (i == n) break;
        const bool lfFollows = i + 1 < n && src[i + 1] == static_cast<unsigned char>(kLf);
        const bool ends = !ownKey || (i > start && src[i - 1] == static_cast<unsigned char>(s) &&
                                      (lfFollows || i + 1 == n));
        if (ends) {
            finishLine(i);
            i += lfFollows ? 2 : 1;
            start = i;
        } else {
            line[i - start] = shownCr;
            ++i;
        }
    }
    if (start < n) finishLine(n);
    if (line != out) --line;
    return line - out;
}

}  // namespace

int lineKey(const QString& logonName) {
    long long s = 0;
    for (const char c : encoded(logonName)) s += static_cast<unsigned char>(c);
    while (s > 100) {
        long long digits = 0;
        for (long long v = s; v > 0; v /= 10) digits += v % 10;
        s = digits;
    }
    return static_cast<int>(s);
}

int currentLineKey() { return lineKey(logonName()); }

QByteArray scrambleLine(const QByteArray& plain, int key) {
    return mapBytes(plain, scrambleTable(key));
}

QByteArray unscrambleLine(const QByteArray& scrambled, int key) {
    return mapBytes(scrambled, unscrambleTable(key));
}

QString dateTimeText(const QDateTime& when) {
    // The C locale keeps the digits ASCII whatever the system is set to.
    return QLocale::c().toString(when, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString archivePath(const QString& folder, const QDateTime& when) {
    QString stamp = dateTimeText(when);
    stamp.replace(QLatin1Char('.'), QLatin1Char('_'));
    stamp.replace(QLatin1Char(':'), QLatin1Char('_'));
    return folder + QStringLiteral("/Results") + stamp + QStringLiteral(".sum");
}

QString buildHeaderRecord(const QString& schoolClass, const QString& surname,
                          const QString& firstName, const QDateTime& when) {
    const QChar cr(kCr);
    const QString underline(25, QLatin1Char('_'));
    const QString stars(25, QLatin1Char('*'));
    return underline + cr + stars + cr + QStringLiteral("Клас: ") + schoolClass + cr +
           QStringLiteral("Учень: ") + surname + QLatin1Char(' ') + firstName + cr +
           QStringLiteral("Тестування розпочато: ") + dateTimeText(when) + cr + stars + cr;
}

QString buildFinalRecord(int taskTotal, int correct, int grade, const QDateTime& when) {
    const QChar cr(kCr);
    return QStringLiteral("Кількість завдань: ") + QString::number(taskTotal) + cr +
           QStringLiteral("Кількість правильних відповідей: ") + QString::number(correct) + cr +
           QStringLiteral("Оцінка: ") + QString::number(grade) + cr +
           QStringLiteral("Тестування закінчено: ") + dateTimeText(when) + cr;
}

RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key) {
    QByteArray line = scrambleLine(encoded(plainRecord), key);
    line.append(kCr).append(kLf);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return {false, describe(QStringLiteral("Не вдалося відкрити файл результатів для запису"),
                                path, file.errorString())};
    }
    const qint64 sizeBefore = file.size();
    const qint64 written = file.write(line);
    if (written != line.size()) {
        const QString reason = file.errorString();
        // A torn record would glue itself to the next one; take it back.
        if (written > 0) file.resize(sizeBefore);
        return {false,
                describe(QStringLiteral("Не вдалося записати результат у файл"), path, reason)};
    }
    if (!syncToDisk(file)) {
        return {false, describe(QStringLiteral("Не вдалося зберегти файл результатів на диск"),
                                path, file.errorString())};
    }
    return {};
}

RecordsResult appendRecord(const QString& path, const QString& plainRecord) {
    return appendRecord(path, plainRecord, currentLineKey());
}

QByteArray resultsDisplayBytes(const QByteArray& fileContent, int key) {
    QByteArray display(fileContent.size() + 1, Qt::Uninitialized);
    display.truncate(renderDisplay(fileContent, key, unscrambleTable(key), display.data()));
    return display;
}

QByteArray archiveBytes(const QByteArray& fileContent, int key) {
    const ByteTable table = unscrambleTable(key);
    const auto* src = reinterpret_cast<const unsigned char*>(fileContent.constData());

    // Each plain CR grows into CR CR LF, so three bytes per byte is the bound.
    QByteArray out(fileContent.size() * 3 + 2, Qt::Uninitialized);
    char* dst = out.data();
    char last = kCr;
    forEachPhysicalLine(fileContent, key, [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            last = table[src[k]];
            *dst++ = last;
            if (last == kCr) {
                *dst++ = kCr;
                *dst++ = kLf;
            }
        }
    });
    if (last != kCr) {
        *dst++ = kCr;
        *dst++ = kLf;
    }
    out.truncate(dst - out.constData());
    return out;
}

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const QDateTime& when) {
    QFile results(path);
    if (!results.open(QIODevice::ReadOnly)) {
        if (!results.exists() || QFileInfo(path).size() <= kResultsSizeLimit) return {};
        return {false,
                {},
                describe(QStringLiteral("Не вдалося відкрити файл результатів"), path,
                         results.errorString())};
    }
    if (results.size() <= kResultsSizeLimit) return {};

    if (notify) {
        notify(QStringLiteral("Досягнуто ліміт розміру файла результатів.") + QChar(kLf) +
               QStringLiteral("Даний файл буде переіменовано!"));
    }

    const QByteArray content = results.readAll();
    const bool readFailed = results.error() != QFileDevice::NoError;
    results.close();
    if (readFailed || content.size() <= kResultsSizeLimit) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                         results.errorString())};
    }

    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray archive = archiveBytes(content, key);

    // The archive is complete and on disk under a temporary name before it
    // gets its real one; the results file goes only after that.
    QTemporaryFile temp(folder + QStringLiteral("/Results-archive.XXXXXX.tmp"));
    if (!temp.open()) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося створити файл архіву в папці"), folder,
                         temp.errorString())};
    }
    if (temp.write(archive) != archive.size() || !syncToDisk(temp)) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося записати файл архіву"), temp.fileName(),
                         temp.errorString())};
    }
    temp.close();

    // The stamp has one-second resolution and the clock can repeat itself
    // (clock set back, end of summer time), so an existing archive is never
    // replaced: the new one takes the next free numbered name instead.
    const QString basePath = archivePath(folder, when);
    QString target;
    for (int attempt = 1; attempt < 1000 && target.isEmpty(); ++attempt) {
        const QString candidate =
            attempt == 1 ? basePath
                         : basePath.chopped(4) + QStringLiteral(" (%1).sum").arg(attempt);
        if (QFile::exists(candidate)) continue;
        // QFile::rename never overwrites an existing file.
        if (QFile::rename(temp.fileName(), candidate)) target = candidate;
    }
    if (target.isEmpty()) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося перейменувати файл архіву"), basePath, {})};
    }
    temp.setAutoRemove(false);
    syncFolder(folder);

    if (!QFile::remove(path)) {
        // Both files now hold the results; the next sign-in archives again,
        // which duplicates but loses nothing.
        return {false, target,
                describe(QStringLiteral("Не вдалося видалити файл результатів"), path, {})};
    }
    syncFolder(folder);
    return {true, target, {}};
}

ReadResult readResultsText(const QString& path, int key) {
    QFile file(path);
    if (!file.exists()) {
        return {false,
                {},
                QStringLiteral("Файл результатів не знайдено: ") + QDir::toNativeSeparators(path)};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                         file.errorString())};
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                         file.errorString())};
    }
    if (content.isEmpty()) {
        return {false,
                {},
                QStringLiteral("Файл результатів порожній: ") + QDir::toNativeSeparators(path)};
    }
    // Unscrambling and decoding in one pass: the viewer waits for files of
    // several megabytes.
    QString text(content.size() + 1, Qt::Uninitialized);
    text.truncate(renderDisplayText(content, key, reinterpret_cast<char16_t*>(text.data())));
    return {true, text, {}};
}

ReadResult readResultsText(const QString& path) { return readResultsText(path, currentLineKey()); }
