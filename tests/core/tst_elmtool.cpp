/*
 * Tests the element-table command-line tool by running it as a child process on files in a
 * temporary folder. Encode cases write a UTF-8 source, run "encode" and check that the written
 * file decodes to the expected code page 1251 table. The decode case builds a file with
 * encodeElementBytes and checks the UTF-8 lines the tool prints. Refusal cases check for exit code
 * 1 and that no output file appears.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "coretestsupport.h"
#include "cp1251.h"
#include "datafile.h"

using namespace coretest;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
};

// Waits up to 30 seconds. A timeout returns the default ToolRun (exit code -1, no output), and a
// crash also reports -1, so neither can pass a check for 0 or 1.
ToolRun runTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(CHEMARIN_ELM_TOOL), arguments);
    if (!tool.waitForFinished(30000)) return {};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAllStandardOutput()};
}

}  // namespace

class ElmTool : public testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

struct SourceCase {
    const char* name;
    const char* fileName;
    QByteArray utf8;
    QByteArray decoded;  // cp1251, as DATA~ holds it
};

class ElmToolEncode : public ElmTool, public testing::WithParamInterface<SourceCase> {};

TEST_P(ElmToolEncode, WritesAFileThatDecodesToTheTable) {
    ASSERT_TRUE(writeBytes(path(GetParam().fileName), GetParam().utf8));
    ASSERT_EQ(runTool({"encode", path(GetParam().fileName), path("DATA.elm")}).exitCode, 0);
    QString error;
    // The bytes must match and the error must stay empty: rows come out with "/" between fields
    // and CRLF after each row, whatever the source used.
    EXPECT_EQ(decodeElementBytes(readBytes(path("DATA.elm")), &error), GetParam().decoded);
    EXPECT_TRUE(error.isEmpty());
}

// In TabSeparated the tab becomes "/", the blank row is kept, and the last row gets a CRLF it did
// not have in the source.
INSTANTIATE_TEST_SUITE_P(
    Sources, ElmToolEncode,
    testing::Values(SourceCase{"SlashSeparated", "elements.txt", "Гідроген/аш\nГелій/гелій\n",
                               Cp1251::encode(QStringLiteral("Гідроген/аш\r\nГелій/гелій\r\n"))},
                    SourceCase{
                        "TabSeparated", "elements.tsv", "Гідроген\tаш\r\n\r\nЛітій\tлітій",
                        Cp1251::encode(QStringLiteral("Гідроген/аш\r\n\r\nЛітій/літій\r\n"))},
                    // ',' stores as an escape letter with the preferred shift: another is found.
                    SourceCase{"NeedsAnotherShift", "commas.txt", "a,b/c\n", "a,b/c\r\n"}),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

TEST_F(ElmTool, DecodePrintsTheLinesAsUtf8) {
    // 37 is the shift value. Rows split by a lone CR come out as LF-terminated lines, the last one
    // included.
    ASSERT_TRUE(
        writeBytes(path("DATA.elm"),
                   encodeElementBytes(Cp1251::encode(QStringLiteral("Бор/бор\rНеон/неон")), 37)));
    const ToolRun run = runTool({"decode", path("DATA.elm")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("Бор/бор\nНеон/неон\n"));
}

struct RefusedRun {
    const char* name;
    QByteArray utf8;
    QStringList extra;
};

class ElmToolRefuses : public ElmTool, public testing::WithParamInterface<RefusedRun> {};

TEST_P(ElmToolRefuses, FailsAndWritesNothing) {
    ASSERT_TRUE(writeBytes(path("source.txt"), GetParam().utf8));
    const ToolRun run =
        runTool(QStringList{"encode", path("source.txt"), path("DATA.elm")} + GetParam().extra);
    // A refused encode must exit with 1 and leave no DATA.elm, not even a partial one.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(QFile::exists(path("DATA.elm")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ElmToolRefuses,
    testing::Values(RefusedRun{"CharacterWithoutCp1251Code", "Hydrogen/α\n", {}},
                    RefusedRun{"ShiftGivenThatCannotWork", "a,b/c\n", {"--shift", "37"}},
                    RefusedRun{"ShiftNotANumber", "a/b\n", {"--shift", "x"}}),
    [](const testing::TestParamInfo<RefusedRun>& info) { return info.param.name; });
