/*
 * Parameterised checks of the grading rules: which character codes litera accepts, half-to-even
 * rounding, the twelve-point grade from correct and total counts, and how judgeAnswer marks a
 * typed answer for each task kind.
 */
#include <gtest/gtest.h>

#include "grading.h"

class Litera : public testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(Litera, AcceptsOnlyAnswerCharacters) {
    EXPECT_EQ(litera(GetParam().first), GetParam().second) << "code " << GetParam().first;
}

// The codes sit on both sides of range edges: 64 is rejected and 65 accepted, 90 accepted and 91
// rejected. Single codes inside accepted blocks are also rejected, such as 218, 219, 250 and 251,
// and 8 is accepted while 9 and 13 are not.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Litera,
    testing::Values(
        std::pair{8, true}, std::pair{9, false}, std::pair{13, false}, std::pair{27, false},
        std::pair{32, false}, std::pair{39, true}, std::pair{45, false}, std::pair{48, false},
        std::pair{64, false}, std::pair{65, true}, std::pair{90, true}, std::pair{91, false},
        std::pair{96, false}, std::pair{97, true}, std::pair{122, true}, std::pair{123, false},
        std::pair{165, false} /* Ґ */, std::pair{180, false} /* ґ */, std::pair{168, false},
        std::pair{184, false}, std::pair{170, true}, std::pair{175, true}, std::pair{178, true},
        std::pair{179, true}, std::pair{186, true}, std::pair{191, true}, std::pair{192, true},
        std::pair{217, true}, std::pair{218, false} /* Ъ */, std::pair{219, false} /* Ы */,
        std::pair{220, true}, std::pair{249, true}, std::pair{250, false}, std::pair{251, false},
        std::pair{252, true}, std::pair{255, true}));

class RoundHalfEven : public testing::TestWithParam<std::pair<double, int>> {};

TEST_P(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    EXPECT_EQ(roundHalfEven(GetParam().first), GetParam().second);
}

// Exact halves go to the even neighbour (6.5 to 6, 7.5 to 8, 0.5 to 0). Other values round to the
// nearest integer (2.4 to 2, 2.6 to 3).
INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEven,
                         testing::Values(std::pair{6.5, 6}, std::pair{7.5, 8}, std::pair{0.5, 0},
                                         std::pair{1.5, 2}, std::pair{2.4, 2}, std::pair{2.6, 3},
                                         std::pair{12.0, 12}));

struct GradeCase {
    int correct;
    int total;
    double raw;
    int grade;
};

class GradeFor : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeFor, GivesTheTwelvePointGrade) {
    const Grade g = gradeFor(GetParam().correct, GetParam().total);
    EXPECT_DOUBLE_EQ(g.raw, GetParam().raw);
    EXPECT_EQ(g.grade, GetParam().grade);
}

// raw is correct over total scaled to 12. For example, 5 of 8 gives 7.5, rounded half-even to 8,
// and 3 of 8 gives 4.5, rounded to 4. Likewise 1 of 24 gives 0.5, which rounds to 0 and is then
// lifted to 1. With a total of 0, raw stays 0 and the grade is 1.
INSTANTIATE_TEST_SUITE_P(Scale, GradeFor,
                         testing::Values(GradeCase{8, 8, 12.0, 12}, GradeCase{0, 8, 0.0, 1},
                                         GradeCase{5, 8, 7.5, 8}, GradeCase{3, 8, 4.5, 4},
                                         GradeCase{1, 24, 0.5, 1} /* 0 raised to 1 */,
                                         GradeCase{3, 24, 1.5, 2}, GradeCase{115, 115, 12.0, 12},
                                         GradeCase{0, 0, 0.0, 1} /* no tasks: no division */));

struct JudgeCase {
    const char* name;
    QString typed;
    QString expected;
    TaskKind kind;
    Verdict verdict;
};

class JudgeAnswer : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeAnswer, MarksTheAnswer) {
    const JudgeCase& c = GetParam();
    EXPECT_EQ(judgeAnswer(c.typed, c.expected, c.kind), c.verdict);
}

// Names and symbols must match exactly, case included. Pronunciation ignores case, Ukrainian
// letters too, but different letters are still wrong, and so is a trailing extra character. An
// empty answer is right against an empty expected value under TaskKind::None, and None otherwise
// compares exactly.
INSTANTIATE_TEST_SUITE_P(
    Rules, JudgeAnswer,
    testing::Values(
        JudgeCase{"NameExact", "Гелій", "Гелій", TaskKind::AskName, Verdict::Right},
        JudgeCase{"NameCaseCounts", "гелій", "Гелій", TaskKind::AskName, Verdict::Wrong},
        JudgeCase{"SymbolCaseCounts", "la", "La", TaskKind::AskSymbol, Verdict::Wrong},
        JudgeCase{"SymbolWithoutStars", "La", "La", TaskKind::AskSymbol, Verdict::Right},
        JudgeCase{"PronunciationIgnoresCase", "АШ", "аш", TaskKind::AskPronunciation,
                  Verdict::Right},
        JudgeCase{"PronunciationUkrainianLetters", "ІЇЄ", "іїє", TaskKind::AskPronunciation,
                  Verdict::Right},
        JudgeCase{"PronunciationStillNeedsTheLetters", "аж", "аш", TaskKind::AskPronunciation,
                  Verdict::Wrong},
        JudgeCase{"TrailingCharacterIsWrong", "Гелійй", "Гелій", TaskKind::AskName, Verdict::Wrong},
        JudgeCase{"EmptyMatchesOnlyEmpty", "", "", TaskKind::None, Verdict::Right},
        JudgeCase{"EmptyAnswerIsWrong", "", "аш", TaskKind::AskPronunciation, Verdict::Wrong},
        JudgeCase{"OtherPromptIsExact", "аш", "АШ", TaskKind::None, Verdict::Wrong}),
    [](const testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });
