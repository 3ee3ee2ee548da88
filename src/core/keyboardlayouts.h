#pragma once

#include <QString>

// The program's own active keyboard layout, "00000422" (Ukrainian) or
// "00000409" (English, US). While a layout is active, keys reaching the main
// window are turned into the characters the same physical keys give in it.
class KeyboardLayouts {
public:
    virtual ~KeyboardLayouts() = default;
    virtual QString activeLayoutName() const = 0;
    virtual void activate(const QString& layoutName) = 0;
};
