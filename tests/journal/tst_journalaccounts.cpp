// A classroom on one machine: throw-away accounts (a pupil outside the class
// group, a teacher in it) and a real set-user-ID, set-group-ID writer owned by
// an account of its own. Needs root; skipped otherwise.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "recordstestutil.h"

using namespace RecordsTest;

namespace {

// Throw-away account names. useradd --user-group gives each account a group of the same name, so
// these strings also serve as group names for setpriv --regid and groupdel.
const QString kOwner = QStringLiteral("chjw_owner");
const QString kPupil = QStringLiteral("chjw_pupil");
const QString kTeacher = QStringLiteral("chjw_teacher");

// Waits up to 30 seconds and returns the exit code. It returns -1 on timeout or abnormal exit, so
// callers can treat only 0 as success.
int system(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Users go first because groupdel refuses a group that is still some user's primary group.
// Failures are ignored, so this also works when the accounts do not exist.
void removeAccounts() {
    for (const QString& user : {kPupil, kTeacher, kOwner})
        system(QStringLiteral("userdel"), {user});
    for (const QString& group : {kPupil, kTeacher, kOwner})
        system(QStringLiteral("groupdel"), {group});
}

// A timed-out run keeps code -1 and ms 0. A crash also gives code -1, so tests that expect a
// non-zero code count both as failures.
struct Outcome {
    int code = -1;
    QByteArray out;
    QString err;
    qint64 ms = 0;
};

// Runs a command as `user`, with that account's own groups.
Outcome runAs(const QString& user, const QStringList& command, const QByteArray& input = {}) {
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    // setpriv sets the real and effective user and group to the account. --init-groups loads its
    // supplementary groups from the group database, which is how the teacher gains the owner's
    // group.
    p.start(QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                        QStringLiteral("--init-groups"), QStringLiteral("--")} +
                command);
    // All input is written and the channel closed before waiting, so a command that reads standard
    // input to its end does not hang.
    p.write(input);
    p.closeWriteChannel();
    Outcome o;
    // On timeout the child is killed and reaped, and the default Outcome is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.ms = clock.elapsed();
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput();
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// lstat describes a planted symlink itself rather than its target. For a missing path the
// zero-filled struct comes back, so mode and size read as 0.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Returns uid_t(-1) for an unknown name. Passed to chown, that value leaves the owner unchanged.
uid_t uidOf(const QString& user) {
    const passwd* p = ::getpwnam(user.toUtf8().constData());
    return p ? p->pw_uid : uid_t(-1);
}

class Classroom : public testing::Test {
protected:
    // Runs once per suite. Without root, setpriv or useradd it returns with s_ready still false,
    // and SetUp then skips every test.
    static void SetUpTestSuite() {
        if (::geteuid() != 0 ||
            QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("useradd")).isEmpty())
            return;
        // Clears accounts left by an interrupted earlier run, so useradd does not fail on names
        // that already exist.
        removeAccounts();
        const QString nologin = QStringLiteral("--shell=/usr/sbin/nologin");
        // Only the teacher gets the owner's group as a supplementary group. The && chain stops at
        // the first useradd that fails, which leaves s_ready false.
        s_ready = system(QStringLiteral("useradd"),
                         {QStringLiteral("--system"), QStringLiteral("--user-group"),
                          QStringLiteral("--no-create-home"), nologin, kOwner}) == 0 &&
                  system(QStringLiteral("useradd"),
                         {QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
                          nologin, kPupil}) == 0 &&
                  system(QStringLiteral("useradd"),
                         {QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
                          nologin, QStringLiteral("--groups=") + kOwner, kTeacher}) == 0;
    }
    // Accounts are removed here only when all three were made. A partly failed setup is cleared by
    // the next run's removeAccounts.
    static void TearDownTestSuite() {
        if (s_ready) removeAccounts();
    }

    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make accounts and a set-user-ID writer";
        if (!s_ready)
            GTEST_SKIP() << "setpriv or useradd missing, or the accounts could not be made";
        ASSERT_TRUE(prefix.isValid());
        // Lets the unprivileged accounts pass through the temporary directory to reach the writer
        // and the class folder.
        chmodPath(prefix.path(), 0755);
        const QByteArray owner = kOwner.toUtf8();
        const passwd* pw = ::getpwnam(owner.constData());
        ASSERT_NE(pw, nullptr);
        ownerUid = pw->pw_uid;
        ownerGid = pw->pw_gid;

        // The installed layout: the writer 6755 and the class folder 2770,
        // both the owner account's.
        writer = prefix.filePath(QStringLiteral("chemarin-journal"));
        // chown comes before chmod because on Linux a chown of an executable clears its
        // set-user-ID and set-group-ID bits. The 06755 mode must therefore be set last.
        ASSERT_TRUE(QFile::copy(QStringLiteral(JOURNAL_WRITER), writer));
        ASSERT_EQ(::chown(QFile::encodeName(writer).constData(), ownerUid, ownerGid), 0);
        chmodPath(writer, 06755);
        folder = prefix.filePath(QStringLiteral("class"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ownerUid, ownerGid), 0);
        // 02770 makes new files in the folder inherit the owner's group. Owner and group members
        // get full access; everyone else gets none.
        chmodPath(folder, 02770);
        const QString config = QStringLiteral(JOURNAL_CONFIG);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(config).absolutePath()));
        // The config at the fixed JOURNAL_CONFIG path is how the writer learns where the class
        // folder is.
        ASSERT_TRUE(writeAll(config, "[Class]\nFolder=" + QFile::encodeName(folder) + "\n"));
        chmodPath(config, 0644);
    }

    // A failing ASSERT here returns only from this helper; the calling test carries on.
    static void chmodPath(const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    Outcome writerAs(const QString& user, const char* command, const QByteArray& input = {}) {
        return runAs(user, {writer, QString::fromLatin1(command)}, input);
    }
    // The path is passed as $1, with the extra "sh" taking $0. Scripts quote "$1" rather than
    // splicing the path into the command text.
    Outcome shellAs(const QString& user, const QString& script, const QString& path) {
        return runAs(
            user, {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), path});
    }
    QString results() const { return QDir(folder).filePath(QStringLiteral("Results.sum")); }
    static QByteArray header() {
        return buildHeaderRecord(QStringLiteral("7-А"), QStringLiteral("Учень"),
                                 QStringLiteral("Тест"))
            .toUtf8();
    }
    // What another account can do to a file of the class folder.
    void expectOutOfReach(const QString& user, const QString& path) {
        // All four attempts must fail, and the file must keep its bytes. Replacing via mv needs
        // write access to the folder, so it checks folder permissions as well as file permissions.
        const QByteArray before = readAll(path);
        EXPECT_NE(shellAs(user, QStringLiteral("cat \"$1\""), path).code, 0) << "read";
        EXPECT_NE(shellAs(user, QStringLiteral(": > \"$1\""), path).code, 0) << "truncate";
        EXPECT_NE(shellAs(user, QStringLiteral("rm -f \"$1\""), path).code, 0) << "delete";
        EXPECT_NE(
            shellAs(user, QStringLiteral("echo x > /tmp/chjw_x; mv -f /tmp/chjw_x \"$1\""), path)
                .code,
            0)
            << "replace";
        EXPECT_EQ(readAll(path), before);
        // Removes the scratch file that a failed mv leaves behind.
        QFile::remove(QStringLiteral("/tmp/chjw_x"));
    }

    // Shared by every test of the suite; set once in SetUpTestSuite.
    static inline bool s_ready = false;
    QTemporaryDir prefix;
    QString writer;
    QString folder;
    uid_t ownerUid = 0;
    gid_t ownerGid = 0;
};

TEST_F(Classroom, PupilAppendsButCannotReadChangeOrRemoveResults) {
    const Outcome r = writerAs(kPupil, "append", header());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The pupil's new file belongs to the owner account and group, through the set-user-ID writer
    // and the set-group-ID folder.
    const struct stat st = statOf(results());
    EXPECT_EQ(st.st_uid, ownerUid);
    EXPECT_EQ(st.st_gid, ownerGid);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(statOf(QDir(folder).filePath(QStringLiteral(".Results.sum.lock"))).st_mode & 0777,
              0660u);
    // Scrambled with the pupil's own key.
    EXPECT_EQ(readAll(results()).left(1), scrambledByRule("_", lineKey(kPupil)));
    expectOutOfReach(kPupil, results());

    // Grown past the limit, the pupil asks for the rotation and gets an
    // archive that is as closed to the pupil as the file.
    QByteArray plain;
    // Written as root, the content is one byte past kResultsSizeLimit, so the next rotation-due
    // check answers "due".
    ASSERT_TRUE(writeAll(results(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));
    EXPECT_EQ(writerAs(kPupil, "rotation-due").out, "due\n");
    const Outcome rotated = writerAs(kPupil, "rotate");
    ASSERT_EQ(rotated.code, 0) << rotated.err.toStdString();
    // The writer prints the archive path on standard output; trimmed drops the trailing newline.
    const QString archive = QString::fromUtf8(rotated.out).trimmed();
    EXPECT_EQ(statOf(archive).st_uid, ownerUid);
    EXPECT_EQ(statOf(archive).st_mode & 0007, 0u);
    expectOutOfReach(kPupil, archive);
    // After rotation the results file remains but is empty.
    EXPECT_EQ(statOf(results()).st_size, 0);
    // The teacher, in the class group, reads both.
    EXPECT_EQ(shellAs(kTeacher, QStringLiteral("cat \"$1\" > /dev/null"), archive).code, 0);
    EXPECT_EQ(shellAs(kTeacher, QStringLiteral("cat \"$1\" > /dev/null"), results()).code, 0);
}

TEST_F(Classroom, PlantedLinkOrFifoChangesNothing) {
    const QString victim = prefix.filePath(QStringLiteral("teachers-file"));
    ASSERT_TRUE(writeAll(victim, "private\n"));
    // The victim is writable by the owner group, so a writer that followed the link with its group
    // rights could change it.
    ASSERT_EQ(::chown(QFile::encodeName(victim).constData(), uidOf(kTeacher), ownerGid), 0);
    chmodPath(victim, 0660);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(results()).constData()),
        0);
    Outcome r = writerAs(kPupil, "append", header());
    EXPECT_NE(r.code, 0);
    // The writer refuses and names the symbolic link in its Ukrainian error text.
    EXPECT_TRUE(r.err.contains(QStringLiteral("символьне посилання"))) << r.err.toStdString();
    EXPECT_EQ(readAll(victim), "private\n");

    ASSERT_TRUE(QFile::remove(results()));
    // A blocking open of a FIFO for writing waits for a reader. The run must instead fail within
    // 10 seconds with a message.
    ASSERT_EQ(::mkfifo(QFile::encodeName(results()).constData(), 0660), 0);
    r = writerAs(kPupil, "append", header());
    EXPECT_NE(r.code, 0);
    EXPECT_LT(r.ms, 10000);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(Classroom, HeldLockDelaysByABoundedAnnouncedTime) {
    const QString lock = QDir(folder).filePath(QStringLiteral(".Results.sum.lock"));
    // The writer makes the lock file; the holder takes a lock on that one.
    ASSERT_EQ(writerAs(kPupil, "append", header()).code, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    // The forked child runs as root and takes an fcntl write lock on the whole file (l_len 0
    // reaches the end). It reports 'y' or 'n' over the pipe, holds the lock 4 seconds, then leaves
    // with _exit.
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        ::sleep(4);
        ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the child reports, so the writer only starts once the lock is already held.
    char ok = 'n';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');

    const Outcome r = writerAs(kPupil, "append", header());
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The writer announces its wait on standard output, including the lock holder's process ID,
    // before getting the lock.
    EXPECT_TRUE(r.out.startsWith("wait ")) << r.out.constData();
    EXPECT_TRUE(r.out.contains(QByteArray::number(holder))) << r.out.constData();
    // The lock was held 4 seconds from before the writer started. At least 3500 ms shows the
    // writer waited; under 25000 ms shows the wait is bounded.
    EXPECT_GE(r.ms, 3500);
    EXPECT_LT(r.ms, 25000);
}

TEST_F(Classroom, OnlyTheTeacherSetsTheNameAndTheSelection) {
    // Before the teacher sets a name, the pupil gets code 6 from init-admin and 3 from
    // set-settings. After it is set, a guessed name gives 1.
    EXPECT_EQ(writerAs(kPupil, "init-admin", "7391\n").code, 6);
    EXPECT_EQ(writerAs(kPupil, "set-settings", "7391\nelements\n0=1\n").code, 3);
    Outcome r = writerAs(kTeacher, "init-admin", "Вчителька\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(writerAs(kPupil, "check-admin", "7391\n").code, 1);
    EXPECT_EQ(writerAs(kPupil, "set-settings", "7391\nelements\n0=1\n").code, 1);
    EXPECT_EQ(writerAs(kPupil, "read-results", "7391\n").code, 1);
    r = writerAs(kTeacher, "set-settings", "Вчителька\nelements\n0=1\n4=1\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Only the selected lines come back; no "$" appears in the output.
    EXPECT_EQ(writerAs(kPupil, "settings").out, "0=1\n4=1\n");
    EXPECT_FALSE(writerAs(kPupil, "settings").out.contains("$"));
    expectOutOfReach(kPupil, QDir(folder).filePath(QStringLiteral("class.ini")));
}

}  // namespace
