/*
 * Checks the results command-line reader in three layers. testsFromText turns record text into one
 * row per test, and csvField quotes single CSV values. run parses options, reads scrambled or
 * plain files, and prints either text or CSV with exit codes 0, 1 or 2. Records are built with
 * fixedTime, so every expected stamp is the constant kStamp. Each run case gets a fresh CliFolder
 * with a scrambled results file, an archive of it and an empty file. Two further tests run the
 * built program and read a stored file written under several accounts.
 */
#include "resultscli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "recordstestutil.h"
#include "results.h"

using namespace RecordsTest;

namespace {

// Records contain CR characters inside them. printed() turns these into LF, which is what text
// output shows.
const QChar kCr(13);

QString header(const QString& surname = QStringLiteral("Коваленко"),
               const QString& firstName = QStringLiteral("Галина")) {
    // fixedTime makes every record's stamp equal kStamp.
    return buildHeaderRecord(QStringLiteral("9-А"), surname, firstName, fixedTime());
}

QString finalRecord() { return buildFinalRecord(24, 19, 10, fixedTime()); }

const QString kStamp = QStringLiteral("13.07.2009 14:35:22");

// Same order as the CSV columns after the file name.
QStringList fieldsOf(const ResultsCli::TestRow& r) {
    return {r.schoolClass, r.surname, r.firstName, r.start, r.taskTotal, r.correct, r.grade, r.end};
}

// Expected fields for a header followed by its final.
const QStringList kComplete{
    QStringLiteral("9-А"), QStringLiteral("Коваленко"), QStringLiteral("Галина"), kStamp,
    QStringLiteral("24"),  QStringLiteral("19"),        QStringLiteral("10"),     kStamp};
// A header with no final leaves the last four fields empty.
const QStringList kHeaderOnly{QStringLiteral("9-А"),
                              QStringLiteral("Коваленко"),
                              QStringLiteral("Галина"),
                              kStamp,
                              {},
                              {},
                              {},
                              {}};
// A final with no header before it leaves the first four fields empty.
const QStringList kFinalOnly{
    {}, {}, {}, {}, QStringLiteral("24"), QStringLiteral("19"), QStringLiteral("10"), kStamp};

}  // namespace

// ---- tests found in a text -------------------------------------------------

struct RowsCase {
    const char* name;
    QString text;
    QList<QStringList> rows;
};

// Lets gtest print the case name instead of dumping the struct's bytes.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class TestsFromTextTest : public testing::TestWithParam<RowsCase> {};

TEST_P(TestsFromTextTest, OneRowPerTest) {
    const QList<ResultsCli::TestRow> rows =
        ResultsCli::testsFromText(QStringLiteral("R.sum"), GetParam().text);
    QList<QStringList> fields;
    for (const auto& r : rows) {
        // Every row carries the file name passed in, whatever text it came from.
        EXPECT_EQ(r.file, QStringLiteral("R.sum"));
        fields << fieldsOf(r);
    }
    EXPECT_EQ(fields, GetParam().rows);
}

// A header is closed only by a following final. A second header starts a new row, and a lone final
// gives its own row. The first name keeps its inner space, so "Анна Марія" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, TestsFromTextTest,
    testing::Values(
        RowsCase{"emptyText", QString(), {}},
        RowsCase{"completeTest", header() + finalRecord(), {kComplete}},
        RowsCase{
            "testLeftBeforeEnd", header() + header() + finalRecord(), {kHeaderOnly, kComplete}},
        RowsCase{"headerAloneAtEnd", header() + finalRecord() + header(), {kComplete, kHeaderOnly}},
        RowsCase{"administratorTestWithoutHeader",
                 finalRecord() + header() + finalRecord(),
                 {kFinalOnly, kComplete}},
        RowsCase{"twoFinalsInARow", finalRecord() + finalRecord(), {kFinalOnly, kFinalOnly}},
        RowsCase{"nameSplitAtFirstSpace",
                 header(QStringLiteral("Шевченко"), QStringLiteral("Анна Марія")),
                 {{QStringLiteral("9-А"),
                   QStringLiteral("Шевченко"),
                   QStringLiteral("Анна Марія"),
                   kStamp,
                   {},
                   {},
                   {},
                   {}}}},
        RowsCase{"emptyNames",
                 header(QString(), QString()),
                 {{QStringLiteral("9-А"), {}, {}, kStamp, {}, {}, {}, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CsvFieldCase {
    const char* name;
    QString value;
    QString quoted;
};

void PrintTo(const CsvFieldCase& c, std::ostream* os) { *os << c.name; }

class CsvFieldTest : public testing::TestWithParam<CsvFieldCase> {};

// Only a comma, a double quote, a CR or an LF triggers quoting. Inner quotes are doubled, and
// empty and apostrophe values pass through unchanged.
TEST_P(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(ResultsCli::csvField(GetParam().value), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CsvFieldTest,
    testing::Values(
        CsvFieldCase{"plain", QStringLiteral("9-А"), QStringLiteral("9-А")},
        CsvFieldCase{"empty", QString(), QString()},
        CsvFieldCase{"apostropheLeftAlone", QStringLiteral("Ім'я"), QStringLiteral("Ім'я")},
        CsvFieldCase{"comma", QStringLiteral("9,А"), QStringLiteral("\"9,А\"")},
        CsvFieldCase{"quoteDoubled", QStringLiteral("9 \"А\""), QStringLiteral("\"9 \"\"А\"\"\"")},
        CsvFieldCase{"carriageReturn", QStringLiteral("a\rb"), QStringLiteral("\"a\rb\"")},
        CsvFieldCase{"lineFeed", QStringLiteral("a\nb"), QStringLiteral("\"a\nb\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the command ------------------------------------------------------------

namespace {

// A folder with a results file written under the logon name "!" (key 33,
// which puts CR LF inside the header of "Галина"), its archive, and an empty file.
class CliFolder {
public:
    CliFolder() {
        const int key = lineKey(QStringLiteral("!"));
        // The records form one complete test followed by a lone header. This gives the two CSV
        // rows that csvRows expects.
        appendRecord(results(), header(), key);
        appendRecord(results(), finalRecord(), key);
        appendRecord(results(), header(), key);
        // The archive holds the same records as the results file in the form read with --plain.
        writeAll(path(QStringLiteral("Archive.sum")), archiveBytes(readAll(results()), key));
        writeAll(path(QStringLiteral("Empty.sum")), {});
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString results() const { return path(QStringLiteral("Results.sum")); }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// CSV lines end with CR LF, the header included.
const QString kCsvHeader = QStringLiteral(
    "Файл,Клас,Прізвище,Ім'я,Початок,Кількість завдань,Правильних відповідей,Оцінка,"
    "Кінець\r\n");

QString csvRows(const QString& file) {
    return file + QStringLiteral(",9-А,Коваленко,Галина,") + kStamp + QStringLiteral(",24,19,10,") +
           kStamp + QStringLiteral("\r\n") + file + QStringLiteral(",9-А,Коваленко,Галина,") +
           kStamp + QStringLiteral(",,,,\r\n");
}

QString printed() {
    QString text = header() + finalRecord() + header();
    text.replace(kCr, QLatin1Char('\n'));
    return text;
}

}  // namespace

// A null out skips the output check, and an empty errPart requires empty standard error.
struct RunCase {
    const char* name;
    QStringList args;  // "%1" is the test folder
    int exitCode;
    QString out;  // "%1" is the test folder; ignored when null
    QString errPart;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CliRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(CliRunTest, ExitCodeAndOutput) {
    const RunCase& c = GetParam();
    CliFolder folder;
    QStringList args;
    // Placeholders are swapped for the fresh folder's path, since each case gets its own temporary
    // directory.
    for (const QString& a : c.args)
        args << QString(a).replace(QStringLiteral("%1"), folder.folder());

    QByteArray out;
    QByteArray err;
    EXPECT_EQ(ResultsCli::run(args, out, err), c.exitCode);
    if (!c.out.isNull()) {
        EXPECT_EQ(QString::fromUtf8(out),
                  QString(c.out).replace(QStringLiteral("%1"), folder.folder()));
    }
    if (c.errPart.isEmpty()) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
        EXPECT_TRUE(QString::fromUtf8(err).contains(c.errPart)) << err.toStdString();
    }
}

// Exit code 0 means success, 1 a file that is missing or empty, and 2 a usage error. With --csv a
// missing file still gives code 1, but the rows of the later files are printed. --key-from works
// both as a separate argument and with "=", and --plain excludes it.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliRunTest,
    testing::Values(
        RunCase{
            "printsOneLogicalLinePerLine",
            {QStringLiteral("--key-from"), QStringLiteral("!"), QStringLiteral("%1/Results.sum")},
            0,
            printed(),
            {}},
        RunCase{"csvRowPerTest",
                {QStringLiteral("--csv"), QStringLiteral("--key-from=!"),
                 QStringLiteral("%1/Results.sum")},
                0,
                kCsvHeader + csvRows(QStringLiteral("%1/Results.sum")),
                {}},
        RunCase{"plainArchiveAsText",
                {QStringLiteral("--plain"), QStringLiteral("%1/Archive.sum")},
                0,
                printed(),
                {}},
        RunCase{
            "csvOfArchive",
            {QStringLiteral("--csv"), QStringLiteral("--plain"), QStringLiteral("%1/Archive.sum")},
            0,
            kCsvHeader + csvRows(QStringLiteral("%1/Archive.sum")),
            {}},
        RunCase{"csvGoesOnPastMissingFile",
                {QStringLiteral("--csv"), QStringLiteral("--key-from"), QStringLiteral("!"),
                 QStringLiteral("%1/None.sum"), QStringLiteral("%1/Results.sum")},
                1,
                kCsvHeader + csvRows(QStringLiteral("%1/Results.sum")),
                QStringLiteral("Файл результатів не знайдено: ")},
        RunCase{"emptyFileFails",
                {QStringLiteral("--key-from"), QStringLiteral("!"), QStringLiteral("%1/Empty.sum")},
                1,
                QString(""),
                QStringLiteral("Файл результатів порожній: ")},
        RunCase{"emptyArchiveFails",
                {QStringLiteral("--plain"), QStringLiteral("%1/Empty.sum")},
                1,
                QString(""),
                QStringLiteral("Файл результатів порожній: ")},
        RunCase{"help", {QStringLiteral("--help")}, 0, QString(), {}},
        RunCase{"noFile",
                {QStringLiteral("--csv")},
                2,
                QString(""),
                QStringLiteral("Не вказано файл результатів.")},
        RunCase{"keyNameMissing",
                {QStringLiteral("%1/Results.sum"), QStringLiteral("--key-from")},
                2,
                QString(""),
                QStringLiteral("--key-from")},
        RunCase{"plainWithKey",
                {QStringLiteral("--plain"), QStringLiteral("--key-from"), QStringLiteral("x"),
                 QStringLiteral("%1/Archive.sum")},
                2,
                QString(""),
                QStringLiteral("--plain і --key-from")},
        RunCase{"unknownOption",
                {QStringLiteral("--raw"), QStringLiteral("%1/Results.sum")},
                2,
                QString(""),
                QStringLiteral("Невідомий параметр: --raw")},
        RunCase{"twoFilesWithoutCsv",
                {QStringLiteral("%1/Results.sum"), QStringLiteral("%1/Archive.sum")},
                2,
                QString(""),
                QStringLiteral("--csv")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliProgram, BuiltBinaryWritesUtf8AndFailsNonZero) {
    // The built binary is found through the CHEMARIN_PROGRAM_DIR environment variable.
    const QString program =
        qEnvironmentVariable("CHEMARIN_PROGRAM_DIR") + QStringLiteral("/chemarin-results");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    CliFolder folder;

    QProcess ok;
    ok.start(program, {QStringLiteral("--key-from"), QStringLiteral("!"), folder.results()});
    ASSERT_TRUE(ok.waitForFinished(30000));
    EXPECT_EQ(ok.exitCode(), 0);
    // The program's standard output must be the UTF-8 bytes of the same text that run produces.
    EXPECT_EQ(ok.readAllStandardOutput(), printed().toUtf8());

    QProcess missing;
    missing.start(program, {folder.path(QStringLiteral("None.sum"))});
    ASSERT_TRUE(missing.waitForFinished(30000));
    // A missing file gives exit code 1, nothing on standard output, and the message on standard
    // error.
    EXPECT_EQ(missing.exitCode(), 1);
    EXPECT_TRUE(missing.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(missing.readAllStandardError())
                    .contains(QStringLiteral("Файл результатів не знайдено: ")));
}

// Pupils under their own accounts: each row read with its writer's key,
// whoever runs the command.
TEST(CliSeveralAccounts, CsvHasOneRowPerTestWhoeverWroteIt) {
    // A stored file written under three accounts, whose keys the name gives as 12, 66 and 100.
    const QString file = QStringLiteral(RECORDS_DATA_DIR "/three_accounts_keys_12_66_100.sum");
    const QString stamp = QStringLiteral("13.07.2009 14:35:22");
    // Two different reader names must give identical CSV. Each row is decoded with its own
    // writer's key, not the reader's.
    for (const QString& reader : {QStringLiteral("!"), QStringLiteral("teacher")}) {
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(
            ResultsCli::run({QStringLiteral("--csv"), QStringLiteral("--key-from"), reader, file},
                            out, err),
            0);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(QString::fromUtf8(out),
                  kCsvHeader + QStringLiteral("%1,9-А,Коваленко,Галина,%2,24,19,10,%2\r\n"
                                              "%1,9-Б,Кравець,Олекса,%2,30,30,12,%2\r\n"
                                              "%1,10-В,Шевчук,Ярина,%2,5,1,3,%2\r\n")
                                   .arg(file, stamp));
    }
}
