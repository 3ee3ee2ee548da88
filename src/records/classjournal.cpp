/*
 * Runs the class folder's writer as a child program for each request and builds the class's
 * results and settings storage on top of it. JournalWriter::run starts the program with the
 * subcommand as its only argument, writes the input and closes standard input, then polls until
 * the child ends or the timeout passes, sending "wait " lines to the notice callback and keeping
 * every other line as output. ClassJournal maps rotation, appending and reading onto writer
 * subcommands. ClassSettingsStore loads the element rows once from "settings", sends the whole
 * list back with "set-settings", and can only do so once check-admin or a name change has stored
 * the administrator name.
 */
#include "classjournal.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>

#include "cp1251.h"
#include "recordscan.h"

namespace {

// The writer's exit codes this side tells apart.
constexpr int kNoAdminName = 3;

// A lower-case phrase set into the messages below; the timeout message upper-cases its first
// letter because the phrase opens that sentence.
QString nameText() { return QStringLiteral("програма запису результатів"); }

}  // namespace

// timeoutMs bounds the wait after the input has been written; starting the program has its own 5
// second bound in run.
JournalWriter::JournalWriter(QString program, int timeoutMs)
    : m_program(std::move(program)), m_timeoutMs(timeoutMs) {}

// Outcome.ran becomes true only when the child exited by itself, so on a start failure, a timeout
// or a crash the code stays -1 and only error is filled.
JournalWriter::Outcome JournalWriter::run(const QString& command, const QByteArray& input) const {
    Outcome outcome;
    QProcess process;
    process.setProgram(m_program);
    process.setArguments({command});
    process.start();
    if (!process.waitForStarted(5000)) {
        outcome.error =
            RecordScan::describe(QStringLiteral("Не вдалося запустити %1").arg(nameText()),
                                 m_program, process.errorString());
        return outcome;
    }
    // Closing standard input gives the writer its end of input: it reads until end of file under a
    // 30 second alarm, so without the close it would sit until that alarm.
    process.write(input);
    process.closeWriteChannel();

    // The timeout clock starts only after the input is handed over.
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    // Bytes after the last newline wait in pending for the next read; with all set the tail is
    // taken as a line too. Example: pending "wait 3s\nab" gives notice "3s" and keeps "ab", which
    // a final call adds to out as "ab\n".
    const auto takeLines = [&](bool all) {
        pending += process.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty());) {
            const QByteArray line = nl >= 0 ? pending.left(nl) : pending;
            pending = nl >= 0 ? pending.mid(nl + 1) : QByteArray();
            // The writer prints its lock-wait notices as "wait <text>" lines, so they are removed
            // here and never reach outcome.out.
            if (line.startsWith("wait ")) {
                if (m_notice) m_notice(QString::fromUtf8(line.mid(5)));
            } else {
                outcome.out += line + '\n';
            }
        }
    };
    // waitForFinished(100) returns within 100 ms, so output is drained and the timeout checked at
    // least that often.
    while (process.state() != QProcess::NotRunning) {
        if (clock.elapsed() > m_timeoutMs) {
            // The killed child is reaped for up to 2 s; ran stays false.
            process.kill();
            process.waitForFinished(2000);
            outcome.error = QStringLiteral("%1 не відповіла за %2 с: %3")
                                .arg(nameText())
                                .arg(m_timeoutMs / 1000)
                                .arg(m_program);
            outcome.error[0] = outcome.error[0].toUpper();
            return outcome;
        }
        process.waitForFinished(100);
        takeLines(false);
    }
    // A last drain after exit takes anything still buffered, including an unterminated final line.
    takeLines(true);
    const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        outcome.error = RecordScan::describe(
            QStringLiteral("Аварійно завершилася %1").arg(nameText()), m_program, error);
        return outcome;
    }
    outcome.ran = true;
    outcome.code = process.exitCode();
    // Only the last line of standard error is kept, since the writer reports one line; a zero exit
    // with nothing on standard error leaves error empty.
    outcome.error = error.section(QLatin1Char('\n'), -1);
    if (outcome.code != 0 && outcome.error.isEmpty())
        outcome.error =
            QStringLiteral("%1 завершилася з кодом %2").arg(nameText()).arg(outcome.code);
    return outcome;
}

// ---- results ------------------------------------------------------------------

ClassJournal::ClassJournal(JournalWriter writer, std::function<QDateTime()> clock)
    : m_writer(std::move(writer)), m_clock(std::move(clock)) {}

// Two subcommands: "rotation-due" prints "due" when the file must rotate, and any other output
// returns a default result with no error. The caller is notified before "rotate" runs, and the
// archive name comes from rotate's standard output; an empty name makes the first field false.
RotationResult ClassJournal::rotateIfDue(const std::function<void(const QString&)>& notify) {
    const JournalWriter::Outcome due = m_writer.run(QStringLiteral("rotation-due"));
    if (!due.ran || due.code != 0) return {false, {}, due.error};
    if (due.out.trimmed() != "due") return {};
    if (notify) {
        notify(QStringLiteral("Досягнуто ліміт розміру файла результатів.") + QChar(10) +
               QStringLiteral("Даний файл буде переіменовано!"));
    }
    const JournalWriter::Outcome rotated = m_writer.run(QStringLiteral("rotate"));
    if (!rotated.ran || rotated.code != 0) return {false, {}, rotated.error};
    const QString archive = QString::fromUtf8(rotated.out).trimmed();
    return {!archive.isEmpty(), archive, {}};
}

// The record goes as UTF-8 on the append subcommand's standard input; a failed start, crash or
// non-zero exit returns the writer's message.
RecordsResult ClassJournal::append(const QString& plainRecord) {
    const JournalWriter::Outcome r = m_writer.run(QStringLiteral("append"), plainRecord.toUtf8());
    if (!r.ran || r.code != 0) return {false, r.error};
    return {};
}

RecordsResult ClassJournal::appendHeader(const QString& schoolClass, const QString& surname,
                                         const QString& firstName) {
    // The clock is injected so the record time can be fixed from outside.
    return append(buildHeaderRecord(schoolClass, surname, firstName, m_clock()));
}

RecordsResult ClassJournal::appendFinal(int taskTotal, int correct, int grade) {
    return append(buildFinalRecord(taskTotal, correct, grade, m_clock()));
}

// The administrator name goes on the first input line; whether it is accepted is the writer's
// decision, shown only by the exit code.
ReadResult ClassJournal::readResults(const QString& adminName) const {
    const JournalWriter::Outcome r =
        m_writer.run(QStringLiteral("read-results"), adminName.toUtf8() + '\n');
    if (!r.ran || r.code != 0) return {false, {}, r.error};
    // The writer passes the file on as it is; every record is read with its
    // own writer's key.
    QByteArray content = r.out;
    // takeLines ends every line with LF, also a last one the file did not end; this drops such a
    // single LF while a trailing CR LF stays part of the record.
    if (content.endsWith('\n') && !content.endsWith("\r\n")) content.chop(1);
    const QByteArray text = resultsDisplayBytes(content, currentLineKey());
    // An empty display text is reported as an error, not as an empty success.
    if (text.isEmpty()) return {false, {}, QStringLiteral("Файл результатів класу порожній.")};
    return {true, Cp1251::decode(text), {}};
}

// ---- settings -----------------------------------------------------------------

ClassSettingsStore::ClassSettingsStore(JournalWriter writer) : m_writer(std::move(writer)) {}

// The cache is created before the writer runs, so a failed read leaves an empty list that is not
// asked for again in this run. Lines without "=" or with an empty key are skipped; a value may
// itself contain "=" since only the first one splits.
const SettingsRows& ClassSettingsStore::rows() const {
    if (!m_rows) {
        m_rows.emplace();
        const JournalWriter::Outcome r = m_writer.run(QStringLiteral("settings"));
        if (r.ran && r.code == 0) {
            for (const QByteArray& line : r.out.split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    m_rows->append(
                        {QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1))});
            }
            // Key order as text, like the per-user store, and stable while unchanged.
            std::sort(m_rows->begin(), m_rows->end(),
                      [](const SettingsRow& a, const SettingsRow& b) { return a.first < b.first; });
        }
    }
    return *m_rows;
}

QString ClassSettingsStore::readSetting(const QString& section, const QString& key) const {
    // Only the elements section is kept by the writer; every other section reads as empty.
    if (section != QLatin1String(kElementsSection)) return {};
    for (const SettingsRow& row : rows())
        if (row.first == key) return row.second;
    return {};
}

bool ClassSettingsStore::writeSetting(const QString& section, const QString& key,
                                      const QString& value) {
    if (section != QLatin1String(kElementsSection)) return false;
    // Loads the cache so that *m_rows below is valid.
    rows();
    for (SettingsRow& row : *m_rows) {
        if (row.first != key) continue;
        // An unchanged value succeeds without running the writer.
        if (row.second == value) return true;
        row.second = value;
        return flush();
    }
    // Key order as text, as the writer lists them.
    auto at =
        std::lower_bound(m_rows->begin(), m_rows->end(), key,
                         [](const SettingsRow& row, const QString& k) { return row.first < k; });
    // lower_bound finds the first key not less than the new one, so the list stays sorted as
    // rows() left it.
    m_rows->insert(at, {key, value});
    return flush();
}

bool ClassSettingsStore::removeSetting(const QString& section, const QString& key) {
    if (section != QLatin1String(kElementsSection)) return false;
    rows();
    const auto removed =
        m_rows->removeIf([&key](const SettingsRow& row) { return row.first == key; });
    // A key that was not there returns false without running the writer.
    return removed > 0 && flush();
}

std::optional<SettingsRows> ClassSettingsStore::listSettings(const QString& section) const {
    // An empty list is reported as no section; the second rows() call is served from the cache.
    if (section != QLatin1String(kElementsSection) || rows().isEmpty()) return std::nullopt;
    return rows();
}

// Batches nest: only the outermost endBatch sends changes, and only if some change was made
// inside.
void ClassSettingsStore::beginBatch() { ++m_batchDepth; }

bool ClassSettingsStore::endBatch() {
    // An endBatch without a matching beginBatch does nothing and succeeds.
    if (m_batchDepth == 0) return true;
    if (--m_batchDepth > 0 || !m_changedInBatch) return true;
    m_changedInBatch = false;
    return flush();
}

// Sends the whole list, not a difference: the administrator name line, "elements", then one
// key=value line per row in sorted order. Callers must have loaded m_rows through rows() first. On
// failure the in-memory rows keep the change.
bool ClassSettingsStore::flush() {
    if (m_batchDepth > 0) {
        m_changedInBatch = true;
        return true;
    }
    if (m_adminName.isEmpty()) {
        // A pupil's selection stays in this run.
        m_lastError = QStringLiteral("Змінювати вибір класу може лише адміністратор.");
        return false;
    }
    QByteArray input = m_adminName.toUtf8() + "\nelements\n";
    for (const SettingsRow& row : *m_rows)
        input += row.first.toUtf8() + '=' + row.second.toUtf8() + '\n';
    const JournalWriter::Outcome r = m_writer.run(QStringLiteral("set-settings"), input);
    if (r.ran && r.code == 0) return true;
    m_lastError = r.error;
    return false;
}

// "admin=set" is checked first; otherwise "may-set-first=yes" tells whether this caller may set
// the first name.
AdminNameKeeper::State ClassSettingsStore::adminNameState() {
    const JournalWriter::Outcome r = m_writer.run(QStringLiteral("status"));
    if (!r.ran || r.code != 0) return State::Unknown;
    if (r.out.contains("admin=set")) return State::Set;
    return r.out.contains("may-set-first=yes") ? State::UnsetMaySetFirst : State::Unset;
}

// An empty name is refused without running the writer; an accepted one is kept and proves
// authority for later changes.
bool ClassSettingsStore::adminNameMatches(const QString& typed) {
    if (typed.isEmpty()) return false;
    const JournalWriter::Outcome r =
        m_writer.run(QStringLiteral("check-admin"), typed.toUtf8() + '\n');
    if (!r.ran || r.code != 0) return false;
    m_adminName = typed;
    return true;
}

// With no name remembered the first name is set through init-admin; otherwise set-settings with
// the "admin" section, the remembered name on the first line showing authority.
bool ClassSettingsStore::setAdminName(const QString& name, QString* error) {
    JournalWriter::Outcome r;
    if (m_adminName.isEmpty()) {
        r = m_writer.run(QStringLiteral("init-admin"), name.toUtf8() + '\n');
    } else {
        r = m_writer.run(QStringLiteral("set-settings"),
                         m_adminName.toUtf8() + "\nadmin\n" + name.toUtf8() + '\n');
    }
    if (r.ran && r.code == 0) {
        m_adminName = name;
        return true;
    }
    // Exit code 3 means the writer has no administrator name for the class and gets its own
    // message.
    m_lastError = r.code == kNoAdminName ? QStringLiteral("Ім'я адміністратора класу ще не задано.")
                                         : r.error;
    if (error) *error = m_lastError;
    return false;
}
