/*
 * Reads class results files and prints them as text or CSV. run parses the options, then either
 * streams one file's display text with each logical line end turned into LF, or for --csv sends
 * every file's logical lines through PartParser, which groups them into header and final parts,
 * and TestPairing, which joins parts into one row per test. Archives read with --plain pass
 * through readArchive and LineSplitter; scrambled results files pass through visitResultsRecords
 * and PartVisitor, which carries each record's writer key. All output goes through BufferedWriter,
 * and the exit code is 0, 1 for a file not read, 2 for bad options or kOutputFailed when output
 * could not be written.
 */
#include "resultscli.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buildconfig.h"
#include "cp1251.h"
#include "readback.h"
#include "results.h"

namespace ResultsCli {

namespace {

// Ends each logical line in the display text.
const QChar kCr(13);

// A non-empty error makes run print it with a hint and exit with code 2.
struct Options {
    bool csv = false;
    bool plain = false;
    bool help = false;
    bool version = false;
    bool keyGiven = false;
    QString keyName;
    QStringList files;
    QString error;
};

// The parser's own messages are English; ours are Ukrainian, so the few
// failures it reports are told again in our words.
QString parserError(const QCommandLineParser& parser) {
    // A one-letter unknown name is shown as "-x", a longer one as "--name".
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("Невідомий параметр: ") +
               (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    // key-from is the only option that takes a value, so a parser error naming it means the value
    // is missing.
    if (parser.errorText().contains(QLatin1String("key-from")))
        return QStringLiteral("Після --key-from потрібне ім'я користувача.");
    // Any other parser failure is passed on in the parser's own words.
    return parser.errorText();
}

// The descriptions live in usageText(), which is written out in full: the
// parser's own help is in English and needs a running application.
void addOptions(QCommandLineParser& parser) {
    // Empty descriptions because the help text is written out in usageText.
    parser.addOptions({
        {QStringLiteral("csv"), QString()},
        {QStringLiteral("key-from"), QString(), QStringLiteral("ІМ'Я")},
        {QStringLiteral("plain"), QString()},
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {{QStringLiteral("v"), QStringLiteral("version")}, QString()},
    });
}

Options parse(const QStringList& args) {
    Options o;
    QCommandLineParser parser;
    addOptions(parser);
    // The parser takes the first list element as the program name, so one is put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("chemarin-results")} + args)) {
        o.error = parserError(parser);
        return o;
    }
    o.help = parser.isSet(QStringLiteral("help"));
    o.version = parser.isSet(QStringLiteral("version"));
    o.csv = parser.isSet(QStringLiteral("csv"));
    o.plain = parser.isSet(QStringLiteral("plain"));
    o.keyGiven = parser.isSet(QStringLiteral("key-from"));
    // The last one given counts, as with most commands.
    if (o.keyGiven) o.keyName = parser.values(QStringLiteral("key-from")).constLast();
    o.files = parser.positionalArguments();
    // Help and version skip the remaining checks, so "--help" alone needs no file.
    if (o.help || o.version) return o;
    // Checks run in this order, so "--plain --key-from x" with no file reports the combination,
    // not the missing file.
    if (o.plain && o.keyGiven)
        o.error = QStringLiteral("--plain і --key-from не можна поєднувати: архів не зашифровано.");
    else if (o.files.isEmpty())
        o.error = QStringLiteral("Не вказано файл результатів.");
    else if (!o.csv && o.files.size() > 1)
        o.error = QStringLiteral("Без --csv можна вказати лише один файл.");
    return o;
}

// On no match the result is an empty string, told apart from an empty value only by *matched.
QString afterPrefix(const QString& line, const QString& prefix, bool* matched) {
    *matched = line.startsWith(prefix);
    return *matched ? line.mid(prefix.size()) : QString();
}

// Class, surname and first name must all be equal; the start time is not compared.
bool samePupil(const TestRow& a, const TestRow& b) {
    return a.schoolClass == b.schoolClass && a.surname == b.surname && a.firstName == b.firstName;
}

QString readFailure(const QString& path, const QString& reason) {
    return QStringLiteral("Не вдалося прочитати файл результатів: ") +
           QDir::toNativeSeparators(path) + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// Reads an archive (plain text, each logical line with its own CR and then
// CR LF) a piece at a time; `piece` gets the display text, every logical line
// ending with CR. An archive whose line ends a copy or an editor changed (CR
// LF to CR or to LF) reads the same: a line ends at its first CR or LF, and
// one line end (CR LF, CR or LF) after that belongs to it. A results file
// read this way would show its scrambled bytes, so one that starts with a
// scrambled record is refused.
QString readArchive(const QString& path, const std::function<bool(QStringView)>& piece) {
    // The first chunk is checked for emptiness and for a scrambled start before anything is handed
    // on.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists()) return QStringLiteral("Файл результатів не знайдено: ") + shown;
    if (!file.open(QIODevice::ReadOnly)) return readFailure(path, file.errorString());
    // 1 MiB per read, so a file of any size uses bounded memory.
    constexpr qint64 kChunk = 1 << 20;
    // The state carries over between chunks, so a line end split across two reads is still joined.
    // Trace: "a\r\r\n" gives 'a', then CR (LineEnd), the second CR moves to LineEndCr, the LF
    // returns to Text, leaving "a\r"; "a\n" and "a\r\n" also leave "a\r".
    enum class After { Text, LineEnd, LineEndCr } state = After::Text;
    QByteArray plain;
    for (bool first = true;; first = false) {
        const QByteArray bytes = file.read(kChunk);
        if (file.error() != QFileDevice::NoError) return readFailure(path, file.errorString());
        if (first) {
            if (bytes.isEmpty()) return QStringLiteral("Файл результатів порожній: ") + shown;
            // Only the first 64 bytes decide whether the file starts with a scrambled record.
            if (beginsScrambled(bytes.left(64)))
                return QStringLiteral("Файл зашифровано, це не архів: ") + shown +
                       QStringLiteral(". Прочитайте його без --plain.");
        }
        // An empty read after data means end of file and success.
        if (bytes.isEmpty()) return {};
        // The output is never longer than the chunk, so it is sized to the chunk and cut back
        // after the loop.
        plain.resize(bytes.size());
        char* to = plain.data();
        for (const char c : bytes) {
            if (state == After::LineEnd && c == '\r') {
                state = After::LineEndCr;
                continue;
            }
            // The LF of a CR LF, or a lone LF after a line end, belongs to the line just ended; so
            // "a\n\nb" reads as "a\rb" with no empty line between.
            if (state != After::Text && c == '\n') {
                state = After::Text;
                continue;
            }
            if (c == '\r' || c == '\n') {
                *to++ = '\r';
                state = After::LineEnd;
                continue;
            }
            *to++ = c;
            state = After::Text;
        }
        plain.truncate(to - plain.constData());
        // A piece callback returning false stops reading with no error; run uses this to stop once
        // output has failed.
        if (!plain.isEmpty() && !piece(Cp1251::decode(plain))) return {};
    }
}

// Hands the logical lines of display text, given a piece at a time, to `line`.
class LineSplitter {
public:
    // A line split across pieces is joined in m_text; each line is kept to kMaxLineLength
    // characters and the rest of it dropped.
    explicit LineSplitter(std::function<void(const QString&)> line) : m_line(std::move(line)) {}
    void feed(QStringView piece) {
        while (!piece.isEmpty()) {
            const qsizetype cr = piece.indexOf(kCr);
            const QStringView part = cr < 0 ? piece : piece.left(cr);
            // Once the line is at the cap, further text of it is skipped until its CR.
            if (m_text.size() < kMaxLineLength) m_text += part.left(kMaxLineLength - m_text.size());
            if (cr < 0) return;
            m_line(m_text);
            m_text.clear();
            piece = piece.mid(cr + 1);
        }
    }
    // Hands on a last line that had no closing CR.
    void finish() {
        if (!m_text.isEmpty()) m_line(m_text);
        m_text.clear();
    }

private:
    std::function<void(const QString&)> m_line;
    QString m_text;
};

// Logical lines of every record go to the parser, with the record's key.
class PartVisitor final : public ResultsRecordVisitor {
public:
    // The key from beginRecord applies to every line of that record, and endRecord flushes the
    // open part so a part never spans two records.
    explicit PartVisitor(PartParser& parser) : m_parser(parser) {}
    void beginRecord(int writerKey) override { m_key = writerKey; }
    void line(const QString& text) override { m_parser.line(text, m_key); }
    void endRecord() override { m_parser.flush(); }

private:
    PartParser& m_parser;
    int m_key = -1;
};

// Output in pieces of a useful size.
class BufferedWriter {
public:
    // Bytes collect until the buffer reaches 1 << 18 bytes, then go to the output in one write.
    explicit BufferedWriter(Output& out) : m_out(out) {}
    bool add(const QByteArray& bytes) {
        m_buffer += bytes;
        // Returns true while under the size; at or above it the result is that of flush.
        return m_buffer.size() < (1 << 18) || flush();
    }
    bool flush() {
        // After one failed write every later flush fails and added bytes are dropped.
        if (m_failed) return false;
        if (!m_buffer.isEmpty() && !m_out.write(m_buffer)) m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    Output& m_out;
    QByteArray m_buffer;
    bool m_failed = false;
};

}  // namespace

// Any open part is emitted before the new one begins.
void PartParser::startPart(bool final, int key) {
    flush();
    m_part = TestPart{};
    m_part.final = final;
    m_part.key = key;
    m_open = true;
}

// Lines with no known prefix are ignored. "Клас: " always opens a new header part and "Кількість
// завдань: " a new final part; the other lines join the open part when its kind and key match,
// else open their own. "Тестування закінчено: " emits its final part at once.
void PartParser::line(const QString& text, int key) {
    bool m = false;
    QString value;
    // A line of the other kind of record starts a record of its own.
    const auto in = [&](bool final) {
        if (!m_open || m_part.final != final || m_part.key != key) startPart(final, key);
    };
    if (value = afterPrefix(text, QStringLiteral("Клас: "), &m); m) {
        startPart(false, key);
        m_part.schoolClass = value;
    } else if (value = afterPrefix(text, QStringLiteral("Учень: "), &m); m) {
        in(false);
        // The pupil line splits at its first space: "A B C" gives surname "A" and first name "B
        // C"; with no space the whole value is the surname.
        const qsizetype space = value.indexOf(QLatin1Char(' '));
        m_part.surname = space < 0 ? value : value.left(space);
        m_part.firstName = space < 0 ? QString() : value.mid(space + 1);
    } else if (value = afterPrefix(text, QStringLiteral("Тестування розпочато: "), &m); m) {
        in(false);
        m_part.start = value;
    } else if (value = afterPrefix(text, QStringLiteral("Кількість завдань: "), &m); m) {
        startPart(true, key);
        m_part.taskTotal = value;
    } else if (value = afterPrefix(text, QStringLiteral("Кількість правильних відповідей: "), &m);
               m) {
        in(true);
        m_part.correct = value;
    } else if (value = afterPrefix(text, QStringLiteral("Оцінка: "), &m); m) {
        in(true);
        m_part.grade = value;
    } else if (value = afterPrefix(text, QStringLiteral("Тестування закінчено: "), &m); m) {
        in(true);
        m_part.end = value;
        flush();
    }
}

// Emits the open part once; a second call does nothing.
void PartParser::flush() {
    if (!m_open) return;
    m_open = false;
    m_out(m_part);
}

// A window below 1 is raised to 1.
TestPairing::TestPairing(QString file, std::function<void(const TestRow&)> onRow, qsizetype window)
    : m_file(std::move(file)), m_emit(std::move(onRow)), m_window(std::max<qsizetype>(window, 1)) {}

// Indexes count every row since the start; m_first is the index of the first row still held, so a
// row already emitted gives null.
TestPairing::Slot* TestPairing::slot(qint64 index) {
    return index >= m_first ? &m_slots[size_t(index - m_first)] : nullptr;
}

void TestPairing::push(TestRow row, bool settled) {
    row.file = m_file;
    m_slots.push_back({std::move(row), settled});
}

// Parts are grouped by writer key. A header part becomes an unfinished row held open for its
// final.
void TestPairing::add(const TestPart& part) {
    Group& group = m_groups[part.key];
    if (!part.final) {
        TestRow row;
        row.schoolClass = part.schoolClass;
        row.surname = part.surname;
        row.firstName = part.firstName;
        row.start = part.start;
        row.status = kUnfinished;
        // While some final of this key is of unknown owner, signing in again settles nothing.
        if (group.finishedUnknown == 0) {
            // Signing in again, a pupil has left the earlier test.
            std::erase_if(group.open, [&](qint64 index) {
                Slot* earlier = slot(index);
                if (earlier && !samePupil(earlier->row, row)) return false;
                if (earlier) earlier->settled = true;
                return earlier != nullptr;
            });
        }
        group.open.push_back(m_first + qint64(m_slots.size()));
        push(std::move(row), false);
        emitReady();
        return;
    }

    TestRow finalRow;
    finalRow.taskTotal = part.taskTotal;
    finalRow.correct = part.correct;
    finalRow.grade = part.grade;
    finalRow.end = part.end;
    // Tests marked ambiguous earlier still count as open.
    const qint64 openTests = group.ambiguousOpen + qint64(group.open.size());
    // A final with nothing open becomes its own row without a sign-in.
    if (openTests == 0) {
        finalRow.status = kNoSignIn;
        push(std::move(finalRow), true);
    } else if (openTests == 1 && group.finishedUnknown == 0) {
        Slot* test = slot(group.open.front());
        group.open.clear();
        if (test) {
            test->row.taskTotal = finalRow.taskTotal;
            test->row.correct = finalRow.correct;
            test->row.grade = finalRow.grade;
            test->row.end = finalRow.end;
            test->row.status = kComplete;
            test->settled = true;
        } else {
            // Its test was written long ago as unfinished.
            finalRow.status = kAmbiguous;
            push(std::move(finalRow), true);
        }
    } else {
        for (const qint64 index : group.open) {
            if (Slot* test = slot(index)) {
                test->row.status = kAmbiguous;
                test->settled = true;
            }
        }
        // Example: two headers of one key are open when a final arrives, so openTests is 2, both
        // rows become ambiguous, ambiguousOpen is 2 and finishedUnknown 1; the next final finds
        // openTests 2 again, is ambiguous too, finishedUnknown reaches 2 and the group is removed.
        group.ambiguousOpen += qint64(group.open.size());
        group.open.clear();
        finalRow.status = kAmbiguous;
        push(std::move(finalRow), true);
        // Once every open test may have ended, the key starts afresh.
        if (++group.finishedUnknown >= group.ambiguousOpen) m_groups.erase(part.key);
    }
    emitReady();
}

// Rows leave in the order they were pushed; the first unsettled row holds back the rest until more
// than m_window rows are held, and then the oldest leaves as it stands, unfinished if still open.
void TestPairing::emitReady() {
    while (!m_slots.empty() && (m_slots.front().settled || qsizetype(m_slots.size()) > m_window)) {
        m_emit(m_slots.front().row);
        m_slots.pop_front();
        ++m_first;
    }
}

// Every held row is emitted as it stands and the group state is dropped.
void TestPairing::finish() {
    for (Slot& s : m_slots) s.settled = true;
    emitReady();
    m_groups.clear();
}

// Reads a whole display text in memory; every line gets key 0, so all tests share one group.
QList<TestRow> testsFromText(const QString& file, const QString& displayText) {
    QList<TestRow> rows;
    TestPairing pairing(file, [&rows](const TestRow& row) { rows << row; });
    PartParser parser([&pairing](const TestPart& part) { pairing.add(part); });
    LineSplitter lines([&parser](const QString& line) { parser.line(line, 0); });
    lines.feed(displayText);
    lines.finish();
    parser.flush();
    pairing.finish();
    return rows;
}

// A leading tab or CR counts as well as =, +, - and @.
bool startsLikeFormula(const QString& value) {
    if (value.isEmpty()) return false;
    const QChar first = value.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == kCr;
}

// Example: "=1+2" becomes "'=1+2"; "a,b" becomes "\"a,b\""; a value with a quote has it doubled
// inside quotes. The quoting check runs after the apostrophe is added.
QString csvField(const QString& value) {
    // Class and names are typed by pupils: a spreadsheet would run "=..." as a formula.
    const QString cell = startsLikeFormula(value) ? QLatin1Char('\'') + value : value;
    const bool needsQuotes = cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(',')) ||
                             cell.contains(kCr) || cell.contains(QLatin1Char('\n'));
    if (!needsQuotes) return cell;
    QString quoted = cell;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvHeader() {
    // The byte-order mark is what tells a spreadsheet that the file is UTF-8.
    return QChar(0xFEFF) + QStringLiteral(
                               "Файл,Клас,Прізвище,Ім'я,Початок,Кількість завдань,"
                               "Правильних відповідей,Оцінка,Кінець,Стан\r\n");
}

// Ten fields in the order of csvHeader, each guarded by csvField, ending with CR LF.
QString csvRow(const TestRow& r) {
    const QStringList fields{r.file,      r.schoolClass, r.surname, r.firstName, r.start,
                             r.taskTotal, r.correct,     r.grade,   r.end,       r.status};
    QStringList quoted;
    for (const QString& f : fields) quoted << csvField(f);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString csvText(const QList<TestRow>& rows) {
    QString text = csvHeader();
    for (const TestRow& r : rows) text += csvRow(r);
    return text;
}

// The exit codes listed at the end are those run returns; the text names 3 for output that could
// not be written, kOutputFailed in run.
QString usageText() {
    return QStringLiteral(
        "Використання:\n"
        "  chemarin-results [--key-from ІМ'Я | --plain] ФАЙЛ\n"
        "  chemarin-results --csv [--key-from ІМ'Я | --plain] ФАЙЛ...\n"
        "  chemarin-results --help | --version\n"
        "\n"
        "Без --csv друкує розшифрований текст файла результатів (UTF-8),\n"
        "по одному рядку записів у рядку. Кожен запис розшифровано ключем\n"
        "того, хто його записав: учні різних облікових записів пишуть в один\n"
        "файл. Запис закінчується лише там, де за зашифрованим кінцем його\n"
        "останнього рядка йде кінець рядка файла (CR LF, а у файлі, де їх\n"
        "замінено, CR чи LF), тож набрані учнем літери його не розривають.\n"
        "Запис, якого не пояснює жоден ключ, надруковано як є після позначки\n"
        "\"[запис не розшифровано]\".\n"
        "\n"
        "  --csv            по одному рядку CSV (RFC 4180, UTF-8 з міткою порядку\n"
        "                   байтів на початку) на кожне тестування: файл, клас,\n"
        "                   прізвище, ім'я, початок,\n"
        "                   кількість завдань, правильних відповідей, оцінка,\n"
        "                   кінець, стан. Стан: \"завершено\"; \"незавершено\"\n"
        "                   (останні поля порожні); \"без реєстрації\"\n"
        "                   (підсумок без запису реєстрації, як у тесту\n"
        "                   адміністратора); \"неоднозначно\" - файл не\n"
        "                   доводить, чий це підсумок: кілька тестувань з тим\n"
        "                   самим ключем були відкриті водночас (однаковий\n"
        "                   ключ мають різні імена користувачів і один обліковий\n"
        "                   запис на кількох комп'ютерах). Такий підсумок\n"
        "                   стоїть окремим рядком без імені, а відкриті\n"
        "                   тестування - без оцінки. Підсумок віддано\n"
        "                   тестуванню, лише коли воно єдине відкрите з цим\n"
        "                   ключем; учень, що входить знову, залишив своє\n"
        "                   попереднє тестування. Рядок \"Учень\" ділиться на\n"
        "                   прізвище та ім'я за першим пробілом. Комірку, що\n"
        "                   починається з =, +, -, @, табуляції чи CR, записано з\n"
        "                   апострофом попереду, щоб електронна таблиця не\n"
        "                   виконала її як формулу.\n"
        "  --key-from ІМ'Я  ключ цього користувача пробувати першим (типово -\n"
        "                   ключ поточного користувача): ним читається запис,\n"
        "                   що лише починається як запис. Решту записів\n"
        "                   розшифровано ключами їхніх авторів.\n"
        "  --plain          читати архів (Results<дата>.sum): він не\n"
        "                   зашифрований, тому його не розшифровують. Зашифрований\n"
        "                   файл результатів так не читається: команда про це\n"
        "                   скаже і завершиться з кодом 1.\n"
        "  -h, --help       ця довідка.\n"
        "  -v, --version    версія програми.\n"
        "\n"
        "Файл будь-якого розміру читається частинами, а вивід пишеться одразу.\n"
        "\n"
        "Код виходу: 0 - виконано, 1 - файл не прочитано, 2 - неправильні параметри,\n"
        "3 - вивід не вдалося записати (наприклад, диск заповнено).\n");
}

QString versionText() {
    return QStringLiteral("chemarin-results ") + QLatin1String(BuildConfig::version) +
           QLatin1Char('\n');
}

// errno is cleared first so a stale value is not reported; EIO stands in when the failed call set
// none.
bool writeFully(std::FILE* stream, const QByteArray& bytes, QString* error) {
    errno = 0;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    // Buffered output fails only when flushed: a full disk shows up here.
    if (written && std::fflush(stream) == 0 && !std::ferror(stream)) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
}

// No flush here: a failure that shows only on flushing is caught by finish.
bool StreamOutput::write(const QByteArray& bytes) {
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream) == size_t(bytes.size()))
        return true;
    failure = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
}

bool StreamOutput::finish() {
    errno = 0;
    // Buffered output fails only when flushed: a full disk shows up here.
    if (std::fflush(m_stream) == 0 && !std::ferror(m_stream)) return true;
    failure = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
}

// Collects the output in a byte array instead of a stream.
int run(const QStringList& args, QByteArray& out, QByteArray& err) {
    BufferOutput buffer(out);
    return run(args, buffer, err);
}

// Help wins over version, and both win over option errors; errors end with code 2 before any
// output is written.
int run(const QStringList& args, Output& out, QByteArray& err) {
    const Options o = parse(args);
    BufferedWriter writer(out);
    const auto outputFailed = [&] {
        err += (QStringLiteral("chemarin-results: не вдалося записати вивід: ") + out.failure +
                QLatin1Char('\n'))
                   .toUtf8();
        return kOutputFailed;
    };
    const auto finish = [&](int code) {
        // Flushes the buffer and then the stream; any failure there replaces the code with the
        // output failure.
        if (!writer.flush() || !out.finish()) return outputFailed();
        return code;
    };
    if (o.help) {
        writer.add(usageText().toUtf8());
        return finish(0);
    }
    if (o.version) {
        writer.add(versionText().toUtf8());
        return finish(0);
    }
    if (!o.error.isEmpty()) {
        err += (QStringLiteral("chemarin-results: ") + o.error + QLatin1Char('\n')).toUtf8();
        err += QByteArrayLiteral("Докладніше: chemarin-results --help\n");
        return 2;
    }

    // The key of the --key-from user, else the current user's.
    const int key = o.keyGiven ? lineKey(o.keyName) : currentLineKey();
    int code = 0;
    const auto readFailed = [&](const QString& error) {
        err += (QStringLiteral("chemarin-results: ") + error + QLatin1Char('\n')).toUtf8();
        code = 1;
    };

    // The header goes out once; each file gets its own parser and pairing, so parts are never
    // paired across files and each row names its own file.
    if (o.csv) {
        writer.add(csvHeader().toUtf8());
        for (const QString& path : o.files) {
            TestPairing pairing(
                path, [&writer](const TestRow& row) { writer.add(csvRow(row).toUtf8()); });
            PartParser parser([&pairing](const TestPart& part) { pairing.add(part); });
            QString error;
            if (o.plain) {
                LineSplitter lines([&parser](const QString& line) { parser.line(line, 0); });
                error = readArchive(path, [&](QStringView piece) {
                    lines.feed(piece);
                    // Returning the writer's state stops the read as soon as output fails.
                    return !writer.failed();
                });
                lines.finish();
            } else {
                PartVisitor visitor(parser);
                error = visitResultsRecords(path, key, visitor);
            }
            // The last open part and the held rows are written before the next file starts.
            parser.flush();
            pairing.finish();
            // Output failure ends the run at once; a read failure sets code 1 and moves on to the
            // next file.
            if (writer.failed()) return outputFailed();
            if (!error.isEmpty()) readFailed(error);
        }
        return finish(code);
    }

    // One file, printed as it is read: every logical line on a line of its own.
    QChar last(kCr);
    // Turns each logical line end into LF and remembers the last character, to tell whether the
    // text ended with a line end.
    const auto print = [&](QStringView piece) {
        QString text = piece.toString();
        text.replace(kCr, QLatin1Char('\n'));
        last = piece.back();
        return writer.add(text.toUtf8());
    };
    const QString& path = o.files.front();
    // Archives are read as plain text; results files are unscrambled record by record with the
    // chosen key tried first.
    const QString error = o.plain ? readArchive(path, print) : readResultsDisplay(path, key, print);
    if (writer.failed()) return outputFailed();
    if (!error.isEmpty()) {
        readFailed(error);
    } else if (last != kCr) {
        writer.add(QByteArrayLiteral("\n"));
    }
    return finish(code);
}

}  // namespace ResultsCli
