/*
 * Checks TableGeometry's pure width arithmetic with fakeWidth, a measure where every character is
 * 10 wide and "M" is 8, so each expected value can be added up by hand. The checks cover how a
 * column's text is chosen, where column k starts and how wide it is, the left edges for all
 * columns at once, when a new column moves the scroll bar, the table font size and the header
 * width. The separator of a column sits half an M, 4, past its right end.
 */
#include <gtest/gtest.h>

#include "tablegeometry.h"

namespace {

// Every character 10 wide, "M" 8: sums are easy to follow.
double fakeWidth(const QString& text) { return text == "M" ? 8.0 : 10.0 * text.size(); }

// Ties are settled by character count, not by width: "ab" and "cd" both have two characters, so
// the second argument wins.
TEST(ColumnText, LongerByCharacterCountTiesGoToTheAnswer) {
    EXPECT_EQ(TableGeometry::columnTextFor("Гідроген", "H"), "Гідроген");
    EXPECT_EQ(TableGeometry::columnTextFor("Na", "натрій"), "натрій");
    EXPECT_EQ(TableGeometry::columnTextFor("Fe", "Fe"), "Fe");
    EXPECT_EQ(TableGeometry::columnTextFor("ab", "cd"), "cd");
    EXPECT_EQ(TableGeometry::columnTextFor("", ""), "");
}

struct ColumnCase {
    const char* name;
    int k;
    QVector<QString> columnTexts;
    QString shown;
    QString expected;
    double x;
    double w;
};

class ColumnPlace : public ::testing::TestWithParam<ColumnCase> {};

// Row 3 worked through: earlier columns 1 and 2 hold "Карбон" (60) and "Гідроген" (80), each
// followed by an 8-wide M gap, so column 3 starts at 50 + 60 + 8 + 80 + 8 = 206 and takes the
// width of the longer "натрій", 60.
TEST_P(ColumnPlace, StartsAfterTheEarlierColumnsAndTheirGaps) {
    const ColumnCase& c = GetParam();
    const TableGeometry::Column col =
        TableGeometry::column(c.k, c.columnTexts, c.shown, c.expected, 50, fakeWidth);
    EXPECT_DOUBLE_EQ(col.x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(col.w, c.w) << c.name;
    EXPECT_DOUBLE_EQ(col.separator(), c.x + c.w + 4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnPlace,
    ::testing::Values(
        ColumnCase{"first column at the indicator's left edge", 1, {"", ""}, "C", "Карбон", 50, 60},
        ColumnCase{"second after the first text and one M",
                   2,
                   {"", "Карбон", ""},
                   "Гідроген",
                   "H",
                   50 + 60 + 8,
                   80},
        ColumnCase{"third sums both earlier texts",
                   3,
                   {"", "Карбон", "Гідроген", ""},
                   "Na",
                   "натрій",
                   50 + 60 + 80 + 2 * 8,
                   60},
        ColumnCase{"an empty earlier column still leaves its gap", 2, {"", "", ""}, "", "", 58, 0}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) {
        return "row" + std::to_string(info.index);
    });

// Column k's left sums entries 1 to k-1 with a gap each, so for k = 5 it is 50 + 60 + 8 + 10 + 8 +
// 0 + 8 + 60 + 8 = 212.
TEST(ColumnLefts, AgreeWithTheColumnOneByOne) {
    const QVector<QString> texts{"", "Карбон", "H", "", "натрій", "Унунквадрій"};
    const QVector<double> lefts = TableGeometry::columnLefts(5, texts, 50, fakeWidth);
    ASSERT_EQ(lefts.size(), 5);
    for (int k = 1; k <= 5; ++k)
        EXPECT_DOUBLE_EQ(lefts[k - 1], TableGeometry::column(k, texts, "", "", 50, fakeWidth).x)
            << k;
}

// 1300 less 20 is exactly 1280 and does not advance; 1300.5 less 20 is 1280.5 and does.
TEST(ScrollAdvance, ExactlyTheVisibleWidthDoesNotAdvanceOneMoreDoes) {
    EXPECT_FALSE(TableGeometry::advancesScroll(1300, 20, 1280));
    EXPECT_TRUE(TableGeometry::advancesScroll(1300.5, 20, 1280));
    EXPECT_FALSE(TableGeometry::advancesScroll(500, 0, 1280));
}

// The argument is in twips, 15 per pixel here; the unrounded size is rounded to the nearest whole
// point.
TEST(TableFontSize, FollowsTheScreenWidth) {
    EXPECT_EQ(TableGeometry::tableFontSizeFor(1024 * 15), 7);
    EXPECT_EQ(TableGeometry::tableFontSizeFor(800 * 15), 5);   // 5.47
    EXPECT_EQ(TableGeometry::tableFontSizeFor(1280 * 15), 9);  // 8.75
}

TEST(HeaderWidth, IsTheLongestHeadingAndHalfAnM) {
    EXPECT_DOUBLE_EQ(TableGeometry::headerWidth(fakeWidth), 100 + 4);
}

}  // namespace
