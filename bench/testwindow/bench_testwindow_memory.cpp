// Peak memory (VmHWM) of one process: "window" takes a 115-task test in the
// full-screen test window, Enter after Enter with every step painted;
// "floor" shows a full-screen Qt window and paints it as often.
#include <QFile>
#include <QPainter>
#include <cstdio>

#include "benchwindow.h"

namespace {

long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

class WholeScreen : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 100, 255));
    }
};

constexpr int kTasks = 115;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    const bool floor = argc > 1 && QByteArray(argv[1]) == "floor";
    if (floor) {
        WholeScreen w;
        w.setGeometry(0, 0, 1920, 1080);
        w.show();
        for (int i = 0; i <= kTasks; ++i) {
            w.update();
            benchwindow::paintNow();
        }
    } else {
        benchwindow::Window w(kTasks);
        for (int i = 0; i <= kTasks; ++i) w.pressEnter();
        if (!w.form->engine().state().testFinished) return 2;
    }
    std::printf("%ld\n", peakKiB());
    return 0;
}
