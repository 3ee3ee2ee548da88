#pragma once

#include <QString>
#include <optional>

// The two keyboard layouts the test switches between.
enum class KeyboardLayout { Ukrainian, English };

// The platform's identifiers of the layouts, "00000422" (Ukrainian) and
// "00000409" (English, US); nothing inside the program compares these strings,
// it asks for a KeyboardLayout.
inline QString layoutIdentifier(KeyboardLayout layout) {
    return layout == KeyboardLayout::English ? QStringLiteral("00000409")
                                             : QStringLiteral("00000422");
}

inline std::optional<KeyboardLayout> layoutFromIdentifier(const QString& identifier) {
    for (const KeyboardLayout layout : {KeyboardLayout::Ukrainian, KeyboardLayout::English})
        if (identifier == layoutIdentifier(layout)) return layout;
    return std::nullopt;
}

// The active keyboard layout by name: one of the two identifiers above, or the
// desktop's own name of another layout the user had active. While a layout is
// active, the characters the pupil types are those of that layout.
class KeyboardLayouts {
public:
    virtual ~KeyboardLayouts() = default;
    virtual QString activeLayoutName() const = 0;
    virtual void activate(const QString& layoutName) = 0;
};
