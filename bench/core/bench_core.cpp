#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "catalogue.h"
#include "cp1251.h"
#include "datafile.h"
#include "keyboardlayouts.h"
#include "selection.h"
#include "settingsstore.h"
#include "testengine.h"
#include "desktopfakes.h"

namespace {

QByteArray shippedBytes() {
    QFile file(QStringLiteral(CHEMARIN_BENCH_DATA_FILE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixed seed, so every run of the benchmark draws the same test.
class SeededRandom : public RandomSource {
public:
    void reseed() override {}
    float next() override { return static_cast<float>(m_gen() >> 8) / 16777216.0f; }

private:
    std::mt19937 m_gen{2024};
};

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
    if (!QFile::copy(QStringLiteral(CHEMARIN_BENCH_DATA_FILE),
                     QDir(dir.path()).filePath("DATA.elm"))) {
        state.SkipWithError("DATA.elm not built");
        return;
    }
    ElementCatalogue catalogue;
    for (auto _ : state) {
        const DataFileStatus decoded = decodeElementData(dir.path());
        const DataFileStatus texts = loadElementTexts(dir.path(), catalogue);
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
    if (!QFile::copy(QStringLiteral(CHEMARIN_BENCH_DATA_FILE),
                     QDir(dir.path()).filePath("DATA.elm"))) {
        state.SkipWithError("DATA.elm not built");
        return;
    }
    MemorySettingsStore store;
    for (int i = 0; i < kElementCount; ++i) {
        if (SelectionEditor::canBeTicked(i))
            store.writeSetting("Elements", QString::number(i), QStringLiteral("1"));
    }
    FakeKeyboardLayouts layouts;
    SeededRandom random;
    int tasks = 0;
    for (auto _ : state) {
        ElementCatalogue catalogue;
        TestEngine engine(catalogue, store, layouts, random);
        engine.load(dir.path());
        while (!engine.state().testFinished) {
            for (const QChar c : engine.state().expectedAnswer)
                engine.typeCharacter(Cp1251::fromUnicode(c));
            engine.next();
        }
        tasks = engine.state().taskTotal;
        benchmark::DoNotOptimize(engine.state().correctCount);
        engine.unload(dir.path());
    }
    state.counters["tasks"] = tasks;
}
BENCHMARK(wholeTestOfAllElements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
