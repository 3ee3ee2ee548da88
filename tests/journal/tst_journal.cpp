// The class folder's writer at work on a folder of the test's own, with the
// callers the set-user-ID program would see.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cp1251.h"
#include "journalcore.h"
#include "recordstestutil.h"

using namespace RecordsTest;
using Journal::Reply;

namespace {

// A small limit lets the tests build files over it cheaply.
constexpr qint64 kLimit = 600;

// Callers differ in uid, name and the last flag. Only the teacher's flag is true, and the tests
// expect only that caller to be able to set the first administrator name.
const Journal::Caller kPupil{1001, QStringLiteral("pupil"), false};
const Journal::Caller kTeacher{1002, QStringLiteral("teacher"), true};

// Both records use fixedTime(), the same time as the fixture's clock.
QString header() {
    return buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                             QStringLiteral("Галина"), fixedTime());
}
QString final() { return buildFinalRecord(24, 19, 10, fixedTime()); }

// ---- the shape of a record ---------------------------------------------------------

struct ShapeCase {
    const char* name;
    QString record;
    bool accepted;
};

// gtest uses this overload to show a failing case by its name instead of the raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class RecordShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(RecordShape, OnlyRecordsAsTheProgramBuildsThem) {
    EXPECT_EQ(Journal::isRecordShaped(GetParam().record), GetParam().accepted);
}

// Builds a header with the layout of buildHeaderRecord: each line ends with a CR (13) and no LF,
// including the last one. Only the class and surname vary.
QString headerWith(const QString& schoolClass, const QString& surname = QStringLiteral("Бондар")) {
    const QChar cr(13);
    return QString(25, QLatin1Char('_')) + cr + QString(25, QLatin1Char('*')) + cr +
           QStringLiteral("Клас: ") + schoolClass + cr + QStringLiteral("Учень: ") + surname +
           QStringLiteral(" Іра") + cr +
           QStringLiteral("Тестування розпочато: 13.07.2009 14:35:22") + cr +
           QString(25, QLatin1Char('*')) + cr;
}

QString finalWith(const QString& grade,
                  const QString& ended = QStringLiteral("13.07.2009 14:35:22")) {
    const QChar cr(13);
    return QStringLiteral("Кількість завдань: 24") + cr +
           QStringLiteral("Кількість правильних відповідей: 19") + cr + QStringLiteral("Оцінка: ") +
           grade + cr + QStringLiteral("Тестування закінчено: ") + ended + cr;
}

// The 100/101 pair marks the class-length bound. The other rejected cases each break one rule: a
// control character, LF, an extra CR, a character with no CP1251 form, a missing final CR, two
// records in one, a grade "012" or "12a", an ISO date, and a Latin "a" inside a Cyrillic label.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordShape,
    testing::Values(
        ShapeCase{"header", header(), true}, ShapeCase{"final", final(), true},
        ShapeCase{"classOf100Characters", headerWith(QString(100, QChar(0x0416))), true},
        ShapeCase{"classOf101Characters", headerWith(QString(101, QChar(0x0416))), false},
        ShapeCase{"controlCharacterInClass", headerWith(QStringLiteral("9\x01А")), false},
        ShapeCase{"lineFeedInSurname",
                  headerWith(QStringLiteral("9-А"), QStringLiteral("Бон\nдар")), false},
        ShapeCase{"carriageReturnMakesAnExtraLine",
                  headerWith(QStringLiteral("9-А"), QStringLiteral("Бон\rдар")), false},
        ShapeCase{"characterOutsideTheCodePage", headerWith(QStringLiteral("9-中")), false},
        ShapeCase{"withoutLastCarriageReturn", final().chopped(1), false},
        ShapeCase{"twoRecordsInOne", header() + final(), false},
        ShapeCase{"gradeWithLeadingZero", finalWith(QStringLiteral("012")), false},
        ShapeCase{"gradeNotANumber", finalWith(QStringLiteral("12a")), false},
        ShapeCase{"dateInAnotherForm",
                  finalWith(QStringLiteral("12"), QStringLiteral("2009-07-13")), false},
        ShapeCase{"wrongLabel",
                  QString(final()).replace(QStringLiteral("Оцінка"), QStringLiteral("Оцінкa")),
                  false},
        ShapeCase{"empty", QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- subcommands --------------------------------------------------------------------

class Writer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The setgid bit on the directory makes new files take the directory's group, and 0770
        // gives the group full access and others none.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
        options.folder = dir.path();
        options.sizeLimit = kLimit;
        options.clock = [] { return fixedTime(); };
        options.wait.giveUpAfterMs = 2000;
    }
    // Runs the writer's logic in process with a chosen caller. Pupil is the default, so only the
    // steps that need the teacher pass kTeacher.
    Reply run(const char* command, const QByteArray& input = {},
              const Journal::Caller& caller = kPupil) {
        return Journal::run(QString::fromLatin1(command), input, caller, options);
    }
    QString results() const { return dir.filePath(QStringLiteral("Results.sum")); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("class.ini")); }
    // lstat describes a symlink itself rather than its target. The struct is zeroed first, so a
    // failed call yields zeros.
    static struct stat statOf(const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st;
    }
    void setAdmin(const QByteArray& name) {
        // The name is sent as one newline-terminated line, as the input format requires.
        const Reply r = run("init-admin", name + '\n', kTeacher);
        ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    }

    QTemporaryDir dir;
    Journal::Options options;
};

// Each line is scrambled with the key of the caller who appended it, so one file holds lines under
// two keys. The file is created with mode 0660.
TEST_F(Writer, AppendScramblesWithTheCallersOwnKey) {
    Reply r = run("append", header().toUtf8());
    ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    r = run("append", final().toUtf8(), kTeacher);
    ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    EXPECT_EQ(readAll(results()),
              scrambledByRule(Cp1251::encode(header()), lineKey(QStringLiteral("pupil"))) + "\r\n" +
                  scrambledByRule(Cp1251::encode(final()), lineKey(QStringLiteral("teacher"))) +
                  "\r\n");
    EXPECT_EQ(statOf(results()).st_mode & 0777, 0660u);
}

TEST_F(Writer, MalformedRecordIsRefusedAndNothingWritten) {
    // Two records in one input are refused as a whole, and the results file is not even created.
    const Reply r = run("append", (final() + final()).toUtf8());
    EXPECT_EQ(r.code, Journal::BadInput);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(QFile::exists(results()));
}

TEST_F(Writer, InputBeyondTheBoundIsRefused) {
    // One byte past kMaxInput is refused as bad input, whatever the command.
    EXPECT_EQ(run("check-admin", QByteArray(Journal::kMaxInput + 1, 'x')).code, Journal::BadInput);
}

TEST_F(Writer, RotationIsAskedForThenDoneInPlace) {
    QByteArray plain;
    // A file exactly at the limit is not due. One appended record pushes it over, and then it is.
    ASSERT_TRUE(writeAll(results(), resultsContentOfSize(kLimit, 12, &plain)));
    EXPECT_EQ(run("rotation-due").out, "no\n");
    ASSERT_EQ(run("append", final().toUtf8()).code, Journal::Ok);
    EXPECT_EQ(run("rotation-due").out, "due\n");
    const ino_t inode = statOf(results()).st_ino;

    const Reply r = run("rotate");
    ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    const QString archive = QString::fromUtf8(r.out).trimmed();
    EXPECT_EQ(archive, archivePath(dir.path(), fixedTime()));
    // The same inode shows the file was truncated in place, so anyone holding it open keeps the
    // same file.
    EXPECT_EQ(statOf(results()).st_ino, inode) << "the results file was replaced";
    EXPECT_EQ(statOf(results()).st_size, 0);
    EXPECT_EQ(statOf(archive).st_mode & 0777, 0660u);
    // The archive holds the plain records, including the one appended scrambled. Each CR is
    // written as CR CR LF, e.g. "Оцінка: 12\r" becomes "Оцінка: 12\r\r\n".
    QByteArray expected = plain + Cp1251::encode(final());
    expected.replace("\r", "\r\r\n");
    EXPECT_EQ(readAll(archive), expected);
    EXPECT_EQ(run("rotation-due").out, "no\n");
}

TEST_F(Writer, AppendKeepsTheFileBoundedWithoutBeingAsked) {
    QByteArray plain;
    // When the file is over the limit before an append, append rotates by itself, and the new file
    // holds only the new record.
    ASSERT_TRUE(writeAll(results(), resultsContentOfSize(kLimit + 1, 12, &plain)));
    ASSERT_EQ(run("append", final().toUtf8()).code, Journal::Ok);
    EXPECT_TRUE(QFile::exists(archivePath(dir.path(), fixedTime())));
    EXPECT_EQ(readAll(results()),
              scrambledByRule(Cp1251::encode(final()), lineKey(QStringLiteral("pupil"))) + "\r\n");
}

TEST_F(Writer, FirstAdministratorNameOnlyFromTheClassGroup) {
    // Without a stored name, check-admin answers NoAdminName rather than No. status tells only the
    // teacher that a first name may be set.
    EXPECT_EQ(run("check-admin", "7391\n").code, Journal::NoAdminName);
    EXPECT_EQ(run("status").out, "admin=unset\nmay-set-first=no\n");
    EXPECT_EQ(run("status", {}, kTeacher).out, "admin=unset\nmay-set-first=yes\n");

    EXPECT_EQ(run("init-admin", "Учень\n", kPupil).code, Journal::Refused);
    EXPECT_EQ(run("check-admin", "Учень\n").code, Journal::NoAdminName);
    // An empty name is bad input even from the teacher.
    EXPECT_EQ(run("init-admin", "\n", kTeacher).code, Journal::BadInput);

    setAdmin("Вчитель 1");
    // A first name cannot be replaced by init-admin, even from the teacher.
    EXPECT_EQ(run("init-admin", "Інший\n", kTeacher).code, Journal::Refused);
    EXPECT_EQ(run("status").out, "admin=set\nmay-set-first=no\n");
    EXPECT_EQ(run("check-admin", "Вчитель 1\n").code, Journal::Ok);
    // Matching is case-sensitive: only the first letter differs here.
    EXPECT_EQ(run("check-admin", "вчитель 1\n").code, Journal::No);
    EXPECT_EQ(run("check-admin", "7391\n").code, Journal::No);
    EXPECT_FALSE(readAll(settingsFile()).contains("Вчитель")) << "the name is kept only hashed";
    // The settings file has no permissions for others.
    EXPECT_EQ(statOf(settingsFile()).st_mode & 0007, 0u);
}

TEST_F(Writer, SelectionChangesOnlyWithTheAdministratorName) {
    setAdmin("Вчитель");
    // Input is the admin name, then the section, then rows. A wrong name changes nothing.
    EXPECT_EQ(run("set-settings", "7391\nelements\n0=1\n").code, Journal::No);
    EXPECT_EQ(run("settings").out, "");

    const Reply r = run("set-settings", "Вчитель\nelements\n0=1\n117=1\n4=1\n");
    ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    // Rows come back in number order (0, 4, 117), not in the order sent (0, 117, 4).
    EXPECT_EQ(run("settings").out, "0=1\n4=1\n117=1\n");
    EXPECT_FALSE(run("settings").out.contains("$")) << "the hash is not given out";
}

TEST_F(Writer, MalformedSelectionRowsAreRefused) {
    setAdmin("Вчитель");
    // With 117 accepted in the test above, these reject 118, a leading zero, a value other than 1,
    // a sign, a non-number and a row without "=". An unknown section is refused too.
    for (const QByteArray row : {"118=1", "05=1", "3=2", "-1=1", "a=1", "3"}) {
        EXPECT_EQ(run("set-settings", "Вчитель\nelements\n" + row + '\n').code, Journal::BadInput)
            << row.constData();
    }
    EXPECT_EQ(run("set-settings", "Вчитель\nnames\n").code, Journal::BadInput);
}

TEST_F(Writer, NewAdministratorNameReplacesTheOld) {
    setAdmin("Вчитель");
    ASSERT_EQ(run("set-settings", "Вчитель\nelements\n7=1\n").code, Journal::Ok);
    // Changing the name needs the current name, and the new name goes in the admin section.
    EXPECT_EQ(run("set-settings", "Учень\nadmin\nУчень\n").code, Journal::No);
    ASSERT_EQ(run("set-settings", "Вчитель\nadmin\nНова вчителька\n").code, Journal::Ok);
    EXPECT_EQ(run("check-admin", "Вчитель\n").code, Journal::No);
    EXPECT_EQ(run("check-admin", "Нова вчителька\n").code, Journal::Ok);
    // Replacing the name keeps the element selection.
    EXPECT_EQ(run("settings").out, "7=1\n") << "the selection stays";
}

TEST_F(Writer, ResultsAreReadOnlyWithTheAdministratorName) {
    setAdmin("Вчитель");
    ASSERT_EQ(run("append", header().toUtf8()).code, Journal::Ok);
    Reply r = run("read-results", "Учень\n");
    EXPECT_EQ(r.code, Journal::No);
    EXPECT_TRUE(r.out.isEmpty());
    r = run("read-results", "Вчитель\n");
    ASSERT_EQ(r.code, Journal::Ok) << r.error.toStdString();
    // The reply is the file's bytes as stored, still scrambled, not decoded text.
    EXPECT_EQ(r.out, readAll(results()));
}

// An unknown command is a usage error, not a refusal.
TEST_F(Writer, UnknownCommandIsAUsageError) { EXPECT_EQ(run("delete").code, Journal::Usage); }

}  // namespace
