#pragma once

#include <QChar>
#include <QString>
#include <utility>

// The program's own active keyboard layout, "00000422" (Ukrainian) or
// "00000409" (English, US). While a layout is active, keys reaching the main
// window are turned into the characters the same physical keys give in it.
class KeyboardLayouts {
public:
    virtual ~KeyboardLayouts() = default;
    virtual QString activeLayoutName() const = 0;
    virtual void activate(const QString& layoutName) = 0;
};

// Records every activation; tests read and change the active name freely.
class FakeKeyboardLayouts : public KeyboardLayouts {
public:
    explicit FakeKeyboardLayouts(QString initial = QStringLiteral("00000409"))
        : m_active(std::move(initial)) {}
    QString activeLayoutName() const override { return m_active; }
    void activate(const QString& layoutName) override
    {
        m_active = layoutName;
        ++activations;
    }
    void setActiveByHand(const QString& layoutName) { m_active = layoutName; }
    int activations = 0;

private:
    QString m_active;
};
