#include "resultscli.h"

#include <QDir>
#include <QFile>

#include "cp1251.h"

namespace ResultsCli {

namespace {

const QChar kCr(13);

struct Options {
    bool csv = false;
    bool plain = false;
    bool help = false;
    bool keyGiven = false;
    QString keyName;
    QStringList files;
    QString error;
};

Options parse(const QStringList& args) {
    Options o;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            o.files << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--csv")) {
            o.csv = true;
        } else if (a == QLatin1String("--plain")) {
            o.plain = true;
        } else if (a == QLatin1String("--key-from")) {
            if (i + 1 >= args.size()) {
                o.error = QStringLiteral("Після --key-from потрібне ім'я користувача.");
                return o;
            }
            o.keyGiven = true;
            o.keyName = args.at(++i);
        } else if (a.startsWith(QLatin1String("--key-from="))) {
            o.keyGiven = true;
            o.keyName = a.mid(11);
        } else {
            o.error = QStringLiteral("Невідомий параметр: ") + a;
            return o;
        }
    }
    if (o.help) return o;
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

QString csvField(const QString& value) {
    const bool needsQuotes = value.contains(QLatin1Char('"')) || value.contains(QLatin1Char(',')) ||
                             value.contains(kCr) || value.contains(QLatin1Char('\n'));
    if (!needsQuotes) return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvText(const QList<TestRow>& rows) {
    const QString rowEnd = QStringLiteral("\r\n");
    QString text = QStringLiteral(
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
        "\n"
        "Без --csv друкує розшифрований текст файла результатів (UTF-8),\n"
        "по одному рядку записів у рядку.\n"
        "\n"
        "  --csv            по одному рядку CSV (RFC 4180, UTF-8) на кожне\n"
        "                   тестування: файл, клас, прізвище, ім'я, початок,\n"
        "                   кількість завдань, правильних відповідей, оцінка,\n"
        "                   кінець; у незавершеного тестування останні поля\n"
        "                   порожні. Рядок \"Учень\" ділиться на прізвище та\n"
        "                   ім'я за першим пробілом.\n"
        "  --key-from ІМ'Я  розшифрувати файл, записаний під іншим ім'ям\n"
        "                   користувача (типово - ім'я поточного користувача).\n"
        "  --plain          читати архів (Results<дата>.sum): він не\n"
        "                   зашифрований, тому його не розшифровують.\n"
        "  --help           ця довідка.\n"
        "\n"
        "Код виходу: 0 - виконано, 1 - файл не прочитано, 2 - неправильні параметри.\n");
}

int run(const QStringList& args, QByteArray& out, QByteArray& err) {
    const Options o = parse(args);
    if (o.help) {
        out += usageText().toUtf8();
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
