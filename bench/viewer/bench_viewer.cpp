// Opening a full-size results file: reading and unscrambling it alone, beside
// the viewer loading it and laying it out down to the last line. A QTextEdit
// variant shows what the plain-text box saves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>

#include "messageboxes.h"
#include "results.h"
#include "resultsviewer.h"
#include "viewerdialogs.h"

namespace {
QTemporaryDir* g_dir = nullptr;
QString g_path;
QString g_archivePath;  // ten full results files in one, like a long-kept archive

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
// (Its memory is measured in fresh processes: bench/viewer/memory.sh.)
void BM_viewerLoadAndShow(benchmark::State& state) {
    StandardViewerDialogs dialogs;
    QtMessageBoxes messages;
    ResultsViewer viewer(dialogs, messages);
    viewer.resize(1280, 1024);
    viewer.show();
    QCoreApplication::processEvents();
    QPlainTextEdit* box = viewer.textBox();
    for (auto _ : state) {
        if (!viewer.loadResultsFile(pathFor(state)))
            state.SkipWithError("cannot load the results file");
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(box->document()->documentLayout()->documentSize());
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        box->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["blocks"] = box->document()->blockCount();
        box->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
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
