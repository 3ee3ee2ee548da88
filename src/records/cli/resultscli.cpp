#include "resultscli.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstring>

#include "buildconfig.h"
#include "cp1251.h"

namespace ResultsCli {

namespace {

const QChar kCr(13);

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
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("Невідомий параметр: ") +
               (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    if (parser.errorText().contains(QLatin1String("key-from")))
        return QStringLiteral("Після --key-from потрібне ім'я користувача.");
    return parser.errorText();
}

// The descriptions live in usageText(), which is written out in full: the
// parser's own help is in English and needs a running application.
void addOptions(QCommandLineParser& parser) {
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
    if (o.help || o.version) return o;
    if (o.plain && o.keyGiven)
        o.error = QStringLiteral("--plain і --key-from не можна поєднувати: архів не зашифровано.");
    else if (o.files.isEmpty())
        o.error = QStringLiteral("Не вказано файл результатів.");
    else if (!o.csv && o.files.size() > 1)
        o.error = QStringLiteral("Без --csv можна вказати лише один файл.");
    return o;
}

QString afterPrefix(const QString& line, const QString& prefix, bool* matched) {
    *matched = line.startsWith(prefix);
    return *matched ? line.mid(prefix.size()) : QString();
}

bool hasHeader(const TestRow& r) {
    return !r.schoolClass.isEmpty() || !r.surname.isEmpty() || !r.firstName.isEmpty() ||
           !r.start.isEmpty();
}

bool hasFinal(const TestRow& r) {
    return !r.taskTotal.isEmpty() || !r.correct.isEmpty() || !r.grade.isEmpty() || !r.end.isEmpty();
}

}  // namespace

QByteArray archiveDisplayBytes(const QByteArray& archiveContent) {
    // Each logical line was written with its own CR and then CR LF; dropping
    // the CR LF pairs gives back the plain text.
    QByteArray text = archiveContent;
    text.replace("\r\n", "");
    return text;
}

ReadResult readArchiveText(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        return {false, {}, QStringLiteral("Файл результатів не знайдено: ") + shown};
    if (!file.open(QIODevice::ReadOnly)) {
        return {false,
                {},
                QStringLiteral("Не вдалося прочитати файл результатів: ") + shown +
                    QStringLiteral(" (") + file.errorString() + QLatin1Char(')')};
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {false,
                {},
                QStringLiteral("Не вдалося прочитати файл результатів: ") + shown +
                    QStringLiteral(" (") + file.errorString() + QLatin1Char(')')};
    }
    if (content.isEmpty())
        return {false, {}, QStringLiteral("Файл результатів порожній: ") + shown};
    return {true, Cp1251::decode(archiveDisplayBytes(content)), {}};
}

QList<TestRow> testsFromText(const QString& file, const QString& displayText) {
    QList<TestRow> rows;
    TestRow current;
    current.file = file;
    const auto flush = [&] {
        if (hasHeader(current) || hasFinal(current)) rows << current;
        current = TestRow{};
        current.file = file;
    };

    for (const QString& line : displayText.split(kCr)) {
        bool m = false;
        QString value;
        if (value = afterPrefix(line, QStringLiteral("Клас: "), &m); m) {
            flush();
            current.schoolClass = value;
        } else if (value = afterPrefix(line, QStringLiteral("Учень: "), &m); m) {
            const qsizetype space = value.indexOf(QLatin1Char(' '));
            current.surname = space < 0 ? value : value.left(space);
            current.firstName = space < 0 ? QString() : value.mid(space + 1);
        } else if (value = afterPrefix(line, QStringLiteral("Тестування розпочато: "), &m); m) {
            current.start = value;
        } else if (value = afterPrefix(line, QStringLiteral("Кількість завдань: "), &m); m) {
            // A second final record in a row belongs to a test without header.
            if (hasFinal(current)) flush();
            current.taskTotal = value;
        } else if (value =
                       afterPrefix(line, QStringLiteral("Кількість правильних відповідей: "), &m);
                   m) {
            current.correct = value;
        } else if (value = afterPrefix(line, QStringLiteral("Оцінка: "), &m); m) {
            current.grade = value;
        } else if (value = afterPrefix(line, QStringLiteral("Тестування закінчено: "), &m); m) {
            current.end = value;
            flush();
        }
    }
    flush();
    return rows;
}

QList<TestRow> testsFromRecords(const QString& file, const std::vector<ReadRecord>& records) {
    QList<TestRow> rows;
    QHash<int, qsizetype> open;  // writer's key -> its test still waiting for the final record
    for (const ReadRecord& record : records) {
        for (const TestRow& test : testsFromText(file, record.text)) {
            const bool headerOnly = hasHeader(test) && !hasFinal(test);
            const bool finalOnly = !hasHeader(test) && hasFinal(test);
            if (finalOnly) {
                if (const auto it = open.constFind(record.writerKey); it != open.cend()) {
                    TestRow& row = rows[*it];
                    row.taskTotal = test.taskTotal;
                    row.correct = test.correct;
                    row.grade = test.grade;
                    row.end = test.end;
                    open.erase(it);
                    continue;
                }
            }
            if (headerOnly) {
                open.insert(record.writerKey, rows.size());
            } else {
                open.remove(record.writerKey);
            }
            rows << test;
        }
    }
    return rows;
}

bool startsLikeFormula(const QString& value) {
    if (value.isEmpty()) return false;
    const QChar first = value.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == kCr;
}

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

QString csvText(const QList<TestRow>& rows) {
    const QString rowEnd = QStringLiteral("\r\n");
    // The byte-order mark is what tells a spreadsheet that the file is UTF-8.
    QString text = QChar(0xFEFF) +
                   QStringLiteral(
                       "Файл,Клас,Прізвище,Ім'я,Початок,Кількість завдань,"
                       "Правильних відповідей,Оцінка,Кінець") +
                   rowEnd;
    for (const TestRow& r : rows) {
        const QStringList fields{r.file,      r.schoolClass, r.surname, r.firstName, r.start,
                                 r.taskTotal, r.correct,     r.grade,   r.end};
        QStringList quoted;
        for (const QString& f : fields) quoted << csvField(f);
        text += quoted.join(QLatin1Char(',')) + rowEnd;
    }
    return text;
}

QString usageText() {
    return QStringLiteral(
        "Використання:\n"
        "  chemarin-results [--key-from ІМ'Я | --plain] ФАЙЛ\n"
        "  chemarin-results --csv [--key-from ІМ'Я | --plain] ФАЙЛ...\n"
        "  chemarin-results --help | --version\n"
        "\n"
        "Без --csv друкує розшифрований текст файла результатів (UTF-8),\n"
        "по одному рядку записів у рядку.\n"
        "\n"
        "  --csv            по одному рядку CSV (RFC 4180, UTF-8 з міткою порядку\n"
        "                   байтів на початку) на кожне тестування: файл, клас,\n"
        "                   прізвище, ім'я, початок,\n"
        "                   кількість завдань, правильних відповідей, оцінка,\n"
        "                   кінець; у незавершеного тестування останні поля\n"
        "                   порожні. Рядок \"Учень\" ділиться на прізвище та\n"
        "                   ім'я за першим пробілом. Комірку, що починається з\n"
        "                   =, +, -, @, табуляції чи CR, записано з апострофом\n"
        "                   попереду, щоб електронна таблиця не виконала її як\n"
        "                   формулу.\n"
        "  --key-from ІМ'Я  розшифрувати файл, записаний під іншим ім'ям\n"
        "                   користувача (типово - ім'я поточного користувача).\n"
        "  --plain          читати архів (Results<дата>.sum): він не\n"
        "                   зашифрований, тому його не розшифровують.\n"
        "  -h, --help       ця довідка.\n"
        "  -v, --version    версія програми.\n"
        "\n"
        "Код виходу: 0 - виконано, 1 - файл не прочитано, 2 - неправильні параметри,\n"
        "3 - вивід не вдалося записати (наприклад, диск заповнено).\n");
}

QString versionText() {
    return QStringLiteral("chemarin-results ") + QLatin1String(BuildConfig::version) +
           QLatin1Char('\n');
}

bool writeFully(std::FILE* stream, const QByteArray& bytes, QString* error) {
    errno = 0;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    // Buffered output fails only when flushed: a full disk shows up here.
    if (written && std::fflush(stream) == 0 && !std::ferror(stream)) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
}

int run(const QStringList& args, QByteArray& out, QByteArray& err) {
    const Options o = parse(args);
    if (o.help) {
        out += usageText().toUtf8();
        return 0;
    }
    if (o.version) {
        out += versionText().toUtf8();
        return 0;
    }
    if (!o.error.isEmpty()) {
        err += (QStringLiteral("chemarin-results: ") + o.error + QLatin1Char('\n')).toUtf8();
        err += QByteArrayLiteral("Докладніше: chemarin-results --help\n");
        return 2;
    }

    const int key = o.keyGiven ? lineKey(o.keyName) : currentLineKey();
    QList<TestRow> rows;
    int code = 0;
    for (const QString& path : o.files) {
        if (o.csv && !o.plain) {
            const ReadRecordsResult read = readResultsRecords(path, key);
            if (!read.ok) {
                err += (QStringLiteral("chemarin-results: ") + read.error + QLatin1Char('\n'))
                           .toUtf8();
                code = 1;
                continue;
            }
            rows << testsFromRecords(path, read.records);
            continue;
        }
        const ReadResult read = o.plain ? readArchiveText(path) : readResultsText(path, key);
        if (!read.ok) {
            err += (QStringLiteral("chemarin-results: ") + read.error + QLatin1Char('\n')).toUtf8();
            code = 1;
            continue;
        }
        if (o.csv) {
            rows << testsFromText(path, read.text);
            continue;
        }
        QStringList lines = read.text.split(kCr);
        if (read.text.endsWith(kCr)) lines.removeLast();
        for (const QString& line : lines) out += (line + QLatin1Char('\n')).toUtf8();
    }
    if (o.csv) out += csvText(rows).toUtf8();
    return code;
}

}  // namespace ResultsCli
