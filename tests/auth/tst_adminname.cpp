/*
 * Checks AdminName against an in-memory settings store. It covers how typed class-field text is
 * compared with the stored administrator name, how the default is stored as a salted hash, and how
 * a value stored in clear is upgraded. The helpers read and write the raw stored value directly,
 * bypassing AdminName, so tests can plant legacy or damaged values and inspect what was saved.
 */
#include <gtest/gtest.h>

#include "adminname.h"
#include "settingsstore.h"

namespace {

QString stored(const SettingsStore& store) {
    return store.readSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey));
}

void putRaw(SettingsStore& store, const QString& value) {
    store.writeSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey), value);
}

// A null name stores the default through ensureDefault. Any other name, even an empty one, is
// stored through AdminName::store.
struct MatchCase {
    const char* label;
    QString name;   // the administrator name; null = the built-in default
    QString typed;  // what goes into the class field
    bool admin;
};

class AdminNameMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AdminNameMatch, ComparesExactly) {
    const MatchCase& c = GetParam();
    MemorySettingsStore store;
    if (c.name.isNull())
        AdminName::ensureDefault(store);
    else
        ASSERT_TRUE(AdminName::store(store, c.name));
    // std::as_const selects the const overload of matches, which only compares and cannot rewrite
    // the store.
    EXPECT_EQ(AdminName::matches(std::as_const(store), c.typed), c.admin);
}

// Comparison is exact: case counts, and so do leading, trailing and inner spaces. An empty field
// never matches the default.
INSTANTIATE_TEST_SUITE_P(
    Names, AdminNameMatch,
    ::testing::Values(
        MatchCase{"default", QString(), QStringLiteral("7391"), true},
        MatchCase{"default_leading_space", QString(), QStringLiteral(" 7391"), false},
        MatchCase{"default_trailing_space", QString(), QStringLiteral("7391 "), false},
        MatchCase{"default_inner_space", QString(), QStringLiteral("73 91"), false},
        MatchCase{"default_prefix_only", QString(), QStringLiteral("739"), false},
        MatchCase{"default_empty_field", QString(), QString(), false},
        MatchCase{"cyrillic_same", QStringLiteral("Вчитель Хімії"), QStringLiteral("Вчитель Хімії"),
                  true},
        MatchCase{"cyrillic_lower_case", QStringLiteral("Вчитель Хімії"),
                  QStringLiteral("вчитель хімії"), false},
        MatchCase{"latin_upper_case", QStringLiteral("teacher"), QStringLiteral("TEACHER"), false},
        MatchCase{"spaces_kept_in_name", QStringLiteral(" a b "), QStringLiteral(" a b "), true},
        MatchCase{"spaces_trimmed_by_user", QStringLiteral(" a b "), QStringLiteral("a b"), false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

TEST(AdminNameStore, FirstStartWritesTheDefaultAsAHashNotInClear) {
    MemorySettingsStore store;
    AdminName::ensureDefault(store);
    const QString value = stored(store);
    EXPECT_TRUE(AdminName::isHash(value)) << value.toStdString();
    // The stored value does not hold the default name in clear, yet the default still matches.
    EXPECT_FALSE(value.contains(QLatin1String("7391")));
    EXPECT_TRUE(AdminName::matches(store, QStringLiteral("7391")));
}

TEST(AdminNameStore, ExistingNameIsKeptByEnsureDefault) {
    MemorySettingsStore store;
    ASSERT_TRUE(AdminName::store(store, QStringLiteral("Вчитель")));
    const QString before = stored(store);
    AdminName::ensureDefault(store);
    EXPECT_EQ(stored(store), before);
    EXPECT_FALSE(AdminName::matches(store, QStringLiteral("7391")));
}

// An empty stored name matches nothing, not even an empty field. ensureDefault treats it as absent
// and restores the default.
TEST(AdminNameStore, EmptyNameStaysEmptyMatchesNothingAndNextStartRestoresDefault) {
    MemorySettingsStore store;
    AdminName::ensureDefault(store);
    ASSERT_TRUE(AdminName::store(store, QString()));
    EXPECT_EQ(stored(store), QString());
    EXPECT_FALSE(AdminName::matches(store, QString()));
    EXPECT_FALSE(AdminName::matches(store, QStringLiteral("7391")));

    AdminName::ensureDefault(store);
    EXPECT_TRUE(AdminName::matches(store, QStringLiteral("7391")));
}

TEST(AdminNameStore, SameNameGetsADifferentSaltEachTime) {
    // Each hash gets its own salt, so hashing the same text twice gives different strings, and
    // stored values can't be compared as plain strings.
    const QString first = AdminName::hashOf(QStringLiteral("7391"));
    const QString second = AdminName::hashOf(QStringLiteral("7391"));
    ASSERT_TRUE(AdminName::isHash(first));
    EXPECT_NE(first, second);
}

// A value stored in clear is the legacy form. A wrong attempt leaves it unchanged, while a right
// one replaces it with its hash, and the same text still matches afterwards.
TEST(AdminNameLegacy, ClearValueMatchesExactlyAndIsThenReplacedByItsHash) {
    MemorySettingsStore store;
    putRaw(store, QStringLiteral("Вчитель"));

    EXPECT_FALSE(AdminName::matches(store, QStringLiteral("вчитель")));
    EXPECT_EQ(stored(store), QStringLiteral("Вчитель")) << "a failed attempt changes nothing";

    EXPECT_TRUE(AdminName::matches(store, QStringLiteral("Вчитель")));
    EXPECT_TRUE(AdminName::isHash(stored(store)));
    EXPECT_TRUE(AdminName::matches(store, QStringLiteral("Вчитель")));
}

TEST(AdminNameLegacy, ReadOnlyMatchDoesNotRewriteTheStore) {
    MemorySettingsStore store;
    putRaw(store, QStringLiteral("teacher"));
    EXPECT_TRUE(AdminName::matches(std::as_const(store), QStringLiteral("teacher")));
    EXPECT_EQ(stored(store), QStringLiteral("teacher"));
}

// Values that begin like a hash but can't be parsed match neither themselves nor the default.
TEST(AdminNameLegacy, DamagedHashMatchesNothingAndDoesNotCrash) {
    for (const QString& damaged :
         {QStringLiteral("$argon2id$"), QStringLiteral("$argon2id$v=19$m=4096,t=2,p=1$garbage"),
          QStringLiteral("$argon2id$Вчитель")}) {
        MemorySettingsStore store;
        putRaw(store, damaged);
        EXPECT_FALSE(AdminName::matches(store, damaged)) << damaged.toStdString();
        EXPECT_FALSE(AdminName::matches(store, QStringLiteral("7391"))) << damaged.toStdString();
    }
}

}  // namespace
