#include "results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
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

bool syncToDisk(QFile& file) {
    if (!file.flush()) return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return flushFileToDisk(file);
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
#elif defined(Q_OS_WIN)
        m_locked = m_windowsLock.acquire(lockPathFor(path), &m_reason);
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
#elif defined(Q_OS_WIN)
        m_windowsLock.release();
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
#ifdef Q_OS_WIN
    WindowsRecordsLock m_windowsLock;
#endif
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
        // Renaming never overwrites an existing file. Through the temporary
        // file itself: on Windows it still holds its file open after close().
        if (temp.rename(candidate)) target = candidate;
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
