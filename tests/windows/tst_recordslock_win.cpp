// The results lock and flush on Windows: one holder at a time, the lock file
// hidden, a failure told; and several program copies appending to one file at
// once lose no record.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "cp1251.h"
#include "recordslock_win.h"
#include "results.h"

using namespace std::chrono_literals;

namespace {

// True only when the attributes can be read and include the hidden flag, so a missing file counts
// as not hidden.
bool hidden(const QString& path) {
    const DWORD attributes =
        GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

TEST(WindowsRecordsLock, SecondHolderWaitsForTheFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".Results.sum.lock"));
    WindowsRecordsLock first;
    QString reason;
    ASSERT_TRUE(first.acquire(path, &reason)) << reason.toStdString();
    EXPECT_TRUE(hidden(path));

    std::atomic<bool> secondHolds{false};
    // The second lock is tried from another thread, where acquire is expected to block until the
    // first holder lets go.
    std::thread other([&] {
        WindowsRecordsLock second;
        QString why;
        if (second.acquire(path, &why)) secondHolds = true;
    });
    // This gives the second thread 300 ms to get in if the lock failed to exclude it.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(secondHolds) << "the lock let a second holder in";
    first.release();
    // Polls up to 100 times at 50 ms, five seconds in all, for the waiting thread to take the
    // released lock.
    for (int i = 0; i < 100 && !secondHolds; ++i) std::this_thread::sleep_for(50ms);
    other.join();
    EXPECT_TRUE(secondHolds) << "the released lock was not handed on";
}

TEST(WindowsRecordsLock, FailureIsTold) {
    QTemporaryDir dir;
    WindowsRecordsLock lock;
    QString reason;
    // The lock file would lie in a folder that does not exist, so acquire must fail and fill in a
    // reason.
    EXPECT_FALSE(lock.acquire(dir.filePath(QStringLiteral("no such folder/.lock")), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(WindowsRecordsLock, FlushNeedsAnOpenFile) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Results.sum")));
    // A file that was never opened cannot be flushed to disk.
    EXPECT_FALSE(flushFileToDisk(file));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(file.write("record\r\n"), 8);
    // Qt's own buffer is emptied first, so the disk flush covers the 8 bytes written.
    ASSERT_TRUE(file.flush());
    EXPECT_TRUE(flushFileToDisk(file));
}

// Several copies of the record keeping (separate processes, as on a shared
// program folder) sign in at once and rotate the file past a small limit:
// every header and final record arrives once and whole, in the results file
// or in an archive.
TEST(WindowsRecordsLock, CopiesAppendingTogetherLoseNothing) {
    QTemporaryDir dir;
    constexpr int kCopies = 4;
    constexpr int kSignIns = 12;
    // Every copy gets the same key, and readResultsText below reads the main results file with it.
    constexpr int kKey = 77;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int w = 0; w < kCopies; ++w) {
        auto copy = std::make_unique<QProcess>();
        copy->start(QStringLiteral(JOURNAL_TOOL),
                    {QStringLiteral("stress"), dir.path(), QString::number(kKey),
                     QString::number(w), QString::number(kSignIns), QStringLiteral("3000")});
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
        // Waits up to four minutes per copy, and shows a copy's error output when it exits with a
        // nonzero code.
        ASSERT_TRUE(copy->waitForFinished(240000)) << "a copy hangs";
        EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().toStdString();
    }

    QString all;
    int archives = 0;
    const QDir folder(dir.path());
    // Hidden files are listed too; the lock file begins with a dot, so it matches neither branch.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name == QLatin1String("Results.sum")) {
            const ReadResult read = readResultsText(folder.filePath(name), kKey);
            ASSERT_TRUE(read.ok) << read.error.toStdString();
            all += read.text;
        } else if (name.startsWith(QLatin1String("Results"))) {
            ASSERT_TRUE(name.endsWith(QLatin1String(".sum")))
                << "left behind: " << name.toStdString();
            QFile archive(folder.filePath(name));
            ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
            // Archives are decoded as plain CP1251 text, without the key.
            all += Cp1251::decode(archive.readAll());
            ++archives;
        }
    }
    EXPECT_GE(archives, 1);
    // Line ends become a single \r: each \r\r\n collapses to \r and any \n left over becomes \r.
    // So Клас: W1\r\r\nУчень: S3 turns into Клас: W1\rУчень: S3, the form searched for below.
    all.replace(QStringLiteral("\r\r\n"), QStringLiteral("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    for (int w = 0; w < kCopies; ++w)
        for (int i = 0; i < kSignIns; ++i)
            EXPECT_EQ(all.count(QStringLiteral("Клас: W%1\rУчень: S%2 ").arg(w).arg(i)), 1)
                << "writer " << w << " sign-in " << i;
    // Each sign-in counts one of these lines, 4 × 12 = 48 in all.
    EXPECT_EQ(all.count(QStringLiteral("Кількість завдань: ")), kCopies * kSignIns);
}
