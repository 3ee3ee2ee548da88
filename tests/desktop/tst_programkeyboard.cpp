#include <QKeyEvent>
#include <QTest>

#include "programkeyboard.h"

class TstProgramKeyboard : public QObject {
    Q_OBJECT
private slots:
    void translatesAKeyEvent_data();
    void translatesAKeyEvent();
    void activateKeepsOnlyTheTwoLayouts();
    void startsWithALayoutItCanTranslateInto();
};

void TstProgramKeyboard::translatesAKeyEvent_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    const int none = Qt::NoModifier;
    QTest::newRow("scan code of Q in Ukrainian")
        << "00000422" << int(Qt::Key_Q) << 24u << 0u << "q" << none << "й";
    QTest::newRow("X11 lock modifier gives the capital of a bracket key")
        << "00000422" << int(Qt::Key_BracketLeft) << 34u << 0x2u << "[" << none << "Х";
    QTest::newRow("Ukrainian system, symbol task")
        << "00000409" << int(Qt::Key_unknown) << 38u << 0u << QString("ф") << none << "a";
    QTest::newRow("synthesised event without scan code")
        << "00000422" << int(Qt::Key_A) << 0u << 0u << "A" << int(Qt::ShiftModifier) << "Ф";
    QTest::newRow("keys without text stay without text")
        << "00000422" << int(Qt::Key_F1) << 67u << 0u << QString() << none << QString();
}

void TstProgramKeyboard::translatesAKeyEvent() {
    QFETCH(QString, layout);
    QFETCH(int, key);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, nativeModifiers);
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0,
                          nativeModifiers, typed);
    QCOMPARE(ProgramKeyboard::translateKey(event, layout), expected);
}

void TstProgramKeyboard::activateKeepsOnlyTheTwoLayouts() {
    ProgramKeyboard keyboard(QStringLiteral("00000409"));
    keyboard.activate(QStringLiteral("00000422"));
    QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000422"));
    keyboard.activate(QString());  // unload before any load had a start layout
    QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000422"));
    keyboard.activate(QStringLiteral("00000409"));
    QCOMPARE(keyboard.activeLayoutName(), QStringLiteral("00000409"));
}

void TstProgramKeyboard::startsWithALayoutItCanTranslateInto() {
    const ProgramKeyboard keyboard;
    const QString expected =
        QGuiApplication::inputMethod()->locale().language() == QLocale::Ukrainian
            ? QStringLiteral("00000422")
            : QStringLiteral("00000409");
    QCOMPARE(keyboard.activeLayoutName(), expected);
}

QTEST_MAIN(TstProgramKeyboard)
#include "tst_programkeyboard.moc"
