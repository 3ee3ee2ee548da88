// A results folder that another account can write: names planted in it (links,
// FIFOs, taken archive names) and locks held in it must neither reach another
// account's file nor hang a sign-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "recordstestutil.h"
#include "results.h"

using namespace RecordsTest;

namespace {

constexpr qint64 kSmallLimit = 600;

QString finalRecord() { return buildFinalRecord(24, 19, 10, fixedTime()); }

// Ends the test program when an operation hangs instead of waiting for the
// test runner's timeout.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

bool link(const QString& target, const QString& name) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) ==
           0;
}

bool fifo(const QString& name) { return ::mkfifo(QFile::encodeName(name).constData(), 0666) == 0; }

struct Folder {
    QTemporaryDir dir;        // the shared results folder
    QTemporaryDir elsewhere;  // another account's files
    QString results() const { return dir.filePath(QStringLiteral("Results.sum")); }
    QString lock() const { return dir.filePath(QStringLiteral(".Results.sum.lock")); }
    QString victim() const { return elsewhere.filePath(QStringLiteral("victim.sum")); }
    QString archive(int attempt = 1) const {
        const QString base = archivePath(dir.path(), fixedTime());
        return attempt == 1 ? base : base.chopped(4) + QStringLiteral(" (%1).sum").arg(attempt);
    }
    QByteArray fullResults() const {
        QByteArray plain;
        return resultsContentOfSize(kSmallLimit + 1, 12, &plain);
    }
};

enum class Operation { Append, Rotate };

struct HostileCase {
    const char* name;
    Operation operation;
    std::function<bool(const Folder&)> plant;
    bool succeeds;
    const char* errorPart;  // in the message when it fails
    bool notified;          // the rotation message was shown
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileName : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileName, NeverReachesAnotherFileNorHangs) {
    const HostileCase& c = GetParam();
    Folder f;
    ASSERT_TRUE(f.dir.isValid() && f.elsewhere.isValid());
    const QByteArray secret = f.fullResults();
    ASSERT_TRUE(writeAll(f.victim(), secret));
    ASSERT_TRUE(c.plant(f));

    const Watchdog watchdog(20);
    bool notified = false;
    QString error;
    bool ok = false;
    if (c.operation == Operation::Append) {
        const RecordsResult r = appendRecord(f.results(), finalRecord(), 12);
        ok = r.ok;
        error = r.error;
    } else {
        const RotationResult r = rotateResultsFile(
            f.results(), 12, [&notified](const QString&) { notified = true; },
            [] { return fixedTime(); }, kSmallLimit);
        ok = r.rotated;
        error = r.error;
    }
    EXPECT_EQ(ok, c.succeeds) << error.toStdString();
    if (!c.succeeds) {
        const QString part = QString::fromUtf8(c.errorPart);
        // No part: nothing to do, and the append that follows says why.
        EXPECT_TRUE(part.isEmpty() ? error.isEmpty() : error.contains(part)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Unknown error"))) << error.toStdString();
    }
    EXPECT_EQ(notified, c.notified);
    EXPECT_EQ(readAll(f.victim()), secret) << "another account's file changed";
    EXPECT_FALSE(QFile::exists(f.elsewhere.filePath(QStringLiteral("planted.sum"))))
        << "a file was created through a planted link";
}

const auto resultsAreFull = [](const Folder& f) { return writeAll(f.results(), f.fullResults()); };

INSTANTIATE_TEST_SUITE_P(
    Plantings, HostileName,
    testing::Values(
        HostileCase{"resultsLinkedToVictimAppend", Operation::Append,
                    [](const Folder& f) { return link(f.victim(), f.results()); }, false,
                    "символьне посилання", false},
        HostileCase{"resultsLinkedToVictimRotate", Operation::Rotate,
                    [](const Folder& f) { return link(f.victim(), f.results()); }, false, "",
                    false},
        HostileCase{"resultsDanglingLinkAppend", Operation::Append,
                    [](const Folder& f) {
                        return link(f.elsewhere.filePath(QStringLiteral("planted.sum")),
                                    f.results());
                    },
                    false, "символьне посилання", false},
        HostileCase{"resultsFifoAppend", Operation::Append,
                    [](const Folder& f) { return fifo(f.results()); }, false, "не звичайний файл",
                    false},
        HostileCase{"resultsFifoRotate", Operation::Rotate,
                    [](const Folder& f) { return fifo(f.results()); }, false, "", false},
        // Without its lock file a copy still appends whole lines, never through the link.
        HostileCase{"lockLinkedToVictimAppend", Operation::Append,
                    [](const Folder& f) { return link(f.victim(), f.lock()); }, true, "", false},
        HostileCase{"lockFifoAppend", Operation::Append,
                    [](const Folder& f) { return fifo(f.lock()); }, true, "", false},
        // A rotation that could not lock is refused before it is promised.
        HostileCase{"lockLinkedToVictimRotate", Operation::Rotate,
                    [](const Folder& f) { return resultsAreFull(f) && link(f.victim(), f.lock()); },
                    false, "файл блокування", false},
        HostileCase{"archiveNameDanglingLink", Operation::Rotate,
                    [](const Folder& f) {
                        return resultsAreFull(f) &&
                               link(f.elsewhere.filePath(QStringLiteral("planted.sum")),
                                    f.archive());
                    },
                    true, "", true},
        HostileCase{
            "archiveNameLinkedToVictim", Operation::Rotate,
            [](const Folder& f) { return resultsAreFull(f) && link(f.victim(), f.archive()); },
            true, "", true},
        HostileCase{"allArchiveNamesTaken", Operation::Rotate,
                    [](const Folder& f) {
                        bool ok = resultsAreFull(f);
                        for (int i = 1; i <= 999 && ok; ++i) ok = writeAll(f.archive(i), "x");
                        return ok;
                    },
                    false, "усі імена архіву", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileName, ArchiveTakesTheNextNameAfterAPlantedLink) {
    Folder f;
    ASSERT_TRUE(writeAll(f.results(), f.fullResults()));
    const QString planted = f.elsewhere.filePath(QStringLiteral("planted.sum"));
    ASSERT_TRUE(link(planted, f.archive()));
    const RotationResult r = rotateResultsFile(
        f.results(), 12, {}, [] { return fixedTime(); }, kSmallLimit);
    ASSERT_TRUE(r.rotated) << r.error.toStdString();
    EXPECT_EQ(r.archivePath, f.archive(2));
    EXPECT_FALSE(QFile::exists(planted));
    EXPECT_FALSE(QFile::exists(f.results()));
}

// ---- a lock held by another process ------------------------------------------------

// A process of its own that holds the results lock for `holdMs`.
class LockHolder {
public:
    LockHolder(const QString& lockPath, int holdMs) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT, 0600);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &ok, 1);
            ::usleep(useconds_t(holdMs) * 1000);
            ::_exit(0);
        }
        ::close(ready[1]);
        char ok = 'n';
        m_holding = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool holding() const { return m_holding; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

struct HeldCase {
    const char* name;
    int holdMs;
    bool succeeds;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldLock : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldLock, WaitIsAnnouncedAndBounded) {
    Folder f;
    LockHolder holder(f.lock(), GetParam().holdMs);
    ASSERT_TRUE(holder.holding());
    QStringList notices;
    LockWait wait;
    wait.noticeAfterMs = 100;
    wait.giveUpAfterMs = 800;
    wait.pollMs = 10;
    wait.notice = [&notices](const QString& text) { notices << text; };

    const Watchdog watchdog(20);
    QElapsedTimer clock;
    clock.start();
    const RecordsResult r = appendRecord(f.results(), finalRecord(), 12, wait);
    const qint64 waited = clock.elapsed();

    EXPECT_EQ(r.ok, GetParam().succeeds) << r.error.toStdString();
    ASSERT_EQ(notices.size(), 1);
    const QString pid = QString::number(holder.pid());
    EXPECT_TRUE(notices.first().contains(pid)) << notices.first().toStdString();
    EXPECT_LT(waited, 5000);
    if (GetParam().succeeds) {
        EXPECT_GE(waited, GetParam().holdMs - 50);
        EXPECT_FALSE(readAll(f.results()).isEmpty());
    } else {
        EXPECT_GE(waited, wait.giveUpAfterMs);
        EXPECT_TRUE(r.error.contains(pid)) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(f.lock())) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(f.results()));
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldLock,
                         testing::Values(HeldCase{"releasedInTime", 400, true},
                                         HeldCase{"heldPastTheBound", 60000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
