// chemarin-journal: the one program that writes a classroom's class folder.
//
// It is installed set-user-ID and set-group-ID to the system account and
// group "chemarin" (mode 6755), and the class folder belongs to them (2770),
// so pupils reach results and class settings only through the few
// subcommands below, with input that is checked here.
//
// What it trusts, and why:
// - The system configuration compiled in (root-owned, under /etc): it alone
//   names the class folder. Nothing from argv (except the subcommand), the
//   environment or the working folder chooses a path.
// - The real user ID, for who the caller is: the kernel sets it. The logon
//   name (and so the scrambling key) comes from the password database for
//   that ID, never from the caller.
// - The caller's groups as the kernel gave them, to let root and members of
//   the class group (teachers, technicians) set the first administrator name.
// - Nothing else: standard input is limited in size and checked for shape;
//   the real IDs are made equal to the effective ones at once, so the caller
//   can neither signal nor trace the writer; terminal signals are ignored and
//   the writer gets a session of its own; the environment is emptied; files
//   are opened without following links and checked to be regular files.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "classfolder.h"
#include "journalcore.h"

#ifndef CHEMARIN_JOURNAL_CONFIG
#error "CHEMARIN_JOURNAL_CONFIG names the system configuration the writer reads"
#endif

namespace {

int say(int code, const QString& message) {
    if (!message.isEmpty()) std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return code;
}

bool callerIsMember(uid_t uid, gid_t realGid, gid_t classGid) {
    if (uid == 0 || realGid == classGid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == classGid) return true;
    return false;
}

// The class folder must be a real folder of this account, closed to others.
bool folderIsOurs(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & S_IWOTH) == 0;
}

QByteArray readInput(bool* tooLong) {
    QByteArray input;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        input.append(buffer, n);
        if (input.size() > Journal::kMaxInput) {
            *tooLong = true;
            break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    // Who called, before the IDs change.
    const uid_t callerUid = ::getuid();
    const gid_t callerGid = ::getgid();
    const uid_t ownUid = ::geteuid();
    const gid_t ownGid = ::getegid();
    const bool member = callerIsMember(callerUid, callerGid, ownGid);

    if (::setresgid(ownGid, ownGid, ownGid) != 0 || ::setresuid(ownUid, ownUid, ownUid) != 0)
        return say(Journal::Failed, QStringLiteral("Не вдалося змінити ідентифікатори процесу."));
    ::prctl(PR_SET_DUMPABLE, 0);
    ::setsid();
    for (const int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTTOU, SIGTTIN, SIGPIPE, SIGXFSZ})
        ::signal(sig, SIG_IGN);
    ::clearenv();
    ::umask(007);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    if (argc != 2)
        return say(Journal::Usage, QStringLiteral("Використання: chemarin-journal КОМАНДА"));
    const QString command = QString::fromUtf8(argv[1]);

    const QString folder = ClassFolder::fromConfig(QStringLiteral(CHEMARIN_JOURNAL_CONFIG));
    if (folder.isEmpty() || !folderIsOurs(folder)) {
        return say(Journal::Failed,
                   QStringLiteral("Папку класу не налаштовано або вона не належить програмі: %1")
                       .arg(QStringLiteral(CHEMARIN_JOURNAL_CONFIG)));
    }

    const passwd* entry = ::getpwuid(callerUid);
    Journal::Caller caller;
    caller.uid = callerUid;
    caller.logonName = entry && entry->pw_name ? QString::fromUtf8(entry->pw_name) : QString();
    caller.member = member;

    // Only reading the input waits on the caller; a caller that never closes
    // it ends the writer, before any lock or file is touched.
    bool tooLong = false;
    ::alarm(30);
    const QByteArray input = readInput(&tooLong);
    ::alarm(0);
    if (tooLong) return say(Journal::BadInput, QStringLiteral("Завеликі вхідні дані."));

    Journal::Options options;
    options.folder = folder;
    // A long wait is announced on standard output as it happens, so the
    // program can show it while the pupil waits.
    options.wait.notice = [](const QString& text) {
        std::printf("wait %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    };
    const Journal::Reply reply = Journal::run(command, input, caller, options);
    if (!reply.out.isEmpty()) {
        std::fwrite(reply.out.constData(), 1, size_t(reply.out.size()), stdout);
        if (std::fflush(stdout) != 0) return say(Journal::Failed, {});
    }
    return say(reply.code, reply.error);
}
