/*
 * Tests the splash window and the fade counter behind it. The counter is checked tick by tick
 * against a table and then run through whole. Each SplashWindow is built over a RecordingOpacity,
 * which keeps every opacity level the window asks for. Most cases stop its timer at once and call
 * fadeStep by hand, so the number of ticks is exact. Other cases check the window's text-shaped
 * mask, its centring, its gradient, the wait cursor it holds while it lives, and a painted
 * translucent presentation.
 */
#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "desktopfakes.h"
#include "opacity.h"
#include "splashfade.h"
#include "splashwindow.h"

// Lets QFETCH and addColumn carry a SplashFade::Step in the data table.
Q_DECLARE_METATYPE(SplashFade::Step)

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void fadeTick_data();
    void fadeTick();
    void fadeWholeRunPaintsEveryLevelOnceEachWay();
    void splashStepsToTheEndAndHandsOver();
    void splashIsShapedToItsTextAndCentred();
    void gradientRunsFromBlueToGreen();
    void closingEarlyRestoresTheCursor();
    void withoutWindowOpacityTheTextIsPaintedOnTranslucency();
};

void TestSplash::fadeTick_data() {
    QTest::addColumn<int>("tickNumber");
    QTest::addColumn<SplashFade::Step>("step");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("fadingOut");

    // The level climbs by 3 each tick: tick 1 gives 3 and tick 85 gives 255. Tick 86 gives 258,
    // which is over 255, so it turns without painting. Tick 87 paints 255 again and each later
    // tick drops by 3, so tick 155 gives 255 − 3·68 = 51. Tick 156 gives 48 and finishes, and
    // further ticks leave 48 in place.
    QTest::newRow("first fade-in tick") << 1 << SplashFade::Step::Paint << 3 << false;
    QTest::newRow("last fade-in tick at full opacity")
        << 85 << SplashFade::Step::Paint << 255 << false;
    QTest::newRow("turn at 258 paints nothing") << 86 << SplashFade::Step::Turn << 258 << true;
    QTest::newRow("first fade-out tick back at 255")
        << 87 << SplashFade::Step::Paint << 255 << true;
    QTest::newRow("last painted fade-out level 51") << 155 << SplashFade::Step::Paint << 51 << true;
    QTest::newRow("end on tick 156 at 48") << 156 << SplashFade::Step::Finish << 48 << true;
    QTest::newRow("ticks after the end change nothing")
        << 200 << SplashFade::Step::Finish << 48 << true;
}

void TestSplash::fadeTick() {
    QFETCH(int, tickNumber);
    QFETCH(SplashFade::Step, step);
    QFETCH(int, level);
    QFETCH(bool, fadingOut);

    SplashFade fade;
    SplashFade::Step last = SplashFade::Step::Paint;
    // tickNumber is at least 1 in every row, so the Paint given here as a start is always
    // overwritten.
    for (int i = 0; i < tickNumber; ++i) last = fade.tick();
    QCOMPARE(last, step);
    QCOMPARE(fade.level(), level);
    QCOMPARE(fade.fadingOut(), fadingOut);
}

void TestSplash::fadeWholeRunPaintsEveryLevelOnceEachWay() {
    SplashFade fade;
    QList<int> in, out;
    int ticks = 0;
    // The cap of 1000 ticks turns a fade that never ends into a failure rather than a hang.
    while (!fade.finished()) {
        const SplashFade::Step step = fade.tick();
        ++ticks;
        QVERIFY2(ticks <= 1000, "the fade never ends");
        if (step == SplashFade::Step::Paint) (fade.fadingOut() ? out : in) << fade.level();
    }
    // 85 painted ticks up, 1 turn, 69 painted ticks down (255 to 51) and 1 finishing tick: 85 + 1
    // + 69 + 1 = 156.
    QCOMPARE(ticks, 156);
    QCOMPARE(in.size(), 85);
    QCOMPARE(out.size(), 69);
    for (int i = 0; i < in.size(); ++i) QCOMPARE(in[i], 3 * (i + 1));
    for (int i = 0; i < out.size(); ++i) QCOMPARE(out[i], 255 - 3 * i);
}

void TestSplash::splashStepsToTheEndAndHandsOver() {
    RecordingOpacity opacity;
    SplashWindow splash(opacity);
    // With the timer stopped, only the fadeStep calls below move the fade.
    splash.fadeTimer().stop();
    QSignalSpy finished(&splash, &SplashWindow::finished);
    splash.show();

    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Showing asks for level 0 once, before any tick.
    QCOMPARE(opacity.levels, QList<int>{0});  // loaded invisible

    // Ticks 1 to 155 must leave the splash up and unfinished; only tick 156 may finish it.
    for (int i = 1; i < 156; ++i) {
        splash.fadeStep();
        QVERIFY2(finished.isEmpty(), qPrintable(QStringLiteral("finished on tick %1").arg(i)));
        QVERIFY(splash.isVisible());
    }
    QVERIFY(QApplication::overrideCursor());

    // Connected only now, so the lambda sees the splash's visibility at the moment finished is
    // emitted.
    bool visibleWhenFinished = true;
    connect(&splash, &SplashWindow::finished, this,
            [&] { visibleWhenFinished = splash.isVisible(); });
    splash.fadeStep();
    QCOMPARE(finished.size(), 1);
    QVERIFY2(!visibleWhenFinished, "the splash hides before the main window is shown");
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.fadeTimer().isActive());
    QVERIFY2(!QApplication::overrideCursor(), "the pointer is the arrow again after the splash");

    // 1 level at load + 85 up + 69 down; never above 255, never below 51 once painting.
    QCOMPARE(opacity.levels.size(), 1 + 85 + 69);
    // Starts at 1 to skip the 0 asked for at load.
    for (int i = 1; i < opacity.levels.size(); ++i) {
        QVERIFY(opacity.levels[i] <= 255);
        QVERIFY(opacity.levels[i] >= 3);
    }
    // Index 0 is the load level and 1 to 85 are the fade-in, so index 86 is the first fade-out
    // level.
    QCOMPARE(*std::min_element(opacity.levels.begin() + 86, opacity.levels.end()), 51);
}

void TestSplash::splashIsShapedToItsTextAndCentred() {
    RecordingOpacity opacity;
    SplashWindow splash(opacity);
    splash.fadeTimer().stop();
    splash.show();
    splash.fadeStep();

    const QFontMetrics fm(splash.font());
    QCOMPARE(splash.splashText(), QStringLiteral("Завантаження ..."));
    QVERIFY2(splash.font().pointSizeF() == 70.0 && splash.font().bold(), "70 pt bold");
    // The window is exactly as wide as the text's advance and as tall as the font's height.
    QCOMPARE(splash.size(), QSize(fm.horizontalAdvance(splash.splashText()), fm.height()));

    const QRegion shape = splash.mask();
    QVERIFY(!shape.isEmpty());
    QVERIFY(splash.rect().contains(shape.boundingRect()));
    // The gap of the space between the word and the dots is see-through.
    const int spaceX = fm.horizontalAdvance(QStringLiteral("Завантаження")) +
                       fm.horizontalAdvance(QLatin1Char(' ')) / 2;
    // spaceX is the middle of the space after the word, so no row of the mask may cover it.
    for (int y = 0; y < splash.height(); ++y) QVERIFY(!shape.contains(QPoint(spaceX, y)));
    // The stem of the first letter is solid.
    const int stemY = fm.ascent() - fm.capHeight() / 2;
    bool solid = false;
    for (int x = 0; x < fm.horizontalAdvance(QStringLiteral("З")); ++x)
        solid = solid || shape.contains(QPoint(x, stemY));
    QVERIFY(solid);
    // Nothing fills more than the glyphs: far less than the whole rectangle.
    qint64 area = 0;
    // Adds up the region's rectangles to get the area the mask covers.
    for (const QRect& r : shape) area += qint64(r.width()) * r.height();
    QVERIFY(area < qint64(splash.width()) * splash.height() / 2);

    const QRect screen = splash.screen()->geometry();
    // A tolerance of 1 pixel allows for rounding when the centres are halved.
    QVERIFY(qAbs(splash.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.frameGeometry().center().y() - screen.center().y()) <= 1);
}

void TestSplash::gradientRunsFromBlueToGreen() {
    RecordingOpacity opacity;
    SplashWindow splash(opacity);
    splash.fadeTimer().stop();
    splash.show();
    const QImage& image = splash.gradientImage();
    QCOMPARE(image.size(), splash.size());
    // The top row is exactly the start colour. The bottom is checked by ranges, since the last row
    // need not land exactly on the end colour.
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(0, 100, 255));
    const QColor bottom(image.pixel(0, image.height() - 1));
    QCOMPARE(bottom.red(), 0);
    QVERIFY2(bottom.green() > 230, qPrintable(bottom.name()));
    QVERIFY2(bottom.blue() >= 140 && bottom.blue() < 170, qPrintable(bottom.name()));
}

void TestSplash::closingEarlyRestoresTheCursor() {
    RecordingOpacity opacity;
    {
        // The first splash is shown and then closed: closing must drop the wait cursor and stop
        // the timer.
        SplashWindow splash(opacity);
        splash.show();
        QVERIFY(QApplication::overrideCursor());
        splash.close();
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!splash.fadeTimer().isActive());
    }
    {
        // The second splash is never shown, so the cursor comes from the constructor and must go
        // with the destructor.
        SplashWindow splash(opacity);
        QVERIFY(QApplication::overrideCursor());
    }
    QVERIFY2(!QApplication::overrideCursor(), "destroyed without a close");
}

void TestSplash::withoutWindowOpacityTheTextIsPaintedOnTranslucency() {
    RecordingOpacity opacity;
    // In this presentation the fade is painted into a translucent, maximized window instead of
    // being asked of the window.
    SplashWindow splash(opacity, nullptr, SplashWindow::Presentation::PaintedTranslucent);
    splash.fadeTimer().stop();
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));
    // Placed by the window system over the screen, not moved by the program.
    QVERIFY(splash.windowState().testFlag(Qt::WindowMaximized));
    const QFontMetrics fm(splash.font());
    const QSize text(fm.horizontalAdvance(splash.splashText()), fm.height());
    QVERIFY(splash.width() > text.width() && splash.height() > text.height());
    // textOrigin is the top-left of the text, so textRect is where the letters are drawn.
    const QRect textRect(splash.textOrigin().toPoint(), text);
    QVERIFY(qAbs(textRect.center().x() - splash.rect().center().x()) <= 1);
    QVERIFY(qAbs(textRect.center().y() - splash.rect().center().y()) <= 1);
    // Clicks are taken on the letters only.
    QVERIFY(!splash.mask().isEmpty());
    QVERIFY(textRect.contains(splash.mask().boundingRect()));

    // The most opaque pixel of the painting, and how much of it is painted at all.
    const auto painted = [&splash](int level) {
        // Applies a level, then grabs what the window paints. Converting to premultiplied and then
        // unpremultiplying gives each pixel's true alpha and colour.
        splash.applyOpacityAndShape(level);
        const QImage image =
            splash.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int strongest = 0;
        qint64 covered = 0;
        QColor strongestColour;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
                if (c.alpha() > 0) ++covered;
                // The comma operator updates the strongest alpha and its colour together.
                if (c.alpha() > strongest) strongest = c.alpha(), strongestColour = c;
            }
        }
        return std::tuple{strongest, covered, strongestColour, image};
    };
    const auto [full, covered, colour, image] = painted(255);
    QCOMPARE(full, 255);
    // Gradient letters: no red, blue to green.
    QCOMPARE(colour.red(), 0);
    QVERIFY(colour.blue() >= 100 || colour.green() >= 100);
    // Not a rectangle: the corners and the gap before the dots show what is behind.
    QCOMPARE(QColor::fromRgba(image.pixel(0, 0)).alpha(), 0);
    const int gapX = textRect.x() + fm.horizontalAdvance(QStringLiteral("Завантаження")) +
                     fm.horizontalAdvance(QLatin1Char(' ')) / 2;
    for (int y = textRect.top(); y <= textRect.bottom(); ++y)
        QCOMPARE(QColor::fromRgba(image.pixel(gapX, y)).alpha(), 0);
    // Under half of the text's rectangle is covered, so only the glyphs are painted.
    QVERIFY(covered < qint64(text.width()) * text.height() / 2);
    // The fade is the painting's: no window opacity is asked for.
    const int levelsBefore = opacity.levels.size();
    const auto [faded, coveredFaded, fadedColour, fadedImage] = painted(102);
    // 102 is 40% of 255. A difference of up to 2 allows for rounding in the painting.
    QVERIFY2(qAbs(faded - 102) <= 2, qPrintable(QString::number(faded)));
    // No new entries in the recorded levels: the fade here leaves window opacity untouched.
    QCOMPARE(opacity.levels.size(), levelsBefore);
}

QTEST_MAIN(TestSplash)
#include "tst_splashwindow.moc"
