// Peak memory (VmHWM) of one fresh process:
//   record FILE  runs a 115-task test in the full-screen test window and
//                writes down what every step painted (not a measurement);
//   window       takes the same test, Enter after Enter, every step painted;
//   floor FILE   shows a plain full-screen window that paints the recorded
//                steps: the same area, the same texts in the same fonts.
#include <QFile>
#include <cstdio>

#include "benchwindow.h"
#include "peakmemory.h"

namespace {

constexpr int kTasks = 115;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("window");
    const QString stepsFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "record") {
        const QList<benchwindow::StepPaint> steps = benchwindow::recordSteps(kTasks);
        QFile file(stepsFile);
        if (steps.size() != kTasks + 1 || !file.open(QIODevice::WriteOnly)) return 2;
        QDataStream out(&file);
        out << steps;
        return 0;
    }
    if (mode == "floor") {
        QList<benchwindow::StepPaint> steps;
        QFile file(stepsFile);
        if (!file.open(QIODevice::ReadOnly)) return 2;
        QDataStream in(&file);
        in >> steps;
        file.close();
        if (steps.size() != kTasks + 1) return 2;
        benchwindow::ReplayWindow w;
        w.show();
        benchwindow::paintNow();
        for (const benchwindow::StepPaint& step : std::as_const(steps)) w.paintStep(step);
    } else {
        benchwindow::Window w(kTasks);
        for (int i = 0; i <= kTasks; ++i) w.pressEnter();
        if (!w.form->engine().state().testFinished) return 2;
    }
    std::printf("%ld\n", peakMemoryKiB());
    return 0;
}
