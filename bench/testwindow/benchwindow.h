#pragma once

// The test window on a scratch program folder with every slot selected, for
// the benchmarks; name tasks are drawn in listing order. Beside it, what a
// step paints, recorded, and a plain window that paints the same again: the
// floor the step is measured against.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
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
#include "scriptedrandom.h"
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

class NoOpacity : public WindowOpacity {
public:
    void setOpacity(QWidget*, int) override {}
    void makeOpaque(QWidget*) override {}
};

inline constexpr int kTasks = 118;

struct Window {
    explicit Window(int tasks = kTasks) {
        random.after = RandomAfter::namesInListingOrder(tasks);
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
    ScriptedRandom random;
    FakePause pause;
    FakeHelpViewer help;
    NoOpacity opacity;
    std::unique_ptr<TestWindow> form;
};

// One text as a step shows it: in a label's font at the label's place, or a
// cell of the new table column in the table's font.
struct ShownText {
    QString text;
    QFont font;
    QPoint at;  // top left, window coordinates
};

// What one step painted: the area, in window coordinates, and its texts.
struct StepPaint {
    QRegion region;
    QList<ShownText> texts;

    qint64 pixels() const {
        qint64 sum = 0;
        for (const QRect& r : region) sum += qint64(r.width()) * r.height();
        return sum;
    }
};

inline QDataStream& operator<<(QDataStream& out, const ShownText& t) {
    return out << t.text << t.font << t.at;
}
inline QDataStream& operator>>(QDataStream& in, ShownText& t) {
    return in >> t.text >> t.font >> t.at;
}
inline QDataStream& operator<<(QDataStream& out, const StepPaint& s) {
    return out << s.region << s.texts;
}
inline QDataStream& operator>>(QDataStream& in, StepPaint& s) { return in >> s.region >> s.texts; }

// Adds up what the window paints between clear() and step(): the region of
// every paint event under it and the texts of the labels repainted; the table
// column the step added is taken from the engine.
class StepRecorder : public QObject {
public:
    explicit StepRecorder(Window& w) : m_w(w) { qApp->installEventFilter(this); }
    ~StepRecorder() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = m_w.form.get();
        if (!widget || (widget != window && !window->isAncestorOf(widget))) return false;
        const QPoint at = widget->mapTo(window, QPoint());
        m_step.region += static_cast<QPaintEvent*>(event)->region().translated(at);
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
            m_step.texts.append({label->text(), label->font(), at});
        if (widget->objectName() == QLatin1String("Picture4")) m_table = QRect(at, widget->size());
        return false;
    }

    void clear() { m_step = {}; }
    StepPaint step() const {
        StepPaint s = m_step;
        const TestState& st = m_w.form->engine().state();
        const int k = st.taskNo;
        if (k >= 1 && k < st.columnTexts.size()) {
            const QFont font = m_w.form->tableFont();
            const QPoint at((s.region & m_table).boundingRect().left(), m_table.top());
            const QStringList cells{QString::number(k), st.shownTexts.value(k - 1),
                                    st.columnTexts[k], QStringLiteral("+")};
            for (int row = 0; row < cells.size(); ++row)
                s.texts.append(
                    {cells[row], font, at + QPoint(0, qRound(2 * row * m_w.form->rowUnit()))});
        }
        return s;
    }

private:
    Window& m_w;
    StepPaint m_step;
    QRect m_table;
};

// A plain full-screen window that paints what it is given: the floor. Each
// step fills the same area with one colour and draws the same texts in the
// same fonts, without a test behind it.
class ReplayWindow : public QWidget {
public:
    ReplayWindow() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(1920, 1080);
    }
    void paintStep(const StepPaint& step) {
        m_step = &step;
        update(step.region);
        paintNow();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_step) return;
        QPainter p(this);
        for (const QRect& r : event->region()) p.fillRect(r, QColor(255, 247, 222));
        p.setPen(Qt::blue);
        for (const ShownText& t : m_step->texts) {
            p.setFont(t.font);
            p.drawText(t.at + QPoint(0, QFontMetrics(t.font).ascent()), t.text);
        }
    }

private:
    const StepPaint* m_step = nullptr;
};

// Every step of a `tasks`-task test in the window, as painted.
inline QList<StepPaint> recordSteps(int tasks) {
    Window w(tasks);
    StepRecorder recorder(w);
    QList<StepPaint> steps;
    for (int i = 0; i <= tasks && !w.form->engine().state().testFinished; ++i) {
        recorder.clear();
        w.pressEnter();
        steps.append(recorder.step());
    }
    return steps;
}

}  // namespace benchwindow
