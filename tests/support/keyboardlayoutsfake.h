/*
 * Stands in for the keyboard layout service. activate switches the active name and counts the
 * call, while setActiveByHand switches it without counting, as a user changing the layout would.
 */
#pragma once

#include <QString>
#include <utility>

#include "keyboardlayouts.h"

// Records every activation; tests read and change the active name freely.
class FakeKeyboardLayouts : public KeyboardLayouts {
public:
    explicit FakeKeyboardLayouts(QString initial = layoutIdentifier(KeyboardLayout::English))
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
