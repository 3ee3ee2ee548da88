/*
 * Tests SelectionEditor against an ElementCatalogue and a RecordingStore that counts writes and
 * removals and keeps the keys written or removed. The checks cover ticking and unticking,
 * clearing, applying the default table, refusing boxes that cannot be ticked, and loading rows
 * from the store while skipping malformed ones.
 */
#include <gtest/gtest.h>

#include "catalogue.h"
#include "coretestsupport.h"
#include "recordingstore.h"
#include "selection.h"

using namespace coretest;

namespace {
const QList<int> kDefaultNumbers = {1,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17,
                                    19, 20, 25, 26, 29, 30, 35, 47, 53, 56, 79, 80, 82};
// Each key is its default number minus one, in the same order: for example 1 becomes "0" and 82
// becomes "81".
const QStringList kDefaultKeys = {"0",  "4",  "5",  "6",  "7",  "8",  "10", "11", "12",
                                  "13", "14", "15", "16", "18", "19", "24", "25", "28",
                                  "29", "34", "46", "52", "55", "78", "79", "81"};

// Returns the keys of the rows in listing order, or an empty list when the section is absent.
QStringList keysOf(const std::optional<SettingsRows>& rows) {
    QStringList keys;
    if (rows)
        for (const SettingsRow& row : *rows) keys.append(row.first);
    return keys;
}
}  // namespace

class Selection : public testing::Test {
protected:
    ElementCatalogue catalogue;
    RecordingStore store;
    SelectionEditor editor{catalogue, store};
};

TEST_F(Selection, DefaultTableIsTheNumberedResourceInOrder) {
    EXPECT_EQ(defaultElementTable(), kDefaultNumbers);
}

TEST_F(Selection, TickUntickTickLeavesOneKeyAndTellsTheObserver) {
    QList<std::pair<int, bool>> seen;
    editor.setTickObserver([&](int index, bool ticked) { seen.append({index, ticked}); });
    editor.setTicked(7, true);
    editor.setTicked(7, true);  // same state: no handler
    editor.setTicked(7, false);
    editor.setTicked(7, true);
    // After the four calls only one "7" row remains, and the observer heard each of the three real
    // changes once.
    EXPECT_EQ(store.listSettings("Elements"), SettingsRows({{"7", "1"}}));
    EXPECT_EQ(seen, (QList<std::pair<int, bool>>{{7, true}, {7, false}, {7, true}}));
    EXPECT_TRUE(catalogue[7].selected);
}

TEST_F(Selection, ClearingNothingWritesNothing) {
    editor.clearAll();
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.removes, 0);
}

TEST_F(Selection, ClearAllRemovesTickedKeysInAscendingOrder) {
    for (int i : {90, 3, 40}) editor.setTicked(i, true);
    store.resetCounts();
    editor.clearAll();
    // Ticked as 90, 3, 40, but removed as 3, 40, 90.
    EXPECT_EQ(store.removedKeys, QStringList({"3", "40", "90"}));
    EXPECT_FALSE(store.listSettings("Elements").has_value());
}

TEST_F(Selection, DefaultReplacesWhateverWasSelected) {
    store.writeSetting("Elements", "0", "1");    // H, also a default element
    store.writeSetting("Elements", "100", "1");  // Md, not one
    ASSERT_TRUE(editor.loadFromStore());
    store.resetCounts();

    // Every ticked key is removed first, including "0", which the default adds back; then all 26
    // default keys are written in table order.
    editor.applyDefault();
    EXPECT_EQ(store.removedKeys, QStringList({"0", "100"}));
    EXPECT_EQ(store.writtenKeys, kDefaultKeys);
    const auto rows = store.listSettings("Elements");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 26);
    for (const SettingsRow& row : *rows) EXPECT_EQ(row.second, QStringLiteral("1"));
    QStringList sortedDefault = kDefaultKeys;
    std::sort(sortedDefault.begin(), sortedDefault.end());
    // The listing sorts keys as strings, so it matches the string-sorted defaults rather than
    // table order.
    EXPECT_EQ(keysOf(rows), sortedDefault);
}

class UnnamedBoxes : public Selection, public testing::WithParamInterface<int> {};

TEST_P(UnnamedBoxes, CannotBeTicked) {
    const int index = GetParam();
    editor.setTicked(index, true);
    // The guard keeps out-of-range indexes such as -1 from indexing the catalogue; in every case
    // no write may reach the store.
    if (index >= 0 && index < kElementCount) {
        EXPECT_FALSE(catalogue[index].selected);
    }
    EXPECT_EQ(store.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Slots, UnnamedBoxes, testing::Values(112, 114, 116, -1, 118));

TEST_F(Selection, RefusedWritesStillTickTheBox) {
    store.refuseChanges = true;
    editor.setTicked(5, true);
    EXPECT_TRUE(catalogue[5].selected);
    // The catalogue box follows the tick even though the store refused the one write.
    EXPECT_EQ(store.writes, 1);
}

TEST_F(Selection, LoadingAnAbsentSectionSaysSo) {
    EXPECT_FALSE(editor.loadFromStore());
    EXPECT_EQ(store.writes + store.removes, 0);
}

TEST_F(Selection, LoadingSkipsMalformedRows) {
    for (const auto& [key, value] : QList<std::pair<QString, QString>>{
             {"abc", "1"}, {"5", "yes"}, {"200", "1"}, {"-1", "1"}, {"9", "1"}, {"10", "0"}}) {
        store.writeSetting("Elements", key, value);
    }
    store.resetCounts();
    int skipped = 0;
    ASSERT_TRUE(editor.loadFromStore(&skipped));
    // "abc", "yes", "200" and "-1" are skipped; "10" with "0" is read but left unticked.
    EXPECT_EQ(skipped, 4);
    EXPECT_TRUE(catalogue[9].selected);
    EXPECT_FALSE(catalogue[10].selected);
    EXPECT_FALSE(catalogue[5].selected);
    EXPECT_EQ(store.writtenKeys, QStringList({"9"}));  // the same key again: store unchanged
}
