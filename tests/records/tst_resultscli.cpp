/*
 * Exercises the results command-line layer from four sides: splitting decoded record text into one
 * row per test, quoting single CSV cells, running the whole command in-process through
 * ResultsCli::run with stdout and stderr captured as bytes, and starting the built program as a
 * child process to check real exit codes, full-disk failures and a Python csv reader. Most cases
 * are table-driven gtest parameters whose name field becomes the instance name, with PrintTo
 * printing only that name. Input files come either from CliFolder, which scrambles a few records
 * with the key of one logon name and also writes an archive and an empty file, or from prepared
 * fixtures in the records data folder. Expected display text and CSV rows are built from the same
 * header and final record builders, so a change to either builder moves every expectation
 * together.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "recordstestutil.h"
#include "results.h"
#include "resultscli.h"

using namespace RecordsTest;

namespace {

// Carriage return, the separator between logical lines in decoded record text; the display checks
// turn each one into a line feed before comparing.
const QChar kCr(13);

// Header record for class 9-А at the fixed time; the defaults are the pupil used almost
// everywhere, and other names are passed in to make overlapping tests tell apart.
QString header(const QString& surname = QStringLiteral("Коваленко"),
               const QString& firstName = QStringLiteral("Галина")) {
    return buildHeaderRecord(QStringLiteral("9-А"), surname, firstName, fixedTime());
}

// Final record with 24 tasks, 19 correct and grade 10; these three numbers reappear as the
// taskTotal, correct and grade cells of every complete row below.
QString finalRecord() { return buildFinalRecord(24, 19, 10, fixedTime()); }

// Text form of fixedTime() as it appears in the start and end cells; every expected row depends on
// the two matching.
const QString kStamp = QStringLiteral("13.07.2009 14:35:22");

// Flattens a row in the same order as the expected lists so whole rows compare at once; the file
// field is left out because OneRowPerTest checks it on its own.
QStringList fieldsOf(const ResultsCli::TestRow& r) {
    return {r.schoolClass, r.surname, r.firstName, r.start, r.taskTotal,
            r.correct,     r.grade,   r.end,       r.status};
}

// A header paired with its final record: all nine fields filled and the status kComplete.
const QStringList kComplete{
    QStringLiteral("9-А"), QStringLiteral("Коваленко"), QStringLiteral("Галина"), kStamp,
    QStringLiteral("24"),  QStringLiteral("19"),        QStringLiteral("10"),     kStamp,
    ResultsCli::kComplete};
// A header with no final record for it: the four result cells stay empty and the status is
// kUnfinished.
const QStringList kHeaderOnly{QStringLiteral("9-А"),
                              QStringLiteral("Коваленко"),
                              QStringLiteral("Галина"),
                              kStamp,
                              {},
                              {},
                              {},
                              {},
                              ResultsCli::kUnfinished};
// A final record with no header to belong to: class, names and start stay empty and the status is
// kNoSignIn.
const QStringList kFinalOnly{{},
                             {},
                             {},
                             {},
                             QStringLiteral("24"),
                             QStringLiteral("19"),
                             QStringLiteral("10"),
                             kStamp,
                             ResultsCli::kNoSignIn};

}  // namespace

// ---- tests found in a text -------------------------------------------------

struct RowsCase {
    const char* name;
    // Decoded record text handed to testsFromText; a null string stands for a file with no
    // records.
    QString text;
    // Expected rows, each in fieldsOf order and in the order testsFromText must return them.
    QList<QStringList> rows;
};

// Prints only the case name, so a failure message names the case instead of dumping the struct as
// raw bytes.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class TestsFromTextTest : public testing::TestWithParam<RowsCase> {};

// Runs testsFromText on the case text under the file name R.sum, checks every row carries that
// name, then compares the remaining fields row by row, so order and count both matter.
TEST_P(TestsFromTextTest, OneRowPerTest) {
    const QList<ResultsCli::TestRow> rows =
        ResultsCli::testsFromText(QStringLiteral("R.sum"), GetParam().text);
    QList<QStringList> fields;
    for (const auto& r : rows) {
        EXPECT_EQ(r.file, QStringLiteral("R.sum"));
        fields << fieldsOf(r);
    }
    EXPECT_EQ(fields, GetParam().rows);
}

// Each instance is named after its case's name field by the last argument, so a failing case shows
// up as, for example, emptyText.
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
        // An archive keeps no keys: two pupils' tests open at once leave the
        // final record to nobody.
        RowsCase{"overlappingTestsOfTwoPupils",
                 header() + header(QStringLiteral("Ткач"), QStringLiteral("Іра")) + finalRecord(),
                 {[] {
                      // The first pupil's header-only row with kAmbiguous in place of kUnfinished;
                      // compare testLeftBeforeEnd, where two open headers of the same pupil leave
                      // the earlier one unfinished instead.
                      QStringList r = kHeaderOnly;
                      r.last() = ResultsCli::kAmbiguous;
                      return r;
                  }(),
                  {QStringLiteral("9-А"),
                   QStringLiteral("Ткач"),
                   QStringLiteral("Іра"),
                   kStamp,
                   {},
                   {},
                   {},
                   {},
                   ResultsCli::kAmbiguous},
                  [] {
                      // The final record keeps its result cells, but with two different pupils'
                      // tests open it is marked kAmbiguous rather than kNoSignIn.
                      QStringList r = kFinalOnly;
                      r.last() = ResultsCli::kAmbiguous;
                      return r;
                  }()}},
        RowsCase{"nameSplitAtFirstSpace",
                 header(QStringLiteral("Шевченко"), QStringLiteral("Анна Марія")),
                 {{QStringLiteral("9-А"),
                   QStringLiteral("Шевченко"),
                   QStringLiteral("Анна Марія"),
                   kStamp,
                   {},
                   {},
                   {},
                   {},
                   ResultsCli::kUnfinished}}},
        RowsCase{
            "emptyNames",
            header(QString(), QString()),
            {{QStringLiteral("9-А"), {}, {}, kStamp, {}, {}, {}, {}, ResultsCli::kUnfinished}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CsvFieldCase {
    const char* name;
    // Raw cell text as it would come from a record.
    QString value;
    // Exact text csvField must return, surrounding quotes and guard apostrophe included.
    QString quoted;
};

void PrintTo(const CsvFieldCase& c, std::ostream* os) { *os << c.name; }

class CsvFieldTest : public testing::TestWithParam<CsvFieldCase> {};

// The cases trace csvField's rules: a leading =, +, -, @ or tab gets an apostrophe in front; a
// comma, double quote, CR or LF anywhere wraps the field in double quotes with inner quotes
// doubled; the guard is added first, so a value starting with CR then =1 becomes apostrophe, CR,
// =1 and is then quoted because of its CR, while apostrophes and inner dashes pass through
// untouched.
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
        CsvFieldCase{"lineFeed", QStringLiteral("a\nb"), QStringLiteral("\"a\nb\"")},
        CsvFieldCase{"dashInsideLeftAlone", QStringLiteral("9-А"), QStringLiteral("9-А")},
        CsvFieldCase{"equalsFormula", QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
        CsvFieldCase{"plusFormula", QStringLiteral("+380"), QStringLiteral("'+380")},
        CsvFieldCase{"minusFormula", QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        CsvFieldCase{"atFormula", QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        CsvFieldCase{"leadingTab", QStringLiteral("\t=1"), QStringLiteral("'\t=1")},
        CsvFieldCase{"leadingCarriageReturnQuotedAfterGuard", QStringLiteral("\r=1"),
                     QStringLiteral("\"'\r=1\"")},
        CsvFieldCase{"formulaWithCommaGuardedInsideQuotes",
                     QStringLiteral("=HYPERLINK(\"x\",\"y\")"),
                     QStringLiteral("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the command ------------------------------------------------------------

namespace {

// A folder with a results file written under the logon name "!" (key 33,
// which puts CR LF inside the header of "Галина"), its archive, and an empty file.
class CliFolder {
public:
    // Writes header, final, header scrambled with the key of logon name "!", giving one complete
    // test followed by one unfinished one; the archive is made from those same scrambled bytes
    // with the same key, so both files carry the same three records.
    CliFolder() {
        const int key = lineKey(QStringLiteral("!"));
        appendRecord(results(), header(), key);
        appendRecord(results(), finalRecord(), key);
        appendRecord(results(), header(), key);
        writeAll(path(QStringLiteral("Archive.sum")), archiveBytes(readAll(results()), key));
        writeAll(path(QStringLiteral("Empty.sum")), {});
    }
    // Path of a file inside the temporary folder whether or not it exists; the missing-file cases
    // rely on this for None.sum.
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString results() const { return path(QStringLiteral("Results.sum")); }
    QString folder() const { return dir_.path(); }

private:
    // QTemporaryDir removes the folder and its contents when the CliFolder goes out of scope, so
    // each test starts from fresh files.
    QTemporaryDir dir_;
};

// The byte-order mark leads the file.
const QString kCsvHeader =
    QChar(0xFEFF) +
    QStringLiteral(
        "Файл,Клас,Прізвище,Ім'я,Початок,Кількість завдань,Правильних відповідей,Оцінка,"
        "Кінець,Стан\r\n");

// The two CSV rows expected from CliFolder's records, each led by the path exactly as given on the
// command line: the complete test, then the trailing header as an unfinished row with four empty
// cells before its status.
QString csvRows(const QString& file) {
    return file + QStringLiteral(",9-А,Коваленко,Галина,") + kStamp + QStringLiteral(",24,19,10,") +
           kStamp + QStringLiteral(",завершено\r\n") + file +
           QStringLiteral(",9-А,Коваленко,Галина,") + kStamp +
           QStringLiteral(",,,,,незавершено\r\n");
}

// The plain display of CliFolder's records: the same logical text with each CR turned into LF,
// which is what the command prints both for the scrambled file read with its key and for its
// archive.
QString printed() {
    QString text = header() + finalRecord() + header();
    text.replace(kCr, QLatin1Char('\n'));
    return text;
}

}  // namespace

struct RunCase {
    const char* name;
    QStringList args;  // "%1" is the test folder
    // Value run must return; the cases below use 0 for success, 1 when a named file cannot be read
    // and 2 for bad arguments.
    int exitCode;
    QString out;  // "%1" is the test folder; ignored when null
    // Text stderr must contain; when empty, stderr must be entirely empty.
    QString errPart;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CliRunTest : public testing::TestWithParam<RunCase> {};

// Replaces %1 in every argument and in the expected stdout with the temporary folder path, so
// paths echoed in CSV rows match what was passed; stdout is compared as UTF-8 bytes.
TEST_P(CliRunTest, ExitCodeAndOutput) {
    const RunCase& c = GetParam();
    CliFolder folder;
    QStringList args;
    for (const QString& a : c.args)
        args << QString(a).replace(QStringLiteral("%1"), folder.folder());

    QByteArray out;
    QByteArray err;
    EXPECT_EQ(ResultsCli::run(args, out, err), c.exitCode);
    // QString("") is not null, so the failing cases still demand that nothing reached stdout.
    if (!c.out.isNull()) {
        // Bytes, not text: decoding would drop a byte-order mark.
        EXPECT_EQ(out, QString(c.out).replace(QStringLiteral("%1"), folder.folder()).toUtf8());
    }
    if (c.errPart.isEmpty()) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
        EXPECT_TRUE(QString::fromUtf8(err).contains(c.errPart)) << err.toStdString();
    }
}

// Options covered: --key-from NAME and --key-from=NAME with the last one winning, --plain for
// archives, --csv to allow several files; --plain with a key, two files without --csv, a trailing
// --key-from, no file and unknown options exit 2, while --help, -h and --version print their texts
// with 0. With --csv, a file that cannot be read sets exit 1, yet rows from the other files still
// follow the header.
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
        // An archive is plain text; a results file read as one would print its
        // scrambled bytes.
        RunCase{"plainRefusesScrambledFile",
                {QStringLiteral("--plain"), QStringLiteral("%1/Results.sum")},
                1,
                QString(""),
                QStringLiteral("Файл зашифровано, це не архів: ")},
        RunCase{"csvPlainRefusesScrambledFileAndGoesOn",
                {QStringLiteral("--csv"), QStringLiteral("--plain"),
                 QStringLiteral("%1/Results.sum"), QStringLiteral("%1/Archive.sum")},
                1,
                kCsvHeader + csvRows(QStringLiteral("%1/Archive.sum")),
                QStringLiteral("Прочитайте його без --plain.")},
        RunCase{"help", {QStringLiteral("--help")}, 0, ResultsCli::usageText(), {}},
        RunCase{"helpShort", {QStringLiteral("-h")}, 0, ResultsCli::usageText(), {}},
        RunCase{"version", {QStringLiteral("--version")}, 0, ResultsCli::versionText(), {}},
        RunCase{"lastKeyCounts",
                {QStringLiteral("--key-from"), QStringLiteral("nobody"),
                 QStringLiteral("--key-from=!"), QStringLiteral("%1/Results.sum")},
                0,
                printed(),
                {}},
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

// Runs the built binary from the directory named by the environment variable to check what run
// cannot: the process exit code and that stdout carries UTF-8 bytes; a missing file must exit 1
// with nothing on stdout and the reason on stderr.
TEST(CliProgram, BuiltBinaryWritesUtf8AndFailsNonZero) {
    const QString program =
        qEnvironmentVariable("CHEMARIN_PROGRAM_DIR") + QStringLiteral("/chemarin-results");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    CliFolder folder;

    QProcess ok;
    ok.start(program, {QStringLiteral("--key-from"), QStringLiteral("!"), folder.results()});
    // Waits at most 30 seconds, so a hung program fails the assertion instead of blocking the
    // suite.
    ASSERT_TRUE(ok.waitForFinished(30000));
    EXPECT_EQ(ok.exitCode(), 0);
    EXPECT_EQ(ok.readAllStandardOutput(), printed().toUtf8());

    QProcess missing;
    missing.start(program, {folder.path(QStringLiteral("None.sum"))});
    ASSERT_TRUE(missing.waitForFinished(30000));
    EXPECT_EQ(missing.exitCode(), 1);
    EXPECT_TRUE(missing.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(missing.readAllStandardError())
                    .contains(QStringLiteral("Файл результатів не знайдено: ")));
}

// A pupil types the class and names, so a formula can reach the spreadsheet.
TEST(CliCsv, PupilTypedFormulaIsGuardedInTheExport) {
    // Writes only a header whose class and both names start with formula characters; without a
    // final record the row is unfinished, and each of those three cells gains a leading apostrophe
    // in the export while the path and stamp do not.
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("Results.sum"));
    const int key = lineKey(QStringLiteral("!"));
    appendRecord(results,
                 buildHeaderRecord(QStringLiteral("=1+2"), QStringLiteral("@cmd"),
                                   QStringLiteral("-5"), fixedTime()),
                 key);
    QByteArray out;
    QByteArray err;
    ASSERT_EQ(ResultsCli::run({QStringLiteral("--csv"), QStringLiteral("--key-from=!"), results},
                              out, err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, (kCsvHeader + results + QStringLiteral(",'=1+2,'@cmd,'-5,") + kStamp +
                    QStringLiteral(",,,,,незавершено\r\n"))
                       .toUtf8());
}

// Ties the help text to the code: it must list the guarded characters and describe exit codes 0 to
// 3, each written as the digit followed by a space and a dash.
TEST(CliHelp, NamesTheFormulaGuardAndEveryExitCode) {
    const QString help = ResultsCli::usageText();
    EXPECT_TRUE(help.contains(QStringLiteral("=, +, -, @"))) << help.toStdString();
    for (const char* code : {"0 -", "1 -", "2 -", "3 -"})
        EXPECT_TRUE(help.contains(QLatin1String(code))) << code;
}

struct WriteCase {
    const char* name;
    // Output path; %1 is replaced with a temporary folder.
    QString path;
    // Whether writeFully must report success for this path.
    bool ok;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteFullyTest : public testing::TestWithParam<WriteCase> {};

// Opens the path with stdio and hands the stream to writeFully: for a regular file it must return
// true, leave the reason empty and have written every byte; /dev/full, where Linux fails each
// write for lack of space, must give false and a non-empty reason.
TEST_P(WriteFullyTest, ReportsWhetherEveryByteWasWritten) {
    QTemporaryDir dir;
    const QString path = QString(GetParam().path).replace(QStringLiteral("%1"), dir.path());
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(stream, nullptr) << path.toStdString();
    // More than one stdio buffer, so part of it is written before the flush.
    const QByteArray bytes(100000, 'x');
    QString reason;
    EXPECT_EQ(ResultsCli::writeFully(stream, bytes, &reason), GetParam().ok);
    std::fclose(stream);
    if (GetParam().ok) {
        EXPECT_TRUE(reason.isEmpty());
        EXPECT_EQ(readAll(path), bytes);
    } else {
        EXPECT_FALSE(reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, WriteFullyTest,
                         testing::Values(WriteCase{"regularFile", QStringLiteral("%1/out"), true},
                                         WriteCase{"fullDevice", QStringLiteral("/dev/full"),
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Path of the built program under the directory named by the environment variable; if the variable
// is unset the path lands directly under the root directory and the process fails to start.
QString resultsProgram() {
    return qEnvironmentVariable("CHEMARIN_PROGRAM_DIR") + QStringLiteral("/chemarin-results");
}

}  // namespace

class CliProgramOutputTest : public testing::TestWithParam<QStringList> {};

// Sends the program's stdout to /dev/full so its writes fail; the program must still exit
// normally, not crash, with kOutputFailed and the message on stderr, whether it was printing
// records, CSV or only the version text.
TEST_P(CliProgramOutputTest, FullDiskFailsWithMessage) {
    CliFolder folder;
    QProcess run;
    run.setStandardOutputFile(QStringLiteral("/dev/full"));
    run.start(resultsProgram(), QStringList(GetParam()) << folder.results());
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), ResultsCli::kOutputFailed);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError())
                    .contains(QStringLiteral("не вдалося записати вивід")));
}

INSTANTIATE_TEST_SUITE_P(Commands, CliProgramOutputTest,
                         testing::Values(QStringList{QStringLiteral("--key-from=!")},
                                         QStringList{QStringLiteral("--csv"),
                                                     QStringLiteral("--key-from=!")},
                                         QStringList{QStringLiteral("--version")}),
                         [](const auto& info) {
                             // gtest names allow only letters, digits and underscores, so dashes,
                             // "!" and "=" are removed from the joined arguments: --csv with
                             // --key-from=! becomes csvkeyfrom.
                             return info.param.join(QString())
                                 .remove(QLatin1Char('-'))
                                 .remove(QLatin1Char('!'))
                                 .remove(QLatin1Char('='))
                                 .toStdString();
                         });

// What a teacher's script reads: Python's csv module, told the file may start
// with a byte-order mark, sees the same cells as a spreadsheet.
TEST(CliCsv, PythonCsvModuleReadsTheExport) {
    // Lets the real program write the CSV to a file, because a file opened as text by Python must
    // see exactly the bytes a spreadsheet would.
    CliFolder folder;
    const QString csvPath = folder.path(QStringLiteral("class.csv"));
    QProcess run;
    run.setStandardOutputFile(csvPath);
    run.start(resultsProgram(),
              {QStringLiteral("--csv"), QStringLiteral("--key-from=!"), folder.results()});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0);
    // EF BB BF is the UTF-8 form of U+FEFF, the mark kCsvHeader starts with.
    EXPECT_TRUE(readAll(csvPath).startsWith("\xEF\xBB\xBF"));

    QProcess python;
    // utf-8-sig drops the leading mark and newline='' leaves the CRLF row ends to the csv reader;
    // each row is printed without its first cell, the file path, joined with '|'.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    for row in csv.reader(f):\n"
                                 "        print('|'.join(row[1:]))\n"),
                  csvPath});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The header names without the file column, then the complete row and the unfinished one; the
    // empty result cells show up as consecutive bars.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QStringLiteral("Клас|Прізвище|Ім'я|Початок|Кількість завдань|"
                             "Правильних відповідей|Оцінка|Кінець|Стан\n"
                             "9-А|Коваленко|Галина|") +
                  kStamp + QStringLiteral("|24|19|10|") + kStamp +
                  QStringLiteral("|завершено\n9-А|Коваленко|Галина|") + kStamp +
                  QStringLiteral("|||||незавершено\n"));
}

// Pupils under their own accounts: each row read with its writer's key,
// whoever runs the command.
TEST(CliSeveralAccounts, CsvHasOneRowPerTestWhoeverWroteIt) {
    // A prepared file with three complete tests written under keys 12, 66 and 100; the loop reads
    // it as "!" and as "teacher", and both must give the same three rows with an empty stderr.
    const QString file = QStringLiteral(RECORDS_DATA_DIR "/three_accounts_keys_12_66_100.sum");
    const QString stamp = QStringLiteral("13.07.2009 14:35:22");
    for (const QString& reader : {QStringLiteral("!"), QStringLiteral("teacher")}) {
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(
            ResultsCli::run({QStringLiteral("--csv"), QStringLiteral("--key-from"), reader, file},
                            out, err),
            0);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(
            out, (kCsvHeader + QStringLiteral("%1,9-А,Коваленко,Галина,%2,24,19,10,%2,завершено\r\n"
                                              "%1,9-Б,Кравець,Олекса,%2,30,30,12,%2,завершено\r\n"
                                              "%1,10-В,Шевчук,Ярина,%2,5,1,3,%2,завершено\r\n")
                                   .arg(file, stamp))
                     .toUtf8());
    }
}

// Two pupils on separate accounts sign in at once and finish in the other
// order: each final record belongs to its own writer's test, not to the header
// just before it.
struct InterleavedCase {
    const char* name;
    // Logon name of the second pupil; giving the same name as the first gives both the same key.
    const char* secondAccount;
    QString expectedRows;  // %1 file, %2 stamp
};

class CliInterleavedTest : public testing::TestWithParam<InterleavedCase> {};

// Appends the first pupil's header, then the second's, then the second pupil's final record before
// the first's, each under its writer's key, and exports the file as "teacher".
TEST_P(CliInterleavedTest, FinalRecordsPairWithTheirWritersTest) {
    const InterleavedCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Results.sum"));
    const int first = lineKey(QStringLiteral("pupil-a"));
    const int second = lineKey(QString::fromLatin1(c.secondAccount));
    // Each helper returns appendRecord's ok flag, so a failed write stops the test before the
    // export is compared.
    const auto header = [&](const char* surname, int key) {
        return appendRecord(file,
                            buildHeaderRecord(QStringLiteral("9-А"), QString::fromUtf8(surname),
                                              QStringLiteral("Іра"), fixedTime()),
                            key)
            .ok;
    };
    const auto final = [&](int correct, int grade, int key) {
        return appendRecord(file, buildFinalRecord(10, correct, grade, fixedTime()), key).ok;
    };
    ASSERT_TRUE(header("Бойко", first));
    ASSERT_TRUE(header("Ткач", second));
    ASSERT_TRUE(final(10, 12, second));
    ASSERT_TRUE(final(3, 4, first));

    QByteArray out;
    QByteArray err;
    ASSERT_EQ(ResultsCli::run({QStringLiteral("--csv"), QStringLiteral("--key-from"),
                               QStringLiteral("teacher"), file},
                              out, err),
              0)
        << err.toStdString();
    EXPECT_EQ(out, (kCsvHeader + c.expectedRows.arg(file, kStamp)).toUtf8());
}

// With separate keys, each final record joins the header written under its key, and rows still
// come out in header order even though the second pupil finished first; with one shared key, both
// headers and both finals are marked неоднозначно, the headers first and then the finals in file
// order.
INSTANTIATE_TEST_SUITE_P(
    Accounts, CliInterleavedTest,
    testing::Values(InterleavedCase{"separateAccounts", "pupil-b",
                                    QStringLiteral("%1,9-А,Бойко,Іра,%2,10,3,4,%2,завершено\r\n"
                                                   "%1,9-А,Ткач,Іра,%2,10,10,12,%2,завершено\r\n")},
                    // Two machines under one account: the file cannot tell
                    // whose grade is whose, so it gives them to nobody.
                    InterleavedCase{"oneSharedAccount", "pupil-a",
                                    QStringLiteral("%1,9-А,Бойко,Іра,%2,,,,,неоднозначно\r\n"
                                                   "%1,9-А,Ткач,Іра,%2,,,,,неоднозначно\r\n"
                                                   "%1,,,,,10,10,12,%2,неоднозначно\r\n"
                                                   "%1,,,,,10,3,4,%2,неоднозначно\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that read wrong once ---------------------------------------------

namespace {

// Path of a fixture in the records data folder: its name followed by .sum, .expected.txt or
// .expected.csv.
QString fixturePath(const char* name, const char* extension) {
    return QStringLiteral(RECORDS_DATA_DIR "/") + QLatin1String(name) + QLatin1String(extension);
}

}  // namespace

struct FixtureCase {
    const char* name;
    const char* reader;  // the logon name of whoever reads the file
};

// Adds the reader to the printed name, since one fixture runs under several readers.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name << " read by " << c.reader; }

class FixtureReadTest : public testing::TestWithParam<FixtureCase> {};

// The display text and the export each fixture must give (written beside it
// by make_fixtures.py from the plain records), whoever reads it.
TEST_P(FixtureReadTest, ShowsAndExportsEveryRecordWhole) {
    const FixtureCase& c = GetParam();
    const QString file = fixturePath(c.name, ".sum");
    const QString expectedText = QString::fromUtf8(readAll(fixturePath(c.name, ".expected.txt")));
    const QString expectedCsv = QString::fromUtf8(readAll(fixturePath(c.name, ".expected.csv")));
    // A missing or empty expected file stops the test here rather than letting a comparison run
    // against nothing.
    ASSERT_FALSE(expectedText.isEmpty());

    // Reads the fixture with the reader's key and compares its text, CR turned into LF, with the
    // expected display file.
    const ReadResult read = readResultsText(file, lineKey(QString::fromUtf8(c.reader)));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(QString(read.text).replace(kCr, QLatin1Char('\n')), expectedText);

    QByteArray out;
    QByteArray err;
    ASSERT_EQ(ResultsCli::run({QStringLiteral("--csv"), QStringLiteral("--key-from"),
                               QString::fromUtf8(c.reader), file},
                              out, err),
              0)
        << err.toStdString();
    // Splits the export at CRLF, drops empty pieces and the header row, and strips each row's
    // leading path and comma, so what remains can be compared with the expected CSV, whose rows
    // end in LF and carry no file column.
    QStringList rows = QString::fromUtf8(out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    rows.removeFirst();  // the header row
    for (QString& row : rows) {
        ASSERT_TRUE(row.startsWith(file + QLatin1Char(','))) << row.toStdString();
        row.remove(0, file.size() + 1);
    }
    EXPECT_EQ(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'), expectedCsv);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureReadTest,
    testing::Values(FixtureCase{"colliding_keys_overlapping_tests_olena_petro_key_14", "olena"},
                    FixtureCase{"colliding_keys_overlapping_tests_olena_petro_key_14", "teacher"},
                    FixtureCase{"colliding_keys_one_after_another_key_14", "teacher"},
                    FixtureCase{"colliding_keys_pupil01_pupil10_three_overlap_then_one", "pupil01"},
                    FixtureCase{"same_pupil_signs_in_twice_key_14", "teacher"},
                    FixtureCase{"typed_letters_end_a_line_in_the_class_key_20", "teacher"},
                    // Key 20 is the writer's: its own key is tried first.
                    FixtureCase{"typed_letters_end_a_line_in_the_class_key_20", "\x14"},
                    FixtureCase{"typed_letters_forge_a_final_record_key_20", "teacher"},
                    FixtureCase{"typed_letters_forge_a_final_record_key_20", "\x14"},
                    FixtureCase{"cr_only_line_ends_keys_66_63_12", "teacher"},
                    FixtureCase{"cr_only_line_ends_keys_66_63_12", "B"},  // key 66
                    FixtureCase{"lf_only_line_ends_keys_66_63_12", "teacher"},
                    FixtureCase{"lf_only_line_ends_keys_66_63_12", "?"},  // key 63
                    FixtureCase{"crlf_line_ends_keys_66_63_12", "teacher"}),
    [](const auto& info) {
        // A reader whose first byte sorts before 'A' cannot appear in a test name, so it is shown
        // by its key: "?" becomes 63 and the control character reader becomes 20, while "B" and
        // lower-case names are kept as they are.
        return std::string(info.param.name) + "_" +
               (QByteArray(info.param.reader).at(0) < 'A'
                    ? std::to_string(lineKey(QString::fromUtf8(info.param.reader)))
                    : std::string(info.param.reader));
    });

// A test still open after the window of later rows is written as unfinished;
// a final record that comes for it afterwards goes to nobody rather than to
// whichever test is open then.
TEST(CliPairing, FinalRecordAfterItsTestWasWrittenGoesToNobody) {
    // Feeds parts to the pairing by hand, with a window of 2 and a sink that records surname,
    // grade and status of each row as it is written.
    QStringList written;
    ResultsCli::TestPairing pairing(
        QStringLiteral("R.sum"),
        [&written](const ResultsCli::TestRow& r) {
            written << r.surname + '|' + r.grade + '|' + r.status;
        },
        2);
    const auto header = [&](int key, const char* surname) {
        ResultsCli::TestPart part;
        part.key = key;
        part.surname = QString::fromUtf8(surname);
        pairing.add(part);
    };
    const auto final = [&](int key, const char* grade) {
        ResultsCli::TestPart part;
        part.final = true;
        part.key = key;
        part.grade = QString::fromUtf8(grade);
        pairing.add(part);
    };
    // Keys 1, 2 and 3 are all different, so the final with key 2 joins the second header; the
    // third header leaves three rows waiting, more than the window of 2, so the first is written
    // unfinished, and the final with key 1 then has no open test of its key and comes out last,
    // marked неоднозначно.
    header(1, "Бойко");
    header(2, "Ткач");
    final(2, "7");
    header(3, "Мороз");  // three rows waiting: Бойко's is written
    final(1, "12");
    pairing.finish();
    EXPECT_EQ(
        written,
        (QStringList{QStringLiteral("Бойко||незавершено"), QStringLiteral("Ткач|7|завершено"),
                     QStringLiteral("Мороз||незавершено"), QStringLiteral("|12|неоднозначно")}));
}

class CliArchiveLineEndsTest : public testing::TestWithParam<const char*> {};

// An archive whose line ends a copy or an editor changed prints the same.
TEST_P(CliArchiveLineEndsTest, PlainArchivePrintsEveryLineOnce) {
    // The CliFolder archive ends each line with CRLF while a record's own CR sits right before it,
    // giving CR CR LF; rewriting every CRLF as the case's line end turns that into CR CR or CR LF,
    // and the plain output must still equal printed().
    CliFolder folder;
    QByteArray archive = readAll(folder.path(QStringLiteral("Archive.sum")));
    // Makes sure the CR CR LF sequence is present; without it all three line-end variants would
    // test nothing special.
    ASSERT_TRUE(archive.contains("\r\r\n"));
    archive.replace("\r\n", GetParam());
    const QString path = folder.path(QStringLiteral("Changed.sum"));
    ASSERT_TRUE(writeAll(path, archive));
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(ResultsCli::run({QStringLiteral("--plain"), path}, out, err), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(out), printed());
}

INSTANTIATE_TEST_SUITE_P(LineEnds, CliArchiveLineEndsTest, testing::Values("\r\n", "\r", "\n"),
                         [](const auto& info) {
                             // Maps each line end to a name gtest accepts, since the raw control
                             // characters are not allowed in test names.
                             const std::string end = info.param;
                             return end == "\r\n" ? std::string("crLf")
                                    : end == "\r" ? std::string("crOnly")
                                                  : std::string("lfOnly");
                         });
