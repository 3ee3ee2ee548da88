/*
 * Tests the DATA.elm format and the steps that turn a folder's file into catalogue names.
 * decodeElementBytes reads a shift line, a number, and then content lines. In those lines each
 * stored code is the plain code plus the shift, wrapped past 255 by subtracting 252, and stored
 * codes 10, 13 and 26 are written as the letters Q, W and Z. encodeElementBytes builds that form
 * back. decodeElementData fills a DecodedElementText that loadElementTexts splits per slot into
 * name and pronunciation. A failed decode leaves no text, and loading refuses that absence.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "coretestsupport.h"
#include "cp1251.h"
#include "datafile.h"
#include "filesizelimit.h"
#include "grading.h"

using namespace coretest;

namespace {

// What decoding turns plain text into: every CR becomes CR LF, and the last
// line is always ended.
QByteArray decodedForm(QByteArray plain) {
    // Each plain CR becomes the decoder's CR LF line end, while a lone LF stays inside its line;
    // for example "a\rb" gives "a\r\nb\r\n".
    plain.replace("\r", "\r\n");
    return plain + "\r\n";
}

}  // namespace

// ---- decodeElementBytes: the decoding rules ---------------------------------

struct DecodeCase {
    const char* name;
    QByteArray source;
    QByteArray expected;
};

class DecodeRules : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRules, DecodesAsExpected) {
    QString error;
    // Each rule case must give the expected bytes and also leave the error empty.
    EXPECT_EQ(decodeElementBytes(GetParam().source, &error), GetParam().expected);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// Worked cases: "5 " differs from the shift line, so it is data, and with shift 5, '5' (53) gives
// 48 and ' ' (32) gives 27. Under shift 1, "B\rC\r\nD" decodes to "ABC", because CR, LF and CR LF
// all end a content line and content lines join with nothing between them.
INSTANTIATE_TEST_SUITE_P(
    DataElm, DecodeRules,
    testing::Values(
        // "ab" and "c" with shift 5 are "fg" and "h"; the repeated shift line is no data.
        DecodeCase{"ShiftLineCopiesAreSkipped", "5\r\nfg\r\n5\r\nh", "abc\r\n"},
        DecodeCase{"OnlyExactCopiesAreSkipped", "5\r\nfg\r\n5 \r\nh",
                   "ab\x30\x1b"
                   "c\r\n"},
        DecodeCase{"ShiftIsTheNumberAtTheStart", " 5 shift\r\nfg", "ab\r\n"},
        DecodeCase{"NoNumberMeansShiftZero", "x\r\nab", "ab\r\n"},
        // Shift 0: the escape letter for 13 ends a line.
        DecodeCase{"EscapeForCarriageReturnEndsALine", "0\r\nAWB", "A\r\nB\r\n"},
        // 10 - 20 = -10 <= 3, so 242.
        DecodeCase{"EscapeLetterGoesThroughTheWrapRule", "20\r\nQ", "\xF2\r\n"},
        DecodeCase{"EscapeForEndOfFile", "0\r\nZ", "\x1A\r\n"},
        // 'Я' (255) + 10 - 252 = 13, written as its escape letter.
        DecodeCase{"WrappedCodeComesBack", "10\r\nW", "\xFF\r\n"},
        // A trailing CR (stored 1 + 13 = 14) leaves an empty last line, still written.
        DecodeCase{"LastEmptyLineIsWritten", "1\r\nB\x0E", "A\r\n\r\n"},
        DecodeCase{"ShiftLineAlone", "7\r\n", "\r\n"},
        DecodeCase{"LinesEndAtLfOrCrToo", "1\nB\rC\r\nD", "ABC\r\n"},
        DecodeCase{"ContentLinesJoinWithoutSeparator", "1\r\nB\r\n\r\nC", "AB\r\n"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(DecodeFailures, EmptySourceHasNoShiftLine) {
    QString error;
    EXPECT_TRUE(decodeElementBytes({}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(DecodeFailures, CodeBeyond255StopsAndKeepsWhatWasDecoded) {
    // Shift -5: 'a' gives 102, then 255 + 5 = 260 has no character.
    QString error;
    const QByteArray partial = decodeElementBytes(
        "-5\r\na\xFF"
        "b",
        &error);
    // The 'b' after the bad byte is not decoded, because decoding stops at the first code out of
    // range.
    EXPECT_EQ(partial, QByteArray("f"));
    EXPECT_TRUE(error.contains(QStringLiteral("DATA.elm"))) << error.toStdString();
}

// ---- encodeElementBytes: the inverse --------------------------------------

// Plain codes that survive the given shift: 4..255 except those whose stored
// code would be mistaken for an escape letter.
QList<unsigned char> representableCodes(int shift) {
    QList<unsigned char> codes;
    // Codes 0 to 3 are left out because the decoder raises any result at or below 3 by 252, so
    // such a code could never come back as itself.
    for (int c = 4; c < 256; ++c) {
        int stored = c + shift;
        // With shift 37, plain 230 gives 267 and is stored as 15.
        if (stored > 255) stored -= 252;
        // A stored Q, W or Z would read back as the escaped code 10, 13 or 26 instead of this
        // plain code.
        if (stored == 'Q' || stored == 'W' || stored == 'Z') continue;
        codes.append(static_cast<unsigned char>(c));
    }
    return codes;
}

// The plain code that stores as `stored` under `shift`.
unsigned char plainFor(int stored, int shift) {
    int v = stored - shift;
    // This reverses the wrap: with shift 37, stored 10 gives -27 and then 225.
    if (v <= 3) v += 252;
    return static_cast<unsigned char>(v);
}

class EncodeRoundTrip : public testing::TestWithParam<int> {};

TEST_P(EncodeRoundTrip, DecodeOfEncodeGivesThePlainTextBack) {
    const int shift = GetParam();
    const QList<unsigned char> codes = representableCodes(shift);
    // The codes stored as 10, 13 and 26 take the escape path; plain 10, 13
    // and 26 are a line feed inside a line, a line end, and an ordinary code.
    const QList<unsigned char> special = {
        plainFor(10, shift), plainFor(13, shift), plainFor(26, shift), 10, 13, 26};
    // Seeded from the shift, so each shift's byte strings are the same on every run.
    std::mt19937 random(static_cast<unsigned>(shift) + 1);
    for (int round = 0; round < 50; ++round) {
        QByteArray plain;
        // Length 0 can occur; the encoding must still be non-empty because it holds the shift
        // line.
        const int length = static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) {
            // About one byte in five comes from the special list, so the escape and line-end paths
            // are exercised often.
            const bool pickSpecial = random() % 5 == 0;
            const auto& pool = pickSpecial ? special : codes;
            plain.append(static_cast<char>(pool[static_cast<int>(random() % pool.size())]));
        }
        QString error;
        const QByteArray encoded = encodeElementBytes(plain, shift, &error);
        ASSERT_FALSE(encoded.isEmpty()) << error.toStdString();
        // Code 26 must never appear raw in the stored form; it has to go out as its escape letter.
        EXPECT_FALSE(encoded.contains('\x1A'));
        EXPECT_EQ(decodeElementBytes(encoded, &error), decodedForm(plain)) << "round " << round;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Shifts, EncodeRoundTrip, testing::Values(0, 1, 37, 120, 200, 251));

struct RefusalCase {
    const char* name;
    QByteArray plain;
    int shift;
};

class EncodeRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(EncodeRefusals, RefusesWithAReason) {
    QString error;
    // A refusal returns no bytes at all, only the reason in error.
    EXPECT_TRUE(encodeElementBytes(GetParam().plain, GetParam().shift, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// The shift must lie between 0 and 251, and plain codes below 4 are refused, matching
// representableCodes.
INSTANTIATE_TEST_SUITE_P(
    Encoder, EncodeRefusals,
    testing::Values(
        // ',' + 37 = 'Q': would decode as a line feed.
        RefusalCase{"StoresAsEscapeLetter", "a,b", 37},
        RefusalCase{"CodeBelowFour", QByteArray("a\x03", 2), 37},
        RefusalCase{"NegativeShift", "a", -1}, RefusalCase{"ShiftAbove251", "a", 252},
        // 64 characters fill the first line; 14 and 18 store as "37", the shift line.
        RefusalCase{"ContentLineEqualsShiftLine", QByteArray(64, 'a') + "\x0E\x12", 37}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(Encoder, WritesTheShiftLineThenShortLines) {
    // 150 plain bytes are stored as lines of 64, 64 and 22 bytes, each ended by CR LF. Splitting
    // at LF leaves the CR on each piece, which is why the sizes are 65 and 23.
    const QByteArray encoded = encodeElementBytes(QByteArray(150, 'a'), 37);
    const QList<QByteArray> lines = encoded.split('\n');
    ASSERT_EQ(lines.size(), 5);  // shift, 64, 64, 22, and the empty tail after the last CR LF
    EXPECT_EQ(lines[0], "37\r");
    EXPECT_EQ(lines[1].size(), 65);
    EXPECT_EQ(lines[3].size(), 23);
}

// ---- the shipped data file ------------------------------------------------

TEST(ShippedDataFile, HoldsA118LineTableThatPupilsCanType) {
    const QByteArray source = readBytes(shippedDataFile());
    ASSERT_FALSE(source.isEmpty()) << "missing " << shippedDataFile().toStdString();
    QString error;
    QByteArray decoded = decodeElementBytes(source, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Decoded text always ends with CR LF; chopping it lets the split give exactly one piece per
    // slot.
    ASSERT_TRUE(decoded.endsWith("\r\n"));
    decoded.chop(2);
    const QList<QByteArray> lines = decoded.split('\n');
    ASSERT_EQ(lines.size(), kElementCount);
    for (int k = 0; k < kElementCount; ++k) {
        QByteArray line = lines[k];
        // Only the last piece lacks its CR, since its CR LF was chopped above.
        if (k + 1 < kElementCount) {
            ASSERT_TRUE(line.endsWith('\r')) << "line " << k;
            line.chop(1);
        }
        // In the shipped table, slots 112, 114 and 116 hold empty lines.
        const bool unnamed = k == 112 || k == 114 || k == 116;
        if (unnamed) {
            EXPECT_TRUE(line.isEmpty()) << "line " << k;
            continue;
        }
        // A named line has exactly one slash with text on both sides, the name before it and the
        // pronunciation after it.
        const qsizetype slash = line.indexOf('/');
        ASSERT_GT(slash, 0) << "line " << k;
        ASSERT_LT(slash, line.size() - 1) << "line " << k;
        EXPECT_EQ(line.indexOf('/', slash + 1), -1) << "line " << k;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i == slash) continue;
            // Every byte except the slash must be accepted by litera.
            EXPECT_TRUE(litera(static_cast<unsigned char>(line[i])))
                << "line " << k << " has untypable code "
                << int(static_cast<unsigned char>(line[i]));
        }
    }
}

// ---- decodeElementData and loadElementTexts ---------------------------------

class DataFolder : public testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

TEST_F(DataFolder, DecodingTheShippedFileFillsTheCatalogue) {
    ASSERT_TRUE(QFile::copy(shippedDataFile(), path("DATA.elm")));
    DecodedElementText decoded;
    // Decoding is followed by loading, and the slot order checks that line k fills catalogue[k].
    ASSERT_TRUE(decodeElementData(dir.path(), decoded).ok);
    ElementCatalogue catalogue;
    ASSERT_TRUE(loadElementTexts(decoded, catalogue).ok);
    EXPECT_EQ(catalogue[0].name, QStringLiteral("Гідроген"));
    EXPECT_EQ(catalogue[0].pronunciation, QStringLiteral("аш"));
    EXPECT_EQ(catalogue[56].name, QStringLiteral("Лантан"));
    EXPECT_EQ(catalogue[79].pronunciation, QStringLiteral("гідраргірум"));
    EXPECT_EQ(catalogue[117].name, QStringLiteral("Унуноктій"));
    EXPECT_TRUE(catalogue[112].name.isEmpty());
}

// The shipped names and readings, decoded once from the built DATA.elm.
class ShippedTexts : public testing::Test {
protected:
    // Runs once before the suite's tests. Any failure returns with loaded still false, so each
    // test fails at ASSERT_TRUE(loaded) instead of reading empty slots. The temporary folder is
    // deleted on return, after the text is already in memory.
    static void SetUpTestSuite() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        if (!QFile::copy(shippedDataFile(), QDir(folder).filePath("DATA.elm"))) return;
        DecodedElementText decoded;
        if (!decodeElementData(folder, decoded).ok) return;
        loaded = loadElementTexts(decoded, catalogue).ok;
    }
    // Static state shared by every test of the suite that SetUpTestSuite filled.
    static inline ElementCatalogue catalogue;
    static inline bool loaded = false;
};

struct Reading {
    int index;
    const char* name;
    const char* pronunciation;  // "" for the unnamed slots
};

// Symbols that pupils read as letters or by their Latin root, and the
// placeholder names of the heaviest slots.
class SchoolReadings : public ShippedTexts, public testing::WithParamInterface<Reading> {};

TEST_P(SchoolReadings, MatchTheUkrainianSchoolTable) {
    ASSERT_TRUE(loaded);
    const Reading& r = GetParam();
    EXPECT_EQ(catalogue[r.index].name, QString::fromUtf8(r.name));
    EXPECT_EQ(catalogue[r.index].pronunciation, QString::fromUtf8(r.pronunciation));
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SchoolReadings,
    testing::Values(Reading{0, "Гідроген", "аш"}, Reading{5, "Карбон", "це"},
                    Reading{6, "Нітроген", "ен"}, Reading{7, "Оксиген", "о"},
                    Reading{13, "Силіцій", "силіцій"}, Reading{14, "Фосфор", "пе"},
                    Reading{15, "Сульфур", "ес"}, Reading{24, "Манган", "манган"},
                    Reading{25, "Ферум", "ферум"}, Reading{27, "Нікол", "нікол"},
                    Reading{28, "Купрум", "купрум"}, Reading{32, "Арсен", "арсен"},
                    Reading{46, "Аргентум", "аргентум"}, Reading{49, "Станум", "станум"},
                    Reading{50, "Стибій", "стибій"}, Reading{78, "Аурум", "аурум"},
                    Reading{79, "Меркурій", "гідраргірум"}, Reading{81, "Плюмбум", "плюмбум"},
                    Reading{82, "Бісмут", "бісмут"}, Reading{111, "Унунбій", "унунбій"},
                    Reading{112, "", ""}, Reading{113, "Унунквадрій", "унунквадрій"},
                    Reading{114, "", ""}, Reading{115, "Унунгексій", "унунгексій"},
                    Reading{116, "", ""}, Reading{117, "Унуноктій", "унуноктій"}),
    [](const testing::TestParamInfo<Reading>& info) {
        // Instances are named by slot index, for example Slot79.
        return "Slot" + std::to_string(info.param.index);
    });

TEST_F(ShippedTexts, EveryOtherSymbolIsReadAsTheNameInLowerCase) {
    ASSERT_TRUE(loaded);
    // These slots are read differently from their lowered names and are pinned by SchoolReadings
    // instead.
    const QList<int> readAsLetters = {0, 5, 6, 7, 14, 15, 79};
    for (int k = 0; k < kElementCount; ++k) {
        if (readAsLetters.contains(k) || k == 112 || k == 114 || k == 116) continue;
        EXPECT_FALSE(catalogue[k].name.isEmpty()) << "slot " << k;
        EXPECT_EQ(catalogue[k].pronunciation, catalogue[k].name.toLower()) << "slot " << k;
    }
}

// A "DATA~" in the folder, left by an older version or planted, is neither
// read nor changed, and decoding again gives the same text.
TEST_F(DataFolder, DecodesIntoMemoryOnly) {
    QByteArray plain = "BC/bc";
    // 118 plain lines joined by CR, the plain line end, are then stored with shift 1.
    for (int k = 1; k < kElementCount; ++k) plain += "\rBC/bc";
    ASSERT_TRUE(writeBytes(path("DATA.elm"), encodeElementBytes(plain, 1)));
    ASSERT_TRUE(writeBytes(path("DATA~"), "Old/old\r\n"));
    DecodedElementText first;
    ASSERT_TRUE(decodeElementData(dir.path(), first).ok);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, decodedForm(plain));
    DecodedElementText second;
    ASSERT_TRUE(decodeElementData(dir.path(), second).ok);
    EXPECT_EQ(second, first);
    EXPECT_EQ(readBytes(path("DATA~")), QByteArray("Old/old\r\n"));
    // Listing hidden and system files as well shows that decoding wrote no file of its own.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"DATA.elm", "DATA~"}));
}

struct FailingSource {
    const char* name;
    std::optional<QByteArray> source;  // nullopt: no DATA.elm at all
};

class DataFolderFailure : public DataFolder, public testing::WithParamInterface<FailingSource> {};

TEST_P(DataFolderFailure, ReportsAndLeavesNoDecodedText) {
    if (GetParam().source) {
        ASSERT_TRUE(writeBytes(path("DATA.elm"), *GetParam().source));
    }
    // Text decoded earlier must not pass for this run's.
    DecodedElementText decoded = QByteArray("Old/old\r\n");
    const DataFileStatus status = decodeElementData(dir.path(), decoded);
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.error.contains(QStringLiteral("DATA.elm"))) << status.error.toStdString();
    // A failed decode resets the output to nullopt, so the stale text is gone.
    EXPECT_FALSE(decoded.has_value());
    ElementCatalogue catalogue;
    // Loading an absent text fails and leaves the catalogue's slots empty.
    EXPECT_FALSE(loadElementTexts(decoded, catalogue).ok);
    EXPECT_TRUE(catalogue[0].name.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Decoding, DataFolderFailure,
    testing::Values(FailingSource{"MissingDataElm", std::nullopt},
                    FailingSource{"EmptyDataElm", QByteArray()},
                    FailingSource{"CodeOutOfRange", QByteArray("-5\r\na\xFF")}),
    [](const testing::TestParamInfo<FailingSource>& info) { return info.param.name; });

// Data files that decode, but not to a whole table: the names found are
// kept, and the loss is told.
class IncompleteDataFile : public DataFolder, public testing::WithParamInterface<const char*> {};

TEST_P(IncompleteDataFile, IsReported) {
    // The fixture files come from the datafile folder under CHEMARIN_TEST_DATA.
    ASSERT_TRUE(QFile::copy(
        envPath("CHEMARIN_TEST_DATA") + QStringLiteral("/datafile/") + QLatin1String(GetParam()),
        path("DATA.elm")));
    DecodedElementText decoded;
    const DataFileStatus status = decodeElementData(dir.path(), decoded);
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.error.contains(QStringLiteral("DATA.elm"))) << status.error.toStdString();
    // Unlike a failed decode, the text decoded so far is kept, while the status still fails and
    // names the file.
    EXPECT_TRUE(decoded.has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, IncompleteDataFile,
                         testing::Values("truncated_half_of_the_lines.elm",
                                         "wrong_shift_garbage.elm", "plain_text_not_data.elm"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Test names allow only letters, digits and underscores, so
                             // truncated_half_of_the_lines.elm becomes
                             // truncated_half_of_the_lines_elm.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Two copies of the program starting at once from one folder (two pupils on
// two accounts) each get every name.
TEST_F(DataFolder, TwoDecodingsAtOnceBothGetEveryName) {
    ASSERT_TRUE(QFile::copy(shippedDataFile(), path("DATA.elm")));
    ElementCatalogue catalogues[2];
    DataFileStatus statuses[2];
    std::vector<std::thread> copies;
    for (int i = 0; i < 2; ++i) {
        // Each thread writes only its own index of statuses and catalogues; the data folder is all
        // the two share.
        copies.emplace_back([&, i] {
            DecodedElementText decoded;
            statuses[i] = decodeElementData(dir.path(), decoded);
            // Loading runs only after a successful decode, so statuses[i] keeps the first failure.
            if (statuses[i].ok) statuses[i] = loadElementTexts(decoded, catalogues[i]);
        });
    }
    for (std::thread& copy : copies) copy.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(statuses[i].ok) << statuses[i].error.toStdString();
        int named = 0;
        for (int k = 0; k < kElementCount; ++k) named += catalogues[i][k].name.isEmpty() ? 0 : 1;
        EXPECT_EQ(named, kElementCount - 3) << "copy " << i;  // slots 112, 114, 116 are unnamed
    }
}

struct TextsCase {
    const char* name;
    QByteArray decoded;
    bool ok;
    int slot;
    QString expectedName;
    QString expectedPronunciation;
};

class ElementTexts : public DataFolder, public testing::WithParamInterface<TextsCase> {};

TEST_P(ElementTexts, FillsSlotsLineByLine) {
    const TextsCase& c = GetParam();
    ElementCatalogue catalogue;
    // The preset name shows whether loading overwrites a slot; a line with no slash must leave the
    // slot empty, not stale.
    catalogue[c.slot].name = QStringLiteral("stale");
    EXPECT_EQ(loadElementTexts(c.decoded, catalogue).ok, c.ok);
    EXPECT_EQ(catalogue[c.slot].name, c.expectedName);
    EXPECT_EQ(catalogue[c.slot].pronunciation, c.expectedPronunciation);
}

QByteArray lines(int count, const QByteArray& line) {
    // Builds count copies of line, each ended by CR LF as the decoder writes it.
    QByteArray all;
    for (int i = 0; i < count; ++i) all += line + "\r\n";
    return all;
}

// A lone LF does not end a line, so "a\nb/c" is slot 0 and "d/e" is slot 1; the first slash
// splits, so "a/b/c" gives name a and pronunciation b/c.
INSTANTIATE_TEST_SUITE_P(
    DecodedFile, ElementTexts,
    testing::Values(
        TextsCase{"SplitAtTheFirstSlash", "a/b/c\r\n", true, 0, "a", "b/c"},
        TextsCase{"LineWithoutSlashLeavesSlotEmpty", "x/y\r\nnothing\r\n", true, 1, "", ""},
        TextsCase{"SecondLineIsSecondSlot", "x/y\r\nHe/he\r\n", true, 1, "He", "he"},
        TextsCase{"Cp1251Text", "\xC3\xE5\xEB\xB3\xE9/\xE3\xE5\xEB\xB3\xE9\r\n", true, 0,
                  QStringLiteral("Гелій"), QStringLiteral("гелій")},
        TextsCase{"LoneLineFeedStaysInTheLine", "a\nb/c\r\nd/e\r\n", true, 1, "d", "e"},
        TextsCase{"ExtraLinesWithoutSlashAreIgnored", lines(118, "n/p") + "tail\r\n", true, 117,
                  "n", "p"},
        // Line 118 has no slot: reading stops there, earlier slots are filled.
        TextsCase{"SlashBeyondTheLastSlotFails", lines(119, "n/p"), false, 117, "n", "p"}),
    [](const testing::TestParamInfo<TextsCase>& info) { return info.param.name; });

TEST_F(DataFolder, NoDecodedTextIsReported) {
    ElementCatalogue catalogue;
    // Passing nullopt stands for the state a failed decode leaves; loading must report it and not
    // succeed with empty slots.
    const DataFileStatus status = loadElementTexts(std::nullopt, catalogue);
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.error.isEmpty());
}
