// Several processes and several accounts on one program folder, as in a
// classroom: every copy is a real process running the journal tool.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "cp1251.h"
#include "recordstestutil.h"
#include "results.h"

using namespace RecordsTest;

namespace {

// JOURNAL_TOOL is defined at build time as the path of the tool each copy runs.
const QString kTool = QStringLiteral(JOURNAL_TOOL);

// The plain logical lines of a results file, decoded here without the
// library's reader: records are split at CR LF (the keys used never scramble
// a record's own text into CR or LF) and each is unscrambled with the key its
// first byte gives, "_" for a header and "К" for a final record.
QStringList resultsLines(const QByteArray& content) {
    QStringList lines;
    for (const QByteArray& record : content.split('\n')) {
        if (record.isEmpty()) continue;
        EXPECT_TRUE(record.endsWith('\r'));
        const QByteArray scrambled = record.chopped(1);
        const int first = static_cast<unsigned char>(scrambled.at(0));
        // A header starts with '_' and a final record with byte 0xCA, each raised by the key. With
        // key 9, a header's first byte is 0x68 and a final record's is 0xD3, and each gives back
        // 9. Only keys small enough to keep '_' plus the key under 0xCA can be told apart this
        // way.
        const int key = first < 0xCA ? first - '_' : first - 0xCA;
        QByteArray plain;
        for (const char c : scrambled) {
            int v = static_cast<unsigned char>(c) - key;
            // This undoes scrambling that adds the key and wraps within 1..255. With key 7, a
            // scrambled byte 3 gives -4, which becomes 251.
            if (v <= 0) v += 255;
            plain.append(static_cast<char>(v));
        }
        lines << Cp1251::decode(plain).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    }
    return lines;
}

// An archive holds plain text, every logical line ending with CR CR LF.
QStringList archiveLines(const QByteArray& content) {
    EXPECT_TRUE(content.endsWith("\r\r\n"));
    return Cp1251::decode(content).split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts);
}

// "W<writer> S<i>" for header records, "F<writer> <i>" for final records.
void countRecords(const QStringList& lines, QHash<QString, int>& seen) {
    // Each match needs the line after it, so the loop stops one line early; a match on the last
    // line is never counted.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString& next = lines[i + 1];
        if (line.startsWith(QStringLiteral("Клас: W")) &&
            next.startsWith(QStringLiteral("Учень: ")))
            ++seen[line.mid(6) + QLatin1Char(' ') + next.mid(7).section(QLatin1Char(' '), 0, 0)];
        if (line.startsWith(QStringLiteral("Кількість завдань: ")))
            ++seen[QStringLiteral("F") + line.mid(19) + QLatin1Char(' ') +
                   next.section(QStringLiteral(": "), 1)];
    }
}

struct StressCase {
    const char* name;
    bool keyPerWriter;  // one account for all copies, or one account each
};

void PrintTo(const StressCase& c, std::ostream* os) { *os << c.name; }

class ManyCopies : public testing::TestWithParam<StressCase> {};

TEST_P(ManyCopies, EveryRecordEndsUpExactlyOnce) {
    constexpr int kWriters = 5;
    constexpr int kSignIns = 40;
    // Passed to the tool as its rotation threshold, far below kResultsSizeLimit, so the run forces
    // several rotations.
    constexpr qint64 kLimit = 6000;  // a rotation every few sign-ins
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::vector<std::unique_ptr<QProcess>> copies;
    for (int w = 0; w < kWriters; ++w) {
        auto copy = std::make_unique<QProcess>();
        // Per-writer keys are 1, 3, 5, 7 and 9, all small enough for resultsLines to recover; the
        // shared-account case uses 7 for every copy.
        const int key = GetParam().keyPerWriter ? 1 + 2 * w : 7;
        copy->start(kTool,
                    {QStringLiteral("stress"), dir.path(), QString::number(key), QString::number(w),
                     QString::number(kSignIns), QString::number(kLimit)});
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->waitForFinished(120000)) << "a copy hangs";
        EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().toStdString();
    }

    QHash<QString, int> seen;
    int archives = 0;
    const QDir folder(dir.path());
    for (const QString& name : filesBesideTheLock(dir.path())) {
        const QByteArray content = readAll(folder.filePath(name));
        // The live file is scrambled record by record, while archives hold plain text, so each
        // needs its own reader.
        if (name == QLatin1String("Results.sum")) {
            countRecords(resultsLines(content), seen);
        } else {
            // Any other file must be an archive named Results…sum; anything else left in the
            // folder fails the test.
            ASSERT_TRUE(name.startsWith(QLatin1String("Results")) &&
                        name.endsWith(QLatin1String(".sum")))
                << "left behind: " << name.toStdString();
            ++archives;
            countRecords(archiveLines(content), seen);
        }
    }
    // With 200 sign-ins and a 6000-byte limit, at least three rotations are expected.
    EXPECT_GE(archives, 3);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kSignIns; ++i) {
            EXPECT_EQ(seen.value(QStringLiteral("W%1 S%2").arg(w).arg(i)), 1) << w << " " << i;
            EXPECT_EQ(seen.value(QStringLiteral("F%1 %2").arg(w).arg(i)), 1) << w << " " << i;
        }
    }
    // Along with each count being 1, a total of 2 × 5 × 40 = 400 keys shows that nothing was lost,
    // doubled or added.
    EXPECT_EQ(seen.size(), 2 * kWriters * kSignIns);
}

INSTANTIATE_TEST_SUITE_P(Accounts, ManyCopies,
                         testing::Values(StressCase{"oneAccount", false},
                                         StressCase{"accountPerCopy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a file-size limit the program gets an error to report, not SIGXFSZ.
TEST(FileSizeLimitInAnotherProcess, IsAReportedFailureNotADeath) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    ASSERT_TRUE(writeAll(path, QByteArray(64 * 1024, 'x') + "\r\n"));
    QProcess copy;
    copy.setChildProcessModifier([] {
        // This runs in the child before the tool starts. With the default action, exceeding the
        // limit would kill the process, so a normal exit shows the tool copes with it.
        std::signal(SIGXFSZ, SIG_DFL);
        // The file already holds 64 KiB plus CR LF, which is more than the limit, so any write
        // past its end exceeds the limit.
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    copy.start(kTool, {QStringLiteral("final"), dir.path()});
    ASSERT_TRUE(copy.waitForFinished(30000));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with a message on stderr is the reported failure; the size check shows nothing
    // was appended.
    EXPECT_EQ(copy.exitCode(), 1);
    EXPECT_FALSE(copy.readAllStandardError().isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), 64 * 1024 + 2);
}

// ---- accounts ---------------------------------------------------------------

constexpr uid_t kPupilA = 61001;
constexpr uid_t kPupilB = 61002;
constexpr uid_t kTeacher = 61003;
constexpr gid_t kPupils = 61000;

struct Account {
    uid_t uid;
    gid_t gid;
    // When true, kPupils is added as a supplementary group on top of the primary gid.
    bool inPupilsGroup;
};

// Runs the tool as another account, with the umask a school might set.
QProcess* runAs(QProcess& p, const Account& who, const QStringList& args) {
    QStringList setpriv{QStringLiteral("--reuid=%1").arg(who.uid),
                        QStringLiteral("--regid=%1").arg(who.gid)};
    setpriv << (who.inPupilsGroup ? QStringLiteral("--groups=%1").arg(kPupils)
                                  : QStringLiteral("--clear-groups"));
    setpriv << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
            << QStringLiteral("umask 027; exec \"$0\" \"$@\"");
    p.start(QStringLiteral("setpriv"), setpriv + args);
    // Whether the process finished is not checked here; runTool reports a crash as -1.
    p.waitForFinished(30000);
    return &p;
}

struct Outcome {
    int code;
    QString err;
    QString out;
};

Outcome runTool(const Account& who, const QString& tool, const QStringList& args) {
    QProcess p;
    runAs(p, who, QStringList{tool} + args);
    // A crash or kill is reported as -1, so it never matches an expected exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

class ClassroomAccounts : public testing::Test {
protected:
    void SetUp() override {
        // Running as other uids through setpriv needs root and the setpriv program; otherwise the
        // fixture skips.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run copies under other accounts";
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "setpriv not found";
    }
};

TEST_F(ClassroomAccounts, PupilsShareTheFileAndTheTeacherReadsTheArchive) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir creates its folder as 0700; 0755 lets the other accounts reach the folder
    // inside.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // The classroom recipe: program files owned by root and not writable by
    // the pupils; the folder group-writable and set-group-ID.
    const QString program = dir.filePath(QStringLiteral("chemarin"));
    ASSERT_TRUE(QDir().mkdir(program));
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), 0, kPupils), 0);
    // The set-group-ID bit makes new files inside take the group kPupils, whoever creates them.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 02775), 0);
    const QString tool = QDir(program).filePath(QStringLiteral("journaltool"));
    ASSERT_TRUE(QFile::copy(kTool, tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    const QString results = QDir(program).filePath(QStringLiteral("Results.sum"));

    const Account pupilA{kPupilA, kPupils, false};
    const Account pupilB{kPupilB, kPupils, false};
    // The teacher belongs to kPupils only as a supplementary group, so it reads the pupils' files
    // through group permission.
    const Account teacher{kTeacher, kTeacher, true};

    Outcome r = runTool(pupilA, tool, {QStringLiteral("signin"), program});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const struct stat created = statOf(results);
    EXPECT_EQ(created.st_uid, kPupilA);
    EXPECT_EQ(created.st_gid, kPupils);
    // Mode 0660, despite umask 027, lets the other pupil write the file pupil A created.
    EXPECT_EQ(created.st_mode & 0777, 0660u);

    r = runTool(pupilB, tool, {QStringLiteral("signin"), program});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Past the limit, pupil B archives the file pupil A created.
    {
        QFile grow(results);
        ASSERT_TRUE(grow.open(QIODevice::Append));
        QByteArray plain;
        // The test runs as root and appends key-0 content the size of the limit, so the file ends
        // up past it.
        ASSERT_GT(grow.write(resultsContentOfSize(kResultsSizeLimit, 0, &plain)), 0);
    }
    r = runTool(pupilB, tool, {QStringLiteral("signin"), program});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList archives =
        QDir(program).entryList({QStringLiteral("Results?*.sum")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1) << QDir(program).entryList().join(' ').toStdString();
    const QString archive = QDir(program).filePath(archives.first());
    EXPECT_EQ(statOf(archive).st_gid, kPupils);
    EXPECT_EQ(statOf(archive).st_mode & 0777, 0660u);
    // After rotation, the new live file is created by pupil B, who becomes its owner.
    EXPECT_EQ(statOf(results).st_uid, kPupilB);
    EXPECT_EQ(statOf(results).st_mode & 0777, 0660u);

    // Pupil A now appends to a file owned by pupil B, which works only through group write.
    r = runTool(pupilA, tool, {QStringLiteral("final"), program});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(teacher, tool, {QStringLiteral("cat"), archive});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(teacher, tool, {QStringLiteral("cat"), results});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The program file itself stays out of the pupils' reach.
    r = runTool(pupilA, QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("echo x >> \"$0\""), tool});
    EXPECT_NE(r.code, 0);
}

// A folder the pupils may not write: the rotation cannot happen, and the
// pupil is told why instead of being promised a renamed file.
TEST_F(ClassroomAccounts, RotationThatCannotHappenSaysWhyBeforePromising) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder stays root-owned with mode 0755, so the pupil cannot create or rename entries in
    // it. The file's mode 0666 still lets the pupil write to it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString tool = dir.filePath(QStringLiteral("journaltool"));
    ASSERT_TRUE(QFile::copy(kTool, tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    const QString results = dir.filePath(QStringLiteral("Results.sum"));
    QByteArray plain;
    ASSERT_TRUE(writeAll(results, resultsContentOfSize(kResultsSizeLimit + 1, 0, &plain)));
    ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 0666), 0);

    const Outcome r =
        runTool({kPupilA, kPupils, false}, tool, {QStringLiteral("signin"), dir.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains(QStringLiteral("переіменовано"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("немає дозволу на запис"))) << r.err.toStdString();
    // An unchanged size shows that neither a rotation nor an append happened.
    EXPECT_EQ(QFileInfo(results).size(), kResultsSizeLimit + 1);
}

// A lock file another account made and keeps to itself: the rotation cannot
// lock, so it is not promised; the pupil hears why, once.
TEST_F(ClassroomAccounts, RotationWithAnotherAccountsLockFileSaysWhyBeforePromising) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString program = dir.filePath(QStringLiteral("chemarin"));
    ASSERT_TRUE(QDir().mkdir(program));
    ASSERT_EQ(::chown(QFile::encodeName(program).constData(), 0, kPupils), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 02775), 0);
    const QString tool = QDir(program).filePath(QStringLiteral("journaltool"));
    ASSERT_TRUE(QFile::copy(kTool, tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    const QString results = QDir(program).filePath(QStringLiteral("Results.sum"));
    QByteArray plain;
    ASSERT_TRUE(writeAll(results, resultsContentOfSize(kResultsSizeLimit + 1, 0, &plain)));
    ASSERT_EQ(::chown(QFile::encodeName(results).constData(), kPupilA, kPupils), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(results).constData(), 0660), 0);
    const QString lock = QDir(program).filePath(QStringLiteral(".Results.sum.lock"));
    ASSERT_TRUE(writeAll(lock, {}));
    ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), kPupilB, kPupils), 0);
    // The lock file belongs to pupil B and is readable but not writable by the group, so pupil A
    // cannot open it for writing, even though A owns the journal and may write in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);

    const Outcome r = runTool({kPupilA, kPupils, false}, tool, {QStringLiteral("signin"), program});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains(QStringLiteral("переіменовано"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("файл блокування"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("немає дозволу"))) << r.err.toStdString();
    // The message has to come from the real cause of the failure rather than a generic error text.
    EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(results).size(), kResultsSizeLimit + 1);
}

}  // namespace
