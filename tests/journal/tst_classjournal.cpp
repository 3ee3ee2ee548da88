// The program's side of a classroom installation: results and the class
// settings through the writer, run as a separate program.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "adminname.h"
#include "classjournal.h"
#include "cp1251.h"
#include "recordstestutil.h"

using namespace RecordsTest;

namespace {

// Path of the writer program, set at build time; the fixture's journals and stores run it as a
// separate process instead of writing the class folder themselves.
const QString kWriter = QStringLiteral(JOURNAL_WRITER);

// A class folder named by the configuration the test writer reads.
class ClassFolderTest : public testing::Test {
protected:
    // Before any writer runs, points the writer's configuration at this test's folder, so
    // Results.sum and the class settings land in the temporary directory. mkpath comes first
    // because the configuration's folder may not exist yet, and the ASSERTs stop the test before
    // it touches a real class folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(QFileInfo(QStringLiteral(JOURNAL_CONFIG)).absolutePath());
        // encodeName gives the path in the file system's own bytes, so the writer reads back the
        // same folder.
        ASSERT_TRUE(writeAll(QStringLiteral(JOURNAL_CONFIG),
                             "[Class]\nFolder=" + QFile::encodeName(dir.path()) + "\n"));
    }
    QString results() const { return dir.filePath(QStringLiteral("Results.sum")); }
    // The clock is fixed so the records built below with fixedTime() match what the writer stored
    // byte for byte.
    ClassJournal journal() const {
        return ClassJournal(JournalWriter(kWriter), [] { return fixedTime(); });
    }

    QTemporaryDir dir;
};

// The expected file is each record encoded as CP1251, scrambled with the key of the account
// running the test, and ended with CRLF, in the order appended.
TEST_F(ClassFolderTest, RecordsGoInWithTheAccountsKey) {
    ClassJournal j = journal();
    RecordsResult r = j.appendHeader(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                                     QStringLiteral("Галина"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    r = j.appendFinal(24, 19, 10);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString header = buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                                             QStringLiteral("Галина"), fixedTime());
    const QString final = buildFinalRecord(24, 19, 10, fixedTime());
    EXPECT_EQ(readAll(results()),
              scrambledByRule(Cp1251::encode(header), currentLineKey()) + "\r\n" +
                  scrambledByRule(Cp1251::encode(final), currentLineKey()) + "\r\n");
}

// The file starts one byte over the limit, so a rotation is due.
TEST_F(ClassFolderTest, PupilIsToldBeforeTheRotation) {
    QByteArray plain;
    ASSERT_TRUE(writeAll(results(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));
    ClassJournal j = journal();
    QStringList told;
    const RotationResult r = j.rotateIfDue([&](const QString& message) {
        told << message;
        // Checking the size inside the callback proves that the pupil is told while the file is
        // still whole, before it is renamed.
        EXPECT_EQ(QFileInfo(results()).size(), kResultsSizeLimit + 1) << "rotated before telling";
    });
    ASSERT_TRUE(r.rotated) << r.error.toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().endsWith(QStringLiteral("Даний файл буде переіменовано!")));
    EXPECT_TRUE(QFile::exists(r.archivePath));
    EXPECT_EQ(QFileInfo(results()).size(), 0);

    // The results file is now empty, so a second call neither rotates nor tells anyone.
    told.clear();
    EXPECT_FALSE(j.rotateIfDue([&](const QString& message) { told << message; }).rotated);
    EXPECT_TRUE(told.isEmpty());
}

// The record is read back as plain text, so reading undoes the scrambling, but only for the name
// that was set.
TEST_F(ClassFolderTest, AdministratorReadsTheClassResults) {
    ClassSettingsStore store{JournalWriter(kWriter)};
    ASSERT_TRUE(store.setAdminName(QStringLiteral("Вчителька"), nullptr));
    ClassJournal j = journal();
    ASSERT_TRUE(j.appendFinal(5, 1, 3).ok);
    EXPECT_FALSE(j.readResults(QStringLiteral("7391")).ok);
    const ReadResult read = j.readResults(QStringLiteral("Вчителька"));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.text, buildFinalRecord(5, 1, 3, fixedTime()));
}

TEST_F(ClassFolderTest, AdministratorNameIsSetOnceAndNeverByDefault) {
    ClassSettingsStore store{JournalWriter(kWriter)};
    // Here ensureDefault leaves the name unset: the state still allows a first setting, and a name
    // that was never stored does not match.
    AdminName::ensureDefault(store);
    // This account owns the test writer, as a member of the class group would.
    EXPECT_EQ(store.adminNameState(), AdminNameKeeper::State::UnsetMaySetFirst);
    EXPECT_FALSE(AdminName::matches(store, QStringLiteral("7391")));

    ASSERT_TRUE(AdminName::store(store, QStringLiteral("Вчителька")));
    EXPECT_EQ(store.adminNameState(), AdminNameKeeper::State::Set);
    // After the name is stored, the admin key reads empty as a plain setting, so the name is not
    // handed back.
    EXPECT_TRUE(
        store.readSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey)).isEmpty());

    // A fresh store sees the name, so it was kept by the writer and not only by this object.
    ClassSettingsStore later{JournalWriter(kWriter)};
    EXPECT_FALSE(AdminName::matches(later, QStringLiteral("7391")));
    EXPECT_TRUE(AdminName::matches(later, QStringLiteral("Вчителька")));
}

TEST_F(ClassFolderTest, OnlyTheAdministratorsSelectionIsKept) {
    {
        ClassSettingsStore teacher{JournalWriter(kWriter)};
        ASSERT_TRUE(teacher.setAdminName(QStringLiteral("Вчителька"), nullptr));
        ASSERT_TRUE(AdminName::matches(teacher, QStringLiteral("Вчителька")));
        // The batch lives to the end of the block, so both writes happen while it exists.
        const SettingsBatch batch(teacher);
        EXPECT_TRUE(teacher.writeSetting(QLatin1String(kElementsSection), QStringLiteral("5"),
                                         QStringLiteral("1")));
        EXPECT_TRUE(teacher.writeSetting(QLatin1String(kElementsSection), QStringLiteral("10"),
                                         QStringLiteral("1")));
    }
    // The expected order puts "10" before "5", as text order would.
    const SettingsRows expected{{QStringLiteral("10"), QStringLiteral("1")},
                                {QStringLiteral("5"), QStringLiteral("1")}};
    ClassSettingsStore pupil{JournalWriter(kWriter)};
    EXPECT_EQ(pupil.listSettings(QLatin1String(kElementsSection)), expected);

    // A pupil's change holds for the pupil's run only.
    EXPECT_FALSE(pupil.removeSetting(QLatin1String(kElementsSection), QStringLiteral("5")));
    EXPECT_FALSE(pupil.lastError().isEmpty());
    EXPECT_EQ(pupil.listSettings(QLatin1String(kElementsSection))->size(), 1);
    ClassSettingsStore next{JournalWriter(kWriter)};
    EXPECT_EQ(next.listSettings(QLatin1String(kElementsSection)), expected);
}

// ---- running the writer --------------------------------------------------------------

QString script(const QTemporaryDir& dir, const QByteArray& body) {
    // The script gets the owner's execute bit and no other permissions, so it can be run as the
    // writer program.
    const QString path = dir.filePath(QStringLiteral("writer.sh"));
    writeAll(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A path that does not exist must produce a message naming that path, not Qt's generic "Unknown
// error".
TEST(JournalWriter, MissingWriterIsReportedWithItsPath) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("chemarin-journal"));
    ClassJournal j{JournalWriter(missing)};
    const RecordsResult r = j.appendFinal(1, 1, 12);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(missing)) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("Unknown error"))) << r.error.toStdString();
}

TEST(JournalWriter, HangingWriterIsGivenUpWithAMessage) {
    QTemporaryDir dir;
    // exec replaces the shell with sleep, so stopping the writer stops the sleep itself. The test
    // requires the run to end well within 5 s, not after the 30 s sleep.
    const JournalWriter writer(script(dir, "exec sleep 30\n"), 300);
    QElapsedTimer clock;
    clock.start();
    const JournalWriter::Outcome r = writer.run(QStringLiteral("append"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.error.contains(QStringLiteral("не відповіла"))) << r.error.toStdString();
}

// A stdout line starting with "wait " goes to the notice callback without its prefix and is left
// out of out. Of the two stderr lines, only the last becomes the error, and exit 5 still counts as
// ran with code 5.
TEST(JournalWriter, WaitNoticesArePassedOnAndTheLastErrorLineKept) {
    QTemporaryDir dir;
    JournalWriter writer(script(dir,
                                "echo 'wait Файл зайнятий'\necho due\n"
                                "echo 'перший' >&2\necho 'Остання причина' >&2\nexit 5\n"));
    QStringList notices;
    writer.setWaitNotice([&notices](const QString& text) { notices << text; });
    const JournalWriter::Outcome r = writer.run(QStringLiteral("rotate"));
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Файл зайнятий")});
    EXPECT_EQ(r.out, "due\n");
    EXPECT_EQ(r.error, QStringLiteral("Остання причина"));
}

}  // namespace
