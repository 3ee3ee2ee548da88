// Cost of the window's two heavy paths at 1920 x 1080 logical pixels: the Next
// step from Enter to painted pixels, beside a plain window that paints the
// same area with the same texts step by step (the floor), and the layout pass
// run on every size change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "benchwindow.h"

namespace {

using namespace benchwindow;

// Judge, draw the 118th column, repaint at the scroll position.
void BM_NextStepAfter117Columns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        w.answer(117);
        state.ResumeTiming();
        w.form->engine().next();
        paintNow();
        state.PauseTiming();
        w.form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextStepAfter117Columns)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// Enter to pixels, every step of a 118-task test in turn (a new test when one ends).
void BM_NextStepEnterToPixels(benchmark::State& state) {
    auto w = std::make_unique<Window>();
    auto recorder = std::make_unique<StepRecorder>(*w);
    qint64 pixels = 0;
    for (auto _ : state) {
        if (w->form->engine().state().taskNo >= kTasks - 1) {
            state.PauseTiming();
            recorder.reset();
            w.reset();
            w = std::make_unique<Window>();
            recorder = std::make_unique<StepRecorder>(*w);
            state.ResumeTiming();
        }
        recorder->clear();
        w->pressEnter();
        state.PauseTiming();
        pixels += recorder->step().pixels();
        state.ResumeTiming();
    }
    state.counters["kpx/step"] = double(pixels) / 1000 / state.iterations();
}
BENCHMARK(BM_NextStepEnterToPixels)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);

// The floor: the steps of a 118-task test as the window painted them, painted
// again by a plain window: the same area, the same texts in the same fonts.
void BM_FloorSameStepPaint(benchmark::State& state) {
    static const QList<StepPaint> steps = recordSteps(kTasks);
    ReplayWindow w;
    w.show();
    paintNow();
    qint64 pixels = 0;
    int i = 0;
    for (auto _ : state) {
        const StepPaint& step = steps[i++ % steps.size()];
        w.paintStep(step);
        state.PauseTiming();
        pixels += step.pixels();
        state.ResumeTiming();
    }
    state.counters["kpx/step"] = double(pixels) / 1000 / state.iterations();
}
BENCHMARK(BM_FloorSameStepPaint)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);

// The layout pass again at the same size: nothing on the table needs redrawing.
void BM_LayoutPass(benchmark::State& state) {
    Window w;
    w.answer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.form->layoutPass();
        benchmark::DoNotOptimize(w.form->tableFontSize());
    }
}
// 0: the table holds only its header; 117: 117 answered columns.
BENCHMARK(BM_LayoutPass)->Arg(0)->Arg(117)->Unit(benchmark::kMillisecond)->Repetitions(5);

// A size change the table does not feel (the window grows and shrinks in height).
void BM_LayoutPassHeightChange(benchmark::State& state) {
    Window w;
    w.answer(static_cast<int>(state.range(0)));
    bool shorter = false;
    for (auto _ : state) {
        shorter = !shorter;
        w.form->resize(1920, shorter ? 1040 : 1080);
        benchmark::DoNotOptimize(w.form->tableFontSize());
    }
}
BENCHMARK(BM_LayoutPassHeightChange)->Arg(117)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The worst case: another screen width, so another table font, and the whole
// table with its 117 columns drawn again.
void BM_LayoutPassNewTableFont(benchmark::State& state) {
    Window w;
    w.answer(static_cast<int>(state.range(0)));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        w.form->setScreenWidthOverride(narrow ? 1600 : 1920);
        w.form->layoutPass();
        benchmark::DoNotOptimize(w.form->tableFontSize());
    }
}
BENCHMARK(BM_LayoutPassNewTableFont)->Arg(117)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (the memory script runs on Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
