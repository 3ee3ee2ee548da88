// Opening a full-size results file: reading and unscrambling it alone, beside
// the viewer loading it and laying it out down to the last line. A QTextEdit
// variant shows what the plain-text box saves.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>

#include "results.h"
#include "resultsviewer.h"

namespace {
QTemporaryDir* g_dir = nullptr;
QString g_path;
QString g_archivePath;  // ten full results files in one, like a long-kept archive

// Resident and peak resident memory of this process in KiB.
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
// Restarts the peak count (Linux), so the next peak is the loading's own.
void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A results file of exactly kResultsSizeLimit bytes made of complete tests; a
// last header record, its class field padded, fills the remainder.
QString makeFullResultsFile() {
    const QString path = g_dir->filePath("Results.sum");
    const int key = currentLineKey();
    const QDateTime when(QDate(2009, 7, 13), QTime(14, 35, 22));
    const QString header = buildHeaderRecord("11-А", "Коваленко", "Марія", when);
    const QString final = buildFinalRecord(118, 97, 10, when);
    const QString emptyClass = buildHeaderRecord("", "Коваленко", "Марія", when);
    const qint64 pair = header.size() + final.size() + 4;  // one byte a character, plus CR LF twice
    qint64 size = 0;
    while (kResultsSizeLimit - size > pair + emptyClass.size() + 2) {
        appendRecord(path, header, key);
        appendRecord(path, final, key);
        size += pair;
    }
    const qint64 rest = kResultsSizeLimit - size - emptyClass.size() - 2;
    appendRecord(path, buildHeaderRecord(QString(rest, u'А'), "Коваленко", "Марія", when), key);
    return path;
}

const QString& pathFor(const benchmark::State& state) {
    return state.range(0) == 0 ? g_path : g_archivePath;
}

void BM_readResultsText(benchmark::State& state) {
    for (auto _ : state) {
        const ReadResult read = readResultsText(pathFor(state));
        if (!read.ok) state.SkipWithError("cannot read the results file");
        benchmark::DoNotOptimize(read.text.size());
    }
}

// From loadResultsFile to the whole text laid out and its last line painted.
void BM_viewerLoadAndShow(benchmark::State& state) {
    ResultsViewer viewer;
    viewer.resize(1280, 1024);
    viewer.show();
    QCoreApplication::processEvents();
    QPlainTextEdit* box = viewer.textBox();
    const qint64 fileKiB = QFile(pathFor(state)).size() / 1024;
    qint64 growthKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = statusKiB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        if (!viewer.loadResultsFile(pathFor(state)))
            state.SkipWithError("cannot load the results file");
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(box->document()->documentLayout()->documentSize());
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        box->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        growthKiB = std::max(growthKiB, statusKiB("VmHWM:") - before);
        state.counters["blocks"] = box->document()->blockCount();
        box->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Peak memory the load added, as a multiple of the file's size.
    state.counters["peakMemoryPerFileSize"] = double(growthKiB) / double(fileKiB);
}

// The same text in a rich-text QTextEdit, for comparison.
void BM_textEditLoadAndShow(benchmark::State& state) {
    const QString text = readResultsText(g_path).text;
    QTextEdit box;
    box.setReadOnly(true);
    box.resize(1260, 940);
    box.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        box.setPlainText(text);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(box.document()->documentLayout()->documentSize());
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
        box.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        box.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
}  // namespace

// Argument 0: a full results file (3 MB); 1: an archive ten times that size.
BENCHMARK(BM_readResultsText)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_viewerLoadAndShow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_textEditLoadAndShow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char** argv) {
    // A fixed threshold: every large buffer is mapped and given back when
    // freed, so each load gets fresh memory as the program's one load does, and
    // the memory it adds shows whatever ran before it. CHEMARIN_BENCH_WARM_HEAP=1
    // keeps the allocator's default, which reuses the previous round's memory.
    if (!qEnvironmentVariableIsSet("CHEMARIN_BENCH_WARM_HEAP"))
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    g_path = makeFullResultsFile();
    if (QFile(g_path).size() != kResultsSizeLimit) {
        fprintf(stderr, "results file is %lld bytes\n",
                static_cast<long long>(QFile(g_path).size()));
        return 1;
    }
    {
        QFile full(g_path);
        QFile archive(dir.filePath(QStringLiteral("Archive.sum")));
        if (!full.open(QIODevice::ReadOnly) || !archive.open(QIODevice::WriteOnly)) return 1;
        archive.write(full.readAll().repeated(10));
        g_archivePath = archive.fileName();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
