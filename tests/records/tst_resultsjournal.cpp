/*
 * Tests ResultsJournal in a temporary folder, with a fixed key and a clock that always returns
 * fixedTime(). Because of that, the expected bytes and archive names can be built separately by
 * the RecordsTest helpers and compared exactly. The tests check where the file lives, how records
 * are written and read back, what a failed append reports, and rotation once the file passes
 * kResultsSizeLimit.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cp1251.h"
#include "recordstestutil.h"
#include "resultsjournal.h"

using namespace RecordsTest;

namespace {

// The journal and scrambledByRule get the same key, so both sides of each byte comparison are
// scrambled alike.
constexpr int kKey = 7;

ResultsJournal journalIn(const QTemporaryDir& dir) {
    return ResultsJournal(dir.path(), kKey, [] { return fixedTime(); });
}

}  // namespace

TEST(ResultsJournal, LivesInTheProgramFolder) {
    QTemporaryDir dir;
    EXPECT_EQ(journalIn(dir).path(), QDir(dir.path()).filePath(QStringLiteral("Results.sum")));
}

TEST(ResultsJournal, HeaderThenFinalRecordScrambledWithItsKey) {
    QTemporaryDir dir;
    ResultsJournal journal = journalIn(dir);
    ASSERT_TRUE(journal
                    .appendHeader(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                                  QStringLiteral("Галина"))
                    .ok);
    ASSERT_TRUE(journal.appendFinal(24, 19, 10).ok);

    const QByteArray header = Cp1251::encode(buildHeaderRecord(
        QStringLiteral("9-А"), QStringLiteral("Коваленко"), QStringLiteral("Галина"), fixedTime()));
    const QByteArray final = Cp1251::encode(buildFinalRecord(24, 19, 10, fixedTime()));
    // Each record is scrambled on its own and followed by a plain CR LF, so the file holds two
    // separate lines.
    EXPECT_EQ(readAll(journal.path()),
              scrambledByRule(header, kKey) + "\r\n" + scrambledByRule(final, kKey) + "\r\n");

    const ReadResult read = journal.read();
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // read() gives back both records unscrambled and joined with no CR LF between them.
    EXPECT_EQ(read.text, Cp1251::decode(header + final));
}

TEST(ResultsJournal, FailedAppendIsDescribed) {
    QTemporaryDir dir;
    // The folder is never created, so the append has nowhere to write.
    ResultsJournal journal(dir.filePath(QStringLiteral("missing-folder")), kKey,
                           [] { return fixedTime(); });
    const RecordsResult result = journal.appendFinal(3, 2, 8);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFile::exists(journal.path()));
}

TEST(ResultsJournal, RotationPastTheLimitArchivesWithTheJournalsClock) {
    QTemporaryDir dir;
    ResultsJournal journal = journalIn(dir);
    QByteArray plain;
    // The file is one byte past the limit, so a rotation is due.
    ASSERT_TRUE(
        writeAll(journal.path(), resultsContentOfSize(kResultsSizeLimit + 1, kKey, &plain)));

    QStringList told;
    const RotationResult rotated =
        journal.rotateIfDue([&told](const QString& message) { told << message; });
    ASSERT_TRUE(rotated.rotated) << rotated.error.toStdString();
    EXPECT_EQ(told.size(), 1);
    // The archive name comes from the journal's injected clock rather than the wall clock, so it
    // can be predicted.
    EXPECT_EQ(rotated.archivePath, archivePath(dir.path(), fixedTime()));
    EXPECT_FALSE(QFile::exists(journal.path()));
}
