/*
 * Checks how ClassFolder::fromConfig reads the class folder from a configuration file, and how
 * writerPath falls back to the given folder. Each case writes its bytes to chemarin.conf in a
 * fresh temporary folder, or writes no file when content is null. It then compares the result with
 * the expected folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "classfolder.h"

namespace {

struct ConfigCase {
    const char* name;
    QByteArray content;  // null: no file at all
    QString folder;      // "" is the portable program
};

// Makes GoogleTest print only the case name for a parameter, not its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ClassFolderConfig : public testing::TestWithParam<ConfigCase> {};

TEST_P(ClassFolderConfig, NamesTheFolderOrNone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chemarin.conf"));
    if (!GetParam().content.isNull()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    EXPECT_EQ(ClassFolder::fromConfig(path), GetParam().folder);
}

// Taken together, the cases show these rules: only an absolute Folder in the Class section counts,
// a trailing slash is dropped, spaces around key and value are ignored, and a repeated key gives
// its last value.
INSTANTIATE_TEST_SUITE_P(
    Files, ClassFolderConfig,
    testing::Values(ConfigCase{"noFile", QByteArray(), {}},
                    ConfigCase{"installed", "[Class]\nFolder=/var/lib/chemarin/class\n",
                               QStringLiteral("/var/lib/chemarin/class")},
                    ConfigCase{"commentsSpacesAndTrailingSlash",
                               "# class of 9-A\n[Class]\n; shared\n  Folder = /srv/class/ \n",
                               QStringLiteral("/srv/class")},
                    ConfigCase{"emptyFolder", "[Class]\nFolder=\n", {}},
                    ConfigCase{"relativeFolder", "[Class]\nFolder=class\n", {}},
                    ConfigCase{"folderInAnotherSection", "[Other]\nFolder=/srv/class\n", {}},
                    ConfigCase{"lastFolderWins", "[Class]\nFolder=/a\nFolder=/b\n",
                               QStringLiteral("/b")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassFolderWriter, BuildTreeFallsBackToTheProgramFolder) {
    const QString installed = ClassFolder::writerPath(QStringLiteral("/nowhere"));
    // If writerPath for a folder that does not exist gives anything other than that folder plus
    // chemarin-journal, an installed writer is found first here and the fallback cannot be seen.
    if (installed != QStringLiteral("/nowhere/chemarin-journal"))
        GTEST_SKIP() << "an installed writer exists here: " << installed.toStdString();
    EXPECT_EQ(ClassFolder::writerPath(QStringLiteral("/opt/x")),
              QStringLiteral("/opt/x/chemarin-journal"));
}

}  // namespace
