// The Windows services behind the desktop interfaces, on Windows itself
// (or wine): logon name, hidden files, the keyboard and the help viewer.
#include <windows.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "datafile.h"
#include "fileattributes.h"
#include "htmlhelp_win.h"
#include "keyboard_win.h"
#include "keyboardlayouts.h"
#include "logonname.h"
#include "programkeyboard.h"

namespace {

// The visible top-level windows of this thread that Qt did not make.
int foreignWindows() {
    int count = 0;
    // Visits each top-level window of this thread, passing the counter to the capture-less lambda
    // through the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            // At most 63 characters are copied, so the zeroed last element always ends the string.
            GetClassNameW(window, name, 63);
            // Windows whose class name starts with Qt belong to Qt, so only windows made by other
            // code, such as the help viewer, are counted.
            if (IsWindowVisible(window) && !QString::fromWCharArray(name).startsWith(u"Qt"))
                ++*reinterpret_cast<int*>(data);
            // Returning TRUE keeps the enumeration going over the remaining windows.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

void pressCapsLock() {
    // A Caps Lock key-down followed by a key-up, injected into the system input, toggles the real
    // lock state. The zeroed fields leave the scan code and time to Windows.
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_CAPITAL;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

}  // namespace

// QtTest runs these slots in declaration order and feeds each _data slot's rows to the test of the
// same name.
class TstWinDesktop : public QObject {
    Q_OBJECT
private slots:
    void logonNameIsTheAccountsName();
    void hiddenAndNormalAttributes();
    void decodedDataStaysInMemory();
    void windowsScanCodesTranslate_data();
    void windowsScanCodesTranslate();
    void capsLockFromTheKeyboardState();
    void keyboardKeepsItsOwnLayoutAndRestoresTheUsers();
    void helpViewerOpensAndClosesItsWindows();
};

void TstWinDesktop::logonNameIsTheAccountsName() {
    // The expected name comes from the USERNAME environment variable, which must be set for the
    // comparison to mean anything.
    const QString expected = qEnvironmentVariable("USERNAME");
    QVERIFY2(!expected.isEmpty(), "USERNAME is not set");
    QCOMPARE(logonName(), expected);
}

void TstWinDesktop::hiddenAndNormalAttributes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file~"));
    // setHidden reports failure for a path that does not exist yet.
    QVERIFY(!FileAttributes::setHidden(path));  // no such file
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!FileAttributes::isHidden(path));
    QVERIFY(FileAttributes::setHidden(path));
    QVERIFY(FileAttributes::isHidden(path));
    // setNormal clears the hidden flag again.
    QVERIFY(FileAttributes::setNormal(path));
    QVERIFY(!FileAttributes::isHidden(path));
}

void TstWinDesktop::decodedDataStaysInMemory() {
    // Nothing decoded is left beside the program for another account (or a
    // file manager showing hidden files) to read.
    QTemporaryDir dir;
    // The data file is copied from the program folder into an empty temporary folder, so any file
    // that decoding writes beside it would show up.
    const QString programDir = qEnvironmentVariable("CHEMARIN_PROGRAM_DIR");
    QVERIFY(QFile::copy(QDir(programDir).filePath(QStringLiteral("DATA.elm")),
                        dir.filePath(QStringLiteral("DATA.elm"))));
    DecodedElementText text;
    QVERIFY(decodeElementData(dir.path(), text).ok);
    QVERIFY(text && !text->isEmpty());
    // Even with hidden and system files listed, the folder must hold only the copied data file
    // after decoding.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("DATA.elm")});
}

void TstWinDesktop::windowsScanCodesTranslate_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    // Modifiers are stored as plain ints and turned back into Qt::KeyboardModifiers when a row is
    // used.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    // Set-1 scan codes, as Windows reports them with each key.
    QTest::newRow("Q to Ukrainian") << "00000422" << 0x10u << "q" << none << "й";
    QTest::newRow("Ukrainian key to English") << "00000409" << 0x1Eu << "ф" << none << "a";
    QTest::newRow("semicolon key to Ukrainian") << "00000422" << 0x27u << ";" << none << "ж";
    QTest::newRow("Shift+2 in Ukrainian") << "00000422" << 0x03u << "@" << shift << "\"";
    QTest::newRow("backslash key to ґ") << "00000422" << 0x2Bu << "\\" << none << "ґ";
    QTest::newRow("digit stays") << "00000422" << 0x02u << "1" << none << "1";
    // A typed character with no scan code (an on-screen keyboard).
    QTest::newRow("no scan code") << "00000422" << 0u << "w" << none << "ц";
}

void TstWinDesktop::windowsScanCodesTranslate() {
    QFETCH(QString, layout);
    QFETCH(quint32, scanCode);
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    // With Caps Lock on, letters would come out upper case and no longer match the rows.
    if (WindowsKeyboard::capsLockToggled()) QSKIP("Caps Lock is on");
    // The event carries key 0, the row's scan code, no native virtual key or modifiers, and the
    // typed text.
    const QKeyEvent event(QEvent::KeyPress, 0, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0,
                          typed);
    const std::optional<KeyboardLayout> task = layoutFromIdentifier(layout);
    QVERIFY(task);
    QCOMPARE(ProgramKeyboard::translateKey(event, *task), expected);
}

void TstWinDesktop::capsLockFromTheKeyboardState() {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const bool before = WindowsKeyboard::capsLockToggled();
    pressCapsLock();
    // QTRY_COMPARE keeps processing events and retries, five seconds at most by default, until the
    // injected key has changed the toggled state.
    QTRY_COMPARE(WindowsKeyboard::capsLockToggled(), !before);
    // A key event carries no lock state of its own on Windows. The semicolon
    // key of an English system is a letter in Ukrainian, whose case only the
    // lock state tells.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, 0x27, VK_OEM_1, 0,
                          QStringLiteral(";"));
    QCOMPARE(ProgramKeyboard::capsLockOn(event), !before);
    QCOMPARE(ProgramKeyboard::translateKey(event, KeyboardLayout::Ukrainian),
             before ? QStringLiteral("ж") : QStringLiteral("Ж"));
    // The second press puts the user's lock state back.
    pressCapsLock();
    QTRY_COMPARE(WindowsKeyboard::capsLockToggled(), before);
}

void TstWinDesktop::keyboardKeepsItsOwnLayoutAndRestoresTheUsers() {
    // GetKeyboardLayout(0) gives the calling thread's active layout, saved so the test can check
    // that it comes back.
    const HKL userLayout = GetKeyboardLayout(0);
    {
        WindowsKeyboard keyboard;
        QVERIFY(layoutFromIdentifier(keyboard.activeLayoutName()).has_value());
        keyboard.activate(QStringLiteral("00000422"));
        QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000422"));
        keyboard.activate(QStringLiteral("00000409"));
        QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000409"));
        // The program ignores a layout outside its own set, so 00000409 stays active.
        keyboard.activate(QStringLiteral("00000407"));  // not one of the program's
        QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000409"));
    }
    QCOMPARE(GetKeyboardLayout(0), userLayout);
}

void TstWinDesktop::helpViewerOpensAndClosesItsWindows() {
    HtmlHelpViewer viewer;
    QVERIFY2(viewer.available(), "hhctrl.ocx did not load");
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The count is taken after the owner is shown, so only windows that the viewer opens raise it.
    const int before = foreignWindows();
    // A folder with characters outside the ANSI code page.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Довідка ʻ-XXXXXX"));
    const QString help = dir.filePath(QStringLiteral("Chemarin.chm"));
    QVERIFY(QFile::copy(
        QDir(qEnvironmentVariable("CHEMARIN_PROGRAM_DIR")).filePath(QStringLiteral("Chemarin.chm")),
        help));
    viewer.showContents(help, &owner);
    // Waits up to ten seconds for a viewer window to appear, and the check below waits as long for
    // all of them to close again.
    QTRY_VERIFY_WITH_TIMEOUT(foreignWindows() > before, 10000);
    viewer.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(foreignWindows(), before, 10000);
}

// QTEST_MAIN creates the application object and runs every test slot; the .moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstWinDesktop)
#include "tst_windesktop.moc"
