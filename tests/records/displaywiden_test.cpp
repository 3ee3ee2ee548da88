#include "displaywiden.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <vector>

#include "cp1251.h"
#include "results.h"

namespace {

// What a results line shows for its scrambled bytes, byte by byte.
std::u16string expectedText(const QByteArray& scrambled, int key) {
    const QByteArray plain = unscrambleLine(scrambled, key);
    std::u16string text;
    for (const char c : plain)
        text.push_back(Cp1251::toUnicode(static_cast<unsigned char>(c)).unicode());
    return text;
}

std::u16string widened(const ScrambledWidener& w, const QByteArray& bytes, bool byTable) {
    // A guard character after the end catches writes past the count.
    std::u16string out(static_cast<size_t>(bytes.size()) + 1, u'\xFFFF');
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (byTable)
        w.widenByTable(from, bytes.size(), out.data());
    else
        w.widen(from, bytes.size(), out.data());
    EXPECT_EQ(out.back(), u'\xFFFF');
    out.pop_back();
    return out;
}

}  // namespace

class WidenKeys : public testing::TestWithParam<int> {};

// Every byte value, at every position within a 16-byte step, for each key.
TEST_P(WidenKeys, EveryByteShowsItsUnscrambledCharacter) {
    const int key = GetParam();
    const ScrambledWidener w(key);
    QByteArray all;
    for (int code = 0; code < 256; ++code) all.append(static_cast<char>(code));
    for (int shift = 0; shift < 16; ++shift) {
        const QByteArray bytes = all.mid(shift) + all.left(shift) + all.left(shift + 3);
        const std::u16string expected = expectedText(bytes, key);
        EXPECT_EQ(widened(w, bytes, false), expected) << "key " << key << " shift " << shift;
        EXPECT_EQ(widened(w, bytes, true), expected) << "key " << key << " shift " << shift;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, WidenKeys, testing::Values(0, 1, 13, 33, 64, 99, 100));

// Lengths around the 16-byte step, from a start that is not aligned.
TEST(Widen, RunsOfAnyLengthMatchTheTable) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray pool;
    for (int k = 0; k < 200; ++k) pool.append(static_cast<char>(byte(gen)));
    const ScrambledWidener w(47);
    for (const int length : {0, 1, 15, 16, 17, 31, 32, 33, 100, 199}) {
        const QByteArray bytes = pool.mid(1, length);
        EXPECT_EQ(widened(w, bytes, false), expectedText(bytes, 47)) << "length " << length;
    }
}

// Otherwise the tests above only check the table.
TEST(Widen, UsesSixteenByteStepsWhereTheProcessorHasThem) {
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3 here";
    EXPECT_TRUE(ScrambledWidener(33).widensBlocks());
#else
    GTEST_SKIP() << "no 16-byte steps on this processor";
#endif
}
