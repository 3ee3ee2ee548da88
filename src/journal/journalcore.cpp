/*
 * Carries out the journal's subcommands on a class folder: appending to and rotating the results
 * file, reading it back for the class administrator, and reading and changing the class settings
 * file. run checks the input size and dispatches on the command name. Each subcommand returns a
 * Reply with a code, output bytes and an error text. Settings are read with POSIX calls that
 * refuse a symlink as the last path part and anything that is not a regular file. They are changed
 * only inside withSettings, under a ResultsLock on the settings path, and written to a temporary
 * file that is renamed over the old one. Every settings change first checks the typed
 * administrator name against the stored hash.
 */
#include "journalcore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>

#include "adminname.h"
#include "cp1251.h"

namespace Journal {
namespace {

// Longest field in characters; the pupil line allows 2 * kMaxField + 1.
constexpr qsizetype kMaxField = 100;
// Element indexes accepted in settings run from 0 to kElements - 1.
constexpr int kElements = 118;

// ---- records ----------------------------------------------------------------

bool isDateTime(const QString& text) {
    // Checks only the shape dd.dd.dddd dd:dd:dd and no value ranges, so 99.99.0000 00:00:00
    // passes.
    static const QRegularExpression form(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    return form.match(text).hasMatch();
}

bool isSmallNumber(const QString& text) {
    // Accepts 0 to 9999 without leading zeros: "0" and "9999" pass, "07" and "10000" fail.
    static const QRegularExpression form(QStringLiteral("^(0|[1-9]\\d{0,3})$"));
    return form.match(text).hasMatch();
}

// Empty text passes; the callers that need a value check for emptiness themselves.
bool isField(const QString& text, qsizetype maxLength = kMaxField) {
    if (text.size() > maxLength) return false;
    for (const QChar c : text)
        if (isRecordBreakingChar(c) || c.isSurrogate()) return false;
    // Every character must survive the file's code page.
    return Cp1251::decode(Cp1251::encode(text)) == text;
}

// rest is written only when the label matches.
bool afterLabel(const QString& line, const QString& label, QString* rest) {
    if (!line.startsWith(label)) return false;
    *rest = line.mid(label.size());
    return true;
}

// ---- class settings -----------------------------------------------------------

struct ClassSettings {
    // An empty hash means no administrator has been set.
    QString adminHash;
    // Maps an element index to its stored value, one row per index.
    QMap<int, QString> elements;
};

QString settingsPath(const Options& o) {
    return QDir(o.folder).filePath(QString::fromLatin1(kSettingsFileName));
}

// A missing file is not an error: it returns true and leaves settings as they came in. Any other
// open failure, a non-regular file or content over kMaxInput returns false with error set.
bool readSettings(const Options& o, ClassSettings* settings, QString* error) {
    const QByteArray name = QFile::encodeName(settingsPath(o));
    // O_NONBLOCK keeps a FIFO placed under this name from blocking the open; the S_ISREG check
    // below then rejects it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        *error = QStringLiteral("Не вдалося прочитати налаштування класу: %1 (%2)")
                     .arg(settingsPath(o), systemErrorText(errno));
        return false;
    }
    QByteArray content;
    struct stat st {};
    // The size is checked both before reading and as bytes arrive, so a file that grows while it
    // is read is still bounded.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInput;
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried instead of being taken for the end of the
        // file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        content.append(buffer, n);
        ok = content.size() <= kMaxInput;
    }
    ::close(fd);
    if (!ok) {
        *error = QStringLiteral("Не вдалося прочитати налаштування класу: %1").arg(settingsPath(o));
        return false;
    }
    // Lines are split on '\n' only, and a section header must match exactly; rows of other
    // sections and lines without '=' are skipped.
    QString section;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (section == QLatin1String("[Admin]") && key == QLatin1String("Name")) {
            settings->adminHash = value;
        } else if (section == QLatin1String("[Elements]")) {
            bool isNumber = false;
            const int index = key.toInt(&isNumber);
            // Comparing with QString::number rejects spellings such as "07", "+7" or " 7", so each
            // index has one form. A repeated key keeps its last value.
            if (isNumber && index >= 0 && index < kElements && key == QString::number(index))
                settings->elements.insert(index, value);
        }
    }
    return true;
}

// Only this program writes the class folder, so a temporary file created
// there and renamed over the settings cannot meet a planted name.
bool writeSettings(const Options& o, const ClassSettings& settings, QString* error) {
    // Builds the whole file in memory, so it is written with a single sequence of write calls.
    QByteArray text = "[Admin]\nName=" + settings.adminHash.toUtf8() + "\n[Elements]\n";
    // Rows in key order as text, the order readers list them in.
    QMap<QString, QString> rows;
    // The int map is in numeric order, but the QString map reorders as text: elements 2 and 10 are
    // written as 10 then 2.
    for (auto it = settings.elements.cbegin(); it != settings.elements.cend(); ++it)
        rows.insert(QString::number(it.key()), it.value());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';

    QByteArray temp =
        QFile::encodeName(QDir(o.folder).filePath(QStringLiteral(".class.ini.XXXXXX")));
    // mkostemp replaces the XXXXXX in temp in place, so temp holds the real file name for the
    // rename and the unlink below.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    const auto fail = [&](int err) {
        *error = QStringLiteral("Не вдалося записати налаштування класу: %1 (%2)")
                     .arg(settingsPath(o), systemErrorText(err));
        return false;
    };
    if (fd < 0) return fail(errno);
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // errno from the write loop is saved before fchmod, fsync and close can change it.
    const int err = errno;
    // The data goes to disk before the rename, so a crash leaves either the old settings or the
    // complete new ones under the final name.
    const bool written = done == text.size() && ::fchmod(fd, 0660) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written ||
        ::rename(temp.constData(), QFile::encodeName(settingsPath(o)).constData()) != 0) {
        // After a failed write the saved errno is reported; after a failed rename, the rename's
        // errno is.
        const int why = written ? errno : err;
        ::unlink(temp.constData());
        // A zero error number falls back to EIO, so the message always carries a reason.
        return fail(why ? why : EIO);
    }
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, the
    // settings still count as written.
    const int dir = ::open(QFile::encodeName(o.folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Returns the bytes up to the first '\n', or the whole input when there is none.
QString firstLine(const QByteArray& input) {
    QByteArray line = input.left(input.indexOf('\n') < 0 ? input.size() : input.indexOf('\n'));
    return QString::fromUtf8(line);
}

Reply refused(const QString& why) { return {Refused, {}, why}; }

// ---- subcommands --------------------------------------------------------------

QString resultsPath(const Options& o) {
    return QDir(o.folder).filePath(QString::fromLatin1(kResultsFileName));
}

RecordsOptions recordsOptions(const Options& o) {
    RecordsOptions r;
    r.wait = o.wait;
    r.sizeLimit = o.sizeLimit;
    r.truncateInPlace = true;
    return r;
}

// Any error text becomes Failed; otherwise the default Reply, which the callers here treat as Ok.
Reply fromRotation(const RotationResult& r) {
    if (!r.error.isEmpty()) return {Failed, {}, r.error};
    return {};
}

// The input must be valid UTF-8 that round-trips byte for byte and must have the shape of a
// record; otherwise nothing is touched.
Reply append(const QByteArray& input, const Caller& caller, const Options& o) {
    const QString record = QString::fromUtf8(input);
    if (record.toUtf8() != input || !isRecordShaped(record))
        return {BadInput, {}, QStringLiteral("Запис результату має неправильний вигляд.")};
    // The same key, derived from the caller's logon name, goes to both the rotation and the
    // append.
    const int key = lineKey(caller.logonName);
    // The program asks for the rotation first, after telling the pupil; this
    // one only keeps the file bounded whatever a caller does.
    const Reply rotated =
        fromRotation(rotateResultsFile(resultsPath(o), key, {}, o.clock, recordsOptions(o)));
    if (rotated.code != Ok) return rotated;
    const RecordsResult r = appendRecord(resultsPath(o), record, key, o.wait);
    if (!r.ok) return {Failed, {}, r.error};
    return {};
}

// lstat does not follow a symlink; a missing or non-regular file answers "no". Rotation is due
// only when the size is strictly above sizeLimit.
Reply rotationDue(const Options& o) {
    struct stat st {};
    if (::lstat(QFile::encodeName(resultsPath(o)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {Ok, "no\n", {}};
    return {Ok, st.st_size > o.sizeLimit ? "due\n" : "no\n", {}};
}

// Prints the archive's path when it made one.
Reply rotate(const Caller& caller, const Options& o) {
    const RotationResult r = rotateResultsFile(resultsPath(o), lineKey(caller.logonName), {},
                                               o.clock, recordsOptions(o));
    Reply reply = fromRotation(r);
    // Nothing is printed when no archive was made, even on success.
    if (reply.code == Ok && r.rotated) reply.out = r.archivePath.toUtf8() + '\n';
    return reply;
}

// The settings under their lock: read, checked, changed, written.
template <typename Change>
Reply withSettings(const Options& o, Change change) {
    // A lock held elsewhere gives Busy; any other lock failure gives Failed.
    ResultsLock lock(settingsPath(o), o.wait);
    if (!lock.locked()) return {lock.busy() ? Busy : Failed, {}, lock.failure()};
    ClassSettings settings;
    QString error;
    if (!readSettings(o, &settings, &error)) return {Failed, {}, error};
    bool write = false;
    // change decides whether anything is written. The file is written only when its reply is Ok
    // and it set write, so a refusal leaves the file as it was.
    Reply reply = change(settings, write);
    if (reply.code == Ok && write && !writeSettings(o, settings, &error))
        return {Failed, {}, error};
    return reply;
}

// An unset administrator is reported before any comparison, so no typed name matches an empty
// hash.
Reply checkAdminOf(const ClassSettings& s, const QString& typed) {
    if (s.adminHash.isEmpty())
        return {NoAdminName, {}, QStringLiteral("Ім'я адміністратора класу ще не задано.")};
    if (!AdminName::hashMatches(s.adminHash, typed))
        return {No, {}, QStringLiteral("Неправильне ім'я адміністратора.")};
    return {};
}

Reply readSettingsOnly(const Options& o, ClassSettings* s) {
    QString error;
    if (!readSettings(o, s, &error)) return {Failed, {}, error};
    return {};
}

// A read-only check; it takes no lock, and the typed name is the first line of the input.
Reply checkAdmin(const QByteArray& input, const Options& o) {
    ClassSettings s;
    if (Reply r = readSettingsOnly(o, &s); r.code != Ok) return r;
    return checkAdminOf(s, firstLine(input));
}

Reply status(const Caller& caller, const Options& o) {
    ClassSettings s;
    if (Reply r = readSettingsOnly(o, &s); r.code != Ok) return r;
    QByteArray out = s.adminHash.isEmpty() ? "admin=unset\n" : "admin=set\n";
    // may-set-first follows caller.member, the same condition initAdmin requires.
    out += caller.member ? "may-set-first=yes\n" : "may-set-first=no\n";
    return {Ok, out, {}};
}

Reply settings(const Options& o) {
    ClassSettings s;
    if (Reply r = readSettingsOnly(o, &s); r.code != Ok) return r;
    QByteArray out;
    // Rows are printed in numeric index order, not in the text order of the file.
    for (auto it = s.elements.cbegin(); it != s.elements.cend(); ++it)
        out += QByteArray::number(it.key()) + '=' + it.value().toUtf8() + '\n';
    return {Ok, out, {}};
}

Reply setSettings(const QByteArray& input, const Options& o) {
    const QList<QByteArray> lines = input.split('\n');
    if (lines.size() < 2) return {BadInput, {}, QStringLiteral("Немає що записати.")};
    const QString typed = QString::fromUtf8(lines[0]);
    const QByteArray what = lines[1];
    if (what == "admin") {
        // A missing or empty name clears the administrator, after which init-admin can set a new
        // one.
        const QString name = lines.size() > 2 ? QString::fromUtf8(lines[2]) : QString();
        // The name is validated before the lock is taken, so a bad request never waits for it.
        if (!isField(name))
            return {BadInput, {}, QStringLiteral("Ім'я адміністратора має неприпустимі символи.")};
        return withSettings(o, [&](ClassSettings& s, bool& write) {
            if (Reply r = checkAdminOf(s, typed); r.code != Ok) return r;
            s.adminHash = name.isEmpty() ? QString() : AdminName::hashOf(name);
            if (!name.isEmpty() && s.adminHash.isEmpty())
                return Reply{Failed, {}, QStringLiteral("Не вдалося обчислити хеш імені.")};
            write = true;
            return Reply{};
        });
    }
    if (what != "elements") return {BadInput, {}, QStringLiteral("Невідомий розділ налаштувань.")};
    QMap<int, QString> elements;
    // Each non-empty line must read "N=1": "5=1" passes, while "05=1", "5=0" or "118=1" reject the
    // whole request before anything is written.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QList<QByteArray> parts = lines[i].split('=');
        bool isNumber = false;
        const int index = parts[0].toInt(&isNumber);
        if (parts.size() != 2 || !isNumber || index < 0 || index >= kElements ||
            parts[0] != QByteArray::number(index) || parts[1] != "1")
            return {BadInput, {}, QStringLiteral("Неправильний рядок вибору елементів.")};
        elements.insert(index, QStringLiteral("1"));
    }
    return withSettings(o, [&](ClassSettings& s, bool& write) {
        if (Reply r = checkAdminOf(s, typed); r.code != Ok) return r;
        // The whole map is replaced, so any index left out of the request is cleared.
        s.elements = elements;
        write = true;
        return Reply{};
    });
}

// Only callers marked as members may set the first name. The check for an existing name runs under
// the lock, so two callers cannot both set one.
Reply initAdmin(const QByteArray& input, const Caller& caller, const Options& o) {
    if (!caller.member)
        return refused(QStringLiteral("Ім'я адміністратора класу задає вчитель або технік."));
    const QString name = firstLine(input);
    if (name.isEmpty() || !isField(name))
        return {BadInput,
                {},
                QStringLiteral("Ім'я адміністратора порожнє або має неприпустимі символи.")};
    return withSettings(o, [&](ClassSettings& s, bool& write) {
        if (!s.adminHash.isEmpty())
            return refused(QStringLiteral("Ім'я адміністратора класу вже задано."));
        s.adminHash = AdminName::hashOf(name);
        if (s.adminHash.isEmpty())
            return Reply{Failed, {}, QStringLiteral("Не вдалося обчислити хеш імені.")};
        write = true;
        return Reply{};
    });
}

Reply readResults(const QByteArray& input, const Options& o) {
    ClassSettings s;
    if (Reply r = readSettingsOnly(o, &s); r.code != Ok) return r;
    // The typed name must match before the results file is opened.
    if (Reply r = checkAdminOf(s, firstLine(input)); r.code != Ok) return r;
    const QString path = resultsPath(o);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {Failed,
                {},
                QStringLiteral("Не вдалося відкрити файл результатів: %1 (%2)")
                    .arg(path, systemErrorText(errno))};
    }
    QByteArray out;
    struct stat st {};
    // A non-regular file is refused; since errno may then be zero, ENXIO is reported in its place.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buffer, n);
    }
    // errno is saved before close can change it.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        return {Failed,
                {},
                QStringLiteral("Не вдалося прочитати файл результатів: %1 (%2)")
                    .arg(path, systemErrorText(err ? err : ENXIO))};
    }
    return {Ok, out, {}};
}

}  // namespace

// A record is either a 6-line header block or a 4-line result block. Lines are separated by CR,
// and the record ends with one.
bool isRecordShaped(const QString& plain) {
    const QChar cr(13);
    if (!plain.endsWith(cr)) return false;
    // The final CR is cut off first, so the split gives exactly the record's lines and no empty
    // tail.
    const QStringList lines = plain.chopped(1).split(cr);
    QString rest;
    if (lines.size() == 6) {
        const QString underline(25, QLatin1Char('_'));
        const QString stars(25, QLatin1Char('*'));
        QString schoolClass, pupil, started;
        // The header opens with 25 underscores and 25 stars and closes with 25 stars; each middle
        // line needs its exact label before its value.
        return lines[0] == underline && lines[1] == stars && lines[5] == stars &&
               afterLabel(lines[2], QStringLiteral("Клас: "), &schoolClass) &&
               isField(schoolClass) && afterLabel(lines[3], QStringLiteral("Учень: "), &pupil) &&
               isField(pupil, 2 * kMaxField + 1) &&
               afterLabel(lines[4], QStringLiteral("Тестування розпочато: "), &started) &&
               isDateTime(started);
    }
    if (lines.size() == 4) {
        QString tasks, correct, grade, ended;
        return afterLabel(lines[0], QStringLiteral("Кількість завдань: "), &tasks) &&
               isSmallNumber(tasks) &&
               afterLabel(lines[1], QStringLiteral("Кількість правильних відповідей: "),
                          &correct) &&
               isSmallNumber(correct) && afterLabel(lines[2], QStringLiteral("Оцінка: "), &grade) &&
               isSmallNumber(grade) &&
               afterLabel(lines[3], QStringLiteral("Тестування закінчено: "), &ended) &&
               isDateTime(ended);
    }
    return false;
}

// The size limit applies to every command before dispatch; an unknown command gives Usage.
Reply run(const QString& command, const QByteArray& input, const Caller& caller, const Options& o) {
    if (input.size() > kMaxInput) return {BadInput, {}, QStringLiteral("Завеликі вхідні дані.")};
    if (command == QLatin1String("append")) return append(input, caller, o);
    if (command == QLatin1String("rotation-due")) return rotationDue(o);
    if (command == QLatin1String("rotate")) return rotate(caller, o);
    if (command == QLatin1String("check-admin")) return checkAdmin(input, o);
    if (command == QLatin1String("status")) return status(caller, o);
    if (command == QLatin1String("settings")) return settings(o);
    if (command == QLatin1String("set-settings")) return setSettings(input, o);
    if (command == QLatin1String("init-admin")) return initAdmin(input, caller, o);
    if (command == QLatin1String("read-results")) return readResults(input, o);
    return {Usage, {}, QStringLiteral("Невідома команда: %1").arg(command)};
}

}  // namespace Journal
