// chemarin-elm: encodes the element table into DATA.elm and decodes it back.
//   chemarin-elm encode <source.txt|source.tsv> <out DATA.elm> [--shift N]
//   chemarin-elm decode <DATA.elm>
//   chemarin-elm --help | --version
// The source is UTF-8, one element per line: "name/pronunciation" (.txt) or
// "name<TAB>pronunciation" (.tsv).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "buildconfig.h"
#include "consolemode.h"
#include "cp1251.h"
#include "datafile.h"

namespace {

// Tried first when no --shift is given; the search then walks on through the other shifts modulo
// 252.
constexpr int kPreferredShift = 37;

// Prints the message to stderr under the tool's name and yields exit status 1, so callers can
// write return fail(...).
int fail(const QString& message) {
    std::fprintf(stderr, "chemarin-elm: %s\n", message.toUtf8().constData());
    return 1;
}

const char* const kUsage =
    "usage: chemarin-elm encode <source.txt|source.tsv> <DATA.elm> [--shift N]\n"
    "       chemarin-elm decode <DATA.elm>\n"
    "       chemarin-elm --help | --version\n";

// A wrong command or argument count prints the usage to stderr with status 1; --help prints the
// same text to stdout with 0.
int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// The plain text of DATA~ with its lines separated by a single CR.
bool plainFromSource(const QString& path, QByteArray* plain, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // CRLF and lone CR both become LF before splitting, so a source with any line ends gives the
    // same records, later joined by a single CR.
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one trailing empty line is dropped, so a final newline adds no record; blank lines in
    // the middle stay as empty records.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const bool tabSeparated = path.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive);
    for (int i = 0; i < lines.size(); ++i) {
        // Only the first tab becomes the slash; any later tab stays in the text and is checked
        // like other characters.
        if (tabSeparated) {
            const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
            if (tab >= 0) lines[i][tab] = QLatin1Char('/');
        }
        for (const QChar c : lines[i]) {
            // The message gives the 1-based line number and the code point as at least four
            // zero-padded hex digits.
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

int encode(const QStringList& args, int requestedShift) {
    if (args.size() != 2) return usage();
    QByteArray plain;
    QString error;
    if (!plainFromSource(args[0], &plain, &error)) return fail(error);

    QByteArray encoded;
    // An explicit shift is tried alone and its error is reported as it comes.
    if (requestedShift >= 0) {
        encoded = encodeElementBytes(plain, requestedShift, &error);
    } else {
        // Some shifts would store a plain character as an escape letter: try
        // the preferred one first, then every other.
        for (int i = 0; i <= 251 && encoded.isEmpty(); ++i) {
            // Cleared per try, so after the loop error holds only the message of the last shift
            // tried.
            error.clear();
            encoded = encodeElementBytes(plain, (kPreferredShift + i) % 252, &error);
        }
    }
    // An empty result is taken as failure, reported with the last error message.
    if (encoded.isEmpty()) return fail(error);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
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
    // Whatever decodes is still written to stdout before the error is reported, and the status is
    // then 1.
    const QByteArray decoded = decodeElementBytes(file.readAll(), &error);
    const QByteArray text =
        Cp1251::decode(decoded).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
    useBinaryStandardOutput();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return error.isEmpty() ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption shift(QStringLiteral("shift"), QString(), QStringLiteral("N"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({shift, help, version});
    if (!parser.parse(QCoreApplication::arguments())) return fail(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("chemarin-elm %s\n", BuildConfig::version);
        return 0;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == QStringLiteral("encode")) {
        int requestedShift = -1;
        if (parser.isSet(shift)) {
            bool ok = false;
            requestedShift = parser.value(shift).toInt(&ok);
            // A non-numeric or negative --shift is a usage error; the default -1 asks for the
            // search.
            if (!ok || requestedShift < 0) return usage();
        }
        return encode(args, requestedShift);
    }
    // --shift with decode falls through to the usage error, as does any unknown command.
    if (command == QStringLiteral("decode") && !parser.isSet(shift)) return decode(args);
    return usage();
}
