#pragma once

#include <QString>
#include <optional>

// The two keyboard layouts the test switches between.
enum class KeyboardLayout { Ukrainian, English };

// The platform's identifiers of the layouts; nothing inside the program
// compares these strings, it asks for a KeyboardLayout.
inline QString layoutIdentifier(KeyboardLayout layout) {
    return layout == KeyboardLayout::English ? QStringLiteral("00000409")
                                             : QStringLiteral("00000422");
}

inline std::optional<KeyboardLayout> layoutFromIdentifier(const QString& identifier) {
    if (identifier == QLatin1String("00000422")) return KeyboardLayout::Ukrainian;
    if (identifier == QLatin1String("00000409")) return KeyboardLayout::English;
    return std::nullopt;
}
