#include "recordslock_win.h"

#include <windows.h>

#include <QDir>
#include <QFile>

namespace {

QString systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, length).trimmed()
                             : QStringLiteral("помилка %1").arg(code);
    if (text) LocalFree(text);
    return message;
}

}  // namespace

bool WindowsRecordsLock::acquire(const QString& lockPath, QString* reason) {
    release();
    const std::wstring name = QDir::toNativeSeparators(lockPath).toStdWString();
    // Every copy opens the same file, so all sharing is allowed; the lock is
    // what keeps them apart.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (reason) *reason = systemMessage(GetLastError());
        return false;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        if (reason) *reason = systemMessage(GetLastError());
        CloseHandle(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

void WindowsRecordsLock::release() {
    if (!m_handle) return;
    OVERLAPPED whole{};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(m_handle);
    m_handle = nullptr;
}

bool flushFileToDisk(QFile& file) {
    if (!file.isOpen() || !file.flush()) return false;
    // Through a handle of its own: asking QFile for its descriptor leaves a
    // C runtime descriptor open on the file after close(), which keeps the
    // file from being renamed or deleted. The system flushes the file's data
    // whichever handle asks.
    const std::wstring name = QDir::toNativeSeparators(file.fileName()).toStdWString();
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle) != 0;
    CloseHandle(handle);
    return flushed;
}
