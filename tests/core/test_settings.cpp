/*
 * Checks the settings stores against one shared contract, then checks the INI store's file on its
 * own. A global environment points XDG_CONFIG_HOME at a temporary folder before any test runs, so
 * every INI file made here lands there. AnyStore runs each contract test once on a memory store
 * and once on an INI store, with a new store per test from the StoreKind factory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "settingsstore.h"

namespace {

// Every QSettings of this program lives under a temporary XDG_CONFIG_HOME,
// set before the first one is made (QSettings remembers the path).
class TemporaryConfigHome : public testing::Environment {
public:
    // A failed assertion returns before the variable is set.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    }
    // Kept for the whole run; the temporary folder is removed when this object is destroyed.
    QTemporaryDir dir;
};

// GoogleTest takes ownership at registration; the typed pointer is kept so tests can read the
// folder path.
TemporaryConfigHome* configHome =
    static_cast<TemporaryConfigHome*>(testing::AddGlobalTestEnvironment(new TemporaryConfigHome));

// Shared by all tests, so each INI store made through freshIniStore gets a name not used before in
// this run.
int nextStoreNumber = 0;

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<SettingsStore>()> make;
};

// A fresh INI store per test: a name of its own gives it a file of its own.
std::unique_ptr<SettingsStore> freshIniStore() {
    // The pre-increment makes the first name ChemarinTest1, then ChemarinTest2, and so on.
    return std::make_unique<IniSettingsStore>(
        QStringLiteral("ChemarinTest%1").arg(++nextStoreNumber));
}

}  // namespace

class AnyStore : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = GetParam().make(); }
    std::unique_ptr<SettingsStore> store;
};

// An absent key and a key written as an empty string both read as empty, and spaces around a value
// are kept.
TEST_P(AnyStore, ReadsWhatWasWrittenAndEmptyForAbsentKeys) {
    EXPECT_EQ(store->readSetting("Admin", "Name"), QString());
    EXPECT_TRUE(store->writeSetting("Admin", "Name", " Вчитель "));
    EXPECT_EQ(store->readSetting("Admin", "Name"), QStringLiteral(" Вчитель "));
    EXPECT_TRUE(store->writeSetting("Admin", "Name", ""));
    EXPECT_EQ(store->readSetting("Admin", "Name"), QString());
    EXPECT_EQ(store->readSetting("Elements", "Name"), QString());
}

// A group with no keys, including one emptied by removal, lists as nullopt rather than an empty
// list; removing a missing key or group returns false.
TEST_P(AnyStore, ListingTellsAbsentAndEmptyApartFromRows) {
    EXPECT_FALSE(store->listSettings("Elements").has_value());
    store->writeSetting("Elements", "5", "1");
    const auto rows = store->listSettings("Elements");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, SettingsRows({{"5", "1"}}));

    EXPECT_TRUE(store->removeSetting("Elements", "5"));
    EXPECT_FALSE(store->listSettings("Elements").has_value());
    EXPECT_FALSE(store->removeSetting("Elements", "5"));
    EXPECT_FALSE(store->removeSetting("Nowhere", "5"));
}

// Code point order puts "10" and "101" before "2"; the Admin write and a second listing must leave
// that order unchanged.
TEST_P(AnyStore, RowsComeInKeyCodePointOrderAndStayThere) {
    for (const char* key : {"56", "117", "0", "10", "2", "101"})
        store->writeSetting("Elements", key, "1");
    store->writeSetting("Admin", "Name", "x");
    const auto first = store->listSettings("Elements");
    ASSERT_TRUE(first.has_value());
    QStringList keys;
    for (const SettingsRow& row : *first) keys.append(row.first);
    EXPECT_EQ(keys, QStringList({"0", "10", "101", "117", "2", "56"}));
    EXPECT_EQ(store->listSettings("Elements"), first);
}

TEST_P(AnyStore, TickUntickTickLeavesOneKey) {
    store->writeSetting("Elements", "7", "1");
    store->removeSetting("Elements", "7");
    store->writeSetting("Elements", "7", "1");
    EXPECT_EQ(store->listSettings("Elements"), SettingsRows({{"7", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AnyStore,
    testing::Values(StoreKind{"Memory", [] { return std::make_unique<MemorySettingsStore>(); }},
                    StoreKind{"Ini", freshIniStore}),
    [](const testing::TestParamInfo<StoreKind>& info) { return info.param.name; });

TEST(IniSettingsStore, LivesInTheUsersConfigFolderUnderTheProgramName) {
    IniSettingsStore store(QStringLiteral("Chemarin"));
    EXPECT_EQ(store.fileName(), QDir(configHome->dir.path()).filePath("Chemarin/Chemarin.ini"));
}

// fileText rereads the file on every call, so each check sees what is on disk right after the
// change.
TEST(IniSettingsStore, EveryChangeIsOnDiskAtOnce) {
    IniSettingsStore store(QStringLiteral("ChemarinSync"));
    const auto fileText = [&] {
        QFile file(store.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    store.writeSetting("Elements", "46", "1");
    EXPECT_TRUE(fileText().contains(QStringLiteral("46=1"))) << fileText().toStdString();
    store.removeSetting("Elements", "46");
    EXPECT_FALSE(fileText().contains(QStringLiteral("46=1"))) << fileText().toStdString();
}

// The inner scope destroys the first store before the second opens the same name, so only rows
// that reached the file can be seen; keys written as 79, 0, 24, 5 must come back starting with 0
// and ending with 79.
TEST(IniSettingsStore, ANewRunSeesTheSameRowsInTheSameOrder) {
    const QString name = QStringLiteral("ChemarinRestart");
    std::optional<SettingsRows> before;
    {
        IniSettingsStore store(name);
        for (const char* key : {"79", "0", "24", "5"}) store.writeSetting("Elements", key, "1");
        before = store.listSettings("Elements");
    }
    IniSettingsStore again(name);
    EXPECT_EQ(again.listSettings("Elements"), before);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->first().first, QStringLiteral("0"));
    EXPECT_EQ(before->last().first, QStringLiteral("79"));
}
