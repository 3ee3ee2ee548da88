/*
 * Tests ProgramKeyboard. Its static translateKey turns a QKeyEvent into the text to type for a
 * task layout, using the event's X11 scan code, native modifiers and text. Every modifier
 * combination types nothing, except Ctrl+H, which gives a backspace. layoutNameFor picks a layout
 * name from a locale. A keyboard object activates layout names, either by itself or through a
 * desktop layout switch, and reports its active layout.
 */
#include <QKeyEvent>
#include <QTest>

#include "desktopfakes.h"
#include "programkeyboard.h"

// Lets KeyboardLayout serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(KeyboardLayout)

namespace {
const QString kUkName = layoutIdentifier(KeyboardLayout::Ukrainian);
const QString kEnName = layoutIdentifier(KeyboardLayout::English);
}  // namespace

class TstProgramKeyboard : public QObject {
    Q_OBJECT
private slots:
    void translatesAKeyEvent_data();
    void translatesAKeyEvent();
    void combinationsTypeNothingButCtrlH_data();
    void combinationsTypeNothingButCtrlH();
    void layoutNameOfALocale_data();
    void layoutNameOfALocale();
    void activateKeepsOnlyTheTwoLayouts();
    void startsWithALayoutItCanTranslateInto();
    void desktopFollowsTheTask();
    void handSwitchedDesktopLayoutIsSeen();
    void desktopThatCannotSwitchLeavesTheProgramsLayout();
};

void TstProgramKeyboard::translatesAKeyEvent_data() {
    QTest::addColumn<KeyboardLayout>("layout");
    QTest::addColumn<int>("key");
    // The X11 key code, as in the KeyTranslation tests.
    QTest::addColumn<quint32>("scanCode");
    // 0x2 is the X11 lock modifier; the row below shows it acting as Caps Lock.
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    const int none = Qt::NoModifier;
    QTest::newRow("scan code of Q in Ukrainian")
        << KeyboardLayout::Ukrainian << int(Qt::Key_Q) << 24u << 0u << "q" << none << "й";
    QTest::newRow("X11 lock modifier gives the capital of a bracket key")
        << KeyboardLayout::Ukrainian << int(Qt::Key_BracketLeft) << 34u << 0x2u << "[" << none
        << "Х";
    QTest::newRow("Ukrainian system, symbol task")
        << KeyboardLayout::English << int(Qt::Key_unknown) << 38u << 0u << QString("ф") << none
        << "a";
    QTest::newRow("synthesised event without scan code")
        << KeyboardLayout::Ukrainian << int(Qt::Key_A) << 0u << 0u << "A" << int(Qt::ShiftModifier)
        << "Ф";
    // A dead key has no text, so only scan code 49 is left to decide, and it gives the apostrophe
    // key.
    QTest::newRow("dead circumflex of a German keyboard is the apostrophe key")
        << KeyboardLayout::Ukrainian << int(Qt::Key_Dead_Circumflex) << 49u << 0u << QString()
        << none << "'";
    // Scan code 21 is the = key in US positions (10 + 11), and Shift on it gives '+'.
    QTest::newRow("dead grave of a German keyboard (Shift on the acute key), symbol task")
        << KeyboardLayout::English << int(Qt::Key_Dead_Grave) << 21u << 0u << QString()
        << int(Qt::ShiftModifier) << "+";
    // A key with no text, such as F1, must not gain a character from its scan code.
    QTest::newRow("keys without text stay without text")
        << KeyboardLayout::Ukrainian << int(Qt::Key_F1) << 67u << 0u << QString() << none
        << QString();
    // Cyrillic р arrives with key value 0x420 on spare code 253, and it still gives 'h' for a
    // symbol task.
    QTest::newRow("xdotool Cyrillic on a spare key code, symbol task")
        << KeyboardLayout::English << 0x420 << 253u << 0u << QString("р") << none << "h";
    QTest::newRow("VNC Latin on a spare key code, name task")
        << KeyboardLayout::Ukrainian << int(Qt::Key_Z) << 247u << 0u << "z" << none << QString("я");
}

// What the system typed with a combination is what X11 makes of it: a control
// code for Ctrl, the plain letter for Alt and Meta.
void TstProgramKeyboard::combinationsTypeNothingButCtrlH_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    const int ctrl = Qt::ControlModifier;
    // Character 8 is what the system types for Backspace and for Ctrl+H.
    const QString backspace(QChar(8));
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << 38u << QString(QChar(1)) << ctrl << QString();
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << 24u << QString(QChar(17)) << ctrl << QString();
    QTest::newRow("Ctrl+A without a control code")
        << int(Qt::Key_A) << 0u << "a" << ctrl << QString();
    QTest::newRow("Alt+F") << int(Qt::Key_F) << 41u << "f" << int(Qt::AltModifier) << QString();
    QTest::newRow("Meta+S") << int(Qt::Key_S) << 39u << "s" << int(Qt::MetaModifier) << QString();
    QTest::newRow("Ctrl+Shift+A") << int(Qt::Key_A) << 38u << QString(QChar(1))
                                  << (ctrl | int(Qt::ShiftModifier)) << QString();
    // Ctrl+H gives a backspace whether the system typed the control code, a plain 'h' (scan code
    // 0), or used a Cyrillic key value on the H key (43).
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << 43u << backspace << ctrl << backspace;
    QTest::newRow("Ctrl+H synthesised") << int(Qt::Key_H) << 0u << "h" << ctrl << backspace;
    QTest::newRow("Ctrl on the H key of a Ukrainian system")
        << 0x420 << 43u << backspace << ctrl << backspace;
    QTest::newRow("Ctrl+Shift+H") << int(Qt::Key_H) << 43u << backspace
                                  << (ctrl | int(Qt::ShiftModifier)) << backspace;
    // Adding Alt to Ctrl+H removes the backspace, and so does Ctrl on the Backspace key itself;
    // plain Backspace and Shift+Backspace keep it.
    QTest::newRow("Ctrl+Alt+H") << int(Qt::Key_H) << 43u << "h" << (ctrl | int(Qt::AltModifier))
                                << QString();
    QTest::newRow("Alt+H") << int(Qt::Key_H) << 43u << "h" << int(Qt::AltModifier) << QString();
    QTest::newRow("Ctrl+Backspace")
        << int(Qt::Key_Backspace) << 22u << backspace << ctrl << QString();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 22u << backspace << int(Qt::NoModifier)
                               << backspace;
    QTest::newRow("Shift+Backspace")
        << int(Qt::Key_Backspace) << 22u << backspace << int(Qt::ShiftModifier) << backspace;
}

void TstProgramKeyboard::combinationsTypeNothingButCtrlH() {
    QFETCH(int, key);
    QFETCH(quint32, scanCode);
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    // The result must not depend on the task layout, so each row is run once per layout, without
    // native modifiers.
    for (const KeyboardLayout layout : {KeyboardLayout::English, KeyboardLayout::Ukrainian}) {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0,
                              0, typed);
        QCOMPARE(ProgramKeyboard::translateKey(event, layout), expected);
    }
}

// A Ukrainian locale gets one name; every other one tried, Russian and the C locale included, gets
// the English name.
void TstProgramKeyboard::layoutNameOfALocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Ukrainian") << QLocale(QLocale::Ukrainian, QLocale::Ukraine) << "00000422";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "00000409";
    QTest::newRow("other languages take English")
        << QLocale(QLocale::Russian, QLocale::Russia) << "00000409";
    QTest::newRow("C locale") << QLocale::c() << "00000409";
}

void TstProgramKeyboard::layoutNameOfALocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(ProgramKeyboard::layoutNameFor(locale), expected);
}

void TstProgramKeyboard::translatesAKeyEvent() {
    QFETCH(KeyboardLayout, layout);
    QFETCH(int, key);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, nativeModifiers);
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    // Qt's constructor takes the scan code, then the native virtual key (0 here), then the native
    // modifiers, then the text.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0,
                          nativeModifiers, typed);
    QCOMPARE(ProgramKeyboard::translateKey(event, layout), expected);
}

// Activating an empty name keeps the current layout, and activating a known name switches to it.
void TstProgramKeyboard::activateKeepsOnlyTheTwoLayouts() {
    ProgramKeyboard keyboard(kEnName);
    keyboard.activate(kUkName);
    QCOMPARE(keyboard.activeLayoutName(), kUkName);
    keyboard.activate(QString());  // unload before any load had a start layout
    QCOMPARE(keyboard.activeLayoutName(), kUkName);
    keyboard.activate(kEnName);
    QCOMPARE(keyboard.activeLayoutName(), kEnName);
}

// Without arguments, the start layout follows the input method's language: Ukrainian gives
// kUkName, any other language gives kEnName.
void TstProgramKeyboard::startsWithALayoutItCanTranslateInto() {
    const ProgramKeyboard keyboard;
    const QString expected =
        QGuiApplication::inputMethod()->locale().language() == QLocale::Ukrainian ? kUkName
                                                                                  : kEnName;
    QCOMPARE(keyboard.activeLayoutName(), expected);
}

// What the engine does: remember the start layout, activate each task's, force
// it back after a key release when it differs, give the start layout back.
void TstProgramKeyboard::desktopFollowsTheTask() {
    // The desktop offers three layouts with "Russian" active, so the keyboard reports Russian even
    // though it was built with kEnName.
    auto desktop = std::make_unique<FakeDesktopLayoutSwitch>(
        QStringList{QStringLiteral("Russian"), kEnName, kUkName}, QStringLiteral("Russian"));
    // Taken before the move, so the test can still look into the fake after the keyboard owns it.
    FakeDesktopLayoutSwitch& seen = *desktop;
    ProgramKeyboard keyboard(kEnName, std::move(desktop));
    const QString start = keyboard.activeLayoutName();
    QCOMPARE(start, QStringLiteral("Russian"));
    keyboard.activate(kUkName);
    QCOMPARE(seen.active, kUkName);
    QCOMPARE(keyboard.activeLayoutName(), kUkName);
    keyboard.activate(kEnName);
    QCOMPARE(seen.active, kEnName);
    // Giving back the start layout works even for a layout the program cannot type in, because the
    // desktop has it.
    keyboard.activate(start);
    QCOMPARE(seen.active, QStringLiteral("Russian"));
}

// activeLayoutName must read the desktop's current layout, not the one last activated.
void TstProgramKeyboard::handSwitchedDesktopLayoutIsSeen() {
    auto desktop =
        std::make_unique<FakeDesktopLayoutSwitch>(QStringList{kEnName, kUkName}, kEnName);
    FakeDesktopLayoutSwitch& seen = *desktop;
    ProgramKeyboard keyboard(kEnName, std::move(desktop));
    keyboard.activate(kUkName);
    seen.active = kEnName;  // the pupil switches the desktop's layout
    QCOMPARE(keyboard.activeLayoutName(), kEnName);
}

void TstProgramKeyboard::desktopThatCannotSwitchLeavesTheProgramsLayout() {
    // A desktop with no layouts and no active one can be asked but cannot switch.
    auto desktop = std::make_unique<FakeDesktopLayoutSwitch>(QStringList{}, QString());
    FakeDesktopLayoutSwitch& seen = *desktop;
    ProgramKeyboard keyboard(kEnName, std::move(desktop));
    keyboard.activate(kUkName);
    QCOMPARE(keyboard.activeLayoutName(), kUkName);
    // The request still reaches the desktop, but the program's own layout is what gets reported.
    QCOMPARE(seen.requests, QStringList{kUkName});
    keyboard.activate(QStringLiteral("Russian"));  // a name the program cannot type in
    QCOMPARE(keyboard.activeLayoutName(), kUkName);
}

QTEST_MAIN(TstProgramKeyboard)
#include "tst_programkeyboard.moc"
