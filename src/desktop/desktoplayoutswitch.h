#pragma once

#include <QString>

// The desktop's own active keyboard layout, where the desktop lets the program
// switch it (X11 with both layouts in the user's list). Layouts are named as
// KeyboardLayouts names them: the identifier of one of the program's two
// layouts, or the desktop's own name of any other.
class DesktopLayoutSwitch {
public:
    virtual ~DesktopLayoutSwitch() = default;
    // The desktop's active layout; empty when the desktop cannot switch
    // between the program's two layouts now.
    virtual QString activeLayoutName() = 0;
    // Makes the named layout the desktop's active one; false when it cannot.
    virtual bool activate(const QString& layoutName) = 0;
};
