#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <vector>

#include "cp1251.h"
#include "displaywiden.h"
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

// The stop byte anywhere in or after a 16-byte step, or missing.
TEST(Widen, StopsAtTheFirstStopByte) {
    const ScrambledWidener w(21);
    QByteArray pool;
    for (int k = 0; k < 70; ++k) pool.append(static_cast<char>(0x80 + (k * 7) % 100));
    for (const int at : {0, 1, 15, 16, 17, 31, 32, 47, 69, -1}) {
        QByteArray bytes = pool;
        if (at >= 0) {
            bytes[at] = '\r';
            if (at + 3 < bytes.size()) bytes[at + 3] = '\r';  // only the first counts
        }
        std::u16string out(static_cast<size_t>(bytes.size()), u'\0');
        const qsizetype stop =
            w.widenUntil(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                         out.data(), '\r');
        EXPECT_EQ(stop, at >= 0 ? at : bytes.size()) << "stop at " << at;
        EXPECT_EQ(out.substr(0, size_t(stop)), expectedText(bytes.left(stop), 21))
            << "stop at " << at;
    }
}

// The text read back from a file is the decoded form of its display bytes
// (worked out line by line on their own), whatever CRs, LFs and line ends
// the bytes hold, with the file's own key or another.
TEST(Widen, ReadBackMatchesTheDisplayBytes) {
    const int key = currentLineKey();
    const QByteArray header =
        scrambleLine(Cp1251::encode(buildHeaderRecord(
                         QStringLiteral("9-Б"), QStringLiteral("Лисенко"), QStringLiteral("Олег"))),
                     key);
    const QByteArray final = scrambleLine(Cp1251::encode(buildFinalRecord(20, 17, 9)), key);
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 9);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Results.sum"));
    for (int round = 0; round < 40; ++round) {
        QByteArray content;
        while (content.size() < 600) {
            switch (pick(gen)) {
                case 0:
                    content += header + "\r\n";
                    break;
                case 1:
                    content += final + "\r\n";
                    break;
                case 2:
                    content += "\r\n";
                    break;
                case 3:
                    content += '\r';
                    break;
                case 4:
                    content += char(13 + key);
                    break;
                default:
                    for (int k = 0; k < 9; ++k) content += static_cast<char>(byte(gen));
            }
        }
        if (round % 3 == 0) content.chop(round % 7);  // ends mid-record
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const ReadResult read = readResultsText(path, key);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.text, Cp1251::decode(resultsDisplayBytes(content, key)))
            << "round " << round;
        const ReadResult other = readResultsText(path, (key + 17) % 101);
        EXPECT_EQ(other.text, Cp1251::decode(resultsDisplayBytes(content, (key + 17) % 101)))
            << "round " << round;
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
