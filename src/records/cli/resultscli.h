#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

// The command-line companion that lets a teacher print or export results
// files and their archives outside the program. It reads any file a piece at
// a time and writes as it reads.
namespace ResultsCli {

// What the status column says of a test.
inline const QString kComplete = QStringLiteral("завершено");
inline const QString kUnfinished = QStringLiteral("незавершено");
// A final record that no sign-in of its writer precedes (an administrator's test).
inline const QString kNoSignIn = QStringLiteral("без реєстрації");
// The file cannot tell whose test a final record ended: its grade goes to nobody.
inline const QString kAmbiguous = QStringLiteral("неоднозначно");

// One test as found in a results file. A test left before its end has empty
// final fields; a final record given to no test has empty header fields.
struct TestRow {
    QString file;
    QString schoolClass;
    QString surname;
    QString firstName;
    QString start;
    QString taskTotal;
    QString correct;
    QString grade;
    QString end;
    QString status;
};

// A header record (sign-in) or a final record as read, with its writer's key.
struct TestPart {
    bool final = false;
    int key = 0;
    QString schoolClass, surname, firstName, start;  // header
    QString taskTotal, correct, grade, end;          // final
};

// Turns logical lines into header and final records by their fixed
// beginnings. The "Учень: " line joins surname and first name with one space;
// it is split at its first space, because a first name with a space ("Анна
// Марія") is likelier than a surname with one.
class PartParser {
public:
    explicit PartParser(std::function<void(const TestPart&)> out) : m_out(std::move(out)) {}
    void line(const QString& text, int key);
    // The end of a record: what was read of it goes out.
    void flush();

private:
    void startPart(bool final, int key);
    std::function<void(const TestPart&)> m_out;
    TestPart m_part;
    bool m_open = false;
};

// Gives final records to tests, one row per test, in the order of their first
// record. A final record completes a test only when the file proves whose it
// is: its writer's key has exactly one test open. One key stands for many
// accounts (the key is a sum of a logon name's codes) and for one account
// signed in on several machines, so with two tests of the key open a final
// record is shown on a row of its own, "неоднозначно", and the open tests are
// marked the same. A pupil who signs in again under the same key has left the
// earlier test. Rows are written as soon as nothing can change them; a test
// still open after `window` later rows is written as unfinished then, and a
// final record that would complete it later goes on a row of its own.
class TestPairing {
public:
    TestPairing(QString file, std::function<void(const TestRow&)> onRow, qsizetype window = 10000);
    void add(const TestPart& part);
    // The end of the file: tests still open were left before their end.
    void finish();

private:
    struct Slot {
        TestRow row;
        bool settled = false;
    };
    // The tests of one key that may still get their final record: those
    // already marked ambiguous are only counted, their rows being written.
    struct Group {
        std::vector<qint64> open;    // not yet marked
        qint64 ambiguousOpen = 0;    // marked
        qint64 finishedUnknown = 0;  // final records of the marked given to nobody
    };
    Slot* slot(qint64 index);
    void push(TestRow row, bool settled);
    void emitReady();

    QString m_file;
    std::function<void(const TestRow&)> m_emit;
    qsizetype m_window;
    std::deque<Slot> m_slots;
    qint64 m_first = 0;  // index of m_slots.front() among all rows of the file
    std::unordered_map<int, Group> m_groups;
};

// The tests in a display text (every logical line ending with CR), all read
// as of one writer.
QList<TestRow> testsFromText(const QString& file, const QString& displayText);

// True for a text a spreadsheet would take as a formula (=, +, -, @, TAB, CR first).
bool startsLikeFormula(const QString& value);
// One field quoted the RFC 4180 way where it needs it; a field that starts like
// a formula gets a leading apostrophe first, the usual spreadsheet guard.
QString csvField(const QString& value);
// A byte-order mark and the header row, ending with CR LF.
QString csvHeader();
// One row, ending with CR LF.
QString csvRow(const TestRow& row);
// The header and one row per test.
QString csvText(const QList<TestRow>& rows);

// Where the command writes; a failed write stops it.
class Output {
public:
    virtual ~Output() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // Everything written reaches its destination.
    virtual bool finish() = 0;
    // Why the last write or finish failed.
    QString failure;
};

// Collects the output in memory.
class BufferOutput final : public Output {
public:
    explicit BufferOutput(QByteArray& bytes) : m_bytes(bytes) {}
    bool write(const QByteArray& bytes) override {
        m_bytes += bytes;
        return true;
    }
    bool finish() override { return true; }

private:
    QByteArray& m_bytes;
};

// Writes to a stdio stream.
class StreamOutput final : public Output {
public:
    explicit StreamOutput(std::FILE* stream) : m_stream(stream) {}
    bool write(const QByteArray& bytes) override;
    bool finish() override;

private:
    std::FILE* m_stream;
};

// Runs the command with its arguments (program name excluded); UTF-8 output
// goes to `out`, messages to `err`. Returns the exit code: 0 done,
// 1 a file could not be read (or is not what --plain reads), 2 wrong usage,
// 3 the output could not be written.
int run(const QStringList& args, Output& out, QByteArray& err);
int run(const QStringList& args, QByteArray& out, QByteArray& err);

inline constexpr int kOutputFailed = 3;

QString usageText();
QString versionText();

// Writes and flushes all bytes; false with the system's reason when the stream
// refuses them (a full disk, /dev/full, a closed pipe).
bool writeFully(std::FILE* stream, const QByteArray& bytes, QString* error);

}  // namespace ResultsCli
