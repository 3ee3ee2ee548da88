// What the README and the teacher's help tell a teacher who forgot the
// administrator name of a portable install must work, and must stay what they tell.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "adminname.h"
#include "settingsstore.h"

namespace {

const QString kDefaultName = QStringLiteral(CHEMARIN_DEFAULT_ADMIN_NAME);

// The default name as a word of its own, not inside a longer one.
bool printsDefaultName(const QString& text) {
    const QRegularExpression asWord(QStringLiteral("(?<!\\w)") +
                                    QRegularExpression::escape(kDefaultName) +
                                    QStringLiteral("(?!\\w)"));
    return asWord.match(text).hasMatch();
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Deleting the "Name=" line of the [Admin] section in ~/.config/Chemarin/Chemarin.ini
// brings back the default at the next start.
TEST(AdminNameReset, DeletingTheDocumentedLineRestoresTheDefault) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString iniPath = config.filePath(QStringLiteral("Chemarin/Chemarin.ini"));
    {
        IniSettingsStore store(QStringLiteral("Chemarin"));
        ASSERT_EQ(QDir::cleanPath(store.fileName()), QDir::cleanPath(iniPath));
        AdminName::ensureDefault(store);
        ASSERT_TRUE(AdminName::store(store, QStringLiteral("Забуте ім'я")));
        store.writeSetting(QStringLiteral("Elements"), QStringLiteral("0"), QStringLiteral("1"));
    }

    // What a teacher does in a text editor.
    QStringList kept;
    bool inAdmin = false;
    int removed = 0;
    for (const QString& line : readText(iniPath).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) inAdmin = line == QLatin1String("[Admin]");
        if (inAdmin && line.startsWith(QLatin1String("Name="))) {
            ++removed;
            continue;
        }
        kept << line;
    }
    ASSERT_EQ(removed, 1) << readText(iniPath).toStdString();
    QFile out(iniPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(kept.join(QLatin1Char('\n')).toUtf8());
    out.close();

    IniSettingsStore store(QStringLiteral("Chemarin"));
    EXPECT_FALSE(AdminName::matches(std::as_const(store), kDefaultName));
    AdminName::ensureDefault(store);  // what the sign-in does at every start
    EXPECT_TRUE(AdminName::matches(std::as_const(store), kDefaultName));
    EXPECT_FALSE(AdminName::matches(std::as_const(store), QStringLiteral("Забуте ім'я")));
    EXPECT_EQ(store.readSetting(QStringLiteral("Elements"), QStringLiteral("0")),
              QStringLiteral("1"));
}

class AdminNameDocs : public testing::TestWithParam<const char*> {};

// The teacher's help is in the source folder as UTF-8, recoded only when compiled.
// The help opens from the sign-in dialog, where any pupil can press F1, and the
// README and man page are public: none of them prints the default name, they
// say where it comes from and how a forgotten one is reset.
TEST_P(AdminNameDocs, TellHowToResetItWithoutPrintingTheDefault) {
    // A man page writes a hyphen as "\\-".
    const QString text =
        readText(QStringLiteral(CHEMARIN_SOURCE_DIR "/") + QLatin1String(GetParam()))
            .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    ASSERT_FALSE(text.isEmpty()) << GetParam();
    for (const QString& needed :
         {QStringLiteral("CHEMARIN_DEFAULT_ADMIN_NAME"),
          QStringLiteral("~/.config/Chemarin/Chemarin.ini"), QStringLiteral("[Admin]"),
          QStringLiteral("Name="), QStringLiteral("Задати"),
          QStringLiteral("chemarin-journal init-admin")})
        EXPECT_TRUE(text.contains(needed)) << GetParam() << " lacks " << needed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, AdminNameDocs,
                         testing::Values("README.md", "resources/help/chemarin/admin.htm",
                                         "docs/man/Chemarin.1"),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param)
                                 .section(QLatin1Char('/'), -1)
                                 .replace(QLatin1Char('.'), QLatin1Char('_'))
                                 .remove(QLatin1Char('-'))
                                 .toStdString();
                         });

// Every help page (a pupil opens them with F1), the README and the man pages.
TEST(AdminNameDocs, NoPublicTextPrintsTheDefault) {
    const QString source = QStringLiteral(CHEMARIN_SOURCE_DIR);
    QStringList files{source + QStringLiteral("/README.md")};
    for (const QString& folder : {QStringLiteral("/resources/help"), QStringLiteral("/docs/man")}) {
        QDirIterator it(source + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    ASSERT_GT(files.size(), 10);
    for (const QString& file : std::as_const(files)) {
        if (file.endsWith(QLatin1String(".png"))) continue;
        EXPECT_FALSE(printsDefaultName(readText(file))) << file.toStdString();
    }
}
