// Peak memory and time of reading results files of 3, 30 and 300 MB: each
// reader runs as a process of its own under /usr/bin/time -v, beside a plain
// copy of the same file to /dev/null as the floor. Prints the medians, the
// peak as a multiple of the file's size and the time as a multiple of the
// floor's. A program to run by hand; nothing fails on a number.
//
//   bench_records_memory [--sizes 3,30,300] [--runs 3] [--dir FOLDER]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "readback.h"
#include "results.h"

namespace {

struct Sample {
    double rssMiB = 0;
    double seconds = 0;     // wall clock
    double cpuSeconds = 0;  // user and system: steadier on a busy machine
};

// One run of `program` under /usr/bin/time -v, its output thrown away.
Sample measure(const QString& program, const QStringList& args) {
    QProcess run;
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), program} + args);
    run.waitForFinished(-1);
    const QString report = QString::fromUtf8(run.readAllStandardError());
    Sample s;
    const auto rss =
        QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
            .match(report);
    if (rss.hasMatch()) s.rssMiB = rss.captured(1).toDouble() / 1024.0;
    const auto wall =
        QRegularExpression(
            QStringLiteral("Elapsed \\(wall clock\\).*: (?:(\\d+):)?(\\d+):([\\d.]+)"))
            .match(report);
    if (wall.hasMatch())
        s.seconds = wall.captured(1).toDouble() * 3600 + wall.captured(2).toDouble() * 60 +
                    wall.captured(3).toDouble();
    for (const char* field :
         {"User time \\(seconds\\): ([\\d.]+)", "System time \\(seconds\\): ([\\d.]+)"}) {
        const auto cpu = QRegularExpression(QLatin1String(field)).match(report);
        if (cpu.hasMatch()) s.cpuSeconds += cpu.captured(1).toDouble();
    }
    if (run.exitCode() != 0 || !rss.hasMatch())
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), qPrintable(report));
    return s;
}

Sample median(std::vector<Sample> samples) {
    const auto mid = [&](auto field) {
        std::vector<double> v;
        for (const Sample& s : samples) v.push_back(s.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {mid(&Sample::rssMiB), mid(&Sample::seconds), mid(&Sample::cpuSeconds)};
}

// A results file of `bytes` bytes or a little more, of complete and
// unfinished tests by pupils under three accounts, and its archive.
void writeFiles(qint64 bytes, const QString& results, const QString& archive) {
    const QDateTime when(QDate(2009, 7, 13), QTime(14, 35, 22));
    const int keys[] = {lineKey(QStringLiteral("teacher")), 33, 66};
    std::vector<QByteArray> scrambled;
    std::vector<QByteArray> plain;
    for (int t = 0; t < 30; ++t) {
        const QByteArray header = Cp1251::encode(
            buildHeaderRecord(QStringLiteral("%1-А").arg(5 + t % 7),
                              QStringLiteral("Коваленко%1").arg(t), QStringLiteral("Марія"), when));
        const QByteArray final = Cp1251::encode(buildFinalRecord(118, 60 + t, 1 + t % 12, when));
        const int key = keys[t % 3];
        scrambled.push_back(scrambleLine(header, key) + "\r\n");
        plain.push_back(header);
        // Every seventh test is left before its end.
        if (t % 7 != 3) {
            scrambled.push_back(scrambleLine(final, key) + "\r\n");
            plain.push_back(final);
        }
    }
    QByteArray block;
    QByteArray plainBlock;
    for (size_t k = 0; k < scrambled.size(); ++k) {
        block += scrambled[k];
        plainBlock += plain[k];
    }
    plainBlock.replace("\r", "\r\r\n");
    QFile out(results);
    QFile arch(archive);
    if (!out.open(QIODevice::WriteOnly) || !arch.open(QIODevice::WriteOnly)) std::abort();
    for (qint64 written = 0; written < bytes; written += block.size()) {
        out.write(block);
        arch.write(plainBlock);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes{3, 30, 300};
    int runs = 3;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args[i + 1].split(QLatin1Char(','))) sizes << s.toInt();
        } else if (args[i] == QLatin1String("--runs")) {
            runs = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--dir")) {
            folder = args[i + 1];
        }
    }
    QTemporaryDir temp(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-records-XXXXXX")
                                        : folder + QStringLiteral("/bench-records-XXXXXX"));
    const QString cli = QStringLiteral(CHEMARIN_RESULTS_PROGRAM);
    const QString viewer = QStringLiteral(VIEWER_OPEN_PROGRAM);

    std::printf("%-6s %-26s %9s %7s %8s %8s %8s\n", "MB", "reader", "peak MiB", "x file", "seconds",
                "cpu s", "x floor");
    for (const int mb : sizes) {
        const QString results = temp.filePath(QStringLiteral("Results%1.sum").arg(mb));
        const QString archive = temp.filePath(QStringLiteral("Archive%1.sum").arg(mb));
        writeFiles(qint64(mb) * 1000 * 1000, results, archive);
        const double fileMiB = double(QFile(results).size()) / (1024.0 * 1024.0);
        struct Reader {
            const char* name;
            QString program;
            QStringList args;
        };
        const QString key = QStringLiteral("--key-from=teacher");
        const std::vector<Reader> readers{
            {"floor: cat", QStringLiteral("/bin/cat"), {results}},
            {"chemarin-results", cli, {key, results}},
            {"chemarin-results --csv", cli, {QStringLiteral("--csv"), key, results}},
            {"chemarin-results --plain", cli, {QStringLiteral("--plain"), archive}},
            {"viewer: read only", viewer, {results, QStringLiteral("--read-only")}},
            {"viewer: open", viewer, {results}},
        };
        double floorSeconds = 0;
        for (const Reader& r : readers) {
            std::vector<Sample> samples;
            for (int k = 0; k < runs; ++k) samples.push_back(measure(r.program, r.args));
            const Sample m = median(samples);
            if (floorSeconds == 0) floorSeconds = std::max(m.seconds, 0.01);
            std::printf("%-6d %-26s %9.1f %7.2f %8.2f %8.2f %8.1f\n", mb, r.name, m.rssMiB,
                        m.rssMiB / fileMiB, m.seconds, m.cpuSeconds, m.seconds / floorSeconds);
            std::fflush(stdout);
        }
        QFile::remove(results);
        QFile::remove(archive);
    }
    return 0;
}
