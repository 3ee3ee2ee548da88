// Rotation and read-back of a results file just above the size limit, each
// beside a floor: the same bytes read and written by a plain copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "cp1251.h"
#include "results.h"

namespace {

constexpr int kKey = 33;

// Whole scrambled records, kResultsSizeLimit + 1 bytes in all.
const QByteArray& resultsContent() {
    static const QByteArray content = [] {
        const QDateTime when(QDate(2009, 7, 13), QTime(14, 35, 22));
        const QByteArray header = scrambleLine(
            Cp1251::encode(buildHeaderRecord(QStringLiteral("9-А"), QStringLiteral("Коваленко"),
                                             QStringLiteral("Галина"), when)),
            kKey);
        const QByteArray final =
            scrambleLine(Cp1251::encode(buildFinalRecord(24, 19, 10, when)), kKey);
        const qint64 size = kResultsSizeLimit + 1;
        QByteArray out;
        while (out.size() + header.size() + final.size() + 4 < size)
            out += header + "\r\n" + final + "\r\n";
        const QString pad(int(size - out.size() - header.size() - 2), QLatin1Char('x'));
        out += scrambleLine(Cp1251::encode(buildHeaderRecord(QStringLiteral("9-А") + pad,
                                                             QStringLiteral("Коваленко"),
                                                             QStringLiteral("Галина"), when)),
                            kKey) +
               "\r\n";
        return out;
    }();
    return content;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

void BM_Rotation(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    const QDateTime when(QDate(2009, 7, 13), QTime(14, 35, 22));
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(path, resultsContent());
        state.ResumeTiming();
        const RotationResult r = rotateResultsFile(path, kKey, {}, when);
        state.PauseTiming();
        if (!r.rotated) std::abort();
        QFile::remove(r.archivePath);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * resultsContent().size());
}

// Read the file, write its bytes to a new file flushed to disk, delete the
// old one: what a rotation cannot do with less.
void BM_RotationFloorCopy(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    const QString copy = dir.filePath(QStringLiteral("copy.sum"));
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(path, resultsContent());
        state.ResumeTiming();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        in.close();
        QFile out(copy);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.flush();
        ::fsync(out.handle());
        out.close();
        QFile::remove(path);
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * resultsContent().size());
}

void BM_ReadResultsText(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    writeFile(path, resultsContent());
    for (auto _ : state) {
        const ReadResult r = readResultsText(path, kKey);
        if (!r.ok) std::abort();
        benchmark::DoNotOptimize(r.text.constData());
    }
    state.SetBytesProcessed(state.iterations() * resultsContent().size());
}

// Read the file and copy its bytes once more in memory.
void BM_ReadFloorCopy(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    writeFile(path, resultsContent());
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QByteArray copy(bytes.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * resultsContent().size());
}

// Read the file and widen its bytes to UTF-16 with Qt's vectorised Latin-1
// decoder: what a read-back that must turn every byte into a character
// cannot do with less.
void BM_ReadFloorWiden(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    writeFile(path, resultsContent());
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QString text = QString::fromLatin1(in.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * resultsContent().size());
}

}  // namespace

BENCHMARK(BM_Rotation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotationFloorCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadResultsText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFloorCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFloorWiden)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
