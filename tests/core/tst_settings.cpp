/*
 * Tests the settings stores: shared behaviour of the memory and INI stores, then the disk
 * behaviour of IniSettingsStore, and how often one engine load rewrites the settings file. All
 * QSettings files go under a temporary XDG_CONFIG_HOME set by a global test environment, and each
 * test uses a store name of its own so files do not carry over between tests. FileRewrites watches
 * the file's folder with inotify to count how often the file is put in place anew, which shows
 * whether a write, a batch or a start reached the disk.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "catalogue.h"
#include "finalrecordlist.h"
#include "keyboardlayouts.h"
#include "keyboardlayoutsfake.h"
#include "selection.h"
#include "settingsstore.h"
#include "testengine.h"

namespace {

// Every QSettings of this program lives under a temporary XDG_CONFIG_HOME,
// set before the first one is made (QSettings remembers the path).
class TemporaryConfigHome : public testing::Environment {
public:
    // Runs before any test, so the first QSettings sees the temporary folder; QTemporaryDir
    // removes the folder when the environment is destroyed.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    }
    QTemporaryDir dir;
};

// Registering during static initialisation makes gtest own the environment and run its SetUp
// before the tests; the kept pointer lets tests read the folder path.
TemporaryConfigHome* configHome =
    static_cast<TemporaryConfigHome*>(testing::AddGlobalTestEnvironment(new TemporaryConfigHome));

// Shared by freshIniStore and TestStartWrites, so each call gets a name no earlier test used.
int nextStoreNumber = 0;

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<SettingsStore>()> make;
};

// A fresh INI store per test: a name of its own gives it a file of its own.
std::unique_ptr<SettingsStore> freshIniStore() {
    return std::make_unique<IniSettingsStore>(
        QStringLiteral("ChemarinTest%1").arg(++nextStoreNumber));
}

// Counts the times a file was written anew on disk: QSettings writes a new
// file and links it in (first write) or renames it over the old one.
class FileRewrites {
public:
    explicit FileRewrites(const QString& path) : m_name(QFileInfo(path).fileName().toLocal8Bit()) {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        // Non-blocking, so take() stops once no events are queued instead of waiting. If inotify
        // fails, m_fd stays negative and watching() reports it.
        m_fd = inotify_init1(IN_NONBLOCK);
        // Watches the folder, not the file, because the file is created or renamed into place,
        // which a watch on the old file would not report.
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE);
    }
    ~FileRewrites() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    // Rewrites seen since the last call.
    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // With no queued events, a read on the non-blocking descriptor returns -1, which ends
            // the loop.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            // Each event is a header followed by len bytes of NUL-padded name, so the next event
            // starts sizeof(inotify_event) + len further on.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events for other files in the folder, such as temporary ones, are ignored by
                // name.
                if (event->len > 0 && m_name == event->name) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

QString fileText(const QString& path) {
    QFile file(path);
    // An absent or unreadable file gives an empty string, which contains no key.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class AnyStore : public testing::TestWithParam<StoreKind> {
protected:
    // Each test gets a fresh store from its case's factory: a memory store, or an INI store under
    // a new name.
    void SetUp() override { store = GetParam().make(); }
    std::unique_ptr<SettingsStore> store;
};

TEST_P(AnyStore, ReadsWhatWasWrittenAndEmptyForAbsentKeys) {
    EXPECT_EQ(store->readSetting("Admin", "Name"), QString());
    EXPECT_TRUE(store->writeSetting("Admin", "Name", " Вчитель "));
    EXPECT_EQ(store->readSetting("Admin", "Name"), QStringLiteral(" Вчитель "));
    EXPECT_TRUE(store->writeSetting("Admin", "Name", ""));
    // Writing an empty value reads back as empty, the same as an absent key.
    EXPECT_EQ(store->readSetting("Admin", "Name"), QString());
    EXPECT_EQ(store->readSetting("Elements", "Name"), QString());
}

TEST_P(AnyStore, ListingTellsAbsentAndEmptyApartFromRows) {
    EXPECT_FALSE(store->listSettings("Elements").has_value());
    store->writeSetting("Elements", "5", "1");
    const auto rows = store->listSettings("Elements");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, SettingsRows({{"5", "1"}}));

    // Removing the last row makes the section absent again; removing an absent key, or from an
    // absent section, returns false.
    EXPECT_TRUE(store->removeSetting("Elements", "5"));
    EXPECT_FALSE(store->listSettings("Elements").has_value());
    EXPECT_FALSE(store->removeSetting("Elements", "5"));
    EXPECT_FALSE(store->removeSetting("Nowhere", "5"));
}

TEST_P(AnyStore, RowsComeInKeyCodePointOrderAndStayThere) {
    for (const char* key : {"56", "117", "0", "10", "2", "101"})
        store->writeSetting("Elements", key, "1");
    store->writeSetting("Admin", "Name", "x");
    const auto first = store->listSettings("Elements");
    ASSERT_TRUE(first.has_value());
    QStringList keys;
    for (const SettingsRow& row : *first) keys.append(row.first);
    // Keys sort as strings, so "10", "101" and "117" come before "2", and the Admin row stays out
    // of the Elements list.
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
    // The path is the config home, then the program name as a folder, then the program name with
    // ".ini".
    EXPECT_EQ(store.fileName(), QDir(configHome->dir.path()).filePath("Chemarin/Chemarin.ini"));
}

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

TEST(IniSettingsStore, ANewRunSeesTheSameRowsInTheSameOrder) {
    const QString name = QStringLiteral("ChemarinRestart");
    std::optional<SettingsRows> before;
    {
        IniSettingsStore store(name);
        for (const char* key : {"79", "0", "24", "5"}) store.writeSetting("Elements", key, "1");
        before = store.listSettings("Elements");
    }
    // A second store on the same name reads the file the first one left, with keys in the same
    // string order.
    IniSettingsStore again(name);
    EXPECT_EQ(again.listSettings("Elements"), before);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->first().first, QStringLiteral("0"));
    EXPECT_EQ(before->last().first, QStringLiteral("79"));
}

TEST(IniSettingsStore, WritingTheValueAKeyHoldsLeavesTheFileAlone) {
    IniSettingsStore store(QStringLiteral("ChemarinSame"));
    FileRewrites rewrites(store.fileName());
    ASSERT_TRUE(rewrites.watching());
    ASSERT_TRUE(store.writeSetting("Elements", "5", "1"));
    // One rewrite for the first write; writing the same value again must leave the file untouched.
    EXPECT_EQ(rewrites.take(), 1);
    EXPECT_TRUE(store.writeSetting("Elements", "5", "1"));
    EXPECT_EQ(rewrites.take(), 0);
    // An empty name is a value of its own, not the absence of the key.
    EXPECT_TRUE(store.writeSetting("Admin", "Name", ""));
    EXPECT_EQ(rewrites.take(), 1);
    EXPECT_TRUE(fileText(store.fileName()).contains(QStringLiteral("Name=")));
}

TEST(IniSettingsStore, ABatchReachesTheDiskOnceAtItsOutermostEnd) {
    IniSettingsStore store(QStringLiteral("ChemarinBatch"));
    FileRewrites rewrites(store.fileName());
    ASSERT_TRUE(rewrites.watching());
    store.writeSetting("Elements", "3", "1");
    rewrites.take();

    store.beginBatch();
    for (int key = 10; key < 36; ++key) store.writeSetting("Elements", QString::number(key), "1");
    // The nested begin makes the first endBatch an inner end, which writes nothing.
    store.beginBatch();
    store.removeSetting("Elements", "3");
    EXPECT_TRUE(store.endBatch());
    EXPECT_EQ(rewrites.take(), 0);
    // The file is still the old one: key 3 has not been removed on disk yet.
    EXPECT_TRUE(fileText(store.fileName()).contains(QStringLiteral("3=1")));
    // Reads inside the batch see its changes.
    EXPECT_EQ(store.readSetting("Elements", "35"), QStringLiteral("1"));
    EXPECT_EQ(store.readSetting("Elements", "3"), QString());
    // The outer end writes all 27 changes (26 writes and one removal) in a single rewrite.
    EXPECT_TRUE(store.endBatch());
    EXPECT_EQ(rewrites.take(), 1);
    const QString text = fileText(store.fileName());
    EXPECT_TRUE(text.contains(QStringLiteral("35=1"))) << text.toStdString();
    // The leading newline keeps "13=1" and "33=1" from matching the removed key 3.
    EXPECT_FALSE(text.contains(QStringLiteral("\n3=1"))) << text.toStdString();

    // A batch that changed nothing writes nothing; after it, changes are stored at once.
    {
        // Writing 10 again and removing the absent 3 change nothing, so the end of this batch
        // writes nothing.
        SettingsBatch unchanged(store);
        store.writeSetting("Elements", "10", "1");
        store.removeSetting("Elements", "3");
    }
    EXPECT_EQ(rewrites.take(), 0);
    store.writeSetting("Elements", "50", "1");
    EXPECT_EQ(rewrites.take(), 1);
    EXPECT_TRUE(store.endBatch());  // an end without a begin changes nothing
    EXPECT_EQ(rewrites.take(), 0);
}

// The settings file written on disk by one test start, with the real store.
struct StartCase {
    const char* name;
    // before fills the settings file through an earlier store; rewrites and taskTotal are what the
    // start must then give.
    std::function<void(SettingsStore&)> before;
    int rewrites;
    int taskTotal;
};

class TestStartWrites : public testing::TestWithParam<StartCase> {};

TEST_P(TestStartWrites, AtMostOncePerStart) {
    const StartCase& c = GetParam();
    // A new name per case keeps the files of earlier cases out.
    const QString name = QStringLiteral("ChemarinStart%1").arg(++nextStoreNumber);
    {
        // This store is destroyed before the watch begins, so only the load's rewrites are
        // counted.
        IniSettingsStore earlier(name);
        c.before(earlier);
    }
    IniSettingsStore store(name);
    FileRewrites rewrites(store.fileName());
    ASSERT_TRUE(rewrites.watching());
    QTemporaryDir programFolder;
    ElementCatalogue catalogue;
    FakeKeyboardLayouts layouts;
    SystemRandomSource random;
    FinalRecordList finals;
    TestEngine engine(catalogue, store, layouts, random, finals);
    engine.load(programFolder.path());
    EXPECT_EQ(rewrites.take(), c.rewrites);
    EXPECT_EQ(engine.state().taskTotal, c.taskTotal);

    // What reached the disk is what the start left in the store.
    const auto rows = store.listSettings("Elements");
    // A fresh store reads the file itself, so equal rows show that everything the start changed
    // reached disk.
    IniSettingsStore reread(name);
    EXPECT_EQ(reread.listSettings("Elements"), rows);

    // A tick afterwards (the selection window) is on disk at once.
    SelectionEditor editor(catalogue, store);
    // Negating the current tick always changes the row, so exactly one rewrite must follow.
    editor.setTicked(1, !catalogue[1].selected);
    EXPECT_EQ(rewrites.take(), 1);
}

namespace {
// Writes "1" for every index the editor can tick and pick accepts.
void tickAll(SettingsStore& store, bool (*pick)(int)) {
    for (int i = 0; i < kElementCount; ++i)
        if (SelectionEditor::canBeTicked(i) && pick(i))
            store.writeSetting("Elements", QString::number(i), "1");
}
}  // namespace

// The task total equals the number of rows found: 26 for the default, 115 when every tickable
// index is ticked, and 3 in the malformed case.
INSTANTIATE_TEST_SUITE_P(
    Selections, TestStartWrites,
    testing::Values(StartCase{"FirstStartStoresTheDefault", [](SettingsStore&) {}, 1, 26},
                    StartCase{"EmptiedSectionStoresTheDefault",
                              [](SettingsStore& s) {
                                  // Writing then removing leaves the section absent, which the
                                  // start treats as no selection.
                                  s.writeSetting("Elements", "4", "1");
                                  s.removeSetting("Elements", "4");
                              },
                              1, 26},
                    StartCase{"DefaultKept",
                              [](SettingsStore& s) {
                                  tickAll(s, [](int i) {
                                      // Keys are default numbers minus one, so this ticks the
                                      // default rows and the start needs no rewrite.
                                      return defaultElementTable().contains(i + 1);
                                  });
                              },
                              0, 26},
                    StartCase{"AllElementsKept",
                              [](SettingsStore& s) { tickAll(s, [](int) { return true; }); }, 0,
                              115},
                    StartCase{"MalformedRowsLeftAsTheyAre",
                              [](SettingsStore& s) {
                                  // Malformed rows are neither removed nor rewritten, and each of
                                  // the three counts toward the task total.
                                  s.writeSetting("Elements", "7", "1");
                                  s.writeSetting("Elements", "8", "0");
                                  s.writeSetting("Elements", "x", "1");
                              },
                              0, 3}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });
