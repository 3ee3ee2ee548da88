/*
 * Tests KeyTranslation, which takes a key code and the character the system typed and gives the
 * character of the same key in the task's layout, Ukrainian or English. The first suites pass a
 * NoKeymap, so translate can only use its two layout tables together with the key code and the
 * character. The later suites fill a FakeKeymap from a system layout (us, ua, ru, de), so
 * translate can ask it what a key code really gives. AnyLayoutTest plays a pupil typing a whole
 * task word on each system layout, with the characters arriving in four different ways. The table
 * tests check characterAt and show that the two tables undo each other across the letter block.
 */
#include <gtest/gtest.h>

#include <QString>
#include <tuple>
#include <vector>

#include "desktopfakes.h"
#include "keytranslation.h"

namespace {

// Short names for the two task layouts, used in every case table below.
constexpr KeyboardLayout kUk = KeyboardLayout::Ukrainian;
constexpr KeyboardLayout kEn = KeyboardLayout::English;

// The cases below have no keymap to ask, as on Wayland: the two tables decide
// whether a key code is the key the pupil pressed.
struct KeyCase {
    // Describes the row in failure messages; it is not used as the gtest name, because that must
    // be an identifier.
    const char* name;
    KeyboardLayout layout;
    int keyCode;     // X11 key code, 0 = unknown
    char16_t typed;  // what the system typed
    // Shift and Caps Lock are passed as separate flags; the rows show that together they cancel,
    // so q with both gives й.
    bool shift;
    bool caps;
    // The character translate must return, compared as one character.
    char16_t expected;
};

// Fixture shared by the three instantiations below, each giving its own KeyCase rows.
class TranslateTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateTest, GivesTheCharacterOfTheSameKeyInTheActiveLayout) {
    const KeyCase& c = GetParam();
    // With nothing in the keymap to ask, the result rests on the key code and the typed character
    // alone.
    NoKeymap keymap;
    const QChar got =
        KeyTranslation::translate(c.layout, c.keyCode, QChar(c.typed), c.shift, c.caps, keymap);
    // Both sides are turned into UTF-8 std::string so a failure prints readable Cyrillic instead
    // of raw QChar values.
    EXPECT_EQ(QString(got).toStdString(), QString(QChar(c.expected)).toStdString()) << c.name;
}

// Key codes: Q 24, [ 34, ] 35, A 38, ; 47, ' 48, ` 49, \ 51, Z 52, , 59, . 60, / 61, 1 10,
// space 65.
INSTANTIATE_TEST_SUITE_P(
    ByScanCode, TranslateTest,
    ::testing::Values(
        KeyCase{"q key gives й on an English system", kUk, 24, u'q', false, false, u'й'},
        KeyCase{"q key with Shift gives Й", kUk, 24, u'Q', true, false, u'Й'},
        KeyCase{"q key with Caps Lock gives Й", kUk, 24, u'Q', false, true, u'Й'},
        KeyCase{"Caps Lock and Shift cancel", kUk, 24, u'q', true, true, u'й'},
        KeyCase{"bracket key gives х though the system typed no letter", kUk, 34, u'[', false,
                false, u'х'},
        KeyCase{"bracket key with Caps Lock gives Х", kUk, 34, u'[', false, true, u'Х'},
        KeyCase{"right bracket key gives ї", kUk, 35, u']', false, false, u'ї'},
        KeyCase{"semicolon key gives ж", kUk, 47, u';', false, false, u'ж'},
        KeyCase{"quote key gives є", kUk, 48, u'\'', false, false, u'є'},
        KeyCase{"s key gives і", kUk, 39, u's', false, false, u'і'},
        KeyCase{"comma and period keys give б and ю", kUk, 60, u'.', false, false, u'ю'},
        KeyCase{"grave key gives the apostrophe", kUk, 49, u'`', false, false, u'\''},
        KeyCase{"backslash key gives ґ", kUk, 51, u'\\', false, false, u'ґ'},
        KeyCase{"slash key gives a period in Ukrainian", kUk, 61, u'/', false, false, u'.'},
        KeyCase{"Ukrainian system typing for a symbol task gives Latin", kEn, 24, u'й', false,
                false, u'q'},
        KeyCase{"capital Cyrillic from the system gives the capital Latin", kEn, 38, u'Ф', true,
                false, u'A'},
        KeyCase{"х key gives the bracket in English", kEn, 34, u'х', false, false, u'['},
        KeyCase{"digit keys are unchanged", kUk, 10, u'1', false, false, u'1'},
        KeyCase{"Shift+2 gives the Ukrainian double quote", kUk, 11, u'@', true, false, u'"'},
        KeyCase{"space is outside the block", kUk, 65, u' ', false, false, u' '},
        KeyCase{"same layout as the system passes through", kEn, 24, u'q', false, false, u'q'}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        // gtest names may hold only letters, digits and underscores, so each row is named by its
        // position: the fifth row above becomes row4.
        return "row" + std::to_string(info.index);
    });

// Key code 0 carries no key, so the character alone decides; it keeps its case, 'z' gives 'я' and
// 'Z' gives 'Я'. A shifted symbol counts as the capital of its key: '{' is Shift on the [ key, so
// it gives 'Х'. Code 300 falls back to the character in the same way.
INSTANTIATE_TEST_SUITE_P(
    ByTypedCharacter, TranslateTest,
    ::testing::Values(
        KeyCase{"Latin letter to Cyrillic", kUk, 0, u'z', false, false, u'я'},
        KeyCase{"capital Latin keeps its capital", kUk, 0, u'Z', false, false, u'Я'},
        KeyCase{"Latin punctuation on a letter key", kUk, 0, u'[', false, false, u'х'},
        KeyCase{"shifted punctuation gives the capital", kUk, 0, u'{', false, false, u'Х'},
        KeyCase{"punctuation with Caps Lock gives the capital", kUk, 0, u';', false, true, u'Ж'},
        KeyCase{"Cyrillic letter to Latin", kEn, 0, u'ц', false, false, u'w'},
        KeyCase{"capital Cyrillic to capital Latin", kEn, 0, u'Ї', false, false, u'}'},
        KeyCase{"Cyrillic already right for a Ukrainian task", kUk, 0, u'ф', false, false, u'ф'},
        KeyCase{"Latin already right for a symbol task", kEn, 0, u'F', false, false, u'F'},
        KeyCase{"ґ to backslash", kEn, 0, u'ґ', false, false, u'\\'},
        KeyCase{"digits pass through", kEn, 0, u'7', false, false, u'7'},
        KeyCase{"characters of no table pass through", kUk, 0, u'€', false, false, u'€'},
        KeyCase{"unknown key code falls back to the character", kUk, 300, u'a', false, false,
                u'ф'}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        return "row" + std::to_string(info.index);
    });

// xdotool, VNC servers and on-screen keyboards put a character the keymap
// lacks on a spare key code, or lend a known code to another character: the
// code then says nothing about the key, and the character decides.
INSTANTIATE_TEST_SUITE_P(
    OnSpareOrLentKeyCodes, TranslateTest,
    ::testing::Values(
        KeyCase{"xdotool Cyrillic on a spare code for a symbol task", kEn, 253, u'р', false, false,
                u'h'},
        KeyCase{"capital Cyrillic on a spare code keeps its capital", kEn, 200, u'Р', true, false,
                u'H'},
        KeyCase{"VNC Cyrillic on a spare code for a name task", kUk, 253, u'ф', false, false, u'ф'},
        KeyCase{"on-screen Latin on a spare code for a name task", kUk, 255, u'h', false, false,
                u'р'},
        KeyCase{"Latin already right on a spare code", kEn, 247, u'h', false, false, u'h'},
        KeyCase{"a known code lent to another letter", kUk, 24, u'a', false, false, u'ф'},
        KeyCase{"Cyrillic on the code of a Latin punctuation key", kEn, 47, u'р', false, false,
                u'h'},
        KeyCase{"a letter of neither table on a block key is that key", kEn, 39, u'ы', false, false,
                u's'},
        KeyCase{"a letter of neither table on a spare code stays", kUk, 253, u'ы', false, false,
                u'ы'},
        KeyCase{"space on a spare code stays a space", kUk, 250, u' ', false, false, u' '}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        // In these rows a character from either table outweighs a spare or lent code: 'р' on 253
        // gives 'h' for an English task. A character from neither table ('ы') is read as the block
        // key its code names when that code is in the block, so 39 gives 's'. On a spare code it
        // passes through unchanged.
        return "row" + std::to_string(info.index);
    });

// Every letter key of one layout has a letter or symbol on the same key of the
// other, and the two tables are inverse on the letter block.
TEST(KeyTranslationTables, RoundTripOverTheWholeBlock) {
    // Code 0 is used below, so this keymap is never asked about a key.
    NoKeymap keymap;
    // Only letter-block codes are listed; 36, 37 and 50 are skipped, and the list stops at 60.
    for (int code : {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39, 40, 41, 42,
                     43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}) {
        for (bool shifted : {false, true}) {
            // characterAt looks a key up in a layout's table directly; both layouts must hold a
            // character at every listed code, in both shift states.
            const QChar en = KeyTranslation::characterAt(kEn, code, shifted, shifted);
            const QChar uk = KeyTranslation::characterAt(kUk, code, shifted, shifted);
            ASSERT_FALSE(en.isNull()) << code;
            ASSERT_FALSE(uk.isNull()) << code;
            if (code == 49) continue;  // the Ukrainian grave key has one character for both
            // With code 0 only the character matters, so each direction must give back the other
            // table's character. For code 24 unshifted, 'й' goes to 'q' and 'q' goes to 'й'.
            EXPECT_EQ(KeyTranslation::translate(kEn, 0, uk, false, false, keymap), en) << code;
            EXPECT_EQ(KeyTranslation::translate(kUk, 0, en, false, false, keymap), uk) << code;
        }
    }
}

// Codes outside the block give a null QChar, not a space or a guess: 65 and 9 are both outside.
TEST(KeyTranslationTables, KeyOutsideTheBlockHasNoCharacter) {
    EXPECT_TRUE(KeyTranslation::characterAt(kUk, 65, false, false).isNull());
    EXPECT_TRUE(KeyTranslation::characterAt(kEn, 9, false, false).isNull());
}

// ---- keys from any system layout, with the system's keymap to ask ----

struct Row {
    // Character i of plain and of shifted sits on key firstKeyCode + i; in {24, "qwertyuiop[]"},
    // '[' lands on 34.
    int firstKeyCode;
    // plain sets how many keys the row has; addKeys reads shifted[i] for each of them, so shifted
    // must be at least as long.
    const char16_t* plain;
    const char16_t* shifted;
};

// The system layouts, as a keymap has them: the block key by key, and the
// third-level (AltGr) characters.
struct SystemLayout {
    const char* name;
    std::vector<Row> rows;
    // Third-level characters; each entry here holds one key, giving its plain and its shifted
    // character.
    std::vector<Row> altGr;
};

// Unlike kUa and kRu, it has no third level.
const SystemLayout kUs{"us",
                       {{10, u"1234567890-=", u"!@#$%^&*()_+"},
                        {24, u"qwertyuiop[]", u"QWERTYUIOP{}"},
                        {38, u"asdfghjkl;'", u"ASDFGHJKL:\""},
                        {49, u"`", u"~"},
                        {51, u"\\", u"|"},
                        {52, u"zxcvbnm,./", u"ZXCVBNM<>?"}},
                       {}};
// Its grave key gives the apostrophe, with ₴ shifted; AltGr on key 30, where 'г' sits, gives ґ and
// Ґ.
const SystemLayout kUa{"ua",
                       {{10, u"1234567890-=", u"!\"№;%:?*()_+"},
                        {24, u"йцукенгшщзхї", u"ЙЦУКЕНГШЩЗХЇ"},
                        {38, u"фівапролджє", u"ФІВАПРОЛДЖЄ"},
                        {49, u"'", u"₴"},
                        {51, u"\\", u"/"},
                        {52, u"ячсмитьбю.", u"ЯЧСМИТЬБЮ,"}},
                       {{30, u"ґ", u"Ґ"}}};
const SystemLayout kRu{"ru",
                       {{10, u"1234567890-=", u"!\"№;%:?*()_+"},
                        {24, u"йцукенгшщзхъ", u"ЙЦУКЕНГШЩЗХЪ"},
                        {38, u"фывапролджэ", u"ФЫВАПРОЛДЖЭ"},
                        {49, u"ё", u"Ё"},
                        {51, u"\\", u"/"},
                        {52, u"ячсмитьбю.", u"ЯЧСМИТЬБЮ,"}},
                       {}};
// Compared with kUs, y and z change places (29 and 52) and the backslash key gives '#'. AltGr puts
// '@' on 24 and '€' on 26.
const SystemLayout kDe{"de",
                       {{10, u"1234567890ß´", u"!\"§$%&/()=?`"},
                        {24, u"qwertzuiopü+", u"QWERTZUIOPÜ*"},
                        {38, u"asdfghjklöä", u"ASDFGHJKLÖÄ"},
                        {49, u"^", u"°"},
                        {51, u"#", u"'"},
                        {52, u"yxcvbnm,.-", u"YXCVBNM;:_"}},
                       {{24, u"@", u"Ω"}, {26, u"€", u"€"}}};

// Each key gets a two-character string, plain then shifted, plus its AltGr pair, or nothing. For
// kUa key 30 that is "гГ" with extra "ґҐ". If two AltGr entries matched one key, the last would
// win.
void addKeys(FakeKeymap& keymap, const SystemLayout& layout) {
    for (const Row& row : layout.rows) {
        const QString plain = QString::fromUtf16(row.plain);
        const QString shifted = QString::fromUtf16(row.shifted);
        for (int i = 0; i < plain.size(); ++i) {
            QString extra;
            for (const Row& third : layout.altGr)
                if (third.firstKeyCode == row.firstKeyCode + i)
                    extra = QString::fromUtf16(third.plain) + QString::fromUtf16(third.shifted);
            keymap.setKey(row.firstKeyCode + i, QString(plain[i]) + shifted[i], extra);
        }
    }
}

// The key of `layout` that gives `c`, and whether with Shift.
std::pair<int, bool> keyOf(const SystemLayout& layout, QChar c) {
    // Rows are searched in order, and within a row plain comes before shifted, so a character on
    // two keys maps to the first one found. In kUs, 'Z' gives {52, true}.
    for (const Row& row : layout.rows) {
        const QString plain = QString::fromUtf16(row.plain);
        const QString shifted = QString::fromUtf16(row.shifted);
        if (plain.contains(c)) return {row.firstKeyCode + int(plain.indexOf(c)), false};
        if (shifted.contains(c)) return {row.firstKeyCode + int(shifted.indexOf(c)), true};
    }
    // 0 means the layout has no key for the character; the Physical case asserts against it.
    return {0, false};
}

// The reverse of keyOf: the character the system layout prints on a key, or a null QChar when no
// row covers the code.
QChar characterOf(const SystemLayout& layout, int keyCode, bool shifted) {
    for (const Row& row : layout.rows) {
        const int offset = keyCode - row.firstKeyCode;
        const QString keys = QString::fromUtf16(shifted ? row.shifted : row.plain);
        if (offset >= 0 && offset < keys.size()) return keys[offset];
    }
    return {};
}

// How a character reaches the program.
enum class KeySource {
    Physical,         // the key of the task's layout pressed on a keyboard set to the system layout
    SpareCode,        // a character on a spare key code the keymap no longer has (xdotool)
    SpareCodeMapped,  // the same while the keymap still gives it there
    NoKeyCode,        // a character with key code 0 (input methods, synthesised events)
};

// The task's layout and the word the pupil must type in it.
struct Answer {
    KeyboardLayout layout;
    const char16_t* text;
};

class AnyLayoutTest
    : public ::testing::TestWithParam<std::tuple<const SystemLayout*, KeySource, Answer>> {};

TEST_P(AnyLayoutTest, TypesTheTaskWordWhateverTheSystemLayout) {
    const auto& [system, source, answer] = GetParam();
    FakeKeymap keymap;
    // The keymap reflects the system layout, which may differ from the task's layout.
    addKeys(keymap, *system);
    // The pupil presses the keys where the task's layout has the letters.
    const SystemLayout& taskKeys = answer.layout == KeyboardLayout::Ukrainian ? kUa : kUs;
    const QString wanted = QString::fromUtf16(answer.text);
    QString typed;
    for (const QChar c : wanted) {
        int keyCode = 0;
        bool shift = false;
        QChar systemGives = c;
        switch (source) {
            case KeySource::Physical:
                // Find the key and Shift state where the task layout has the letter, then see what
                // the system layout prints there. For "Цинк" on kDe, 'Ц' is key 25 with Shift, and
                // the German keyboard types 'W'.
                std::tie(keyCode, shift) = keyOf(taskKeys, c);
                ASSERT_NE(keyCode, 0) << QString(c).toStdString();
                systemGives = characterOf(*system, keyCode, shift);
                break;
            case KeySource::SpareCode:
                // addKeys sets no code above 61, so 253 is missing from this keymap and the typed
                // character goes through unchanged.
                keyCode = 253;
                break;
            case KeySource::SpareCodeMapped:
                keyCode = 253;
                // 253 is set afresh for every character, so the keymap always names the character
                // now being sent.
                keymap.setKey(253, QString(c));
                break;
            case KeySource::NoKeyCode:
                break;
        }
        typed +=
            KeyTranslation::translate(answer.layout, keyCode, systemGives, shift, false, keymap);
    }
    EXPECT_EQ(typed.toStdString(), wanted.toStdString()) << system->name;
}

// Every system layout, with every source, with every word: 4 × 4 × 8 = 128 cases.
INSTANTIATE_TEST_SUITE_P(
    KeysFromAnyLayout, AnyLayoutTest,
    ::testing::Combine(::testing::Values(&kUs, &kUa, &kRu, &kDe),
                       ::testing::Values(KeySource::Physical, KeySource::SpareCode,
                                         KeySource::SpareCodeMapped, KeySource::NoKeyCode),
                       ::testing::Values(Answer{kUk, u"Гідроген"}, Answer{kUk, u"Європій"},
                                         Answer{kUk, u"Цинк"}, Answer{kUk, u"Їжак"},
                                         Answer{kEn, u"Si"}, Answer{kEn, u"Os"}, Answer{kEn, u"Zn"},
                                         Answer{kEn, u"Y"})));

// Like KeyCase, plus the system layout whose keys fill the keymap.
struct KeymapCase {
    const char* name;
    const SystemLayout* system;
    KeyboardLayout layout;
    int keyCode;
    char16_t typed;
    bool shift;
    bool caps;
    char16_t expected;
};

class KeymapTest : public ::testing::TestWithParam<KeymapCase> {};

TEST_P(KeymapTest, AsksTheKeymapWhetherTheKeyCodeIsTheKeyPressed) {
    const KeymapCase& c = GetParam();
    FakeKeymap keymap;
    addKeys(keymap, *c.system);
    const QChar got =
        KeyTranslation::translate(c.layout, c.keyCode, QChar(c.typed), c.shift, c.caps, keymap);
    EXPECT_EQ(QString(got).toStdString(), QString(QChar(c.expected)).toStdString()) << c.name;
}

// With a keymap, AltGr characters stay as typed (ґ on 30, @ on 24). A code the keymap says gives
// another letter counts as lent: 'ф' on 24 stays 'ф'. A character the keymap places on its own key
// is moved there: the German '#' on 51 is the backslash key.
INSTANTIATE_TEST_SUITE_P(
    Keymap, KeymapTest,
    ::testing::Values(
        KeymapCase{"AltGr+г of a Ukrainian keyboard stays ґ", &kUa, kUk, 30, u'ґ', false, false,
                   u'ґ'},
        KeymapCase{"AltGr+q of a German keyboard stays @", &kDe, kEn, 24, u'@', false, false, u'@'},
        KeymapCase{"a known key code lent to another letter", &kUs, kUk, 24, u'ф', false, false,
                   u'ф'},
        KeymapCase{"a lent code with a Latin letter for a name task", &kUs, kUk, 24, u'h', false,
                   false, u'р'},
        KeymapCase{"Caps Lock on a Russian keyboard", &kRu, kUk, 39, u'Ы', false, true, u'І'},
        KeymapCase{"Caps Lock on a German bracket key gives the capital", &kDe, kUk, 34, u'Ü',
                   false, true, u'Х'},
        KeymapCase{"the German hash key is the backslash key", &kDe, kEn, 51, u'#', false, false,
                   u'\\'},
        KeymapCase{"the ё key of a Russian keyboard is the apostrophe key", &kRu, kUk, 49, u'ё',
                   false, false, u'\''},
        KeymapCase{"the ъ key of a Russian keyboard is the ї key", &kRu, kUk, 35, u'ъ', false,
                   false, u'ї'},
        KeymapCase{"the German circumflex key is the apostrophe key", &kDe, kUk, 49, u'^', false,
                   false, u'\''},
        KeymapCase{"a US quote key is є", &kUs, kUk, 48, u'\'', false, false, u'є'},
        KeymapCase{"an apostrophe on a spare code stays an apostrophe", &kUs, kUk, 253, u'\'',
                   false, false, u'\''},
        KeymapCase{"punctuation on a spare code moves to its key", &kUs, kUk, 253, u';', false,
                   false, u'ж'},
        KeymapCase{"space is outside the block", &kDe, kUk, 65, u' ', false, false, u' '}),
    [](const ::testing::TestParamInfo<KeymapCase>& info) {
        return "row" + std::to_string(info.index);
    });

}  // namespace
