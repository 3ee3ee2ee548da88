#pragma once

#include <QString>

class QFile;

// The results lock on Windows: an exclusive byte-range lock over the whole
// lock file (LockFileEx), which SMB shares carry between machines. Waits
// until the holder lets go; the system drops it when its process ends, so a
// crash leaves nothing stale.
class WindowsRecordsLock {
public:
    WindowsRecordsLock() = default;
    ~WindowsRecordsLock() { release(); }
    WindowsRecordsLock(const WindowsRecordsLock&) = delete;
    WindowsRecordsLock& operator=(const WindowsRecordsLock&) = delete;

    // Opens (creating it hidden) and locks `lockPath`; on failure `reason` says why.
    bool acquire(const QString& lockPath, QString* reason);
    void release();

private:
    void* m_handle = nullptr;
};

// Hands what was written to `file` (open, written through QFile) to the disk.
bool flushFileToDisk(QFile& file);
