#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "opacity.h"
#include "pause.h"

// Records every activation; tests read and change the active name freely.
class FakeKeyboardLayouts : public KeyboardLayouts {
public:
    explicit FakeKeyboardLayouts(QString initial = QStringLiteral("00000409"))
        : m_active(std::move(initial)) {}
    QString activeLayoutName() const override { return m_active; }
    void activate(const QString& layoutName) override {
        m_active = layoutName;
        ++activations;
    }
    void setActiveByHand(const QString& layoutName) { m_active = layoutName; }
    int activations = 0;

private:
    QString m_active;
};

// Adds up the pauses instead of waiting.
class FakePause : public Pause {
public:
    void pause(int milliseconds) override {
        totalMilliseconds += milliseconds;
        ++calls;
    }
    int totalMilliseconds = 0;
    int calls = 0;
};

class FakeHelpViewer : public HelpViewer {
public:
    void showContents(const QString& helpFilePath, QWidget*) override {
        opened << helpFilePath;
        ++open;
    }
    void closeAll() override {
        ++closeAllCalls;
        open = 0;
    }
    QStringList opened;
    int open = 0;
    int closeAllCalls = 0;
};

// Records every level asked for, without touching the window.
class RecordingOpacity : public WindowOpacity {
public:
    void setOpacity(QWidget*, int k) override { levels << k; }
    void makeOpaque(QWidget*) override { ++opaqueCalls; }
    QList<int> levels;
    int opaqueCalls = 0;
};
