#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "canvas.h"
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

struct ScriptedTask {
    TaskKind kind;
    int position;  // 1-based position in the "Elements" listing
};

// A TestWindow on a scratch program folder with a known selection and known tasks.
class TestWindowHarness {
public:
    // `keys`: catalogue indexes selected in the store; `dataFile`: the file to
    // copy as DATA.elm ("" = none).
    TestWindowHarness(const QStringList& keys, const QList<ScriptedTask>& tasks,
                      const QString& dataFile = builtDataFile()) {
        if (!dataFile.isEmpty()) QFile::copy(dataFile, path(QStringLiteral("DATA.elm")));
        for (const QString& key : keys) store.writeSetting("Elements", key, "1");
        const int n = static_cast<int>(keys.size());
        for (const ScriptedTask& t : tasks) {
            random.push((static_cast<int>(t.kind) - 1) / 3.0f + 0.1f);
            random.push((t.position - 0.5f) / n);
        }
        random.after = RandomAfter::spread();
        form = std::make_unique<TestWindow>(
            dir.path(), TestWindow::Services{store, catalogue, layouts, random, pause, help,
                                             opacity, journal, messageBoxes});
        form->setScreenWidthOverride(1280);
    }

    static QString builtDataFile() {
        return QDir(qEnvironmentVariable("CHEMARIN_PROGRAM_DIR")).filePath("DATA.elm");
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Load, then show at the given size (the first show runs the layout pass).
    void start(int width = 1280, int height = 1024) {
        form->load();
        form->resize(width, height);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename T>
    T* child(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    // One key press and release, as the system delivers it.
    void key(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier,
             quint32 scanCode = 0) {
        QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
        QApplication::sendEvent(form.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
        QApplication::sendEvent(form.get(), &release);
    }

    // Type text character by character without scan codes (like an input method).
    void type(const QString& text) {
        for (const QChar c : text) {
            if (c == QChar(8)) {
                key(Qt::Key_Backspace, QString(c));
                continue;
            }
            const bool upper = c.isUpper();
            const Qt::Key k = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            key(k, QString(c), upper ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }

    QString answer() const { return form->engine().state().answer; }

    QTemporaryDir dir;
    ResultsJournal journal{dir.path()};
    MemorySettingsStore store;
    ElementCatalogue catalogue;
    FakeKeyboardLayouts layouts{QStringLiteral("00000409")};
    ScriptedRandom random;
    FakePause pause;
    FakeHelpViewer help;
    RecordingOpacity opacity;
    FakeMessageBoxes messageBoxes;
    // What the window showed, in order.
    const QList<FakeMessageBoxes::Shown>& messages = messageBoxes.shown;
    std::unique_ptr<TestWindow> form;
};

// Colour at a logical position of an image that may have a device pixel ratio.
inline QColor logicalPixel(const QImage& image, double x, double y) {
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(x * dpr), int(y * dpr)));
}

// Blue table ink (text and rules), antialiased edges included.
inline bool isInk(const QColor& c) { return c.red() < 200 && c.blue() > c.red() + 30; }
