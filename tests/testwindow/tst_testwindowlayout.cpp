#include <QTest>

#include "testwindowlayout.h"

namespace {

// Sizes measured from the window at 100 %: buttons of the design, the task
// text at 129.75 pt, the answer at 41.25 pt.
TestWindowMeasures measures(QSize window, int screenWidth, int taskLabelHeight) {
    TestWindowMeasures m;
    m.window = window;
    m.screenWidth = screenWidth;
    m.exitButton = QSize(25, 25);
    m.helpButton = QSize(25, 25);
    m.nextButton = QSize(113, 25);
    m.taskLabelHeight = taskLabelHeight;
    m.answerLabelHeight = 64;
    m.countLabel = QSize(28, 30);
    m.indicatorHeight = 17;
    m.scrollBarHeight = 17;
    return m;
}

constexpr int kShadow = 4;  // 60 twips, rounded up
constexpr int kRowUnit = 17;

}  // namespace

class TstTestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void designPlacesOnAScreenThatFits();
    void answerBlockNeverCoversTheTable_data();
    void answerBlockNeverCoversTheTable();
    void scrollBarLeavesTheBottomRuleVisible();
};

void TstTestWindowLayout::designPlacesOnAScreenThatFits() {
    const TestWindowGeometry g = layoutTestWindow(measures(QSize(1024, 768), 1024, 200));
    // 100 twips from the top and right edges with a 255-twip row unit.
    QCOMPARE(g.exitButton, QPoint(1024 - 25 - 7, 7));
    QCOMPARE(g.helpButton, QPoint(g.exitButton.x() - 32, 7));
    QCOMPARE(g.indicator, QRect(51, 279, 922, 17));  // 1192 twips + the task text
    QCOMPARE(g.table, QRect(0, 279 + 26, 1024, 154));
    QCOMPARE(g.answerTop, 768 - 64 - 2 * kRowUnit);
    QCOMPARE(g.nextButton, QPoint((1024 - 113) / 2 + 1, g.answerTop - 25));
    QCOMPARE(g.countLabel, QPoint(51 + (922 - 28) / 2, 279 - 33));
    QCOMPARE(g.taskLabelMaxHeight, 200);
}

void TstTestWindowLayout::answerBlockNeverCoversTheTable_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("designFits");
    QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << true;
    QTest::newRow("1366x768 at 100 %") << QSize(1366, 768) << true;
    QTest::newRow("1366x768 at 125 %") << QSize(1093, 614) << true;
    QTest::newRow("1920x1080 at 150 %") << QSize(1280, 720) << true;
    QTest::newRow("1366x768 at 150 %") << QSize(911, 512) << false;
    QTest::newRow("1920x1080 at 200 %") << QSize(960, 540) << false;
    QTest::newRow("1366x768 at 200 %") << QSize(683, 384) << false;
}

void TstTestWindowLayout::answerBlockNeverCoversTheTable() {
    QFETCH(QSize, window);
    QFETCH(bool, designFits);
    TestWindowMeasures m = measures(window, window.width(), 200);
    TestWindowGeometry g = layoutTestWindow(m);
    QCOMPARE(g.answerTop == window.height() - 64 - 2 * kRowUnit, designFits);
    if (g.taskLabelMaxHeight < m.taskLabelHeight) {
        // The window shrinks the task text to the height given, then lays out again.
        QVERIFY(g.taskLabelMaxHeight > 0);
        m.taskLabelHeight = g.taskLabelMaxHeight;
        g = layoutTestWindow(m);
        QCOMPARE(g.taskLabelMaxHeight, m.taskLabelHeight);
    }
    const QRect next(g.nextButton, m.nextButton);
    const QRect answer(0, g.answerTop, window.width(), m.answerLabelHeight);
    const QRect tableAndShadow = g.table.adjusted(0, 0, kShadow, kShadow);
    QVERIFY(!next.intersects(tableAndShadow));
    QVERIFY(!answer.intersects(tableAndShadow));
    QVERIFY(next.bottom() < answer.top());
    QVERIFY(answer.bottom() + kShadow < window.height());
    // The task text keeps the room the design gives it above the indicator.
    QVERIFY(g.indicator.top() >= m.taskLabelHeight + kRowUnit * 1192 / 255);
}

void TstTestWindowLayout::scrollBarLeavesTheBottomRuleVisible() {
    const TestWindowGeometry g = layoutTestWindow(measures(QSize(1024, 768), 1024, 200));
    // The table draws inside a 2-pixel edge; its bottom rule is at 8 row units.
    const int bottomRule = 2 + 8 * kRowUnit;
    QVERIFY(g.scrollBar.top() > bottomRule);
    QCOMPARE(g.scrollBar.height(), 17);
    QCOMPARE(g.scrollBar.width(), 1024);
}

QTEST_APPLESS_MAIN(TstTestWindowLayout)
#include "tst_testwindowlayout.moc"
