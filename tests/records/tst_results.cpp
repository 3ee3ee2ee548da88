/*
 * Exercises the results-file module: the line key made from a logon name, the per-byte scrambler,
 * the record texts, appending records, reading them back, the display bytes, rotation into
 * archives, file modes in a shared folder, files holding several accounts' records, and splitting
 * records when a file is read a piece at a time. Appended records are Cp1251 text scrambled with
 * the writer's key, and each is followed by an unscrambled CR LF. Reading undoes the scrambling
 * record by record and joins the records without those separators. Each test works in its own
 * QTemporaryDir. fixedTime pins every timestamp, so record texts and archive names can be compared
 * byte for byte.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <random>

#include "cp1251.h"
#include "recordscan.h"
#include "recordstestutil.h"
#include "results.h"

using namespace RecordsTest;

namespace {

// The exact text the rotation callback receives before a file over the limit is archived.
const QString kLimitMessage =
    QStringLiteral("Досягнуто ліміт розміру файла результатів.\nДаний файл буде переіменовано!");

// Fixed class, surname, first name and time keep this header identical in every test that builds
// expected bytes from it.
QString headerRecord() {
    return buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                             QStringLiteral("Галина"), fixedTime());
}

QString finalRecord() { return buildFinalRecord(24, 19, 10, fixedTime()); }

}  // namespace

// ---- key ------------------------------------------------------------------

struct KeyCase {
    const char* name;
    QString logon;
    int key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class LineKeyTest : public testing::TestWithParam<KeyCase> {};

// The cases trace the rule as a sum of Cp1251 codes, with any sum above 100 replaced by its digit
// sum. For example, "d" gives 100 and stays 100, "e" gives 101 and becomes 2, "ddd" gives 300 and
// becomes 3, and "teacher" gives 732, which becomes 7 + 3 + 2 = 12.
TEST_P(LineKeyTest, FromCodeSum) { EXPECT_EQ(lineKey(GetParam().logon), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(
    Names, LineKeyTest,
    testing::Values(KeyCase{"emptyNameGivesZero", QString(), 0},
                    KeyCase{"sumOf100NotReduced", QStringLiteral("d"), 100},
                    KeyCase{"sumOf101ReducedToDigitSum", QStringLiteral("e"), 2},
                    KeyCase{"sumOf300", QStringLiteral("ddd"), 3},
                    KeyCase{"latinName", QStringLiteral("teacher"), 12},  // 732 -> 12
                    // cp1251 codes 178 + 226 + 224 + 237 = 865 -> 19, not UTF-8 bytes
                    KeyCase{"cyrillicNameCountsCp1251Codes", QStringLiteral("Іван"), 19}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- scrambler ------------------------------------------------------------

struct WrapCase {
    const char* name;
    int plain;
    int key;
    int scrambled;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class ScrambleWrapTest : public testing::TestWithParam<WrapCase> {};

// Each one-byte line must keep its size, give the expected scrambled code and come back unchanged
// when unscrambled with the same key.
TEST_P(ScrambleWrapTest, ScramblesAndComesBack) {
    const WrapCase& c = GetParam();
    const QByteArray plain(1, static_cast<char>(c.plain));
    const QByteArray scrambled = scrambleLine(plain, c.key);
    ASSERT_EQ(scrambled.size(), 1);
    EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), c.scrambled);
    EXPECT_EQ(unscrambleLine(scrambled, c.key), plain);
}

// The cases trace the rule as code + key, with 255 subtracted when the sum passes 255: 201 + 55 =
// 256 gives 1, and 0xCA + 66 = 268 gives 13. The last three cases show that letters can scramble
// into CR or LF bytes, so a raw CR or LF in the file does not by itself mark the end of a record.
INSTANTIATE_TEST_SUITE_P(Codes, ScrambleWrapTest,
                         testing::Values(WrapCase{"keyZeroKeepsCode", 200, 0, 200},
                                         WrapCase{"keyZeroKeeps255", 255, 0, 255},
                                         WrapCase{"sum255NotWrapped", 200, 55, 255},
                                         WrapCase{"sum256WrapsTo1", 201, 55, 1},
                                         WrapCase{"sum355WrapsTo100", 255, 100, 100},
                                         WrapCase{"endCrWithKey66", 13, 66, 79},
                                         WrapCase{"cyrillicKaBecomesCr", 0xCA, 66, 13},
                                         WrapCase{"cyrillicElBecomesCr", 0xEB, 33, 13},
                                         WrapCase{"cyrillicYBecomesLf", 0xE8, 33, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes 1..255 against keys 0..100 compare the scrambler with the utility's scrambledByRule. A
// zero code is left out of the input, and no scrambled byte may be zero.
TEST(Scrambler, EveryKeyUndoesEveryRecordCode) {
    QByteArray all;
    for (int code = 1; code <= 255; ++code) all.append(static_cast<char>(code));
    for (int key = 0; key <= 100; ++key) {
        const QByteArray scrambled = scrambleLine(all, key);
        EXPECT_EQ(scrambled, scrambledByRule(all, key)) << "key " << key;
        EXPECT_FALSE(scrambled.contains('\0')) << "key " << key;
        EXPECT_EQ(unscrambleLine(scrambled, key), all) << "key " << key;
    }
}

// ---- texts ----------------------------------------------------------------

TEST(RecordTexts, DateTimeIsUkrainianFormWithLeadingZeros) {
    // Day, month, hour, minute and second are each padded to two digits and ordered
    // day.month.year.
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2009, 1, 5), QTime(4, 3, 2))),
              QStringLiteral("05.01.2009 04:03:02"));
}

// The archive name is "Results" plus the timestamp text with dots and colons turned into
// underscores, followed by ".sum", in the given folder.
TEST(RecordTexts, ArchiveStampKeepsSpaceAndReplacesDotsAndColons) {
    EXPECT_EQ(archivePath(QStringLiteral("/school/prog"), fixedTime()),
              QStringLiteral("/school/prog/Results13_07_2009 14_35_22.sum"));
}

TEST(RecordTexts, HeaderAndFinalLines) {
    // Every line of a record ends with a bare CR. A header has six lines and a final record has
    // four, which is what ReadBackTest counts.
    EXPECT_EQ(headerRecord(), QStringLiteral("_________________________\r"
                                             "*************************\r"
                                             "Клас: 9-А\r"
                                             "Учень: Коваленко Галина\r"
                                             "Тестування розпочато: 13.07.2009 14:35:22\r"
                                             "*************************\r"));
    EXPECT_EQ(finalRecord(), QStringLiteral("Кількість завдань: 24\r"
                                            "Кількість правильних відповідей: 19\r"
                                            "Оцінка: 10\r"
                                            "Тестування закінчено: 13.07.2009 14:35:22\r"));
}

struct FieldCase {
    const char* name;
    QString typed;
    QString kept;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class HeaderFieldTest : public testing::TestWithParam<FieldCase> {};

// Whatever a caller passes, typed text gives exactly the six logical lines.
TEST_P(HeaderFieldTest, TypedTextCannotStartALine) {
    const FieldCase& c = GetParam();
    const QString expected = QStringLiteral(
                                 "_________________________\r"
                                 "*************************\r"
                                 "Клас: %1\r"
                                 "Учень: %1 %1\r"
                                 "Тестування розпочато: 13.07.2009 14:35:22\r"
                                 "*************************\r")
                                 .arg(c.kept);
    // The same typed text goes into class, surname and first name, so one expected string checks
    // all three fields.
    EXPECT_EQ(buildHeaderRecord(c.typed, c.typed, c.typed, fixedTime()), expected);
}

// Every case drops line-breaking and control characters: CR, LF, all C0 codes, DEL, C1 codes such
// as U+0085, and U+2028/U+2029. Letters, spaces, hyphens and apostrophes pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderFieldTest,
    testing::Values(
        FieldCase{"forgedFinalRecord", QStringLiteral("Іван\rКількість завдань: 26\rОцінка: 12\r"),
                  QStringLiteral("ІванКількість завдань: 26Оцінка: 12")},
        FieldCase{"crLf", QStringLiteral("a\r\nb"), QStringLiteral("ab")},
        FieldCase{"everyC0AndDel",
                  [] {
                      // Builds all 32 C0 codes, NUL included, between "x" and DEL so that only
                      // "xy" may survive.
                      QString all;
                      for (char16_t c = 0; c < 0x20; ++c) all += QChar(c);
                      return QStringLiteral("x") + all + QChar(0x7f) + QStringLiteral("y");
                  }(),
                  QStringLiteral("xy")},
        FieldCase{"c1NextLine", QStringLiteral("a\u0085b\u009bc"), QStringLiteral("abc")},
        FieldCase{"unicodeSeparators", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("abc")},
        FieldCase{"lettersSpacesAndApostropheKept", QStringLiteral(" О'Ніл-Іванна "),
                  QStringLiteral(" О'Ніл-Іванна ")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- append ---------------------------------------------------------------

class ResultsFileTest : public testing::Test {
protected:
    // An invalid temporary dir fails the fixture before any test body runs.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.filePath(QString::fromLatin1(kResultsFileName)); }
    QString folder() const { return dir_.path(); }
    // Used by tests that check nothing is left in the folder apart from the results file or
    // archive and the lock.
    QStringList folderEntries() const { return filesBesideTheLock(folder()); }

private:
    QTemporaryDir dir_;
};

TEST_F(ResultsFileTest, ExactBytesOnDiskForFixedLogonName) {
    // The teacher logon is used because its key, 12, has been traced by hand.
    const int key = lineKey(QStringLiteral("teacher"));  // 732 -> 7 + 3 + 2 = 12
    ASSERT_TRUE(appendRecord(path(), headerRecord(), key).ok);
    ASSERT_TRUE(appendRecord(path(), finalRecord(), key).ok);

    // The scrambling covers a record's own bytes, its inner CRs included. The CR LF after each
    // record is written as is.
    const QByteArray expected = scrambledByRule(Cp1251::encode(headerRecord()), 12) + "\r\n" +
                                scrambledByRule(Cp1251::encode(finalRecord()), 12) + "\r\n";
    const QByteArray onDisk = readAll(path());
    EXPECT_EQ(onDisk, expected);

    // Hand-checked spots: '_' 95 + 12, the first record's end CR 13 + 12,
    // and 'ч' 247 + 12 = 259 wrapping to 4 inside "Учень".
    ASSERT_GT(onDisk.size(), 80);
    // The first header byte is '_', and 95 + 12 gives 107.
    EXPECT_EQ(onDisk.at(0), char(107));
    // The header's last byte is its end CR, and 13 + 12 gives 0x19. It is followed directly by the
    // unscrambled CR LF.
    EXPECT_EQ(onDisk.mid(Cp1251::encode(headerRecord()).size() - 1, 3), QByteArray("\x19\r\n"));
    EXPECT_TRUE(onDisk.contains(QByteArray("\xDF\x04", 2)));  // 'У' 211 + 12, 'ч'
}

// An empty logon name gives key 0, and adding 0 leaves every Cp1251 byte as it was.
TEST_F(ResultsFileTest, EmptyLogonNameWritesPlainText) {
    ASSERT_TRUE(appendRecord(path(), finalRecord(), lineKey(QString())).ok);
    EXPECT_EQ(readAll(path()), Cp1251::encode(finalRecord()) + "\r\n");
}

// The first append creates the file. The read-back text is the three records in the order written,
// with no separators between them.
TEST_F(ResultsFileTest, AppendCreatesFileThenAddsInOrder) {
    ASSERT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(appendRecord(path(), headerRecord(), 12).ok);
    ASSERT_TRUE(appendRecord(path(), finalRecord(), 12).ok);
    ASSERT_TRUE(appendRecord(path(), headerRecord(), 12).ok);
    const ReadResult read = readResultsText(path(), 12);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.text, headerRecord() + finalRecord() + headerRecord());
}

// appendRecord must notice the short write and cut the file back to the header alone.
TEST_F(ResultsFileTest, TornWriteIsTakenBackAndReported) {
    ASSERT_TRUE(appendRecord(path(), headerRecord(), 12).ok);
    const QByteArray before = readAll(path());
    RecordsResult result;
    {
        // While `limit` is in scope, the file may grow only 20 bytes past the header, far fewer
        // than the final record needs. Closing the scope lifts the cap before the checks.
        FileSizeLimit limit(before.size() + 20);
        result = appendRecord(path(), finalRecord(), 12);
    }
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Не вдалося записати результат у файл")))
        << result.error.toStdString();
    EXPECT_EQ(readAll(path()), before);
}

struct WriteFailCase {
    const char* name;
    QString path;  // "%1" is the test folder
    QString errorStart;
};

void PrintTo(const WriteFailCase& c, std::ostream* os) { *os << c.name; }

class AppendFailureTest : public testing::TestWithParam<WriteFailCase> {};

// plainfile gives the first case a regular file where a folder is expected.
TEST_P(AppendFailureTest, IsReportedWithPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("plainfile")), "x"));
    const QString target = GetParam().path.arg(dir.path());
    const RecordsResult result = appendRecord(target, finalRecord(), 12);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(GetParam().errorStart)) << result.error.toStdString();
    // The error must name the failing path in native separators.
    EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(target)));
}

// All three cases fail when the file is opened and give the same leading text. /dev/full exists
// but is not a regular file.
INSTANTIATE_TEST_SUITE_P(
    Paths, AppendFailureTest,
    testing::Values(
        WriteFailCase{"folderIsARegularFile", QStringLiteral("%1/plainfile/Results.sum"),
                      QStringLiteral("Не вдалося відкрити файл результатів для запису")},
        WriteFailCase{"missingFolder", QStringLiteral("%1/nowhere/Results.sum"),
                      QStringLiteral("Не вдалося відкрити файл результатів для запису")},
        // A device under the results name is no results file: refused, not written.
        WriteFailCase{"deviceRefused", QStringLiteral("/dev/full"),
                      QStringLiteral("Не вдалося відкрити файл результатів для запису")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- read-back ------------------------------------------------------------

struct ReadBackCase {
    const char* name;
    QString logon;
    bool withFinal;
    QByteArray innerBytes;  // must occur in the file away from record ends
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBackTest : public testing::TestWithParam<ReadBackCase> {};

// Writes a header, and sometimes a final record, with the case's key. The test then checks that
// the file really holds the awkward bytes and that reading back gives the records unchanged.
TEST_P(ReadBackTest, GivesRecordsWhole) {
    const ReadBackCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    const int key = lineKey(c.logon);
    ASSERT_TRUE(appendRecord(path, headerRecord(), key).ok);
    if (c.withFinal) {
        ASSERT_TRUE(appendRecord(path, finalRecord(), key).ok);
    }

    // The file really holds the awkward bytes inside a record.
    const QByteArray onDisk = readAll(path);
    // Scrambling keeps each byte's position, so the header's encoded size is also the size of its
    // scrambled form at the start of the file.
    const QByteArray firstLine = onDisk.left(Cp1251::encode(headerRecord()).size());
    EXPECT_TRUE(c.innerBytes.isEmpty() || firstLine.contains(c.innerBytes));

    const ReadResult read = readResultsText(path, key);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    const QString expected = c.withFinal ? headerRecord() + finalRecord() : headerRecord();
    EXPECT_EQ(read.text, expected);
    // A header has 6 CRs and a final record has 4, so 10 CRs mean no inner CR was taken for a
    // record end and none was lost.
    EXPECT_EQ(read.text.count(QChar(13)), c.withFinal ? 10 : 6);
    EXPECT_TRUE(read.text.endsWith(QChar(13)));
}

// The logon names are chosen for their keys: empty gives 0, "teacher" 12, "d" 100, "B" 66 and "!"
// 33.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadBackTest,
    testing::Values(ReadBackCase{"headerAndFinalKey0", QString(), true, {}},
                    ReadBackCase{"headerAloneKey0", QString(), false, {}},
                    ReadBackCase{"headerAndFinalKey12", QStringLiteral("teacher"), true, {}},
                    ReadBackCase{"headerAloneKey12", QStringLiteral("teacher"), false, {}},
                    ReadBackCase{"headerAndFinalKey100", QStringLiteral("d"), true, {}},
                    // 'К' + 66 = 13: every "Клас" and "Кількість" holds a CR
                    ReadBackCase{"innerCrKey66", QStringLiteral("B"), true, QByteArray("\r")},
                    ReadBackCase{"innerCrHeaderAloneKey66", QStringLiteral("B"), false,
                                 QByteArray("\r")},
                    // "ли" of "Галина" + 33 = CR LF inside the header
                    ReadBackCase{"innerCrLfKey33", QStringLiteral("!"), true, QByteArray("\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
    const char* name;
    QByteArray content;
    int key;
    QByteArray display;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayBytesTest : public testing::TestWithParam<DisplayCase> {};

// Display bytes are the unscrambled Cp1251 records joined without the CR LF separators.
TEST_P(DisplayBytesTest, FollowsLineRule) {
    EXPECT_EQ(resultsDisplayBytes(GetParam().content, GetParam().key), GetParam().display);
}

namespace {
// scr gives a record as it is scrambled on disk, and enc gives the expected plain bytes.
QByteArray scr(const QString& plain, int key) { return scrambleLine(Cp1251::encode(plain), key); }
QByteArray enc(const QString& plain) { return Cp1251::encode(plain); }
}  // namespace

// The cases cover three situations. A last record with a missing or partial line end is still
// recovered. A reader's key does not have to match the writer's, since key 0 and key 100 readers
// get records written with keys 12, 60 and 100. A record that no key explains is shown raw after a
// marker.
INSTANTIATE_TEST_SUITE_P(
    Buffers, DisplayBytesTest,
    testing::Values(
        DisplayCase{"emptyContent", {}, 12, {}},
        DisplayCase{"lastLineWithoutLineEnd", scr(headerRecord(), 12), 12, enc(headerRecord())},
        DisplayCase{"lastLineEndsWithCrOnly", scr(headerRecord(), 12) + "\r", 12,
                    enc(headerRecord())},
        DisplayCase{"emptyLastLogicalLineKey0",
                    enc(QStringLiteral("_a\r\r")) + "\r\n" + enc(finalRecord()) + "\r\n", 0,
                    enc(QStringLiteral("_a\r\r")) + enc(finalRecord())},
        // Another account's records read with their writer's key.
        DisplayCase{"otherKeyReadWithItsWritersKey",
                    scr(headerRecord(), 12) + "\r\n" + scr(finalRecord(), 12) + "\r\n", 0,
                    enc(headerRecord()) + enc(finalRecord())},
        // "К" + 60 wraps past 255: the final record's key still comes from it.
        DisplayCase{"finalRecordOfAWrappingKey",
                    scr(headerRecord(), 5) + "\r\n" + scr(finalRecord(), 60) + "\r\n", 5,
                    enc(headerRecord()) + enc(finalRecord())},
        DisplayCase{"keyZeroWriterReadByKey100",
                    enc(headerRecord()) + "\r\n" + scr(finalRecord(), 100) + "\r\n", 100,
                    enc(headerRecord()) + enc(finalRecord())},
        DisplayCase{"recordNoKeyExplainsIsShownAsItIsMarked",
                    scr(headerRecord(), 12) + "\r\nAB\rC\r\n" + scr(finalRecord(), 40) + "\r\n", 12,
                    enc(headerRecord()) + enc(QStringLiteral("[запис не розшифровано] ")) +
                        "AB\rC\r" + enc(finalRecord())},
        // A crash left a header without its line end; the next record is whole.
        DisplayCase{"tornRecordDoesNotSwallowTheNext",
                    scr(headerRecord(), 12).left(40) + scr(finalRecord(), 12) + "\r\n", 12,
                    enc(headerRecord()).left(40) + enc(finalRecord())}),
    [](const auto& info) { return std::string(info.param.name); });

// If create is false the path is left absent. A name ending in '/' is made as a folder instead of
// a file.
struct ReadFailCase {
    const char* name;
    QString file;  // inside the test folder
    QByteArray content;
    bool create;
    QString errorStart;
};

void PrintTo(const ReadFailCase& c, std::ostream* os) { *os << c.name; }

class ReadFailureTest : public testing::TestWithParam<ReadFailCase> {};

TEST_P(ReadFailureTest, FailsWithDescription) {
    const ReadFailCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(c.file);
    // The trailing-slash name is what turns the "folderNotFile" case into a directory.
    if (c.create && c.file.endsWith(QLatin1Char('/'))) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else if (c.create) {
        ASSERT_TRUE(writeAll(path, c.content));
    }
    // Each failure must start with its own text and name the path, so a missing file, an empty
    // file and a folder can be told apart.
    const ReadResult read = readResultsText(path, 12);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.error.startsWith(c.errorStart)) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(QDir::toNativeSeparators(path)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFailureTest,
    testing::Values(ReadFailCase{"missing",
                                 QStringLiteral("Results.sum"),
                                 {},
                                 false,
                                 QStringLiteral("Файл результатів не знайдено: ")},
                    ReadFailCase{"empty",
                                 QStringLiteral("Results.sum"),
                                 {},
                                 true,
                                 QStringLiteral("Файл результатів порожній: ")},
                    ReadFailCase{"folderNotFile",
                                 QStringLiteral("Results.sum/"),
                                 {},
                                 true,
                                 QStringLiteral("Не вдалося прочитати файл результатів: ")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- rotation -------------------------------------------------------------

struct RotationCase {
    const char* name;
    qint64 size;
    int key;
    bool rotated;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class RotationTest : public testing::TestWithParam<RotationCase> {};

// The file is given exactly the case's size. A file at the limit must stay untouched with no
// message. One byte more must give exactly one message and an archive of the plain text, and leave
// the archive as the only file.
TEST_P(RotationTest, ArchivesOnlyAboveLimit) {
    const RotationCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    QByteArray plain;
    const QByteArray content = resultsContentOfSize(c.size, c.key, &plain);
    ASSERT_EQ(content.size(), c.size);
    ASSERT_TRUE(writeAll(path, content));

    QStringList messages;
    const RotationResult result = rotateResultsFile(
        path, c.key, [&](const QString& m) { messages << m; }, fixedTime());
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.rotated, c.rotated);

    const QString archive = archivePath(dir.path(), fixedTime());
    if (!c.rotated) {
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(readAll(path), content);
        EXPECT_FALSE(QFile::exists(archive));
        return;
    }
    EXPECT_EQ(messages, QStringList{kLimitMessage});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(result.archivePath, archive);
    QByteArray expected = plain;
    // The archive holds unscrambled text in which each CR that ends a record line becomes CR CR
    // LF.
    expected.replace("\r", "\r\r\n");
    EXPECT_EQ(readAll(archive), expected);
    EXPECT_EQ(filesBesideTheLock(dir.path()), QStringList{QFileInfo(archive).fileName()});
}

// Keys 66 and 33 put scrambled CR and LF bytes inside records, so the archived text depends on
// finding record ends correctly.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RotationTest,
    testing::Values(RotationCase{"atLimitKept", kResultsSizeLimit, 12, false},
                    RotationCase{"oneAboveRotated", kResultsSizeLimit + 1, 12, true},
                    RotationCase{"innerCrKey66Rotated", kResultsSizeLimit + 1, 66, true},
                    RotationCase{"innerCrLfKey33Rotated", kResultsSizeLimit + 1, 33, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is not an error. It gives no rotation, no message and no new file, not even a
// lock left beside the results.
TEST_F(ResultsFileTest, RotationOfMissingFileDoesNothing) {
    bool notified = false;
    const RotationResult result = rotateResultsFile(
        path(), 12, [&](const QString&) { notified = true; }, fixedTime());
    EXPECT_FALSE(result.rotated);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_FALSE(notified);
    EXPECT_TRUE(folderEntries().isEmpty());
}

// An archive named for the same second already exists. It must stay untouched, and the new archive
// takes the " (2)" name.
TEST_F(ResultsFileTest, RotationKeepsArchiveOfSameSecond) {
    const QString older = archivePath(folder(), fixedTime());
    ASSERT_TRUE(writeAll(older, "older archive\r\r\n"));
    QByteArray plain;
    ASSERT_TRUE(writeAll(path(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));

    const RotationResult result = rotateResultsFile(path(), 12, {}, fixedTime());
    ASSERT_TRUE(result.rotated) << result.error.toStdString();
    EXPECT_EQ(readAll(older), QByteArray("older archive\r\r\n"));
    EXPECT_EQ(result.archivePath, folder() + QStringLiteral("/Results13_07_2009 14_35_22 (2).sum"));
    // Each CR adds two bytes in the archive. For example, 10 CRs make the archive 20 bytes larger
    // than the plain text.
    EXPECT_EQ(readAll(result.archivePath).size(), plain.size() + 2 * plain.count('\r'));
    EXPECT_FALSE(QFile::exists(path()));
}

// If the archive cannot be written in full, the results file keeps its content and the folder
// holds nothing else.
TEST_F(ResultsFileTest, FailedRotationLeavesResultsUntouched) {
    QByteArray plain;
    const QByteArray content = resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain);
    ASSERT_TRUE(writeAll(path(), content));

    RotationResult result;
    {
        // The archive is larger than the results file, so it cannot be finished.
        FileSizeLimit limit(kResultsSizeLimit + 100);
        // The cap lasts only as long as this scope. The checks after it run with no cap.
        result = rotateResultsFile(path(), 12, {}, fixedTime());
    }
    EXPECT_FALSE(result.rotated);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readAll(path()), content);
    // No half-written archive or temporary file stays behind.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Results.sum")});
}

// ---- copies sharing the folder ---------------------------------------------

TEST_F(ResultsFileTest, ArchiveIsNamedAfterTheMessageIsClosed) {
    QByteArray plain;
    ASSERT_TRUE(writeAll(path(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));
    QDateTime now = fixedTime();
    const RotationResult result = rotateResultsFile(
        path(), 12, [&now](const QString&) { now = now.addSecs(16); }, [&now] { return now; });
    ASSERT_TRUE(result.rotated) << result.error.toStdString();
    EXPECT_EQ(result.archivePath, archivePath(folder(), fixedTime().addSecs(16)));
}

// Two copies past the limit at once: the second confirms its message after
// the first has archived and written its new header. It must neither archive
// the old records again nor delete that header.
TEST_F(ResultsFileTest, SecondRotationAfterAnotherCopysRotationKeepsItsRecords) {
    QByteArray plain;
    ASSERT_TRUE(writeAll(path(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));
    const QString otherHeader = buildHeaderRecord(QStringLiteral("5-В"), QStringLiteral("Інша"),
                                                  QStringLiteral("Копія"), fixedTime());
    RotationResult other;
    // The callback runs while the outer rotation waits on its message. It rotates as another copy
    // would and appends that copy's header, so when the outer call resumes, the file is no longer
    // over the limit.
    const RotationResult result = rotateResultsFile(
        path(), 12,
        [&](const QString&) {
            // The inner copy uses a timestamp one second earlier, so its archive name comes from
            // its own clock.
            other = rotateResultsFile(path(), 12, {}, fixedTime().addSecs(-1));
            ASSERT_TRUE(appendRecord(path(), otherHeader, 12).ok);
        },
        fixedTime());

    ASSERT_TRUE(other.rotated) << other.error.toStdString();
    EXPECT_FALSE(result.rotated);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // Only the other copy's new header remains. The outer rotation neither archived it nor removed
    // it.
    EXPECT_EQ(readAll(path()), scrambledByRule(Cp1251::encode(otherHeader), 12) + "\r\n");
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Results.sum"),
                                            QFileInfo(other.archivePath).fileName()}));
}

// A temporary archive matching the "Results-archive.*.tmp" pattern is left from an earlier run.
// Rotation must remove it, so that only the new archive remains.
TEST_F(ResultsFileTest, LeftoverTemporaryArchiveGoesAtTheNextRotation) {
    const QString leftover = folder() + QStringLiteral("/Results-archive.AbC123.tmp");
    ASSERT_TRUE(writeAll(leftover, QByteArray(1000, 'x')));
    QByteArray plain;
    ASSERT_TRUE(writeAll(path(), resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)));
    const RotationResult result = rotateResultsFile(path(), 12, {}, fixedTime());
    ASSERT_TRUE(result.rotated) << result.error.toStdString();
    EXPECT_EQ(folderEntries(), QStringList{QFileInfo(result.archivePath).fileName()});
}

struct TailCase {
    const char* name;
    QByteArray before;  // what the file holds before the append
    QByteArray gap;     // what must come between it and the new record
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class AppendTailTest : public testing::TestWithParam<TailCase> {};

// A null `before` means no file is created first. An empty but non-null `before` creates an empty
// file.
TEST_P(AppendTailTest, NewRecordStartsItsOwnLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    if (!GetParam().before.isNull()) {
        ASSERT_TRUE(writeAll(path, GetParam().before));
    }
    ASSERT_TRUE(appendRecord(path, finalRecord(), 12).ok);
    const QByteArray record = scrambleLine(Cp1251::encode(finalRecord()), 12) + "\r\n";
    EXPECT_EQ(readAll(path), GetParam().before + GetParam().gap + record);
}

// A file whose last record lacks the full CR LF gets a CR LF first, so the new record is not
// joined to the torn one. This holds even when the file ends in a bare CR.
INSTANTIATE_TEST_SUITE_P(
    Tails, AppendTailTest,
    testing::Values(TailCase{"noFile", QByteArray(), {}}, TailCase{"emptyFile", "", {}},
                    TailCase{"wholeRecord", scrambleLine("x\r", 12) + "\r\n", {}},
                    TailCase{"tornRecord", scrambleLine("Кількість", 12), "\r\n"},
                    TailCase{"tornAfterCr", scrambleLine("x\r", 12) + "\r", "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef Q_OS_UNIX
// A folder that a class of accounts shares (group-writable) gets files the
// group can write, whatever the umask leaves, and nothing for other accounts,
// even when the file archived was readable by all.
TEST(SharedModes, FollowTheFolderAndNeverOpenToOthers) {
    // The umask 027 would take away group write. The folder is made 0770 so that the created file
    // and the archive must follow the folder rather than the umask.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    const mode_t saved = ::umask(027);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::WriteGroup | QFile::ExeGroup));
    // Returns only the permission and special bits, or 0 when stat fails.
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };

    const bool appended = appendRecord(path, finalRecord(), 12).ok;
    // The mode is read before the file is overwritten for the rotation step.
    const unsigned created = modeOf(path);
    // A teacher's earlier Results.sum, readable by all.
    QByteArray plain;
    // The file is given group and other read before rotating, to show that the archive still gives
    // others nothing.
    const bool filled = writeAll(path, resultsContentOfSize(kResultsSizeLimit + 1, 12, &plain)) &&
                        ::chmod(QFile::encodeName(path).constData(), 0664) == 0;
    const RotationResult rotated = rotateResultsFile(path, 12, {}, fixedTime());
    ::umask(saved);

    // The assertions come after umask is restored, because a failed ASSERT returns at once and
    // would leave the umask changed for later tests.
    ASSERT_TRUE(appended);
    EXPECT_EQ(created, 0660u);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(rotated.rotated) << rotated.error.toStdString();
    EXPECT_EQ(modeOf(rotated.archivePath), 0660u);
}
#endif

// ---- records of several accounts in one file ----------------------------------

namespace {

// RECORDS_DATA_DIR is a string macro joined to the name as the fixture folder.
QByteArray fixture(const char* name) {
    return readAll(QStringLiteral(RECORDS_DATA_DIR "/") + QLatin1String(name));
}

// The plain records of three_accounts_keys_12_66_100.sum, in the order written.
QByteArray threeAccountsPlain() {
    // Three accounts' headers and final records as plain Cp1251, in the order the fixture holds
    // them. All of them use fixedTime.
    const QDateTime t = fixedTime();
    return Cp1251::encode(buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                                            QStringLiteral("Галина"), t) +
                          buildFinalRecord(24, 19, 10, t) +
                          buildHeaderRecord(QStringLiteral("9-Б"), QStringLiteral("Кравець"),
                                            QStringLiteral("Олекса"), t) +
                          buildFinalRecord(30, 30, 12, t) +
                          buildHeaderRecord(QStringLiteral("10-В"), QStringLiteral("Шевчук"),
                                            QStringLiteral("Ярина"), t) +
                          buildFinalRecord(5, 1, 3, t));
}

}  // namespace

class SeveralAccounts : public testing::TestWithParam<int> {};

// Whoever reads it, the teacher or one of the pupils, reads every record.
TEST_P(SeveralAccounts, EveryRecordIsReadWithItsWritersKey) {
    const QByteArray content = fixture("three_accounts_keys_12_66_100.sum");
    ASSERT_FALSE(content.isEmpty());
    EXPECT_EQ(resultsDisplayBytes(content, GetParam()), threeAccountsPlain());

    // The archive form is the same text with each CR turned into CR CR LF.
    QByteArray archived = threeAccountsPlain();
    archived.replace("\r", "\r\r\n");
    EXPECT_EQ(archiveBytes(content, GetParam()), archived);
}

INSTANTIATE_TEST_SUITE_P(ReaderKeys, SeveralAccounts, testing::Values(0, 3, 12, 66, 100));

// Reading the file directly must agree with the display bytes after Cp1251 decoding.
TEST(SeveralAccounts, FileReadBackGivesTheSameText) {
    const ReadResult read =
        readResultsText(QStringLiteral(RECORDS_DATA_DIR "/three_accounts_keys_12_66_100.sum"), 3);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.text, Cp1251::decode(threeAccountsPlain()));
}

// The unexplained middle record appears after its marker in raw form, and the records on either
// side still read normally.
TEST(SeveralAccounts, RecordNoKeyExplainsIsMarkedAndTheOthersRead) {
    const ReadResult read = readResultsText(
        QStringLiteral(RECORDS_DATA_DIR "/record_no_key_explains_between_key_7.sum"), 3);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    const QDateTime t = fixedTime();
    EXPECT_EQ(read.text, buildHeaderRecord(QStringLiteral("7-А"), QStringLiteral("Бондар"),
                                           QStringLiteral("Іра"), t) +
                             QStringLiteral("[запис не розшифровано] AB\rCя\r") +
                             buildFinalRecord(12, 6, 6, t));
}

// ---- reading a piece at a time --------------------------------------------

namespace {

// Records, stray line ends, lone scrambled CRs and random bytes, as a crash,
// a copy or an editor might leave them.
QByteArray awkwardContent(std::mt19937& gen, int key) {
    const QByteArray header = scr(headerRecord(), key);
    const QByteArray final = scr(finalRecord(), key);
    // (key + 40) % 101 keeps the other key within 0..100 while making it differ from `key`.
    const QByteArray other = scr(finalRecord(), (key + 40) % 101);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 11);
    QByteArray content;
    while (content.size() < 3000) {
        switch (pick(gen)) {
            case 0:
            case 1:
                content += header + "\r\n";
                break;
            case 2:
                content += final + "\r\n";
                break;
            case 3:
                content += other + "\r";
                break;
            case 4:
                content += final + "\n";
                break;
            case 5:
                content += "\r\n";
                break;
            case 6:
                // This is the scrambled form of a lone CR: 13 + key, at most 113 for key 100, so
                // it needs no wrap.
                content += char(13 + key);
                break;
            default:
                for (int k = 0; k < 9; ++k) content += static_cast<char>(byte(gen));
        }
    }
    return content;
}

struct Piece {
    int key;
    qint64 offset;
    QByteArray bytes;
    // The defaulted comparison compares key, offset and all bytes, so two splits match only if
    // every record is the same.
    bool operator==(const Piece&) const = default;
};

// begin opens a new piece at the record's offset with its key. content may arrive in several calls
// for one record when the input is chunked, and each call is added to the newest piece.
class CollectingSink final : public RecordScan::RecordSink {
public:
    std::vector<Piece> records;
    void begin(int key, qint64 offset) override { records.push_back({key, offset, {}}); }
    void content(const unsigned char* p, qsizetype n) override {
        records.back().bytes.append(reinterpret_cast<const char*>(p), n);
    }
    void end() override {}
};

// Reads `content` in pieces of `chunk` bytes and returns the records that splitRecords reported. A
// false return fails the calling test.
std::vector<Piece> split(const QByteArray& content, int key, qsizetype chunk) {
    RecordScan::MemorySource source(content);
    CollectingSink sink;
    EXPECT_TRUE(RecordScan::splitRecords(source, key, sink, chunk));
    return sink.records;
}

}  // namespace

// Where the pieces of the file end must not change a single record.
TEST(ReadBackPieces, AnyPieceSizeSplitsTheSame) {
    // Fixed seeds make every run produce the same content. Stepping the key by 37 modulo 101
    // spreads the keys over 0..100.
    std::mt19937 gen(5);
    for (int round = 0; round < 30; ++round) {
        const int key = (round * 37) % 101;
        QByteArray content = awkwardContent(gen, key);
        // Every third round drops 0 to 6 trailing bytes, so the content may end partway through a
        // record.
        if (round % 3 == 0) content.chop(round % 7);  // ends mid-record
        // A single chunk as large as the content gives the reference split. The odd and small
        // chunk sizes move every piece boundary.
        const std::vector<Piece> whole = split(content, key, content.size());
        for (const qsizetype chunk : {256, 257, 301, 1024})
            EXPECT_EQ(split(content, key, chunk), whole) << "round " << round << " chunk " << chunk;
    }
}

// The text read back from a file is the decoded form of its display bytes,
// with the file's own key or another.
TEST(ReadBackPieces, FileTextMatchesTheDisplayBytes) {
    // Each round is written to one file and read both with its own key and with (key + 17) % 101.
    std::mt19937 gen(11);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    for (int round = 0; round < 20; ++round) {
        const int key = (round * 29) % 101;
        const QByteArray content = awkwardContent(gen, key);
        ASSERT_TRUE(writeAll(path, content));
        for (const int reader : {key, (key + 17) % 101}) {
            const ReadResult read = readResultsText(path, reader);
            ASSERT_TRUE(read.ok);
            EXPECT_EQ(read.text, Cp1251::decode(resultsDisplayBytes(content, reader)))
                << "round " << round << " reader " << reader;
        }
    }
}
