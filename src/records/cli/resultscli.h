#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "results.h"

// The command-line companion that lets a teacher print or export results
// files and their archives outside the program.
namespace ResultsCli {

// One test as found in a results file. A test left before its end has empty
// final fields; a final record without a header (an administrator's test)
// has empty header fields.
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
};

// The display text (every logical line ending with CR) of an archive file,
// which holds plain text with CR LF after each logical line.
QByteArray archiveDisplayBytes(const QByteArray& archiveContent);
// Reads an archive file the way readResultsText reads a results file.
ReadResult readArchiveText(const QString& path);

// The tests in a display text. The "Учень: " line joins surname and first name
// with one space; it is split at its first space, because a first name with a
// space ("Анна Марія") is likelier than a surname with one.
QList<TestRow> testsFromText(const QString& file, const QString& displayText);
// The tests in a results file's records. Pupils signing in at the same time
// under different accounts interleave their records, so a final record
// completes the last open test of its own writer, not simply the one before it.
QList<TestRow> testsFromRecords(const QString& file, const std::vector<ReadRecord>& records);

// True for a text a spreadsheet would take as a formula (=, +, -, @, TAB, CR first).
bool startsLikeFormula(const QString& value);
// One field quoted the RFC 4180 way where it needs it; a field that starts like
// a formula gets a leading apostrophe first, the usual spreadsheet guard.
QString csvField(const QString& value);
// A byte-order mark, the header row and one row per test, each ending with CR LF.
QString csvText(const QList<TestRow>& rows);

// Runs the command with its arguments (program name excluded); UTF-8 output
// goes to `out`, messages to `err`. Returns the exit code: 0 done,
// 1 a file could not be read, 2 wrong usage. (3, output not written, is the
// caller's: see writeFully.)
int run(const QStringList& args, QByteArray& out, QByteArray& err);

inline constexpr int kOutputFailed = 3;

QString usageText();
QString versionText();

// Writes and flushes all bytes; false with the system's reason when the stream
// refuses them (a full disk, /dev/full, a closed pipe).
bool writeFully(std::FILE* stream, const QByteArray& bytes, QString* error);

}  // namespace ResultsCli
