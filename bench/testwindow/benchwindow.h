#pragma once

// The test window on a scratch program folder with every slot selected, for
// the benchmarks; name tasks are drawn in listing order.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

#include "catalogue.h"
#include "desktopfakes.h"
#include "fakemessageboxes.h"
#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "opacity.h"
#include "pause.h"
#include "resultsjournal.h"
#include "settingsstore.h"
#include "testwindow.h"

namespace benchwindow {

// Delivers the update requests at once (with QT_QPA_UPDATE_IDLE_TIME=0 they
// are zero timers), so what changed is painted before this returns.
inline void paintNow() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Counts paint events anywhere in the program: proof that a step was painted.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    long paints = 0;
};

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

inline constexpr int kTasks = 118;

struct Window {
    explicit Window(int tasks = kTasks) : random(tasks) {
        QFile::copy(QStringLiteral(CHEMARIN_BENCH_DATA_FILE),
                    QDir(dir.path()).filePath(QStringLiteral("DATA.elm")));
        for (int i = 0; i < tasks; ++i) store.writeSetting("Elements", QString::number(i), "1");
        form = std::make_unique<TestWindow>(
            dir.path(), TestWindow::Services{store, catalogue, layouts, random, pause, help,
                                             opacity, journal, messages});
        form->setScreenWidthOverride(1920);
        form->load();
        form->resize(1920, 1080);
        form->show();
        QCoreApplication::processEvents();
    }
    void answer(int steps) {
        for (int i = 0; i < steps; ++i) form->engine().next();
        paintNow();
    }
    // Enter pressed and released, then everything it changed painted.
    void pressEnter() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(form.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(form.get(), &release);
        paintNow();
    }

    QTemporaryDir dir;
    ResultsJournal journal{dir.path()};
    FakeMessageBoxes messages;
    MemorySettingsStore store;
    ElementCatalogue catalogue;
    FakeKeyboardLayouts layouts;
    InOrderRandom random;
    FakePause pause;
    FakeHelpViewer help;
    NoOpacity opacity;
    std::unique_ptr<TestWindow> form;
};

}  // namespace benchwindow
