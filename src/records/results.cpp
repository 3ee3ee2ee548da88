#include "results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cp1251.h"
#include "displaywiden.h"
#include "logonname.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr int kMaxKey = 100;

unsigned char scrambledCode(int code, int key) {
    int v = code + key;
    if (v > 255) v -= 255;
    return static_cast<unsigned char>(v);
}

const QByteArray& finalRecordStart() {
    static const QByteArray start = Cp1251::encode(QStringLiteral("Кількість завдань: "));
    return start;
}

// Does the scrambled text p[0, n) begin with the fixed beginning of a record
// written under `key`: 25 "_" and their CR for a header, "Кількість
// завдань: " for a final record?
bool beginsRecordUnder(const unsigned char* p, qsizetype n, int key) {
    const unsigned char underline = scrambledCode('_', key);
    if (n >= 26 && p[0] == underline) {
        for (int i = 1; i < 25; ++i)
            if (p[i] != underline) return false;
        return p[25] == scrambledCode(kCr, key);
    }
    const QByteArray& start = finalRecordStart();
    if (n < start.size()) return false;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (p[i] != scrambledCode(static_cast<unsigned char>(start[i]), key)) return false;
    return true;
}

// The writer's key of the record beginning at p[0, n), or -1 when no key
// explains it. The first byte gives the only key under which it can be a
// header, and the only one under which it can be a final record.
int writerKey(const unsigned char* p, qsizetype n) {
    if (n == 0) return -1;
    const int headerKey = p[0] - '_';
    if (headerKey >= 0 && headerKey <= kMaxKey && beginsRecordUnder(p, n, headerKey))
        return headerKey;
    int finalKey = p[0] - static_cast<unsigned char>(finalRecordStart()[0]);
    if (finalKey < 0) finalKey += 255;
    if (finalKey <= kMaxKey && beginsRecordUnder(p, n, finalKey)) return finalKey;
    return -1;
}

// The reader's own key reads a record that merely starts like one (a "_" or
// "Кількість завдань"), as the line rule always has; no other key can give
// either of those first bytes. The scrambled forms are built once per file.
class OwnKeyStart {
public:
    explicit OwnKeyStart(int key) : m_underline(scrambledCode('_', key)) {
        for (qsizetype i = 0; i < qsizetype(m_final.size()); ++i)
            m_final[size_t(i)] =
                scrambledCode(static_cast<unsigned char>(finalRecordStart()[i]), key);
    }
    bool operator()(const unsigned char* p, qsizetype n) const {
        if (n == 0) return false;
        if (p[0] == m_underline) return true;
        const qsizetype length = std::min<qsizetype>(n, qsizetype(m_final.size()));
        return std::memcmp(p, m_final.data(), size_t(length)) == 0;
    }

private:
    unsigned char m_underline;
    std::array<unsigned char, 17> m_final{};  // "Кількість завдань"
};

struct RecordRange {
    qsizetype begin;
    qsizetype end;  // line end excluded
    int key;        // the writer's key, -1 when none explains the record
};

// The records of a results file, each with its writer's key: accounts with
// different keys share one file. A record of key k ends with its scrambled CR
// followed by CR LF; a CR or CR LF that scrambling produced inside a record is
// record content, unless what follows it begins a record of its own (a record
// torn by a crash and not ended). A record no key explains runs to the next
// CR LF.
std::vector<RecordRange> recordRanges(const QByteArray& data, int ownKey) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    std::vector<RecordRange> ranges;
    ranges.reserve(size_t(n / 128 + 1));
    const OwnKeyStart startsUnderOwnKey(ownKey);
    const auto beginsAny = [&](qsizetype at) {
        return at < n &&
               (beginsRecordUnder(p + at, n - at, ownKey) || writerKey(p + at, n - at) >= 0);
    };

    qsizetype start = 0;
    while (start < n) {
        const int key =
            startsUnderOwnKey(p + start, n - start) ? ownKey : writerKey(p + start, n - start);
        const unsigned char s = key >= 0 ? static_cast<unsigned char>(scrambledCr(key)) : 0;
        qsizetype end = n;
        qsizetype next = n;
        for (qsizetype i = start; i < n;) {
            const auto* hit = static_cast<const unsigned char*>(memchr(p + i, kCr, size_t(n - i)));
            if (!hit) break;
            i = hit - p;
            const bool lfFollows = i + 1 < n && p[i + 1] == kLf;
            const bool last = i + 1 == n || (lfFollows && i + 2 == n);
            bool ends = lfFollows || i + 1 == n;
            if (ends && key >= 0 && !last)
                ends = (i > start && p[i - 1] == s) || beginsAny(i + (lfFollows ? 2 : 1));
            if (ends) {
                end = i;
                next = i + (lfFollows ? 2 : 1);
                break;
            }
            ++i;
        }
        ranges.push_back({start, end, key});
        start = next;
    }
    return ranges;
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

// Permission bits for a results or archive file created in `folder`: what the
// process would give any new file, made group-readable and -writable when the
// folder is group-writable (a class of accounts sharing it), and never
// narrower than `replacedMode`, the bits of the file it takes over from.
void applySharedMode(int fd, const QString& folder, unsigned replacedMode) {
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat folderStat {};
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) == 0 &&
        (folderStat.st_mode & S_IWGRP))
        mode |= S_IRGRP | S_IWGRP;
    mode |= replacedMode & 0666;
    // Only the owner may change the bits; a failure leaves what the umask gave.
    (void)::fchmod(fd, mode);
#else
    Q_UNUSED(fd);
    Q_UNUSED(folder);
    Q_UNUSED(replacedMode);
#endif
}

QString lockPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

// Every copy of the program, on this machine or another one sharing the
// folder, appends and archives only while it holds this lock: a POSIX record
// lock on a hidden file beside the results file, which NFS and SMB mounts
// carry between machines. The lock goes with its holder's process, so a crash
// leaves nothing stale, and nothing holds it across a message box, so waiting
// is bounded by one append or one rotation. The file itself stays: deleting a
// lock file would let two copies lock two different files.
class ResultsLock {
public:
    explicit ResultsLock(const QString& path) {
#ifdef Q_OS_UNIX
        const QByteArray name = QFile::encodeName(lockPathFor(path));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            applySharedMode(m_fd, QFileInfo(path).absolutePath(), 0);
        } else if (errno == EEXIST) {
            m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        }
        if (m_fd < 0) {
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        int rc;
        do rc = ::fcntl(m_fd, F_SETLKW, &whole);
        while (rc != 0 && errno == EINTR);
        m_locked = rc == 0;
        if (!m_locked) m_reason = QString::fromLocal8Bit(std::strerror(errno));
#else
        // Without POSIX record locks one copy at a time is all there is.
        Q_UNUSED(path);
        m_locked = true;
#endif
    }
    ~ResultsLock() { release(); }
    void release() {
#ifdef Q_OS_UNIX
        // Closing the only descriptor of the file releases the lock.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_locked = false;
#endif
    }
    ResultsLock(const ResultsLock&) = delete;
    ResultsLock& operator=(const ResultsLock&) = delete;

    bool locked() const { return m_locked; }
    QString failure(const QString& path) const {
        return describe(QStringLiteral("Не вдалося заблокувати файл результатів"), path, m_reason);
    }

private:
    int m_fd = -1;
    bool m_locked = false;
    QString m_reason;
};

unsigned fileMode(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) return st.st_mode & 07777;
#else
    Q_UNUSED(path);
#endif
    return 0;
}

const QString kTempArchivePattern = QStringLiteral("Results-archive.XXXXXX.tmp");

// A rotation that died half-way leaves its temporary archive behind; the
// records it held are still in the results file, so it can go. Only called
// under the lock, when no other rotation can be writing one.
void removeLeftoverArchives(const QString& folder) {
    const QDir dir(folder);
    const QStringList leftovers = dir.entryList({QStringLiteral("Results-archive.*.tmp")},
                                                QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) QFile::remove(dir.filePath(name));
}

// Shown before a record that no key explains; the record follows as it is.
QString unreadableMark() { return QStringLiteral("[запис не розшифровано] "); }

// Room for the display text of `content` split into `ranges`.
qsizetype displayCapacity(const QByteArray& content, const std::vector<RecordRange>& ranges) {
    qsizetype unreadable = 0;
    for (const RecordRange& r : ranges) unreadable += r.key < 0;
    return content.size() + 1 + unreadable * (unreadableMark().size() + 1);
}

// Writes the display text of a results file's content into `out` (room for
// displayCapacity characters) and gives its length. `shownFor(key)` maps a
// scrambled byte to the character displayed for it under that key; `mark` is
// the unreadable record's mark in the same characters. Each record is shown
// unscrambled with its writer's key and the unscrambled form of a CR after
// it; that extra character goes again when the next record starts like one,
// and at the end.
template <typename Char, typename ShownFor>
qsizetype renderDisplay(const QByteArray& content, const std::vector<RecordRange>& ranges,
                        ShownFor shownFor, const std::basic_string<Char>& mark, Char* out) {
    static const QByteArray finalStart = Cp1251::encode(QStringLiteral("Кількість завдань"));
    const auto* src = reinterpret_cast<const unsigned char*>(content.constData());
    // Made when a key first shows up; most files hold one or two.
    [[maybe_unused]] std::array<std::unique_ptr<ScrambledWidener>, kMaxKey + 1> wideners;

    // Does the unscrambled record, with its extra character, begin with `prefix`?
    const auto startsWith = [&](const RecordRange& r, const QByteArray& prefix) {
        const qsizetype length = r.end - r.begin;
        if (prefix.size() > length + 1) return false;
        for (qsizetype k = 0; k < prefix.size(); ++k) {
            const unsigned char scrambled = k < length ? src[r.begin + k] : kCr;
            int v = scrambled - r.key;
            if (v <= 0) v += 255;
            if (static_cast<char>(v) != prefix[k]) return false;
        }
        return true;
    };

    Char* dst = out;
    bool extraAtEnd = false;
    for (const RecordRange& r : ranges) {
        const qsizetype length = r.end - r.begin;
        const unsigned char* from = src + r.begin;
        if (r.key < 0) {
            // Shown as it is, marked, on a line of its own.
            if (extraAtEnd) --dst;
            const auto& raw = shownFor(0);
            dst = std::copy(mark.begin(), mark.end(), dst);
            for (qsizetype k = 0; k < length; ++k) dst[k] = raw[from[k]];
            dst[length] = static_cast<Char>(kCr);
            dst += length + 1;
            extraAtEnd = false;
            continue;
        }
        if (extraAtEnd && (startsWith(r, QByteArrayLiteral("_")) || startsWith(r, finalStart)))
            --dst;
        // Plain locals let the compiler keep the copy loop in registers.
        Char* to = dst;
        const Char* table = shownFor(r.key).data();
        if constexpr (std::is_same_v<Char, char16_t>) {
            auto& widener = wideners[size_t(r.key)];
            if (!widener) widener = std::make_unique<ScrambledWidener>(r.key);
            widener->widen(from, length, to);
        } else {
            for (qsizetype k = 0; k < length; ++k) to[k] = table[from[k]];
        }
        to[length] = table[static_cast<unsigned char>(kCr)];
        dst = to + length + 1;
        extraAtEnd = true;
    }
    if (extraAtEnd) --dst;
    return dst - out;
}

// Display tables built for the keys a file really holds, once each.
template <typename Char, typename Build>
class ShownTables {
public:
    explicit ShownTables(Build build) : m_build(build) {}
    const std::array<Char, 256>& operator()(int key) {
        auto& slot = m_tables[size_t(key)];
        if (!slot) slot = std::make_unique<std::array<Char, 256>>(m_build(key));
        return *slot;
    }

private:
    Build m_build;
    std::array<std::unique_ptr<std::array<Char, 256>>, kMaxKey + 1> m_tables;
};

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

bool isRecordBreakingChar(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString withoutRecordBreakingChars(const QString& text) {
    QString clean = text;
    clean.removeIf(isRecordBreakingChar);
    return clean;
}

QString buildHeaderRecord(const QString& schoolClassTyped, const QString& surnameTyped,
                          const QString& firstNameTyped, const QDateTime& when) {
    // A second guard behind the sign-in fields: whoever calls this, typed text
    // cannot start a line of its own.
    const QString schoolClass = withoutRecordBreakingChars(schoolClassTyped);
    const QString surname = withoutRecordBreakingChars(surnameTyped);
    const QString firstName = withoutRecordBreakingChars(firstNameTyped);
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

    // Where no lock can be had (a folder that pupils may not write, with a
    // writable results file in it, or no folder at all) no copy can rotate
    // either, so appends of whole lines in one write are all that meet; the
    // open below reports what is really wrong.
    ResultsLock lock(path);

    // A record torn by a crash or a full disk ends without CR LF; the new one
    // must not be glued to it.
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && info.size() > 0) {
        QFile tail(path);
        if (tail.open(QIODevice::ReadOnly) && tail.seek(std::max<qint64>(0, tail.size() - 2)) &&
            tail.read(2) != QByteArrayLiteral("\r\n"))
            line.prepend(QByteArrayLiteral("\r\n"));
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return {false, describe(QStringLiteral("Не вдалося відкрити файл результатів для запису"),
                                path, file.errorString())};
    }
    if (!existed) applySharedMode(file.handle(), info.absolutePath(), 0);
    const qint64 sizeBefore = file.size();
    const qint64 written = file.write(line);
    if (written != line.size()) {
        const QString reason = file.errorString();
        // A torn record would glue itself to the next one; take it back.
        if (written > 0) file.resize(sizeBefore);
        return {false,
                describe(QStringLiteral("Не вдалося записати результат у файл"), path, reason)};
    }
    // The line is whole in the file; waiting for the disk needs no turn, and
    // copies that wait for the disk together wait once.
    lock.release();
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
    const std::vector<RecordRange> ranges = recordRanges(fileContent, key);
    const auto build = [](int k) { return unscrambleTable(k); };
    ShownTables<char, decltype(build)> shown(build);
    const QByteArray markBytes = encoded(unreadableMark());
    const std::string mark(markBytes.constData(), size_t(markBytes.size()));
    QByteArray display(displayCapacity(fileContent, ranges), Qt::Uninitialized);
    display.truncate(renderDisplay(fileContent, ranges, std::ref(shown), mark, display.data()));
    return display;
}

QByteArray archiveBytes(const QByteArray& fileContent, int key) {
    std::array<std::unique_ptr<ByteTable>, kMaxKey + 1> tables;
    const auto tableFor = [&tables](int k) -> const ByteTable& {
        auto& slot = tables[size_t(k)];
        if (!slot) slot = std::make_unique<ByteTable>(unscrambleTable(k));
        return *slot;
    };
    const auto* src = reinterpret_cast<const unsigned char*>(fileContent.constData());

    // Each plain CR grows into CR CR LF, so three bytes per byte is the bound,
    // with a line end after each record that no key explains.
    QByteArray out(fileContent.size() * 3 + 2, Qt::Uninitialized);
    char* dst = out.data();
    char last = kCr;
    for (const RecordRange& r : recordRanges(fileContent, key)) {
        // A record no key explains is archived under the rotating account's
        // key, as every record used to be, and ends its line.
        const ByteTable& table = tableFor(r.key >= 0 ? r.key : key);
        for (qsizetype k = r.begin; k < r.end; ++k) {
            last = table[src[k]];
            *dst++ = last;
            if (last == kCr) {
                *dst++ = kCr;
                *dst++ = kLf;
            }
        }
        if (r.key < 0 && last != kCr && r.end > r.begin) {
            *dst++ = kCr;
            *dst++ = kLf;
            last = kCr;
        }
    }
    if (last != kCr) {
        *dst++ = kCr;
        *dst++ = kLf;
    }
    out.truncate(dst - out.constData());
    return out;
}

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock, qint64 sizeLimit) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= sizeLimit) return {};
    const QString folder = info.absolutePath();

    // Promise no renaming that cannot happen: say instead why it cannot.
    if (!info.isReadable()) {
        return {false,
                {},
                describe(QStringLiteral(
                             "Не вдалося архівувати файл результатів: немає дозволу на читання"),
                         path, {})};
    }
    if (!QFileInfo(folder).isWritable()) {
        return {
            false,
            {},
            describe(QStringLiteral(
                         "Не вдалося архівувати файл результатів: немає дозволу на запис у папку"),
                     folder, {})};
    }

    // Nothing is open or locked while the pupil reads the message: another
    // copy may append or archive meanwhile.
    if (notify) {
        notify(QStringLiteral("Досягнуто ліміт розміру файла результатів.") + QChar(kLf) +
               QStringLiteral("Даний файл буде переіменовано!"));
    }
    const QDateTime when = clock ? clock() : QDateTime::currentDateTime();

    const ResultsLock lock(path);
    if (!lock.locked()) return {false, {}, lock.failure(path)};
    removeLeftoverArchives(folder);

    QFile results(path);
    if (!results.open(QIODevice::ReadOnly)) {
        // Another copy archived it while the message was shown.
        if (!results.exists()) return {};
        return {false,
                {},
                describe(QStringLiteral("Не вдалося відкрити файл результатів"), path,
                         results.errorString())};
    }
    const QByteArray content = results.readAll();
    const bool readFailed = results.error() != QFileDevice::NoError;
    results.close();
    if (readFailed) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                         results.errorString())};
    }
    // Archived by another copy meanwhile, and already growing again.
    if (content.size() <= sizeLimit) return {};

    const QByteArray archive = archiveBytes(content, key);

    // The archive is complete and on disk under a temporary name before it
    // gets its real one; the results file goes only after that.
    QTemporaryFile temp(QDir(folder).filePath(kTempArchivePattern));
    if (!temp.open()) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося створити файл архіву в папці"), folder,
                         temp.errorString())};
    }
    // Not the temporary file's 0600: the teacher's account must read it.
    applySharedMode(temp.handle(), folder, fileMode(path));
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

    // Under the lock nothing can have been added; a copy that ignores the lock
    // would lose its record here, so the file stays instead.
    if (QFileInfo(path).size() != content.size()) {
        return {
            false, target,
            describe(QStringLiteral("Файл результатів змінився під час архівування"), path, {})};
    }
    if (!QFile::remove(path)) {
        // Both files now hold the results; the next sign-in archives again,
        // which duplicates but loses nothing.
        return {false, target,
                describe(QStringLiteral("Не вдалося видалити файл результатів"), path, {})};
    }
    syncFolder(folder);
    return {true, target, {}};
}

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const QDateTime& when) {
    return rotateResultsFile(path, key, notify, [when] { return when; });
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
    // Unscrambling and decoding through one table per writer's key, in one
    // pass: the viewer waits for files of several megabytes.
    const std::vector<RecordRange> ranges = recordRanges(content, key);
    const auto build = [](int k) {
        const ByteTable plain = unscrambleTable(k);
        std::array<char16_t, 256> shown{};
        for (int code = 0; code < 256; ++code)
            shown[code] = Cp1251::toUnicode(static_cast<unsigned char>(plain[code])).unicode();
        return shown;
    };
    ShownTables<char16_t, decltype(build)> shown(build);
    const std::u16string mark = unreadableMark().toStdU16String();
    QString text(displayCapacity(content, ranges), Qt::Uninitialized);
    text.truncate(renderDisplay(content, ranges, std::ref(shown), mark,
                                reinterpret_cast<char16_t*>(text.data())));
    return {true, text, {}};
}

ReadResult readResultsText(const QString& path) { return readResultsText(path, currentLineKey()); }
