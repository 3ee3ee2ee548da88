// chemarin-elm: encodes the element table into DATA.elm and decodes it back.
//   chemarin-elm encode <source.txt|source.tsv> <out DATA.elm> [--shift N]
//   chemarin-elm decode <DATA.elm>
// The source is UTF-8, one element per line: "name/pronunciation" (.txt) or
// "name<TAB>pronunciation" (.tsv).
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "cp1251.h"
#include "datafile.h"

namespace {

constexpr int kPreferredShift = 37;

int fail(const QString& message) {
    std::fprintf(stderr, "chemarin-elm: %s\n", message.toUtf8().constData());
    return 1;
}

int usage() {
    return fail(
        QStringLiteral("usage: chemarin-elm encode <source> <DATA.elm> [--shift N] | "
                       "chemarin-elm decode <DATA.elm>"));
}

// The plain text of DATA~ with its lines separated by a single CR.
bool plainFromSource(const QString& path, QByteArray* plain, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const bool tabSeparated = path.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive);
    for (int i = 0; i < lines.size(); ++i) {
        if (tabSeparated) {
            const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
            if (tab >= 0) lines[i][tab] = QLatin1Char('/');
        }
        for (const QChar c : lines[i]) {
            if (Cp1251::fromUnicode(c) < 0) {
                *error = QStringLiteral("%1:%2: character U+%3 has no code page 1251 code")
                             .arg(path)
                             .arg(i + 1)
                             .arg(c.unicode(), 4, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    *plain = Cp1251::encode(lines.join(QLatin1Char('\r')));
    return true;
}

int encode(const QStringList& args) {
    if (args.size() != 2 && args.size() != 4) return usage();
    int requestedShift = -1;
    if (args.size() == 4) {
        bool ok = false;
        requestedShift = args[3].toInt(&ok);
        if (args[2] != QStringLiteral("--shift") || !ok) return usage();
    }
    QByteArray plain;
    QString error;
    if (!plainFromSource(args[0], &plain, &error)) return fail(error);

    QByteArray encoded;
    if (requestedShift >= 0) {
        encoded = encodeElementBytes(plain, requestedShift, &error);
    } else {
        // Some shifts would store a plain character as an escape letter: try
        // the preferred one first, then every other.
        for (int i = 0; i <= 251 && encoded.isEmpty(); ++i) {
            error.clear();
            encoded = encodeElementBytes(plain, (kPreferredShift + i) % 252, &error);
        }
    }
    if (encoded.isEmpty()) return fail(error);

    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(encoded) != encoded.size() || !out.commit())
        return fail(args[1] + QStringLiteral(": ") + out.errorString());
    return 0;
}

int decode(const QStringList& args) {
    if (args.size() != 1) return usage();
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(args[0] + QStringLiteral(": ") + file.errorString());
    QString error;
    const QByteArray decoded = decodeElementBytes(file.readAll(), &error);
    const QByteArray text =
        Cp1251::decode(decoded).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return error.isEmpty() ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == QStringLiteral("encode")) return encode(args);
    if (command == QStringLiteral("decode")) return decode(args);
    return usage();
}
