#include <gtest/gtest.h>

#include <QString>

#include "keytranslation.h"

namespace {

const QString kUk = QStringLiteral("00000422");
const QString kEn = QStringLiteral("00000409");

struct KeyCase {
    const char* name;
    QString layout;
    int keyCode;     // X11 key code, 0 = unknown
    char16_t typed;  // what the system typed
    bool shift;
    bool caps;
    char16_t expected;
};

class TranslateTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateTest, GivesTheCharacterOfTheSameKeyInTheActiveLayout) {
    const KeyCase& c = GetParam();
    const QChar got =
        KeyTranslation::translate(c.layout, c.keyCode, QChar(c.typed), c.shift, c.caps);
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
        return "row" + std::to_string(info.index);
    });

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
        KeyCase{"a character of neither table on a known code stays", kEn, 39, u'ы', false, false,
                u'ы'},
        KeyCase{"space on a spare code stays a space", kUk, 250, u' ', false, false, u' '}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        return "row" + std::to_string(info.index);
    });

// Every letter key of one layout has a letter or symbol on the same key of the
// other, and the two tables are inverse on the letter block.
TEST(KeyTranslationTables, RoundTripOverTheWholeBlock) {
    for (int code : {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39, 40, 41, 42,
                     43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}) {
        for (bool shifted : {false, true}) {
            const QChar en = KeyTranslation::characterAt(kEn, code, shifted, shifted);
            const QChar uk = KeyTranslation::characterAt(kUk, code, shifted, shifted);
            ASSERT_FALSE(en.isNull()) << code;
            ASSERT_FALSE(uk.isNull()) << code;
            if (code == 49) continue;  // the Ukrainian grave key has one character for both
            EXPECT_EQ(KeyTranslation::translate(kEn, 0, uk, false, false), en) << code;
            EXPECT_EQ(KeyTranslation::translate(kUk, 0, en, false, false), uk) << code;
        }
    }
}

TEST(KeyTranslationTables, KeyOutsideTheBlockHasNoCharacter) {
    EXPECT_TRUE(KeyTranslation::characterAt(kUk, 65, false, false).isNull());
    EXPECT_TRUE(KeyTranslation::characterAt(kEn, 9, false, false).isNull());
}

}  // namespace
