/*
 * Keeps copies of the program from writing the results file at the same time by locking a hidden
 * ".<name>.lock" file beside it. On Unix the constructor opens that file, refusing links and
 * anything but a regular file. It then retries a non-blocking fcntl write lock over the whole file
 * until it succeeds or the wait runs out, calling the notice once along the way. Closing the
 * descriptor drops the lock. Windows uses WindowsRecordsLock, and other platforms simply report
 * the lock as held. systemErrorText turns errno values into the Ukrainian messages these failures
 * carry.
 */
#include "resultslock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "recordscan.h"
#ifdef Q_OS_WIN
#include <QDir>

#include "recordslock_win.h"
#endif

// Known errno values get a fixed Ukrainian phrase. Any other value, and every value off Unix,
// falls back to strerror in the local 8-bit encoding, or to a numbered generic text when strerror
// returns nothing.
QString systemErrorText(int error) {
#ifdef Q_OS_UNIX
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("немає дозволу");
        case ENOENT:
            return QStringLiteral("файла або папки не існує");
        case ELOOP:
            return QStringLiteral("це символьне посилання, а не звичайний файл");
        // openLockFile sets ENXIO itself when the lock path is not a regular file.
        case ENXIO:
            return QStringLiteral("це не звичайний файл");
        case EISDIR:
            return QStringLiteral("це папка, а не файл");
        case ENOTDIR:
            return QStringLiteral("частина шляху не є папкою");
        case ENOSPC:
            return QStringLiteral("на диску немає місця");
        case EDQUOT:
            return QStringLiteral("вичерпано квоту диска");
        case EROFS:
            return QStringLiteral("диск лише для читання");
        case EFBIG:
            return QStringLiteral("файл завеликий");
        case EIO:
            return QStringLiteral("помилка введення-виведення");
        case ENOLCK:
            return QStringLiteral("файлова система не підтримує блокування");
        case EEXIST:
            return QStringLiteral("файл уже існує");
        default:
            break;
    }
#endif
    const char* text = std::strerror(error);
    return text && *text ? QString::fromLocal8Bit(text)
                         : QStringLiteral("системна помилка %1").arg(error);
}

// Owner read/write is always set, and group read/write only when the folder is group-writable. A
// 0775 folder gives 0660, a 0755 folder gives 0600, and a failed stat gives 0600.
unsigned sharedFileMode(const QString& folder) {
#ifdef Q_OS_UNIX
    unsigned mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_IWGRP))
        mode |= S_IRGRP | S_IWGRP;
    return mode;
#else
    Q_UNUSED(folder);
    return 0600;
#endif
}

// For example "/data/Results.sum" gives "/data/.Results.sum.lock".
QString ResultsLock::lockPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

#ifdef Q_OS_UNIX

namespace {

// Opens (or creates) the lock file without following a planted link and
// without blocking on a planted FIFO; -1 with errno set on failure.
int openLockFile(const QString& lockPath, const QString& folder) {
    const QByteArray name = QFile::encodeName(lockPath);
    // O_EXCL tells a freshly created file apart so that only it receives the shared bits.
    // O_NOFOLLOW refuses a link in the last path component, and O_NONBLOCK keeps open from hanging
    // on a FIFO.
    int fd = ::open(name.constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)::fchmod(fd, sharedFileMode(folder));
    } else if (errno == EEXIST) {
        // An existing lock file is reopened as it is; its bits are not changed.
        fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return -1;
    struct stat st {};
    // The type is checked on the opened descriptor, so a FIFO or device found under the lock name
    // is rejected and reported as ENXIO.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    return fd;
}

pid_t holderOf(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // Yields 0 when no conflicting lock is found or the query fails; busyText then leaves out the
    // process number.
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
    return probe.l_pid;
}

QString busyText(const QString& lockPath, pid_t holder) {
    QString text = QStringLiteral("Файл результатів зайнятий іншою програмою");
    if (holder > 0) text += QStringLiteral(" (процес %1)").arg(holder);
    return text + QStringLiteral(": ") + lockPath;
}

}  // namespace

ResultsLock::ResultsLock(const QString& path, const LockWait& wait) {
    const QString lockPath = lockPathFor(path);
    m_fd = openLockFile(lockPath, QFileInfo(path).absolutePath());
    if (m_fd < 0) {
        m_failure = RecordScan::describe(QStringLiteral("Не вдалося відкрити файл блокування"),
                                         lockPath, systemErrorText(errno));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool noticed = false;
    for (;;) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // F_SETLK returns at once instead of blocking, so the loop can check elapsed time between
        // tries. Zero start and length cover the whole file.
        if (::fcntl(m_fd, F_SETLK, &whole) == 0) {
            m_locked = true;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EACCES && errno != EAGAIN) {
            m_failure =
                RecordScan::describe(QStringLiteral("Не вдалося заблокувати файл результатів"),
                                     lockPath, systemErrorText(errno));
            release();
            return;
        }
        const qint64 waited = clock.elapsed();
        // The waited seconds are rounded to the nearest, so 2500 ms shows as 3. m_busy marks a
        // timeout, as opposed to any other locking failure.
        if (waited >= wait.giveUpAfterMs) {
            m_failure =
                busyText(lockPath, holderOf(m_fd)) +
                QStringLiteral(". Чекали %1 с; спробуйте пізніше.").arg((waited + 500) / 1000);
            m_busy = true;
            release();
            return;
        }
        // The notice fires at most once per lock attempt, after noticeAfterMs.
        if (!noticed && waited >= wait.noticeAfterMs) {
            noticed = true;
            if (wait.notice)
                wait.notice(busyText(lockPath, holderOf(m_fd)) +
                            QStringLiteral(". Зачекайте, будь ласка…"));
        }
        QThread::msleep(static_cast<unsigned long>(wait.pollMs));
    }
}

ResultsLock::~ResultsLock() { release(); }

void ResultsLock::release() {
    // Closing the only descriptor of the file releases the lock.
    if (m_fd >= 0) ::close(m_fd);
    // Resetting the descriptor makes a later call, such as the destructor's after a failed
    // attempt, do nothing.
    m_fd = -1;
    m_locked = false;
}

// Only opens and closes the lock file, creating it if needed, without taking the lock. An empty
// result means the file could be opened.
QString ResultsLock::whyNotLockable(const QString& path) {
    const QString lockPath = lockPathFor(path);
    const int fd = openLockFile(lockPath, QFileInfo(path).absolutePath());
    if (fd < 0) {
        return RecordScan::describe(QStringLiteral("Не вдалося відкрити файл блокування"), lockPath,
                                    systemErrorText(errno));
    }
    ::close(fd);
    return {};
}

#elif defined(Q_OS_WIN)

// LockFileEx on the same hidden lock file; SMB shares carry it between machines.
ResultsLock::ResultsLock(const QString& path, const LockWait& wait)
    : m_windowsLock(std::make_unique<WindowsRecordsLock>()) {
    // The wait settings are not passed on to the Windows lock.
    Q_UNUSED(wait);
    QString reason;
    m_locked = m_windowsLock->acquire(lockPathFor(path), &reason);
    if (!m_locked) {
        m_failure = QStringLiteral("Не вдалося заблокувати файл результатів %1: %2")
                        .arg(QDir::toNativeSeparators(lockPathFor(path)), reason);
    }
}
ResultsLock::~ResultsLock() { release(); }
void ResultsLock::release() {
    m_windowsLock->release();
    m_locked = false;
}
QString ResultsLock::whyNotLockable(const QString& path) {
    // Off Unix no check is made, and the result is always empty.
    Q_UNUSED(path);
    return {};
}

#else

// Without POSIX record locks one copy at a time is all there is.
ResultsLock::ResultsLock(const QString& path, const LockWait& wait) : m_locked(true) {
    // The lock is reported as held without touching any file.
    Q_UNUSED(path);
    Q_UNUSED(wait);
}
ResultsLock::~ResultsLock() = default;
void ResultsLock::release() { m_locked = false; }
QString ResultsLock::whyNotLockable(const QString& path) {
    Q_UNUSED(path);
    return {};
}

#endif
