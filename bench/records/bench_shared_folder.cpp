// Several processes on one results folder: appends per second for one and for
// eight processes, through the locked appendRecord beside the same appends
// without the lock (the floor), and the rotation of a file just past the
// limit while eight processes keep appending, beside the same rotation alone.
// Prints medians of several runs and their ratios.
//
//   bench_shared_folder            the whole measurement
//   bench_shared_folder append locked|unlocked FOLDER COUNT
//   bench_shared_folder appendUntil FOLDER STOPFILE
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "cp1251.h"
#include "results.h"

namespace {

constexpr int kKey = 33;
constexpr int kRuns = 5;
constexpr int kAppendsPerProcess = 60;

QString record(int i) {
    return buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                             QStringLiteral("Галина %1").arg(i));
}

// The floor: what appendRecord does to the file (one scrambled line in one
// write, flushed to disk), without the lock.
bool appendUnlocked(const QString& path, const QString& plain) {
    QByteArray line = scrambleLine(Cp1251::encode(plain), kKey);
    line.append("\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    return file.write(line) == line.size() && ::fsync(file.handle()) == 0;
}

int childAppend(bool locked, const QString& folder, int count) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kResultsFileName));
    for (int i = 0; i < count; ++i) {
        const bool ok =
            locked ? appendRecord(path, record(i), kKey).ok : appendUnlocked(path, record(i));
        if (!ok) return 1;
    }
    return 0;
}

int childAppendUntil(const QString& folder, const QString& stopFile) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kResultsFileName));
    for (int i = 0; !QFile::exists(stopFile); ++i)
        if (!appendRecord(path, record(i), kKey).ok) return 1;
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::unique_ptr<QProcess>> startChildren(int n, const QStringList& args) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(), args);
        p->waitForStarted();
        children.push_back(std::move(p));
    }
    return children;
}

bool finishAll(std::vector<std::unique_ptr<QProcess>>& children) {
    bool ok = true;
    for (auto& p : children)
        ok = p->waitForFinished(600000) && p->exitStatus() == QProcess::NormalExit &&
             p->exitCode() == 0 && ok;
    return ok;
}

// Appends per second, all processes together.
double appendRate(int processes, bool locked) {
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    auto children =
        startChildren(processes, {QStringLiteral("append"),
                                  locked ? QStringLiteral("locked") : QStringLiteral("unlocked"),
                                  dir.path(), QString::number(kAppendsPerProcess)});
    if (!finishAll(children)) std::abort();
    return processes * kAppendsPerProcess / (timer.nsecsElapsed() / 1e9);
}

QByteArray fullResultsFile() {
    QByteArray content;
    const QByteArray header = scrambleLine(Cp1251::encode(record(0)), kKey) + "\r\n";
    while (content.size() <= kResultsSizeLimit) content += header;
    return content;
}

// Milliseconds for one rotation of a file just past the limit, with
// `appenders` processes appending all the while.
double rotationMs(int appenders) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kResultsFileName));
    {
        QFile f(path);
        const QByteArray content = fullResultsFile();
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) std::abort();
    }
    const QString stop = dir.filePath(QStringLiteral("stop"));
    auto children = startChildren(appenders, {QStringLiteral("appendUntil"), dir.path(), stop});
    if (appenders > 0) QThread::msleep(200);  // the appenders are under way
    QElapsedTimer timer;
    timer.start();
    const RotationResult r = rotateResultsFile(path, kKey, {}, QDateTime::currentDateTime());
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile(stop).open(QIODevice::WriteOnly);
    if (!finishAll(children) || !r.rotated) std::abort();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() == 4 && a[0] == QLatin1String("append"))
        return childAppend(a[1] == QLatin1String("locked"), a[2], a[3].toInt());
    if (a.size() == 3 && a[0] == QLatin1String("appendUntil")) return childAppendUntil(a[1], a[2]);

    std::printf("appends per second, median of %d runs, %d appends per process\n", kRuns,
                kAppendsPerProcess);
    for (const int processes : {1, 8}) {
        std::vector<double> locked;
        std::vector<double> unlocked;
        for (int run = 0; run < kRuns; ++run) {
            unlocked.push_back(appendRate(processes, false));
            locked.push_back(appendRate(processes, true));
        }
        const double l = median(locked);
        const double u = median(unlocked);
        std::printf("  %d process(es): locked %.0f/s, unlocked floor %.0f/s, ratio %.2f\n",
                    processes, l, u, l / u);
    }
    std::vector<double> alone;
    std::vector<double> contended;
    for (int run = 0; run < kRuns; ++run) {
        alone.push_back(rotationMs(0));
        contended.push_back(rotationMs(8));
    }
    std::printf(
        "rotation of a %lld-byte file, median of %d runs: alone %.1f ms, "
        "with 8 appending processes %.1f ms, ratio %.2f\n",
        static_cast<long long>(fullResultsFile().size()), kRuns, median(alone), median(contended),
        median(contended) / median(alone));
    return 0;
}
