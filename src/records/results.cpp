#include "results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <array>
#include <functional>
#include <memory>

#include "cp1251.h"
#include "logonname.h"
#include "recordscan.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef Q_OS_WIN
#include "recordslock_win.h"
#endif

using namespace RecordScan;

namespace {

// Makes a rename or delete in the folder survive a power cut.
void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

const QString kTempArchivePattern = QStringLiteral("Results-archive.*.tmp");

#ifndef Q_OS_UNIX
// Hands what was written to the disk where the platform says how.
bool syncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    return flushFileToDisk(file);
#else
    Q_UNUSED(file);
    return true;
#endif
}
#endif

// A rotation of an older program that died half-way left its temporary
// archive behind; the records it held are still in the results file, so it
// can go. Only called under the lock.
void removeLeftoverArchives(const QString& folder) {
    const QDir dir(folder);
    const QStringList leftovers =
        dir.entryList({kTempArchivePattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) QFile::remove(dir.filePath(name));
}

#ifdef Q_OS_UNIX

// A file descriptor closed with its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens an existing results file by its own name only: a symbolic link is
// refused (ELOOP), a FIFO or device cannot block the open and is refused
// after it (ENXIO). -1 with errno set on failure.
int openRegular(const QString& path, int flags, bool create, bool* created = nullptr) {
    const QByteArray name = QFile::encodeName(path);
    const int common = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    if (created) *created = false;
    if (create) {
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL | common, 0600);
        if (fd >= 0 && created) *created = true;
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) fd = ::open(name.constData(), flags | common);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    // Regular files never block; the flag only guarded the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

qint64 sizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

bool writeAllTo(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool readAllFrom(int fd, QByteArray& out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, n);
    }
}

// The unscrambled archive of a results file's content, as archiveBytes gives
// it, written through a fixed buffer: each record with its writer's key, every
// plain CR followed by CR LF.
bool writeArchive(int fd, const QByteArray& content, int key) {
    std::array<std::unique_ptr<ByteTable>, kMaxKey + 1> tables;
    const auto tableFor = [&tables](int k) -> const ByteTable& {
        auto& slot = tables[size_t(k)];
        if (!slot) slot = std::make_unique<ByteTable>(unscrambleTable(k));
        return *slot;
    };
    const auto* src = reinterpret_cast<const unsigned char*>(content.constData());
    char buffer[64 * 1024];
    size_t used = 0;
    bool ok = true;
    const auto put = [&](char c) {
        if (used == sizeof buffer) {
            ok = ok && writeAllTo(fd, buffer, qint64(used));
            used = 0;
        }
        buffer[used++] = c;
    };
    char last = kCr;
    for (const RecordRange& r : recordRanges(content, key)) {
        // A record no key explains goes under the rotating account's key and
        // ends its line.
        const ByteTable& table = tableFor(r.key >= 0 ? r.key : key);
        for (qsizetype k = r.begin; k < r.end && ok; ++k) {
            last = table[src[k]];
            put(last);
            if (last == kCr) {
                put(kCr);
                put(kLf);
            }
        }
        if (r.key < 0 && last != kCr && r.end > r.begin) {
            put(kCr);
            put(kLf);
            last = kCr;
        }
    }
    if (last != kCr) {
        put(kCr);
        put(kLf);
    }
    return ok && writeAllTo(fd, buffer, qint64(used));
}

// The first archive name from `basePath` that nothing holds, not even a
// dangling link; empty when all are taken.
QString freeArchiveName(const QString& basePath, int attempt) {
    return attempt == 1 ? basePath : basePath.chopped(4) + QStringLiteral(" (%1).sum").arg(attempt);
}
constexpr int kArchiveNames = 999;

bool nameIsFree(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

#endif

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

#ifdef Q_OS_UNIX

RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key,
                           const LockWait& wait) {
    QByteArray line = scrambleLine(encoded(plainRecord), key);
    line.append(kCr).append(kLf);

    ResultsLock lock(path, wait);
    // Where no lock file can be had (a folder that pupils may not write, with
    // a writable results file in it) no copy can rotate either, so appends of
    // whole lines in one write are all that meet; a lock held too long,
    // though, is reported rather than ignored.
    if (lock.busy() || (wait.required && !lock.locked())) return {false, lock.failure()};

    const QString folder = QFileInfo(path).absolutePath();
    bool created = false;
    int fd = openRegular(path, O_RDWR | O_APPEND, true, &created);
    bool readable = true;
    if (fd < 0 && errno == EACCES) {
        fd = openRegular(path, O_WRONLY | O_APPEND, false);
        readable = false;
    }
    if (fd < 0) {
        return {false, describe(QStringLiteral("Не вдалося відкрити файл результатів для запису"),
                                path, systemErrorText(errno))};
    }
    const Fd file(fd);
    if (created) (void)::fchmod(fd, sharedFileMode(folder));

    // A record torn by a crash or a full disk ends without CR LF; the new one
    // must not be glued to it.
    const qint64 sizeBefore = sizeOf(fd);
    if (readable && sizeBefore > 0) {
        char tail[2] = {};
        const qint64 from = std::max<qint64>(0, sizeBefore - 2);
        const ssize_t n = ::pread(fd, tail, size_t(sizeBefore - from), off_t(from));
        if (n != sizeBefore - from ||
            QByteArray(tail, int(n)) != QByteArrayLiteral("\r\n").right(n))
            line.prepend(QByteArrayLiteral("\r\n"));
    }
    if (!writeAllTo(fd, line.constData(), line.size())) {
        const int error = errno;
        // A torn record would glue itself to the next one; take it back.
        if (sizeOf(fd) > sizeBefore) (void)::ftruncate(fd, off_t(sizeBefore));
        return {false, describe(QStringLiteral("Не вдалося записати результат у файл"), path,
                                systemErrorText(error))};
    }
    // The line is whole in the file; waiting for the disk needs no turn, and
    // copies that wait for the disk together wait once.
    lock.release();
    if (::fsync(fd) != 0) {
        return {false, describe(QStringLiteral("Не вдалося зберегти файл результатів на диск"),
                                path, systemErrorText(errno))};
    }
    if (created) syncFolder(folder);
    return {};
}

#else

RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key,
                           const LockWait& wait) {
    QByteArray line = scrambleLine(encoded(plainRecord), key);
    line.append(kCr).append(kLf);
    const ResultsLock lock(path, wait);
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0) {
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
    const qint64 sizeBefore = file.size();
    const qint64 written = file.write(line);
    if (written != line.size()) {
        const QString reason = file.errorString();
        if (written > 0) file.resize(sizeBefore);
        return {false,
                describe(QStringLiteral("Не вдалося записати результат у файл"), path, reason)};
    }
    if (!file.flush() || !syncToDisk(file)) {
        return {false, describe(QStringLiteral("Не вдалося зберегти файл результатів на диск"),
                                path, file.errorString())};
    }
    return {};
}

#endif

RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key) {
    return appendRecord(path, plainRecord, key, LockWait{});
}

RecordsResult appendRecord(const QString& path, const QString& plainRecord) {
    return appendRecord(path, plainRecord, currentLineKey());
}

#ifdef Q_OS_UNIX

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock,
                                 const RecordsOptions& options) {
    const QString folder = QFileInfo(path).absolutePath();
    const auto failed = [](const QString& what, const QString& where, int error) {
        return RotationResult{false, {}, describe(what, where, systemErrorText(error))};
    };
    {
        const Fd look(openRegular(path, O_RDONLY, false));
        if (!look.valid()) {
            // Nothing to archive; a link or FIFO under the name is refused,
            // once, by the append that follows.
            if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return {};
            return failed(QStringLiteral("Не вдалося відкрити файл результатів"), path, errno);
        }
        if (sizeOf(look.get()) <= options.sizeLimit) return {};
    }

    // Promise no renaming that cannot happen: say instead, once, why it cannot.
    const QByteArray folderName = QFile::encodeName(folder);
    if (!options.truncateInPlace && ::access(folderName.constData(), W_OK | X_OK) != 0) {
        return failed(QStringLiteral("Не вдалося архівувати файл результатів: немає дозволу на "
                                     "запис у папку"),
                      folder, errno);
    }
    if (options.truncateInPlace && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return failed(QStringLiteral("Не вдалося архівувати файл результатів"), path, errno);
    if (const QString why = ResultsLock::whyNotLockable(path); !why.isEmpty())
        return {false, {}, QStringLiteral("Не вдалося архівувати файл результатів. ") + why};
    const QString namedNow = archivePath(folder, clock ? clock() : QDateTime::currentDateTime());
    bool anyFree = false;
    for (int attempt = 1; attempt <= kArchiveNames && !anyFree; ++attempt)
        anyFree = nameIsFree(freeArchiveName(namedNow, attempt));
    if (!anyFree) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося архівувати файл результатів: усі імена "
                                        "архіву на цю секунду вже зайняті"),
                         namedNow, {})};
    }

    // Nothing is open or locked while the pupil reads the message: another
    // copy may append or archive meanwhile.
    if (notify) {
        notify(QStringLiteral("Досягнуто ліміт розміру файла результатів.") + QChar(kLf) +
               QStringLiteral("Даний файл буде переіменовано!"));
    }
    const QDateTime when = clock ? clock() : QDateTime::currentDateTime();

    ResultsLock lock(path, options.wait);
    if (!lock.locked()) return {false, {}, lock.failure()};
    removeLeftoverArchives(folder);

    const Fd results(openRegular(path, options.truncateInPlace ? O_RDWR : O_RDONLY, false));
    if (!results.valid()) {
        // Another copy archived it while the message was shown.
        if (errno == ENOENT) return {};
        return failed(QStringLiteral("Не вдалося відкрити файл результатів"), path, errno);
    }
    QByteArray content;
    if (!readAllFrom(results.get(), content))
        return failed(QStringLiteral("Не вдалося прочитати файл результатів"), path, errno);
    // Archived by another copy meanwhile, and already growing again.
    if (content.size() <= options.sizeLimit) return {};

    // The stamp has one-second resolution and the clock can repeat itself
    // (clock set back, end of summer time), so an existing archive is never
    // replaced: the new one takes the next free numbered name instead. O_EXCL
    // also refuses a name that is a link, dangling or not.
    const QString basePath = archivePath(folder, when);
    QString target;
    int archiveFd = -1;
    for (int attempt = 1; attempt <= kArchiveNames && archiveFd < 0; ++attempt) {
        target = freeArchiveName(basePath, attempt);
        archiveFd = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (archiveFd < 0 && errno != EEXIST)
            return failed(QStringLiteral("Не вдалося створити файл архіву"), target, errno);
    }
    if (archiveFd < 0) {
        return {false,
                {},
                describe(QStringLiteral("Не вдалося архівувати файл результатів: усі імена "
                                        "архіву на цю секунду вже зайняті"),
                         basePath, {})};
    }
    {
        const Fd out(archiveFd);
        (void)::fchmod(archiveFd, sharedFileMode(folder));
        if (!writeArchive(archiveFd, content, key) || ::fsync(archiveFd) != 0) {
            const int error = errno;
            ::unlink(QFile::encodeName(target).constData());
            return failed(QStringLiteral("Не вдалося записати файл архіву"), target, error);
        }
    }
    syncFolder(folder);

    if (options.truncateInPlace) {
        if (::ftruncate(results.get(), 0) != 0 || ::fsync(results.get()) != 0) {
            // Both files now hold the results; the next sign-in archives
            // again, which duplicates but loses nothing.
            return {false, target,
                    describe(QStringLiteral("Не вдалося очистити файл результатів"), path,
                             systemErrorText(errno))};
        }
        return {true, target, {}};
    }

    // The name must still be the file that was archived, whole: a copy that
    // ignores the lock would lose its record here, so the file stays instead.
    struct stat opened {
    }, named{};
    if (::fstat(results.get(), &opened) != 0 ||
        ::lstat(QFile::encodeName(path).constData(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev ||
        qint64(named.st_size) != content.size()) {
        return {
            false, target,
            describe(QStringLiteral("Файл результатів змінився під час архівування"), path, {})};
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        return {false, target,
                describe(QStringLiteral("Не вдалося видалити файл результатів"), path,
                         systemErrorText(errno))};
    }
    syncFolder(folder);
    return {true, target, {}};
}

#else

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock,
                                 const RecordsOptions& options) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= options.sizeLimit) return {};
    const QString folder = info.absolutePath();
    if (notify) {
        notify(QStringLiteral("Досягнуто ліміт розміру файла результатів.") + QChar(kLf) +
               QStringLiteral("Даний файл буде переіменовано!"));
    }
    const QDateTime when = clock ? clock() : QDateTime::currentDateTime();
    const ResultsLock lock(path, options.wait);
    QFile results(path);
    if (!results.open(QIODevice::ReadOnly)) {
        if (!results.exists()) return {};
        return {false,
                {},
                describe(QStringLiteral("Не вдалося відкрити файл результатів"), path,
                         results.errorString())};
    }
    const QByteArray content = results.readAll();
    results.close();
    if (content.size() <= options.sizeLimit) return {};
    const QByteArray archive = archiveBytes(content, key);
    const QString basePath = archivePath(folder, when);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString candidate =
            attempt == 1 ? basePath
                         : basePath.chopped(4) + QStringLiteral(" (%1).sum").arg(attempt);
        QFile out(candidate);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
        if (out.write(archive) != archive.size() || !out.flush() || !syncToDisk(out)) {
            const QString reason = out.errorString();
            out.remove();
            return {false,
                    {},
                    describe(QStringLiteral("Не вдалося записати файл архіву"), candidate, reason)};
        }
        out.close();
        if (!QFile::remove(path)) {
            return {false, candidate,
                    describe(QStringLiteral("Не вдалося видалити файл результатів"), path,
                             results.errorString())};
        }
        return {true, candidate, {}};
    }
    return {false,
            {},
            describe(QStringLiteral("Не вдалося архівувати файл результатів: усі імена архіву "
                                    "на цю секунду вже зайняті"),
                     basePath, {})};
}

#endif

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock, qint64 sizeLimit) {
    RecordsOptions options;
    options.sizeLimit = sizeLimit;
    return rotateResultsFile(path, key, notify, clock, options);
}

RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const QDateTime& when) {
    return rotateResultsFile(path, key, notify, [when] { return when; });
}
