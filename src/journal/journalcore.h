#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "results.h"

// The work of the class folder's writer, apart from how it is started: the
// set-user-ID program (main.cpp) fixes the folder from the system
// configuration and the caller from the real user ID; tests call this with a
// folder of their own.
namespace Journal {

enum Exit : int {
    Ok = 0,
    No = 1,           // check-admin: the name does not match
    Usage = 2,        // unknown subcommand or arguments
    NoAdminName = 3,  // no administrator name is set for the class
    BadInput = 4,     // the input is not what the subcommand takes
    Failed = 5,       // a file operation failed; the message says which and why
    Refused = 6,      // the caller may not do this
    Busy = 7,         // another writer held the lock past the bound
};

struct Caller {
    uid_t uid = 0;
    QString logonName;    // from the real user ID, never from the caller's word
    bool member = false;  // root or a member of the class's group
};

struct Options {
    QString folder;
    // The class folder is the writer's own: a lock it cannot have is a fault.
    LockWait wait = [] {
        LockWait w;
        w.required = true;
        return w;
    }();
    qint64 sizeLimit = kResultsSizeLimit;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};

struct Reply {
    int code = Ok;
    QByteArray out;  // for standard output
    QString error;   // one line for the caller to show
};

inline constexpr const char* kSettingsFileName = "class.ini";
inline constexpr qint64 kMaxInput = 64 * 1024;

Reply run(const QString& command, const QByteArray& input, const Caller& caller,
          const Options& options);

// Is `plain` a header or final record exactly as the program builds one,
// with fields of sane length and nothing that could break a record?
bool isRecordShaped(const QString& plain);

}  // namespace Journal
