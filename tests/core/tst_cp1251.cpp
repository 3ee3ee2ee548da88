/*
 * Checks the Cp1251 table in both directions, how encode handles characters that have no code, and
 * the upper-case mapping. The round trip covers all 256 byte values. Parameterised lists pin
 * chosen codes, unmapped neighbours of mapped characters, and letter pairs.
 */
#include <gtest/gtest.h>

#include "cp1251.h"

TEST(Cp1251, EveryCodeSurvivesARoundTrip) {
    QByteArray all;
    // Every code must map to a character that maps back to the same code, so no two codes share a
    // character; the whole byte string then checks decode and encode as a pair.
    for (int code = 0; code < 256; ++code) {
        const QChar c = Cp1251::toUnicode(static_cast<unsigned char>(code));
        EXPECT_EQ(Cp1251::fromUnicode(c), code) << "code " << code;
        all.append(static_cast<char>(code));
    }
    EXPECT_EQ(Cp1251::encode(Cp1251::decode(all)), all);
}

TEST(Cp1251, CharactersWithoutACodeBecomeQuestionMarks) {
    // fromUnicode reports a missing code as -1, while encode puts '?' in its place and goes on
    // with the rest.
    EXPECT_EQ(Cp1251::fromUnicode(QChar(0x3B1)), -1);  // Greek alpha
    EXPECT_EQ(Cp1251::encode(QStringLiteral("aαб")), QByteArray("a?\xE1"));
}

// Neighbours of mapped characters in the same Unicode blocks have no code.
class Cp1251Unmapped : public testing::TestWithParam<char16_t> {};

TEST_P(Cp1251Unmapped, HasNoCode) {
    EXPECT_EQ(Cp1251::fromUnicode(QChar(GetParam())), -1);
    // A character with no code always encodes as exactly one question mark.
    EXPECT_EQ(Cp1251::encode(QString(QChar(GetParam()))), QByteArray("?"));
}

INSTANTIATE_TEST_SUITE_P(SameBlocks, Cp1251Unmapped,
                         testing::Values(u'\u0080', u'\u00E9', u'\u0400', u'\u0450', u'\u0492',
                                         u'\u2000', u'\u2100', u'\u2117', u'\u0500'));

struct CodeChar {
    int code;
    char16_t unicode;
};

class Cp1251Mapping : public testing::TestWithParam<CodeChar> {};

TEST_P(Cp1251Mapping, MapsToTheUnicodeCharacter) {
    // Compares UTF-16 units, so a wrong mapping shows both values as numbers.
    EXPECT_EQ(Cp1251::toUnicode(static_cast<unsigned char>(GetParam().code)).unicode(),
              GetParam().unicode);
}

INSTANTIATE_TEST_SUITE_P(
    UkrainianAndSpecialCodes, Cp1251Mapping,
    testing::Values(CodeChar{0x41, u'A'}, CodeChar{0xC0, u'А'}, CodeChar{0xFF, u'я'},
                    CodeChar{0xA5, u'Ґ'}, CodeChar{0xB4, u'ґ'}, CodeChar{0xAA, u'Є'},
                    CodeChar{0xBA, u'є'}, CodeChar{0xAF, u'Ї'}, CodeChar{0xBF, u'ї'},
                    CodeChar{0xB2, u'І'}, CodeChar{0xB3, u'і'}, CodeChar{0xA8, u'Ё'},
                    CodeChar{0xB8, u'ё'}, CodeChar{0x88, u'€'}, CodeChar{0xB9, u'№'},
                    CodeChar{0x98, u'\u0098'}, CodeChar{0xA0, u'\u00A0'}));

class Cp1251Upper : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Cp1251Upper, GivesTheCapital) {
    EXPECT_EQ(Cp1251::toUpper(static_cast<unsigned char>(GetParam().first)), GetParam().second);
}

// Besides the Latin and Cyrillic letter pairs, toUpper must leave digits, the apostrophe, µ and
// code 0x98 unchanged.
INSTANTIATE_TEST_SUITE_P(
    LettersAndNonLetters, Cp1251Upper,
    testing::Values(std::pair{'a', 'A'}, std::pair{'z', 'Z'}, std::pair{'A', 'A'},
                    std::pair{0xE0, 0xC0} /* а */, std::pair{0xFF, 0xDF} /* я */,
                    std::pair{0xB3, 0xB2} /* і */, std::pair{0xBF, 0xAF} /* ї */,
                    std::pair{0xBA, 0xAA} /* є */, std::pair{0xB4, 0xA5} /* ґ */,
                    std::pair{0xB8, 0xA8} /* ё */, std::pair{0xA2, 0xA1} /* ў */,
                    std::pair{'5', '5'}, std::pair{'\'', '\''}, std::pair{0xB5, 0xB5} /* µ */,
                    std::pair{0x98, 0x98}));
