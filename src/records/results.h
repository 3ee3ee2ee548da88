#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "resultslock.h"
// The read side of the results file.
#include "readback.h"

inline constexpr const char* kResultsFileName = "Results.sum";
inline constexpr qint64 kResultsSizeLimit = 3072000;

// Key 0..100 from the code-page-1251 code sum of a logon name.
int lineKey(const QString& logonName);
// The key of the user running the program.
int currentLineKey();

// Byte-wise scrambling of a cp1251 record (same length).
QByteArray scrambleLine(const QByteArray& plain, int key);
QByteArray unscrambleLine(const QByteArray& scrambled, int key);

// "dd.MM.yyyy HH:mm:ss", whatever the system locale.
QString dateTimeText(const QDateTime& when);
// Archive path: folder + "/Results" + stamp ("." and ":" -> "_") + ".sum".
QString archivePath(const QString& folder, const QDateTime& when);

// Characters that must never reach a record from a typed field: C0 and C1
// controls, DEL, and the Unicode line and paragraph separators. Any of them
// could end a logical line and let typed text pose as a record of its own.
bool isRecordBreakingChar(QChar c);
QString withoutRecordBreakingChars(const QString& text);

// Plain records; every logical line ends with CR. The header's typed fields
// lose their record-breaking characters.
QString buildHeaderRecord(const QString& schoolClass, const QString& surname,
                          const QString& firstName,
                          const QDateTime& when = QDateTime::currentDateTime());
QString buildFinalRecord(int taskTotal, int correct, int grade,
                         const QDateTime& when = QDateTime::currentDateTime());

// Success, or a Ukrainian description of what went wrong.
struct RecordsResult {
    bool ok = true;
    QString error;
};

// One physical line (scrambled record + CR LF), appended in one write under
// the results lock and flushed to disk; a missing file is created with bits
// that let the folder's group share it. A file left without a final CR LF
// gets one first, so the record starts its own line. A symbolic link, FIFO or
// anything but a regular file under the results name is refused, never
// followed.
RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key,
                           const LockWait& wait);
RecordsResult appendRecord(const QString& path, const QString& plainRecord, int key);
RecordsResult appendRecord(const QString& path, const QString& plainRecord);

struct RecordsOptions {
    LockWait wait;
    qint64 sizeLimit = kResultsSizeLimit;
    // Empty the results file in place once the archive is on disk, instead of
    // deleting it, so it keeps its owner and bits.
    bool truncateInPlace = false;
};

// Moves a results file above the size limit into a dated, unscrambled archive.
// `notify` receives the message to show before it does so; the archive is
// named after `clock` read once the message is closed. Appends and rotations
// of every copy sharing the folder exclude each other through a lock file
// beside the results file. Any failure leaves the results file as it was;
// one that is known before the message replaces it. Archives are created
// under a name nobody holds yet, never through a planted link.
struct RotationResult {
    bool rotated = false;
    QString archivePath;
    QString error;  // set when a rotation was due but failed
};
RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock,
                                 const RecordsOptions& options);
RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const std::function<QDateTime()>& clock,
                                 qint64 sizeLimit = kResultsSizeLimit);
RotationResult rotateResultsFile(const QString& path, int key,
                                 const std::function<void(const QString&)>& notify,
                                 const QDateTime& when = QDateTime::currentDateTime());
