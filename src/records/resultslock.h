#pragma once

#include <QString>
#include <functional>
#include <memory>

// How long a copy waits for the results lock: it says so once the wait gets
// long, and gives up with a message after a bound, so that a stopped or
// hostile holder never hangs a sign-in.
struct LockWait {
    int noticeAfterMs = 3000;
    int giveUpAfterMs = 20000;
    int pollMs = 50;
    // Refuse to write when the lock file cannot be had at all; otherwise a
    // copy that may not create it still appends whole lines.
    bool required = false;
    // Told once, after noticeAfterMs, which file is busy and who holds it.
    std::function<void(const QString&)> notice;
};

// The lock every writer of a results file holds while it appends or
// archives: a POSIX record lock on a hidden file beside the results file,
// which NFS and SMB mounts carry between machines. It goes with its holder's
// process, so a crash leaves nothing stale. The lock file stays: deleting it
// would let two copies lock two different files.
class WindowsRecordsLock;

class ResultsLock {
public:
    ResultsLock(const QString& resultsPath, const LockWait& wait);
    ~ResultsLock();
    ResultsLock(const ResultsLock&) = delete;
    ResultsLock& operator=(const ResultsLock&) = delete;

    bool locked() const { return m_locked; }
    // Another process held it past the bound.
    bool busy() const { return m_busy; }
    // Ukrainian, naming the file and the reason.
    const QString& failure() const { return m_failure; }
    void release();

    static QString lockPathFor(const QString& resultsPath);
    // Empty when this process can open the lock file (or create it), else
    // why not: asked before promising a rotation.
    static QString whyNotLockable(const QString& resultsPath);

private:
    int m_fd = -1;
#ifdef Q_OS_WIN
    std::unique_ptr<WindowsRecordsLock> m_windowsLock;
#endif
    bool m_locked = false;
    bool m_busy = false;
    QString m_failure;
};

// The bits a results, archive or lock file gets in `folder`: read and write
// for the owner, and for the group when the folder is group-writable (a class
// of accounts sharing it); never anything for other accounts.
unsigned sharedFileMode(const QString& folder);

// A system error in Ukrainian where the program knows its words, else the
// system's own text; never empty.
QString systemErrorText(int error);
