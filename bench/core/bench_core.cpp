#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "catalogue.h"
#include "cp1251.h"
#include "datafile.h"
#include "finalrecordlist.h"
#include "keyboardlayouts.h"
#include "keyboardlayoutsfake.h"
#include "scriptedrandom.h"
#include "selection.h"
#include "settingsstore.h"
#include "testengine.h"

namespace {

QByteArray shippedBytes() {
    QFile file(QStringLiteral(CHEMARIN_BENCH_DATA_FILE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A scratch program folder holding the built "DATA.elm".
bool copyDataFile(const QTemporaryDir& dir, benchmark::State& state) {
    if (QFile::copy(QStringLiteral(CHEMARIN_BENCH_DATA_FILE),
                    QDir(dir.path()).filePath("DATA.elm")))
        return true;
    state.SkipWithError("DATA.elm not built");
    return false;
}

// Fixed seed, so every run of the benchmark draws the same test.
constexpr unsigned kSeed = 2024;

void decodeBytes(benchmark::State& state) {
    const QByteArray source = shippedBytes();
    if (source.isEmpty()) {
        state.SkipWithError("DATA.elm not built");
        return;
    }
    for (auto _ : state) {
        QByteArray decoded = decodeElementBytes(source);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(decodeBytes);

void decodeToFolder(benchmark::State& state) {
    QTemporaryDir dir;
    if (!copyDataFile(dir, state)) return;
    ElementCatalogue catalogue;
    for (auto _ : state) {
        DecodedElementText text;
        const DataFileStatus decoded = decodeElementData(dir.path(), text);
        const DataFileStatus texts = loadElementTexts(text, catalogue);
        benchmark::DoNotOptimize(decoded.ok && texts.ok);
    }
}
BENCHMARK(decodeToFolder)->Unit(benchmark::kMicrosecond);

// Every code page 1251 code, repeated to the size of a large results file.
const QByteArray& allCodes() {
    static const QByteArray bytes = [] {
        QByteArray block;
        for (int code = 0; code < 256; ++code) block.append(static_cast<char>(code));
        return block.repeated(3072000 / 256);
    }();
    return bytes;
}

void cp1251Decode(benchmark::State& state) {
    for (auto _ : state) {
        QString text = Cp1251::decode(allCodes());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * allCodes().size());
}
BENCHMARK(cp1251Decode)->Unit(benchmark::kMillisecond);

void cp1251Encode(benchmark::State& state) {
    const QString text = Cp1251::decode(allCodes());
    for (auto _ : state) {
        QByteArray bytes = Cp1251::encode(text);
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * allCodes().size());
}
BENCHMARK(cp1251Encode)->Unit(benchmark::kMillisecond);

// Load, 115 answered tasks, the end of the test and unload, with every
// selectable element ticked.
void wholeTestOfAllElements(benchmark::State& state) {
    QTemporaryDir dir;
    if (!copyDataFile(dir, state)) return;
    MemorySettingsStore store;
    for (int i = 0; i < kElementCount; ++i) {
        if (SelectionEditor::canBeTicked(i))
            store.writeSetting("Elements", QString::number(i), QStringLiteral("1"));
    }
    FakeKeyboardLayouts layouts;
    ScriptedRandom random({}, kSeed);
    FinalRecordList records;
    int tasks = 0;
    for (auto _ : state) {
        ElementCatalogue catalogue;
        TestEngine engine(catalogue, store, layouts, random, records);
        engine.load(dir.path());
        while (!engine.state().testFinished) {
            for (const QChar c : engine.state().expectedAnswer) engine.typeCharacter(c);
            engine.next();
        }
        tasks = engine.state().taskTotal;
        benchmark::DoNotOptimize(engine.state().correctCount);
        engine.unload();
    }
    state.counters["tasks"] = tasks;
}
BENCHMARK(wholeTestOfAllElements)->Unit(benchmark::kMillisecond);

// A test start (load with its start-up pass) with 26 (the default) or 115
// (every selectable) elements, from the real INI store on disk and from the
// in-memory store; beside them the floor: the same disk work alone.
void fillSelection(SettingsStore& store, int count) {
    const QList<int> defaults = defaultElementTable();
    for (int i = 0; i < kElementCount; ++i) {
        const bool pick = count == 26 ? defaults.contains(i + 1) : SelectionEditor::canBeTicked(i);
        if (pick) store.writeSetting("Elements", QString::number(i), QStringLiteral("1"));
    }
}

void testStart(benchmark::State& state, SettingsStore& store) {
    QTemporaryDir dir;
    if (!copyDataFile(dir, state)) return;
    fillSelection(store, static_cast<int>(state.range(0)));
    FakeKeyboardLayouts layouts;
    ScriptedRandom random({}, kSeed);
    FinalRecordList records;
    int tasks = 0;
    for (auto _ : state) {
        ElementCatalogue catalogue;
        TestEngine engine(catalogue, store, layouts, random, records);
        engine.load(dir.path());
        tasks = engine.state().taskTotal;
        benchmark::DoNotOptimize(engine.state().shownText.constData());
    }
    if (tasks != state.range(0)) state.SkipWithError("unexpected task count");
    state.counters["tasks"] = tasks;
}

void testStartMemoryStore(benchmark::State& state) {
    MemorySettingsStore store;
    testStart(state, store);
}
BENCHMARK(testStartMemoryStore)->Arg(26)->Arg(115)->Unit(benchmark::kMillisecond)->UseRealTime();

void testStartIniStore(benchmark::State& state) {
    static int run = 0;
    IniSettingsStore store(QStringLiteral("ChemarinBench%1").arg(++run));
    testStart(state, store);
}
BENCHMARK(testStartIniStore)->Arg(26)->Arg(115)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a test start: its disk work and nothing else. The start keeps
// the decoded text in memory, so that is reading "DATA.elm" whole; no
// decoding, no store, no task.
void testStartFloorSameDiskWork(benchmark::State& state) {
    QTemporaryDir dir;
    if (!copyDataFile(dir, state)) return;
    const QString source = QDir(dir.path()).filePath("DATA.elm");
    for (auto _ : state) {
        QFile in(source);
        const bool read = in.open(QIODevice::ReadOnly) && !in.readAll().isEmpty();
        if (!read) state.SkipWithError("disk work failed");
    }
}
BENCHMARK(testStartFloorSameDiskWork)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The INI store lives in a folder of its own, never the user's settings.
int main(int argc, char** argv) {
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
