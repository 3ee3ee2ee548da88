// The Windows program file: a GUI program (no console window behind it) that
// carries the program icon and its version for Explorer and installers.
#include <gtest/gtest.h>
#include <windows.h>

#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

namespace {

const std::wstring kProgram = QString::fromUtf8(PROGRAM_FILE).toStdWString();

// Looks up one named string in the StringFileInfo table, keyed by the block's first language and
// code page pair. It returns an empty string when the block has no translation list or lacks that
// name.
QString versionText(const std::vector<char>& block, const wchar_t* name) {
    // Every string the program file carries is in its first language block.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT size = 0;
    // The Translation value is an array of language and code page pairs, so fewer bytes than one
    // pair means there is none to use.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation))
        return {};
    wchar_t query[128];
    // The key is the language and then the code page, four hex digits each. For example, language
    // 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\ProductVersion.
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
             translations[0].codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &size) || !value)
        return {};
    return QString::fromWCharArray(value);
}

}  // namespace

TEST(ProgramFile, IsAGuiProgram) {
    QFile file(QString::fromUtf8(PROGRAM_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4096);
    ASSERT_TRUE(head.startsWith("MZ"));
    quint32 peOffset = 0;
    // Under the PE format, the DOS header holds at offset 0x3c the file offset of the PE
    // signature.
    std::memcpy(&peOffset, head.constData() + 0x3c, 4);
    // The subsystem field ends at peOffset + 4 + 20 + 68 + 2, which is peOffset + 0x5e, so this
    // keeps every read below inside the 4096 bytes taken.
    ASSERT_LT(peOffset + 0x5e, quint32(head.size()));
    ASSERT_EQ(head.mid(peOffset, 4), QByteArray("PE\0\0", 4));
    // The optional header follows the 24-byte file header; Subsystem is at 68.
    quint16 subsystem = 0;
    std::memcpy(&subsystem, head.constData() + peOffset + 24 + 68, 2);
    EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(ProgramFile, CarriesTheIcon) {
    // Loaded as a data file, the program's resources can be read without running any of its code.
    HMODULE module = LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Asks for icon resource number 1 at 32 by 32 pixels, and fails when no icon comes back.
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr) << "no icon 1 of 32 x 32";
    if (icon) DestroyIcon(icon);
    FreeLibrary(module);
}

TEST(ProgramFile, CarriesItsVersion) {
    DWORD ignored = 0;
    // The size is zero when the file carries no version resource.
    const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, block.data()));
    EXPECT_EQ(versionText(block, L"ProductVersion"), QStringLiteral(PROGRAM_VERSION));
    EXPECT_EQ(versionText(block, L"OriginalFilename"), QStringLiteral("Chemarin.exe"));
    EXPECT_TRUE(
        versionText(block, L"FileDescription").contains(QStringLiteral("хімічних елементів")));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Only the major and minor numbers in the high double word are compared, so PROGRAM_VERSION
    // must read major.minor; for example, 0x00010004 gives 1.4.
    const QString numeric = QStringLiteral("%1.%2")
                                .arg(HIWORD(fixed->dwFileVersionMS))
                                .arg(LOWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(numeric, QStringLiteral(PROGRAM_VERSION));
}
