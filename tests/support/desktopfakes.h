#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "desktoplayoutswitch.h"
#include "helpviewer.h"
#include "keyboardlayoutsfake.h"
#include "keymap.h"
#include "opacity.h"
#include "pause.h"

// A keymap given key by key: what each key code gives with or without Shift,
// and with AltGr.
class FakeKeymap : public Keymap {
public:
    void setKey(int keyCode, const QString& base, const QString& extra = {}) {
        m_keys[keyCode] = {base, extra};
    }
    std::optional<KeyLevel> levelOf(int keyCode, QChar c) override {
        const auto key = m_keys.constFind(keyCode);
        if (key == m_keys.constEnd()) return KeyLevel::None;
        if (key->first.contains(c)) return KeyLevel::Base;
        return key->second.contains(c) ? KeyLevel::Extra : KeyLevel::None;
    }

private:
    QHash<int, std::pair<QString, QString>> m_keys;
};

// A desktop that switches between named layouts; empty `layouts` stands for a
// desktop that cannot switch.
class FakeDesktopLayoutSwitch : public DesktopLayoutSwitch {
public:
    FakeDesktopLayoutSwitch(QStringList layoutNames, QString active)
        : layouts(std::move(layoutNames)), active(std::move(active)) {}
    QString activeLayoutName() override { return layouts.isEmpty() ? QString() : active; }
    bool activate(const QString& layoutName) override {
        requests << layoutName;
        if (!layouts.contains(layoutName)) return false;
        active = layoutName;
        return true;
    }
    QStringList layouts;
    QString active;
    QStringList requests;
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
