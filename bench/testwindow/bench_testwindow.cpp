// Cost of the window's two heavy paths at 1920 x 1080 logical pixels: one Next
// step late in a long test, and the layout pass run on every size change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "catalogue.h"
#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "opacity.h"
#include "pause.h"
#include "resultsjournal.h"
#include "settingsstore.h"
#include "testwindow.h"
#include "desktopfakes.h"

namespace {

// Name tasks in listing order: position k for the k-th task.
class InOrderRandom : public RandomSource {
public:
    explicit InOrderRandom(int n) : m_n(n) {}
    void reseed() override {}
    float next() override {
        m_kindTurn = !m_kindTurn;
        if (m_kindTurn) return 0.1f;  // kind 1: name
        return (m_drawn++ + 0.5f) / m_n;
    }

private:
    int m_n;
    int m_drawn = 0;
    bool m_kindTurn = false;
};

class NoOpacity : public WindowOpacity {
public:
    void setOpacity(QWidget*, int) override {}
    void makeOpaque(QWidget*) override {}
};

constexpr int kTasks = 118;

struct Window {
    Window() : random(kTasks) {
        QFile::copy(QStringLiteral(CHEMARIN_BENCH_DATA_FILE),
                    QDir(dir.path()).filePath(QStringLiteral("DATA.elm")));
        for (int i = 0; i < kTasks; ++i) store.writeSetting("Elements", QString::number(i), "1");
        form = std::make_unique<TestWindow>(
            dir.path(),
            TestWindow::Services{store, catalogue, layouts, random, pause, help, opacity, journal});
        form->setMessageShower([](const TestWindow::Message&) {});
        form->setScreenWidthOverride(1920);
        form->formLoad();
        form->resize(1920, 1080);
        form->show();
        QCoreApplication::processEvents();
    }
    void answer(int steps) {
        for (int i = 0; i < steps; ++i) form->picture2Click();
    }

    QTemporaryDir dir;
    ResultsJournal journal{dir.path()};
    MemorySettingsStore store;
    ElementCatalogue catalogue;
    FakeKeyboardLayouts layouts;
    InOrderRandom random;
    FakePause pause;
    FakeHelpViewer help;
    NoOpacity opacity;
    std::unique_ptr<TestWindow> form;
};

// Judge, draw the 118th column, store the table, repaint at the scroll position.
void BM_NextStepAfter117Columns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        w.answer(117);
        state.ResumeTiming();
        w.form->picture2Click();
        state.PauseTiming();
        benchmark::DoNotOptimize(w.form->tableImage().constBits());
        w.form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextStepAfter117Columns)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void BM_LayoutPass(benchmark::State& state) {
    Window w;
    w.answer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.form->layoutPass();
        benchmark::DoNotOptimize(w.form->surface().constBits());
    }
}
// 0: the table holds only its header; 117: every answered column is redrawn too.
BENCHMARK(BM_LayoutPass)->Arg(0)->Arg(117)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
