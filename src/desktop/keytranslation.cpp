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

const std::array<KeyRow, 6>& tableFor(KeyboardLayout layout) {
    return layout == KeyboardLayout::Ukrainian ? kUkrainian : kEnglish;
}

KeyboardLayout otherLayout(KeyboardLayout layout) {
    return layout == KeyboardLayout::Ukrainian ? KeyboardLayout::English
                                               : KeyboardLayout::Ukrainian;
}

int length(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Whether `typed` is one of the characters key `x11KeyCode` carries in either
// table, plain or shifted.
bool tablesPutOnKey(int x11KeyCode, QChar typed) {
    for (const KeyboardLayout layout : {KeyboardLayout::English, KeyboardLayout::Ukrainian}) {
        const KeyPosition pos = positionOf(layout, typed);
        if (pos.x11KeyCode == x11KeyCode) return true;
    }
    return false;
}

bool inTables(QChar typed) {
    return positionOf(KeyboardLayout::English, typed).x11KeyCode != 0 ||
           positionOf(KeyboardLayout::Ukrainian, typed).x11KeyCode != 0;
}

// Where the key code gives `typed`, from the two tables alone, for platforms
// that show no keymap. A block key that gives a character of neither table
// belongs to a layout the tables do not know (ы of a Russian layout on the і
// key) and is taken as physical; one that gives a character the tables put on
// another key was lent to it on the way.
KeyLevel levelFromTables(int x11KeyCode, QChar typed) {
    if (characterAt(KeyboardLayout::English, x11KeyCode, false, false).isNull())
        return KeyLevel::None;
    if (tablesPutOnKey(x11KeyCode, typed)) return KeyLevel::Base;
    return inTables(typed) ? KeyLevel::None : KeyLevel::Base;
}

KeyLevel levelOnKey(int x11KeyCode, QChar typed, Keymap& keymap) {
    std::optional<KeyLevel> level = keymap.levelOf(x11KeyCode, typed);
    if (!level) return levelFromTables(x11KeyCode, typed);
    // Caps Lock on a key whose capital is not its shifted level still gives
    // the letter of that key.
    if (*level == KeyLevel::None && typed.isLetter()) {
        const QChar otherCase = typed.isUpper() ? typed.toLower() : typed.toUpper();
        if (otherCase != typed) level = keymap.levelOf(x11KeyCode, otherCase);
    }
    return level.value_or(KeyLevel::None);
}

// A character the task can take as it is: a letter of the layout, or the
// apostrophe of Ukrainian words.
bool inAlphabet(KeyboardLayout layout, QChar typed) {
    if (layout == KeyboardLayout::Ukrainian && typed == QLatin1Char('\'')) return true;
    return typed.isLetter() && positionOf(layout, typed).x11KeyCode != 0;
}

// The character moved from the other layout's table to the same key of this
// one. A character sent on a lent key code was chosen by whoever sent it, so
// one that the task can take stays (`keepAlphabet`); without a key code the
// character stands for a key of the other layout, as a US keyboard's quote
// key stands for є.
QChar byCharacter(KeyboardLayout layout, QChar typed, bool capsLock, bool keepAlphabet) {
    if (keepAlphabet && inAlphabet(layout, typed)) return typed;
    const KeyPosition pos = positionOf(otherLayout(layout), typed);
    if (pos.x11KeyCode == 0) return typed;
    const bool shifted = typed.isLetter() ? (typed.isUpper() != capsLock) : pos.shifted;
    const bool upper = typed.isLetter() ? typed.isUpper() : (pos.shifted != capsLock);
    const QChar c = characterAt(layout, pos.x11KeyCode, shifted, upper);
    return c.isNull() ? typed : c;
}

}  // namespace

QList<int> blockKeyCodes() {
    QList<int> codes;
    for (const KeyRow& row : kEnglish)
        for (int i = 0; i < length(row.plain); ++i) codes << row.firstKeyCode + i;
    return codes;
}

QChar characterAt(KeyboardLayout layout, int x11KeyCode, bool shifted, bool upper) {
    for (const KeyRow& row : tableFor(layout)) {
        const int offset = x11KeyCode - row.firstKeyCode;
        if (offset < 0 || offset >= length(row.plain)) continue;
        const QChar plain(row.plain[offset]);
        if (plain.isLetter()) return upper ? QChar(row.shifted[offset]) : plain;
        return shifted ? QChar(row.shifted[offset]) : plain;
    }
    return {};
}

KeyPosition positionOf(KeyboardLayout layout, QChar typed) {
    for (const KeyRow& row : tableFor(layout)) {
        const int n = length(row.plain);
        for (int i = 0; i < n; ++i) {
            if (QChar(row.plain[i]) == typed) return {row.firstKeyCode + i, false};
            if (QChar(row.shifted[i]) == typed) return {row.firstKeyCode + i, true};
        }
    }
    return {};
}

QChar translate(KeyboardLayout layout, int x11KeyCode, QChar typed, bool shift, bool capsLock,
                Keymap& keymap) {
    if (x11KeyCode != 0) {
        switch (levelOnKey(x11KeyCode, typed, keymap)) {
            case KeyLevel::Base: {
                // A letter the system typed already carries Shift and Caps Lock in its case.
                const bool upper = typed.isLetter() ? typed.isUpper() : (shift != capsLock);
                const QChar c = characterAt(layout, x11KeyCode, shift, upper);
                if (!c.isNull()) return c;
                break;  // a physical key off the block, or a spare code given a character
            }
            case KeyLevel::Extra:
                return typed;
            case KeyLevel::None:
                break;
        }
        return byCharacter(layout, typed, capsLock, true);
    }
    return byCharacter(layout, typed, capsLock, false);
}

}  // namespace KeyTranslation
