/*
 * Drives a TestWindow through TestWindowHarness, which is built with a selection of element keys
 * and a script of tasks, each task naming a kind and a 1-based position in the selection. Each
 * case sets any overrides (screen width, user mode, keyboard layout) before start(), then sends
 * keys and mouse events and checks labels, rendered pixels, signals, message boxes and the results
 * file. columnOf and inkHeight tie TableGeometry's arithmetic, measured in the real table font, to
 * what renderTable and the on-screen canvas draw. The _data slots supply the rows that the slot of
 * the same name runs once each.
 */
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "picturebutton.h"
#include "results.h"
#include "tablegeometry.h"
#include "testwindowharness.h"

namespace {

// Identifiers compared against and written to the harness's layouts to follow which keyboard
// layout is active.
const QString kUk = layoutIdentifier(KeyboardLayout::Ukrainian);
const QString kEn = layoutIdentifier(KeyboardLayout::English);

// Selection listed as H, He, Na, C (keys sort by code point: "0", "1", "10", "5").
const QStringList kFourElements{"0", "1", "10", "5"};

// Measures in the window's table font on a 1×1 image, so widths come from that font's metrics for
// the image rather than from a screen; the image is static and built once for all calls.
double tableTextWidth(const TestWindow& form, const QString& text) {
    static const QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(form.tableFont(), &device).horizontalAdvance(text);
}

// Builds column k the way the geometry tests do, but from the engine's columnTexts, the form's
// table left edge and the real font measure, so the result can be checked against pixels. The form
// is taken const and its engine is reached through a const_cast.
TableGeometry::Column columnOf(const TestWindow& form, int k, const QString& shown,
                               const QString& expected) {
    return TableGeometry::column(k, const_cast<TestWindow&>(form).engine().state().columnTexts,
                                 shown, expected, form.tableLeftEdge(),
                                 [&](const QString& t) { return tableTextWidth(form, t); });
}

// Vertical extent of ink inside a rectangle of the image, in logical pixels;
// scanned in device pixels so that thin strokes at high scaling are not missed.
double inkHeight(const QImage& image, double x0, double x1, double y0, double y1) {
    // Each row is scanned left to right and stops at its first ink pixel; top is the first such
    // row and bottom the last, so blank rows between them still count. With a ratio of 2 and ink
    // on device rows 10 and 13 the result is (13 - 10 + 1) / 2 = 2; with no ink it is 0.
    const qreal dpr = image.devicePixelRatio();
    int top = -1;
    int bottom = -1;
    for (int y = int(y0 * dpr); y < int(y1 * dpr); ++y) {
        for (int x = int(x0 * dpr); x < int(x1 * dpr); ++x) {
            if (isInk(image.pixelColor(x, y))) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : (bottom - top + 1) / dpr;
}

}  // namespace

// Each private slot is one QtTest case, run in declaration order.
class TstTestWindow : public QObject {
    Q_OBJECT
private slots:
    // Test mode points the writable standard locations away from the user's real ones before any
    // window is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void wholeTestFillsTheTableAndWritesTheFinalRecord();
    void typingByCharacter_data();
    void typingByCharacter();
    void typingByScanCode_data();
    void typingByScanCode();
    void keyAfterAPartAnswer_data();
    void keyAfterAPartAnswer();
    void answerIsCentred();
    void buttonLooks_data();
    void buttonLooks();
    void enterDrivesTheNextButtonLooks();
    void gradientAndShadows();
    void layoutPlacesControls();
    void answerLineStaysInViewOnASmallScreen_data();
    void answerLineStaysInViewOnASmallScreen();
    void gradeBar_data();
    void gradeBar();
    void scrollingShowsTheTableShifted();
    void nextStepShowsWhatAFullRedrawShows();
    void newTableFontRedrawsAnsweredColumns();
    void newColumnsAdvanceTheScrollBar();
    void scrollRangeCoversAWideCanvas();
    void sizeChangeKeepsAnsweredColumns();
    void fadeInSteps();
    void helpKey_data();
    void helpKey();
    void exitUnloads_data();
    void exitUnloads();
    void unloadWithoutLoadIsHarmless();
    void loadProblemIsTold_data();
    void loadProblemIsTold();
    void recordFailureIsTold();
    void adminButtons();
    void adminKeys_data();
    void adminKeys();
    void questionMarkIsCentredOnce();
    void pictureButtonsArePressableByScreenReaders_data();
    void pictureButtonsArePressableByScreenReaders();
    void adminButtonsBlendIntoTheGradient();
    void tableBottomRuleShowsAboveTheScrollBar();
};

// Tasks 4, 1, 3 and 2 of the selection listed as H, He, Na, C give the tasks C, H, Na and He in
// that order, as the first task's label and the steps below show.
void TstTestWindow::wholeTestFillsTheTableAndWritesTheFinalRecord() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 4},
                                        {TaskKind::AskSymbol, 1},
                                        {TaskKind::AskPronunciation, 3},
                                        {TaskKind::AskName, 2}});
    h.start();
    auto* label1 = h.child<QLabel>("Label1_1");
    auto* label3 = h.child<QLabel>("Label3_1");
    auto* label4 = h.child<QLabel>("Label4_1");
    QCOMPARE(label1->text(), QStringLiteral("C"));
    QCOMPARE(label3->text(), QStringLiteral("Вкажіть назву елемента"));
    QCOMPARE(label4->text(), QStringLiteral("UK"));
    // Label5_0 shows the number of tasks.
    QCOMPARE(h.child<QLabel>("Label5_0")->text(), QStringLiteral("4"));

    struct Step {
        QString typed;
        QString shown;     // of the answered task
        QString expected;  // of the answered task
        bool right;
    };
    const QList<Step> steps{{"Карбон", "C", "Карбон", true},
                            {"h", "Гідроген", "H", false},     // symbols keep their case
                            {"НАТРІЙ", "Na", "натрій", true},  // pronunciation ignores case
                            {"", "He", "Гелій", false}};
    // Each answer is typed, shown as typed, then Enter records it and clears the answer line.
    for (const Step& s : steps) {
        h.type(s.typed);
        QCOMPARE(h.child<QLabel>("Label2_1")->text(), s.typed);
        h.key(Qt::Key_Return, "\r");
        QCOMPARE(h.child<QLabel>("Label2_1")->text(), QString());
    }
    QCOMPARE(label4->text(), QStringLiteral("UK"));  // the last task stays on screen
    QCOMPARE(label1->text(), QStringLiteral("He"));

    // In the rendered table each column is checked for a separator at 3 row units, ink in each of
    // its three cell rows (0.5–2, 2.5–4 and 4.5–6 row units) and a mark between 6.5 and 8 row
    // units: a plus is at least 3 logical pixels tall, a minus 1 or 2.
    const QImage table = h.form->renderTable();
    const double rowUnit = h.form->rowUnit();
    for (int k = 1; k <= steps.size(); ++k) {
        const Step& s = steps[k - 1];
        const TableGeometry::Column c = columnOf(*h.form, k, s.shown, s.expected);
        QVERIFY2(isInk(logicalPixel(table, std::floor(c.separator()), 3 * rowUnit)),
                 qPrintable(QString("separator of column %1").arg(k)));
        for (int row = 0; row < 3; ++row) {
            QVERIFY2(inkHeight(table, c.x + 1, c.x + c.w, (0.5 + 2 * row) * rowUnit,
                               (2 + 2 * row) * rowUnit) > 0,
                     qPrintable(QString("cell %1 of column %2").arg(row).arg(k)));
        }
        const double markHeight =
            inkHeight(table, c.x + 1, c.x + c.w - 1, 6.5 * rowUnit, 8 * rowUnit - 1);
        if (s.right)
            QVERIFY2(markHeight >= 3,
                     qPrintable(QString("plus in column %1: %2").arg(k).arg(markHeight)));
        else
            QVERIFY2(markHeight >= 1 && markHeight <= 2,
                     qPrintable(QString("minus in column %1").arg(k)));
    }

    // 2 of 4 right: raw 6, the bar covers half of the indicator.
    const Canvas* picture3 = h.child<Canvas>("Picture3");
    // The grade bar ends halfway along the indicator's bottom row: blue left of its end, yellow
    // right of it, tested 2 pixels each side.
    const double bar = picture3->width() / 2.0;
    const double bottomRow = picture3->height() - 1;
    QCOMPARE(picture3->pixelAt(int(bar) - 2, bottomRow), QColor(0, 0, 255));
    QCOMPARE(picture3->pixelAt(int(bar) + 2, bottomRow), QColor(255, 255, 0));
    QVERIFY(h.messages.isEmpty());

    // The four Enters above answered all four tasks; this fifth one ends the test, shows the
    // closing message and disables Next.
    h.key(Qt::Key_Return, "\r");  // ends the test
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("Тестування закінчено!"));
    QCOMPARE(h.messages[0].title, QStringLiteral("Елементи"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Information);
    QVERIFY(!h.child<PictureButton>("Picture2")->isEnabled());

    // The record's lines end in a carriage return and carry the task count, the right answers and
    // the grade.
    const ReadResult record = readResultsText(h.path("Results.sum"));
    QVERIFY2(record.ok, qPrintable(record.error));
    QVERIFY(record.text.contains(QStringLiteral("Кількість завдань: 4\r")));
    QVERIFY(record.text.contains(QStringLiteral("Кількість правильних відповідей: 2\r")));
    QVERIFY(record.text.contains(QStringLiteral("Оцінка: 6\r")));

    // After the end typing is swallowed and Enter does nothing.
    const int taskNo = h.form->engine().state().taskNo;
    h.type("Ab");
    h.key(Qt::Key_Return, "\r");
    QCOMPARE(h.answer(), QString());
    QCOMPARE(h.form->engine().state().taskNo, taskNo);
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(readResultsText(h.path("Results.sum")).text.count(QStringLiteral("Оцінка: ")), 1);
}

// Kinds are stored as int and cast back to TaskKind; each row types a string character by
// character and gives the answer that should remain.
void TstTestWindow::typingByCharacter_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    const int name = int(TaskKind::AskName);
    const int symbol = int(TaskKind::AskSymbol);
    QTest::newRow("digits, space and hyphen are refused") << name << "1 -9"
                                                          << "";
    QTest::newRow("backspace on an empty answer") << name << "\b\b"
                                                  << "";
    QTest::newRow("backspace removes the last character") << name << "аб\bв"
                                                          << "ав";
    QTest::newRow("case is kept") << symbol << "Na"
                                  << "Na";
    QTest::newRow("ґ and Ґ cannot be typed") << name << "аґҐб"
                                             << "аб";
    QTest::newRow("grave key character gives the apostrophe") << name << "м`я"
                                                              << "м'я";
    QTest::newRow("quote key character gives є") << name << "'"
                                                 << "є";
    // A character typed in the other script turns into the one on the same key of the task's
    // layout, keeping its case.
    QTest::newRow("Latin typed for a name task turns Cyrillic") << name << "Fkj"
                                                                << "Ало";
    QTest::newRow("Cyrillic typed for a symbol task turns Latin") << symbol << "Тф"
                                                                  << "Na";
}

// The answer is checked in the engine and in both the front label and its shadow, Label2_0.
void TstTestWindow::typingByCharacter() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TestWindowHarness h(kFourElements, {{TaskKind(kind), 1}});
    h.start();
    h.type(typed);
    QCOMPARE(h.answer(), expected);
    QCOMPARE(h.child<QLabel>("Label2_1")->text(), expected);
    QCOMPARE(h.child<QLabel>("Label2_0")->text(), expected);
}

// Each row sends one key event with a key code, text, modifiers and scan code; the
// Ukrainian-system rows carry Cyrillic text yet expect Latin letters for a symbol task, so the key
// is not taken from the text alone.
void TstTestWindow::typingByScanCode_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<QString>("expected");

    const int name = int(TaskKind::AskName);
    const int symbol = int(TaskKind::AskSymbol);
    QTest::newRow("English system, Q key, name task")
        << name << int(Qt::Key_Q) << "q" << 0 << 24 << "й";
    QTest::newRow("English system, bracket key with Shift")
        << name << int(Qt::Key_BraceLeft) << "{" << int(Qt::ShiftModifier) << 34 << "Х";
    QTest::newRow("Ukrainian system, A key, symbol task")
        << symbol << int(Qt::Key_unknown) << "ф" << 0 << 38 << "a";
    QTest::newRow("Ukrainian system, capital")
        << symbol << int(Qt::Key_unknown) << "Ф" << int(Qt::ShiftModifier) << 38 << "A";
    QTest::newRow("digit key stays a refused digit")
        << name << int(Qt::Key_1) << "1" << 0 << 10 << "";
    QTest::newRow("backslash key gives refused ґ")
        << name << int(Qt::Key_Backslash) << "\\" << 0 << 51 << "";
}

// Each row runs with a single task of its kind.
void TstTestWindow::typingByScanCode() {
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(int, scanCode);
    QFETCH(QString, expected);
    TestWindowHarness h(kFourElements, {{TaskKind(kind), 1}});
    h.start();
    h.key(Qt::Key(key), text, Qt::KeyboardModifiers(modifiers), quint32(scanCode));
    QCOMPARE(h.answer(), expected);
}

// A name task with "аб" typed; then one key, with the layout the platform
// reports switched by hand or not.
void TstTestWindow::keyAfterAPartAnswer_data() {
    // The modifiers column is an int cast to Qt::KeyboardModifiers; an empty handLayout leaves the
    // layout alone.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<QString>("handLayout");
    QTest::addColumn<QString>("expected");

    const int ctrl = Qt::ControlModifier;
    const QString backspace(QChar(8));
    QTest::newRow("Backspace deletes")
        << int(Qt::Key_Backspace) << backspace << 0 << 22 << QString() << "а";
    QTest::newRow("Ctrl+Backspace deletes nothing")
        << int(Qt::Key_Backspace) << backspace << ctrl << 22 << QString() << "аб";
    // With Control held, a Backspace key is ignored while an H key whose text is the backspace
    // character deletes.
    QTest::newRow("Ctrl+H deletes")
        << int(Qt::Key_H) << backspace << ctrl << 43 << QString() << "а";
    QTest::newRow("a layout switched by hand still types the task's")
        << int(Qt::Key_Q) << "q" << 0 << 24 << kEn << "абй";
}

// The key event is built by hand so it can carry a scan code, and is sent straight to the form.
void TstTestWindow::keyAfterAPartAnswer() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(int, scanCode);
    QFETCH(QString, handLayout);
    QFETCH(QString, expected);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    h.type(QStringLiteral("аб"));
    if (!handLayout.isEmpty()) h.layouts.setActiveByHand(handLayout);
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0,
                    0, text);
    QApplication::sendEvent(h.form.get(), &press);
    QCOMPARE(h.answer(), expected);
}

// The front label is centred on the 1000-pixel window within a pixel and its shadow sits 4 pixels
// right of and below it.
void TstTestWindow::answerIsCentred() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start(1000, 800);
    h.type("Гідроген");
    auto* front = h.child<QLabel>("Label2_1");
    auto* shadow = h.child<QLabel>("Label2_0");
    QVERIFY(qAbs(front->x() - (1000 - front->width()) / 2.0) <= 1);
    QCOMPARE(shadow->x(), front->x() + 4);
    QCOMPARE(shadow->y(), front->y() + 4);
}

// Scripts: 1/2/5 = Picture1/Picture2/Picture5; m = mouse move over it, d/u =
// left button down/up, r = right button down and up; F = mouse move over the window.
void TstTestWindow::buttonLooks_data() {
    // A valid colour is compared as given; an invalid QColor stands for whatever nextButtonBack()
    // returns.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("background");  // a colour or invalid = the Next button's rest
    QTest::addColumn<bool>("sunken");

    // Exit and Help rest at this dark red and turn bright red while hovered or pressed.
    const QColor rest(192, 0, 0);
    const QColor hot(255, 0, 0);
    QTest::newRow("exit hover") << "1m"
                                << "Picture1" << hot << false;
    QTest::newRow("exit hover then window") << "1m F"
                                            << "Picture1" << rest << false;
    QTest::newRow("exit pressed") << "1d"
                                  << "Picture1" << hot << true;
    QTest::newRow("exit pressed survives the window") << "1d F"
                                                      << "Picture1" << hot << true;
    QTest::newRow("exit released keeps hot until the window") << "1d 1u"
                                                              << "Picture1" << hot << false;
    QTest::newRow("exit released then window rests") << "1d 1u F"
                                                     << "Picture1" << rest << false;
    QTest::newRow("exit right button ignored") << "1r"
                                               << "Picture1" << rest << false;
    QTest::newRow("help hover") << "5m"
                                << "Picture5" << hot << false;
    QTest::newRow("help pressed survives the window") << "5d F"
                                                      << "Picture5" << hot << true;
    QTest::newRow("help right button ignored") << "5r"
                                               << "Picture5" << rest << false;
    QTest::newRow("next hover") << "2m"
                                << "Picture2" << QColor(0, 255, 0) << false;
    QTest::newRow("next hover then window") << "2m F"
                                            << "Picture2" << QColor() << false;
    // Moving over the window returns Next to its rest colour even while it stays sunken.
    QTest::newRow("next pressed is always reset by the window") << "2d F"
                                                                << "Picture2" << QColor() << true;
    QTest::newRow("next right button ignored") << "2r"
                                               << "Picture2" << QColor() << false;
}

// Runs the space-separated script, then reads the chosen button's top-left pixel and its sunken
// state.
void TstTestWindow::buttonLooks() {
    QFETCH(QString, script);
    QFETCH(QString, button);
    QFETCH(QColor, background);
    QFETCH(bool, sunken);
    // Nine tasks, so that a Next click on the way does not end the test.
    TestWindowHarness h({"0", "1", "2", "3", "4", "5", "6", "7", "8"}, {});
    h.start();
    const QMap<QChar, PictureButton*> buttons{{'1', h.child<PictureButton>("Picture1")},
                                              {'2', h.child<PictureButton>("Picture2")},
                                              {'5', h.child<PictureButton>("Picture5")}};
    const QPoint inside(5, 5);
    for (const QString& step : script.split(' ')) {
        if (step == "F") {
            // "F" moves the mouse over the form itself, well away from the buttons.
            QMouseEvent move(QEvent::MouseMove, QPointF(640, 600), QPointF(640, 600), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h.form.get(), &move);
            continue;
        }
        PictureButton* b = buttons.value(step[0]);
        switch (step[1].toLatin1()) {
            case 'm': {
                QMouseEvent move(QEvent::MouseMove, inside, b->mapToGlobal(inside), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(b, &move);
                break;
            }
            case 'd':
                QTest::mousePress(b, Qt::LeftButton, {}, inside);
                break;
            case 'u':
                // The release lands at (-50, -50), outside the button.
                QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
                break;
            case 'r':
                QTest::mouseClick(b, Qt::RightButton, {}, inside);
                break;
        }
    }
    const PictureButton* b = h.child<PictureButton>(qPrintable(button));
    // An invalid colour means Next's rest colour, which follows the gradient under it.
    const QColor expected = background.isValid() ? background : h.form->nextButtonBack();
    QCOMPARE(b->pixelAt(0, 0), expected);
    QCOMPARE(b->isSunken(), sunken);
}

// Enter acts on the press: Next sinks and its rest colour is shown with red set to 200; the
// release raises it again.
void TstTestWindow::enterDrivesTheNextButtonLooks() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}, {TaskKind::AskName, 2}});
    h.start();
    auto* next = h.child<PictureButton>("Picture2");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(h.form.get(), &press);
    QVERIFY(next->isSunken());
    QColor pressed = h.form->nextButtonBack();
    pressed.setRed(200);
    QCOMPARE(next->pixelAt(0, 0), pressed);
    QCOMPARE(h.form->engine().state().taskNo, 1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(h.form.get(), &release);
    QVERIFY(!next->isSunken());
    QCOMPARE(next->pixelAt(0, 0), h.form->nextButtonBack());

    // A held key repeats the press: one Next step each.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QApplication::sendEvent(h.form.get(), &repeat);
    QApplication::sendEvent(h.form.get(), &repeat);
    QCOMPARE(h.form->engine().state().taskNo, 3);
}

// At 1000 pixels high and 15 twips a pixel the window is 15000 twips, so a colour band starts on
// the half-height line; the three probes read the top, that line and the bottom.
void TstTestWindow::gradientAndShadows() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start(1200, 1000);  // H = 15000 twips: a band starts at exactly H / 2
    const QImage s = h.form->grab().toImage();
    QCOMPARE(logicalPixel(s, 300, 0), QColor(0, 100, 255));
    QCOMPARE(logicalPixel(s, 300, 502), QColor(0, 228, 228));
    // The last visible band starts at y = 14900 twips: t = 1.7.
    QCOMPARE(logicalPixel(s, 300, 999), QColor(0, 255, 102));

    // Next's rest colour is the band beside it, with no red.
    const QColor back = h.form->nextButtonBack();
    QCOMPARE(back.red(), 0);
    const QWidget* next = h.child<QWidget>("Picture2");
    // The bands run across the window: left of the button is the colour under it.
    QCOMPARE(back, logicalPixel(s, next->x() - 2, next->y() + 1));
    // Each picture button's shadow reaches 2 pixels past its bottom-right corner but not 6 pixels
    // to the right at mid-height.
    for (const char* name : {"Picture1", "Picture2", "Picture3", "Picture5"}) {
        const QWidget* w = h.child<QWidget>(name);
        QCOMPARE(logicalPixel(s, w->x() + w->width() + 2, w->y() + w->height() + 2),
                 QColor(Qt::black));
        QVERIFY(logicalPixel(s, w->x() + w->width() + 6, w->y() + w->height() / 2) !=
                QColor(Qt::black));
    }
}

// The screen width is overridden before start() so that placement and the table font follow 1024
// pixels.
void TstTestWindow::layoutPlacesControls() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.form->setScreenWidthOverride(1024);
    h.start(1024, 768);
    const QWidget* exit = h.child<QWidget>("Picture1");
    const QWidget* help = h.child<QWidget>("Picture5");
    const QWidget* indicator = h.child<QWidget>("Picture3");
    const QWidget* table = h.child<QWidget>("Picture4");
    const QWidget* next = h.child<QWidget>("Picture2");
    const QLabel* answer = h.child<QLabel>("Label2_1");
    const QLabel* count = h.child<QLabel>("Label5_0");
    // 100 twips from the top and right edges with a 255-twip indicator.
    QCOMPARE(exit->y(), 7);
    QCOMPARE(1024 - exit->x() - exit->width(), 7);
    QCOMPARE(help->x(), exit->x() - 32);
    // 90 % of 1024 is 921.6, shown as 922, centred with (1024 - 922) / 2 = 51 to its left.
    QCOMPARE(indicator->width(), 922);  // 90 % of the screen
    QCOMPARE(indicator->x(), 51);
    QCOMPARE(h.form->tableFontSize(), 7);
    QCOMPARE(table->y(), indicator->y() + 26);
    QCOMPARE(table->height(), 154);
    QCOMPARE(answer->y(), 768 - answer->height() - 34);
    QCOMPARE(next->y() + next->height(), answer->y());
    QVERIFY(qAbs(next->x() - (1024 - next->width()) / 2.0) <= 1);
    QCOMPARE(count->text(), QStringLiteral("4"));
    // The task count is centred on the indicator, 461 being half of 922.
    QVERIFY(qAbs(count->x() + count->width() / 2.0 - (indicator->x() + 461)) <= 1);
    QCOMPARE(h.child<QLabel>("Label1_1")->y(),
             h.child<QLabel>("Label3_1")->y() + h.child<QLabel>("Label3_1")->height());

    // The gradient reaches the window's far corner.
    const QImage s = h.form->grab().toImage();
    // The grabbed image covers the whole window at its pixel ratio and its last pixel still holds
    // gradient, not black.
    QCOMPARE(s.size(), (QSizeF(1024, 768) * h.form->devicePixelRatioF()).toSize());
    QCOMPARE(logicalPixel(s, 1023, 767).red(), 0);
    QVERIFY(logicalPixel(s, 1023, 767) != QColor(Qt::black));
}

// Each row is a screen divided by a scaling, e.g. 1366×768 at 200 % gives 683×384; the extra row
// is lower still.
void TstTestWindow::answerLineStaysInViewOnASmallScreen_data() {
    QTest::addColumn<QSize>("window");  // the screen in logical pixels
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768)}) {
        for (const int percent : {100, 125, 150, 200}) {
            const QSize logical = screen * 100 / percent;
            QTest::addRow("%dx%d at %d %%", screen.width(), screen.height(), percent) << logical;
        }
    }
    QTest::newRow("lower than 1920x1080 at 200 %") << QSize(960, 500);
}

// The override and window size come from the row, so font, table and controls are laid out for
// that logical screen.
void TstTestWindow::answerLineStaysInViewOnASmallScreen() {
    QFETCH(QSize, window);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.form->setScreenWidthOverride(window.width());
    h.start(window.width(), window.height());
    const QWidget* table = h.child<QWidget>("Picture4");
    const QWidget* next = h.child<QWidget>("Picture2");
    const QLabel* answer = h.child<QLabel>("Label2_1");
    const QLabel* task = h.child<QLabel>("Label1_1");
    // Neither covers the mark row or the scroll bar, and both stay on the window.
    QVERIFY2(!next->geometry().intersects(table->geometry()), "Next over the table");
    QVERIFY2(!answer->geometry().intersects(table->geometry()), "answer over the table");
    QVERIFY(next->geometry().bottom() < answer->geometry().top() + 1);
    QVERIFY(answer->geometry().bottom() < window.height());
    QVERIFY(table->geometry().bottom() < window.height());
    QVERIFY(task->geometry().bottom() < h.child<QWidget>("Picture3")->y());

    // Comparing grabs before and after typing "Ш" shows the answer line is drawn where it can be
    // seen; at least one pixel inside its rectangle must change.
    const QImage before = h.form->grab().toImage();
    QCOMPARE(logicalPixel(before, next->x() + 2, next->y() + 2), h.form->nextButtonBack());
    h.type(QStringLiteral("Ш"));
    const QRect typed = answer->geometry();
    const QImage after = h.form->grab().toImage();
    int changed = 0;
    for (int y = typed.top(); y <= typed.bottom(); ++y)
        for (int x = typed.left(); x <= typed.right(); ++x)
            changed += logicalPixel(before, x, y) != logicalPixel(after, x, y);
    QVERIFY2(changed > 0, "the typed answer is not seen");
}

// The fraction of the indicator covered is raw / 12, e.g. 3 gives a quarter.
void TstTestWindow::gradeBar_data() {
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("fraction");
    QTest::newRow("no right answer: no bar") << 0.0 << 0.0;
    QTest::newRow("a quarter") << 3.0 << 0.25;
    QTest::newRow("all right: the whole width") << 12.0 << 1.0;
}

void TstTestWindow::gradeBar() {
    QFETCH(double, raw);
    QFETCH(double, fraction);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    // The grade is set directly; the probes 2 pixels each side of the bar's end are skipped where
    // they would fall off the indicator.
    h.form->gradeChanged(Grade{raw, 1});
    const Canvas* p = h.child<Canvas>("Picture3");
    const int row = p->height() - 1;
    const int end = int(p->width() * fraction);
    if (end >= 3) QCOMPARE(p->pixelAt(end - 2, row), QColor(0, 0, 255));  // yellow XOR white
    if (end + 2 < p->width()) QCOMPARE(p->pixelAt(end + 2, row), QColor(255, 255, 0));
}

// Three Enters answer three of the four tasks, so there are columns to scroll.
void TstTestWindow::scrollingShowsTheTableShifted() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1},
                                        {TaskKind::AskName, 2},
                                        {TaskKind::AskName, 3},
                                        {TaskKind::AskName, 4}});
    h.start();
    for (int i = 0; i < 3; ++i) h.key(Qt::Key_Return, "\r");
    auto* bar = h.child<QScrollBar>("FlatScrollBar1");
    const int p = 40;
    // With the bar at 40 every pixel past the header column matches the full table 40 pixels
    // further right, on a cell row, another cell row and the mark row.
    bar->setValue(p);
    const QImage view = h.child<Canvas>("Picture4")->image();
    const QImage table = h.form->renderTable();
    const double xh = h.form->headerWidth();
    const double rowUnit = h.form->rowUnit();
    for (double y : {0.5 * rowUnit + 4, 2.5 * rowUnit + 4, 6.5 * rowUnit + 4}) {
        for (double x = xh + 2; x < 600; x += 1) {
            QCOMPARE(logicalPixel(view, x, y), logicalPixel(table, x + p, y));
        }
    }
    // The header column is painted over what scrolled under it: same as at position 0.
    bar->setValue(0);
    const QImage atZero = h.child<Canvas>("Picture4")->image();
    for (double x = 0; x < xh - 1; x += 1)
        QCOMPARE(logicalPixel(view, x, 2.5 * rowUnit + 4),
                 logicalPixel(atZero, x, 2.5 * rowUnit + 4));
}

// Thirty tasks make the table wider than the view so that later columns must move the scroll bar.
void TstTestWindow::newColumnsAdvanceTheScrollBar() {
    QList<ScriptedTask> tasks;
    QStringList keys;
    for (int i = 0; i < 30; ++i) {
        keys << QString::number(i);
        tasks << ScriptedTask{TaskKind::AskName, i + 1};
    }
    TestWindowHarness h(keys, tasks);
    h.start();
    auto* bar = h.child<QScrollBar>("FlatScrollBar1");
    int advanced = 0;
    for (int k = 1; k <= 30; ++k) {
        const int before = bar->value();
        h.key(Qt::Key_Return, "\r");
        const auto& st = h.form->engine().state();
        // Passing an empty expected text when the column's text is its shown text, and the column
        // text otherwise, makes the width come from columnTexts[k] in both cases.
        const TableGeometry::Column c =
            columnOf(*h.form, k, st.shownTexts[k - 1],
                     st.columnTexts[k] == st.shownTexts[k - 1] ? QString() : st.columnTexts[k]);
        // The bar moves by one single step only when the new separator, less the bar's value
        // before the step, lies beyond the bar's width.
        const bool beyond = c.separator() - before > bar->width();
        QCOMPARE(bar->value(), beyond ? before + bar->singleStep() : before);
        advanced += beyond;
    }
    QVERIFY(advanced > 0);
}

// A 7680-pixel screen gives a table font large enough for a canvas wider than 32767 pixels, beyond
// a 16-bit scroll range.
void TstTestWindow::scrollRangeCoversAWideCanvas() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.form->setScreenWidthOverride(7680);  // a big table font: the canvas is very wide
    h.start();
    auto* bar = h.child<QScrollBar>("FlatScrollBar1");
    QVERIFY(h.form->tableCanvasWidth() > 32767);
    // The bar's maximum equals the canvas width and a value near it is kept as set, while the
    // table widget stays 1280 pixels wide.
    QCOMPARE(bar->maximum(), h.form->tableCanvasWidth());
    bar->setValue(h.form->tableCanvasWidth() - 100);
    QCOMPARE(bar->value(), h.form->tableCanvasWidth() - 100);
    QCOMPARE(h.child<QWidget>("Picture4")->width(), 1280);  // the widget stays the window's width
}

// Two Enters answer two of the three tasks; column 2's separator must have ink before and after
// the resize.
void TstTestWindow::sizeChangeKeepsAnsweredColumns() {
    TestWindowHarness h(kFourElements,
                        {{TaskKind::AskName, 1}, {TaskKind::AskName, 2}, {TaskKind::AskName, 3}});
    h.start();
    h.key(Qt::Key_Return, "\r");
    h.key(Qt::Key_Return, "\r");
    const auto& st = h.form->engine().state();
    const TableGeometry::Column second = columnOf(*h.form, 2, st.shownTexts[1], st.columnTexts[2]);
    QVERIFY(isInk(logicalPixel(h.form->renderTable(), std::floor(second.separator()), 50)));

    h.form->resize(1280, 700);  // e.g. restored after minimising
    // QTRY_COMPARE processes events until the new height has arrived before the table is drawn
    // again.
    QTRY_COMPARE(h.form->height(), 700);
    const TableGeometry::Column again = columnOf(*h.form, 2, st.shownTexts[1], st.columnTexts[2]);
    QVERIFY(isInk(logicalPixel(h.form->renderTable(), std::floor(again.separator()), 50)));
    QVERIFY(inkHeight(h.form->renderTable(), again.x + 1, again.x + again.w,
                      2.5 * h.form->rowUnit(), 4 * h.form->rowUnit()) > 0);
}

// load() records an opacity level of 0 and starts the fade; 23 steps add a level each, ending at
// 230.
void TstTestWindow::fadeInSteps() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.form->load();
    QCOMPARE(h.opacity.levels, QList<int>{0});
    QVERIFY(h.form->fadeRunning());
    for (int tick = 1; tick <= 23; ++tick) h.form->fadeStep();
    QCOMPARE(h.opacity.levels.size(), 24);
    QCOMPARE(h.opacity.levels.last(), 230);
    QCOMPARE(h.opacity.opaqueCalls, 0);
    QVERIFY(h.form->fadeRunning());
    // The 24th step makes the window opaque once, stops the fade and adds no level.
    h.form->fadeStep();
    QCOMPARE(h.opacity.opaqueCalls, 1);
    QVERIFY(!h.form->fadeRunning());
    QCOMPARE(h.opacity.levels.size(), 24);
}

void TstTestWindow::helpKey_data() {
    QTest::addColumn<UserMode>("mode");
    QTest::addColumn<HelpFile>("file");
    QTest::newRow("administrator gets the main help") << UserMode::Administrator << HelpFile::Main;
    QTest::newRow("pupil gets the pupil's help") << UserMode::Pupil << HelpFile::Pupil;
}

// The user mode is set before start() and decides which help file is asked for.
void TstTestWindow::helpKey() {
    QFETCH(UserMode, mode);
    QFETCH(HelpFile, file);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.form->setUserMode(mode);
    h.start();
    QSignalSpy help(h.form.get(), &TestWindow::helpRequested);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(h.form.get(), &press);
    QVERIFY(h.child<PictureButton>("Picture5")->isSunken());
    // The press only sinks the Help button; helpRequested is emitted on release, with the file as
    // its argument.
    QCOMPARE(help.size(), 0);  // help opens on release
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(h.form.get(), &release);
    QCOMPARE(help.size(), 1);
    QCOMPARE(help.at(0).at(0).value<HelpFile>(), file);
    QVERIFY(!h.child<PictureButton>("Picture5")->isSunken());
}

void TstTestWindow::exitUnloads_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("Alt+F4") << true;
    QTest::newRow("exit button click") << false;
}

// The task is a symbol task; the Ukrainian layout is made active by hand before start(), and
// start() switches to English.
void TstTestWindow::exitUnloads() {
    QFETCH(bool, byKeyboard);
    TestWindowHarness h(kFourElements, {{TaskKind::AskSymbol, 1}});
    h.layouts.setActiveByHand(kUk);  // the layout active before the window loaded
    h.start();
    QCOMPARE(h.layouts.activeLayoutName(), kEn);
    // The decoded data is kept in the engine and no DATA~ file appears beside it.
    QVERIFY(h.form->engine().decodedText().has_value());
    QVERIFY2(!QFile::exists(h.path("DATA~")), "the decoded data stays in memory");
    QSignalSpy exit(h.form.get(), &TestWindow::exitRequested);
    if (byKeyboard)
        h.key(Qt::Key_F4, {}, Qt::AltModifier);
    else
        QTest::mouseClick(h.child<QWidget>("Picture1"), Qt::LeftButton, {}, QPoint(5, 5));
    // Either way out emits exitRequested once, drops the decoded text, brings back the Ukrainian
    // layout, closes help once, pauses 1000 ms in all and leaves the arrow cursor.
    QCOMPARE(exit.size(), 1);
    QVERIFY(!h.form->engine().decodedText().has_value());
    QCOMPARE(h.layouts.activeLayoutName(), kUk);
    QCOMPARE(h.help.closeAllCalls, 1);
    QCOMPARE(h.pause.totalMilliseconds, 1000);
    QCOMPARE(h.form->cursor().shape(), Qt::ArrowCursor);
}

// unload() on a window that never loaded leaves a DATA~ file it did not write, keeps English
// active and still closes help once.
void TstTestWindow::unloadWithoutLoadIsHarmless() {
    TestWindowHarness h(kFourElements, {});
    // Not this program's file (it may be another running copy's): it stays.
    QFile foreign(h.path("DATA~"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    h.form->unload();
    QVERIFY(QFile::exists(h.path("DATA~")));
    QCOMPARE(h.layouts.activeLayoutName(), kEn);
    QCOMPARE(h.help.closeAllCalls, 1);
}

// An empty path is the missing case; the empty file comes from the directory in
// CHEMARIN_TEST_DATA.
void TstTestWindow::loadProblemIsTold_data() {
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << QString() << QStringLiteral("файл не знайдено");
    QTest::newRow("empty")
        << QDir(qEnvironmentVariable("CHEMARIN_TEST_DATA")).filePath("testwindow/DATA-empty.elm")
        << QStringLiteral("файл порожній");
}

void TstTestWindow::loadProblemIsTold() {
    QFETCH(QString, dataFile);
    QFETCH(QString, why);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}}, dataFile);
    // Each problem gives one warning titled "Елементи" whose text names the reason; a second
    // load() adds no message.
    h.form->load();
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].title, QStringLiteral("Елементи"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(h.messages[0].text.contains(why), qPrintable(h.messages[0].text));
    h.form->load();  // runs once
    QCOMPARE(h.messages.size(), 1);
}

void TstTestWindow::recordFailureIsTold() {
    TestWindowHarness h({"0"}, {{TaskKind::AskName, 1}});
    // A directory named Results.sum makes writing the record fail.
    QVERIFY(QDir(h.dir.path()).mkdir("Results.sum"));  // cannot be written as a file
    h.start();
    // The first Enter answers the only task and the second ends the test; the closing message
    // comes first, then the warning.
    h.key(Qt::Key_Return, "\r");
    h.key(Qt::Key_Return, "\r");
    QCOMPARE(h.messages.size(), 2);
    QCOMPARE(h.messages[0].text, QStringLiteral("Тестування закінчено!"));
    QCOMPARE(h.messages[1].icon, QMessageBox::Warning);
    QCOMPARE(h.messages[1].title, QStringLiteral("Елементи"));
    QVERIFY(h.messages[1].text.contains(QStringLiteral("не вдалося записати")));
}

// Command1 and Command2 stay hidden until showAdminButtons(), and each click emits its own signal
// once.
void TstTestWindow::adminButtons() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    auto* parameters = h.child<QPushButton>("Command1");
    auto* results = h.child<QPushButton>("Command2");
    QVERIFY(!parameters->isVisible());
    QVERIFY(!results->isVisible());
    h.form->showAdminButtons();
    QVERIFY(parameters->isVisible());
    QCOMPARE(parameters->text(), QStringLiteral("Параметри"));
    QCOMPARE(results->text(), QStringLiteral("Переглянути результати"));
    QSignalSpy parametersSpy(h.form.get(), &TestWindow::parametersRequested);
    QSignalSpy resultsSpy(h.form.get(), &TestWindow::resultsRequested);
    QTest::mouseClick(parameters, Qt::LeftButton);
    QTest::mouseClick(results, Qt::LeftButton);
    QCOMPARE(parametersSpy.size(), 1);
    QCOMPARE(resultsSpy.size(), 1);
    // Keys still go to the window, not to a button.
    h.type("Ab");
    QCOMPARE(h.answer(), QStringLiteral("Фи"));
}

void TstTestWindow::adminKeys_data() {
    QTest::addColumn<bool>("administrator");
    // Keys are stored as ints; for the admin rows, Tab reaches Command1 then Command2 and wraps to
    // the window, and Backtab goes straight to Command2.
    QTest::addColumn<QList<int>>("keys");  // pressed in order, without modifiers
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("results");
    QTest::addColumn<QString>("focused");  // object name after the keys
    QTest::newRow("F2") << true << QList<int>{Qt::Key_F2} << 1 << 0 << "Form1";
    QTest::newRow("F3") << true << QList<int>{Qt::Key_F3} << 0 << 1 << "Form1";
    QTest::newRow("Tab, Space") << true << QList<int>{Qt::Key_Tab, Qt::Key_Space} << 1 << 0
                                << "Command1";
    QTest::newRow("Tab, Tab, Enter")
        << true << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 0 << 1 << "Command2";
    QTest::newRow("Tab round to the window")
        << true << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << 0 << 0 << "Form1";
    QTest::newRow("Backtab to the last")
        << true << QList<int>{Qt::Key_Backtab} << 0 << 0 << "Command2";
    QTest::newRow("pupil: F2 and F3 do nothing")
        << false << QList<int>{Qt::Key_F2, Qt::Key_F3, Qt::Key_Tab} << 0 << 0 << "Form1";
}

// Each key is pressed and released on whatever widget has focus, or on the form when none does.
void TstTestWindow::adminKeys() {
    QFETCH(bool, administrator);
    QFETCH(QList<int>, keys);
    QFETCH(int, parameters);
    QFETCH(int, results);
    QFETCH(QString, focused);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}, {TaskKind::AskName, 2}});
    h.start();
    if (administrator) h.form->showAdminButtons();
    h.form->setFocus();
    QSignalSpy parametersSpy(h.form.get(), &TestWindow::parametersRequested);
    QSignalSpy resultsSpy(h.form.get(), &TestWindow::resultsRequested);
    const int taskNo = h.form->engine().state().taskNo;
    for (int key : keys) {
        const QString text = key == Qt::Key_Space ? " " : key == Qt::Key_Return ? "\r" : "";
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : h.form.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    QCOMPARE(parametersSpy.size(), parameters);
    QCOMPARE(resultsSpy.size(), results);
    // No focus widget on the form is taken as the form itself, named Form1 in the rows.
    QCOMPARE(h.form->focusWidget() ? h.form->focusWidget()->objectName() : QString("Form1"),
             focused);
    // Enter pressed a focused button, not Next; letters stay answers wherever the focus is.
    QCOMPARE(h.form->engine().state().taskNo, taskNo);
    h.type("Ab");
    QCOMPARE(h.answer(), QStringLiteral("Фи"));
}

void TstTestWindow::questionMarkIsCentredOnce() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    auto* help = h.child<PictureButton>("Picture5");
    // Three mouse moves over the form must leave the mark where one would: it is shifted only
    // once.
    for (int i = 0; i < 3; ++i) h.form->formMouseMove();
    // The yellow mark covers icon columns 11..20 and rows 7..25, shifted by (-53, -80) twips.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < help->height(); ++y) {
        for (int x = 0; x < help->width(); ++x) {
            const QColor c = help->pixelAt(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY(right >= 0);
    // At 15 twips a pixel the shift is -53 / 15 pixels across and -80 / 15 down; each edge of the
    // yellow area may be 1.5 pixels off.
    QVERIFY(qAbs(left - (11 - 53 / 15.0)) <= 1.5);
    QVERIFY(qAbs(right - (20 - 53 / 15.0)) <= 1.5);
    QVERIFY(qAbs(top - (7 - 80 / 15.0)) <= 1.5);
    QVERIFY(qAbs(bottom - (25 - 80 / 15.0)) <= 1.5);
    // The icon's corner keeps the rest colour.
    QCOMPARE(help->pixelAt(1, help->height() - 2), QColor(192, 0, 0));
}

QTEST_MAIN(TstTestWindow)
#include "tst_testwindow.moc"

void TstTestWindow::pictureButtonsArePressableByScreenReaders_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("exit") << "Picture1" << QStringLiteral("Вийти");
    QTest::newRow("next") << "Picture2" << QStringLiteral("Наступний елемент");
    QTest::newRow("help") << "Picture5" << QStringLiteral("Довідка");
}

// Each picture button is exposed as a button with a Ukrainian name and a single press action.
void TstTestWindow::pictureButtonsArePressableByScreenReaders() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}, {TaskKind::AskName, 2}});
    h.start();
    auto* widget = h.child<PictureButton>(qPrintable(button));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    QSignalSpy exits(h.form.get(), &TestWindow::exitRequested);
    QSignalSpy helps(h.form.get(), &TestWindow::helpRequested);
    const int taskNo = h.form->engine().state().taskNo;
    // Pressing through accessibility does only that button's job: Exit emits exitRequested, Help
    // emits helpRequested, Next advances taskNo by one.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(exits.size(), button == "Picture1" ? 1 : 0);
    QCOMPARE(helps.size(), button == "Picture5" ? 1 : 0);
    QCOMPARE(h.form->engine().state().taskNo, taskNo + (button == "Picture2" ? 1 : 0));
}

// Each admin button's face, beside its caption, takes the band colour at the button's top edge,
// read 2 pixels to its left in the window grab.
void TstTestWindow::adminButtonsBlendIntoTheGradient() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    h.form->showAdminButtons();
    const QImage window = h.form->grab().toImage();
    for (const char* name : {"Command1", "Command2"}) {
        QWidget* b = h.child<QWidget>(name);
        const QImage face = b->grab().toImage();
        // Beside the caption, inside the raised edge: the band under the button.
        // The face takes the colour of the band at the button's top edge.
        const QColor under = logicalPixel(window, b->x() - 2, b->y());
        QCOMPARE(logicalPixel(face, 5, b->height() / 2), under);
        QCOMPARE(under.red(), 0);
    }
}

void TstTestWindow::tableBottomRuleShowsAboveTheScrollBar() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}});
    h.start();
    auto* table = h.child<Canvas>("Picture4");
    const auto* bar = h.child<QScrollBar>("FlatScrollBar1");
    // The table is drawn inside its 2-pixel edge; the bottom rule lies at 8 row units.
    const double rule = Canvas::kEdgeWidth + 8 * h.form->rowUnit();
    QVERIFY(bar->y() > rule);
    const QImage shown = table->grab().toImage();
    QVERIFY(isInk(logicalPixel(shown, 20, rule)));
}

// After typing a name and three Enters the view drawn step by step is captured at scroll position
// 0.
void TstTestWindow::nextStepShowsWhatAFullRedrawShows() {
    // Names longer and shorter than their symbols, so cell texts spill over their column.
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1},
                                        {TaskKind::AskSymbol, 2},
                                        {TaskKind::AskPronunciation, 3},
                                        {TaskKind::AskName, 4}});
    h.start();
    h.type(QStringLiteral("Гідроген"));
    for (int i = 0; i < 3; ++i) h.key(Qt::Key_Return, "\r");
    auto* bar = h.child<QScrollBar>("FlatScrollBar1");
    QCOMPARE(bar->value(), 0);
    const QImage stepped = h.child<Canvas>("Picture4")->image();
    // Scrolling away and back draws the whole view afresh.
    bar->setValue(1);
    bar->setValue(0);
    QCOMPARE(h.child<Canvas>("Picture4")->image(), stepped);
}

void TstTestWindow::newTableFontRedrawsAnsweredColumns() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 1}, {TaskKind::AskName, 2}});
    h.start();
    // One answered column, then a 1024-pixel override and a layout pass bring in a 7-point font
    // and a narrower canvas.
    h.key(Qt::Key_Return, "\r");
    const int wideTable = h.form->tableCanvasWidth();
    h.form->setScreenWidthOverride(1024);  // another table font
    h.form->layoutPass();
    QCOMPARE(h.form->tableFontSize(), 7);
    QVERIFY(h.form->tableCanvasWidth() < wideTable);
    // The answered column is drawn again in the new font: on screen just as in
    // the whole table.
    const double y = 2.5 * h.form->rowUnit() + 4;
    const QImage view = h.child<Canvas>("Picture4")->image();
    const QImage table = h.form->renderTable();
    bool ink = false;
    for (double x = h.form->tableLeftEdge(); x < h.form->tableLeftEdge() + 80 && !ink; ++x)
        ink = isInk(logicalPixel(view, x, y));
    QVERIFY(ink);
    for (double x = h.form->headerWidth() + 2; x < 600; x += 1)
        QCOMPARE(logicalPixel(view, x, y), logicalPixel(table, x, y));
}
