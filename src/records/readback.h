#pragma once

// Reading a results file back: its display text, its records line by line
// and its unscrambled archive. Every record is read with its writer's key;
// the key given is the reader's own, tried first. Files of any size are read
// a piece at a time.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>

// The display text of a results file: every logical line ending with CR.
struct ReadResult {
    bool ok = false;
    QString text;
    QString error;
};
ReadResult readResultsText(const QString& path, int key);
ReadResult readResultsText(const QString& path);

// The same display text in consecutive pieces, for a reader that shows or
// writes it as it comes: the file is never held whole. `piece` returns false
// to stop reading. Gives the description of a failure (a missing, unreadable
// or empty file), or an empty text.
QString readResultsDisplay(const QString& path, int key,
                           const std::function<bool(QStringView)>& piece);

// What an export sees of a results file: each record with its writer's key
// and its logical lines, in file order. A record no key explains has no
// lines. A logical line longer than kMaxLineLength characters is cut there.
class ResultsRecordVisitor {
public:
    virtual ~ResultsRecordVisitor() = default;
    virtual void beginRecord(int writerKey) = 0;
    virtual void line(const QString& text) = 0;  // without its CR
    virtual void endRecord() = 0;
};
inline constexpr qsizetype kMaxLineLength = 1 << 16;
QString visitResultsRecords(const QString& path, int key, ResultsRecordVisitor& visitor);

// The display text of a results file's content in memory, as cp1251 bytes
// (empty for empty content).
QByteArray resultsDisplayBytes(const QByteArray& fileContent, int key);
// The unscrambled archive content for a results file's content: every logical
// line with its CR, followed by CR LF.
QByteArray archiveBytes(const QByteArray& fileContent, int key);

// Does this file content begin with a record scrambled under a key other than
// 0, the only key whose records read as plain text?
bool beginsScrambled(const QByteArray& head);
