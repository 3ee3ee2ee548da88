#include "keytranslation.h"

#include <array>

namespace KeyTranslation {
namespace {

struct KeyRow {
    int firstKeyCode;
    const char16_t* plain;
    const char16_t* shifted;
};

// The translated block: the digit row, the three letter rows, the key left of
// 1 (49) and the backslash key (51). Letters are stored in lower case in
// `plain` and in upper case in `shifted`.
constexpr std::array<KeyRow, 6> kEnglish{{
    {10, u"1234567890-=", u"!@#$%^&*()_+"},
    {24, u"qwertyuiop[]", u"QWERTYUIOP{}"},
    {38, u"asdfghjkl;'", u"ASDFGHJKL:\""},
    {49, u"`", u"~"},
    {51, u"\\", u"|"},
    {52, u"zxcvbnm,./", u"ZXCVBNM<>?"},
}};

// Standard Ukrainian ЙЦУКЕН; the key left of 1 gives the apostrophe with and
// without Shift, ґ sits on the backslash key.
constexpr std::array<KeyRow, 6> kUkrainian{{
    {10, u"1234567890-=", u"!\"№;%:?*()_+"},
    {24, u"йцукенгшщзхї", u"ЙЦУКЕНГШЩЗХЇ"},
    {38, u"фівапролджє", u"ФІВАПРОЛДЖЄ"},
    {49, u"'", u"'"},
    {51, u"ґ", u"Ґ"},
    {52, u"ячсмитьбю.", u"ЯЧСМИТЬБЮ,"},
}};

const std::array<KeyRow, 6>& tableFor(const QString& layoutName) {
    return layoutName == QLatin1String("00000422") ? kUkrainian : kEnglish;
}

QString otherLayout(const QString& layoutName) {
    return layoutName == QLatin1String("00000422") ? QStringLiteral("00000409")
                                                   : QStringLiteral("00000422");
}

int length(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Whether `typed` is one of the characters key `x11KeyCode` carries in either
// layout, plain or shifted. A key that gives something else was remapped on
// the way (xdotool, VNC and on-screen keyboards lend out spare or foreign key
// codes), so its code says nothing about the key the user meant.
bool belongsToKey(int x11KeyCode, QChar typed) {
    for (const auto* table : {&kEnglish, &kUkrainian}) {
        for (const KeyRow& row : *table) {
            const int offset = x11KeyCode - row.firstKeyCode;
            if (offset < 0 || offset >= length(row.plain)) continue;
            if (QChar(row.plain[offset]) == typed || QChar(row.shifted[offset]) == typed)
                return true;
        }
    }
    return false;
}

}  // namespace

QChar characterAt(const QString& layoutName, int x11KeyCode, bool shifted, bool upper) {
    for (const KeyRow& row : tableFor(layoutName)) {
        const int offset = x11KeyCode - row.firstKeyCode;
        if (offset < 0 || offset >= length(row.plain)) continue;
        const QChar plain(row.plain[offset]);
        if (plain.isLetter()) return upper ? QChar(row.shifted[offset]) : plain;
        return shifted ? QChar(row.shifted[offset]) : plain;
    }
    return {};
}

KeyPosition positionOf(const QString& layoutName, QChar typed) {
    for (const KeyRow& row : tableFor(layoutName)) {
        const int n = length(row.plain);
        for (int i = 0; i < n; ++i) {
            if (QChar(row.plain[i]) == typed) return {row.firstKeyCode + i, false};
            if (QChar(row.shifted[i]) == typed) return {row.firstKeyCode + i, true};
        }
    }
    return {};
}

QChar translate(const QString& layoutName, int x11KeyCode, QChar typed, bool shift, bool capsLock) {
    if (belongsToKey(x11KeyCode, typed)) {
        // A letter the system typed already carries Shift and Caps Lock in its case.
        const bool upper = typed.isLetter() ? typed.isUpper() : (shift != capsLock);
        return characterAt(layoutName, x11KeyCode, shift, upper);
    }
    const KeyPosition pos = positionOf(otherLayout(layoutName), typed);
    if (pos.x11KeyCode == 0) return typed;
    const bool shifted = typed.isLetter() ? (typed.isUpper() != capsLock) : pos.shifted;
    const bool upper = typed.isLetter() ? typed.isUpper() : (pos.shifted != capsLock);
    const QChar c = characterAt(layoutName, pos.x11KeyCode, shifted, upper);
    return c.isNull() ? typed : c;
}

}  // namespace KeyTranslation
