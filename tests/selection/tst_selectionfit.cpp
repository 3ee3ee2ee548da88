#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include "catalogue.h"
#include "fakemessageboxes.h"
#include "selectionlayout.h"
#include "selectionwindow.h"
#include "settingsstore.h"

// The selection window on the screens schools have: it fits, it is centred on
// its screen, and when its design does not fit it shrinks as a whole.
class TestSelectionFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void windowFitsAndIsCentredOnItsScreen();
    void windowScalesAsAWhole();
};

void TestSelectionFit::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestSelectionFit::placement_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");

    // A task bar 40 device pixels high at the bottom, and a window manager's
    // frame that does not grow with the scale (as openbox draws it).
    const QMargins managerFrame(1, 22, 1, 4);
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768)}) {
        for (const int percent : {100, 125, 150, 200}) {
            const double factor = percent / 100.0;
            const QRect available(0, 0, qRound(screen.width() / factor),
                                  qRound((screen.height() - 40) / factor));
            const QByteArray name = QByteArray::number(screen.width()) + "x" +
                                    QByteArray::number(screen.height()) + " at " +
                                    QByteArray::number(percent) + " %";
            QTest::newRow(name + ", bare X server") << available << QMargins();
            QTest::newRow(name + ", framed") << available << managerFrame;
        }
    }
    QTest::newRow("second screen right of the first") << QRect(1920, 0, 1366, 728) << managerFrame;
    QTest::newRow("screen below and left of the primary")
        << QRect(-800, 1080, 800, 560) << managerFrame;
    QTest::newRow("tiny screen") << QRect(0, 0, 320, 200) << managerFrame;
}

void TestSelectionFit::placement() {
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    const QSize design = SelectionLayout::designSizePx();
    const ScreenFit fit = SelectionLayout::placement(available, frame);
    const QRect outer = fit.client.marginsAdded(frame);

    QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("window %1,%2 %3x%4")
                                                       .arg(outer.x())
                                                       .arg(outer.y())
                                                       .arg(outer.width())
                                                       .arg(outer.height())));
    // Centred: the space left over is shared equally, to the pixel.
    QVERIFY(qAbs((outer.left() - available.left()) - (available.right() - outer.right())) <= 1);
    QVERIFY(qAbs((outer.top() - available.top()) - (available.bottom() - outer.bottom())) <= 1);

    QVERIFY(fit.scale > 0 && fit.scale <= 1.0);
    const bool designFits = design.width() + frame.left() + frame.right() <= available.width() &&
                            design.height() + frame.top() + frame.bottom() <= available.height();
    if (designFits) {
        QCOMPARE(fit.scale, 1.0);
        QCOMPARE(fit.client.size(), design);
    } else {
        // As large as fits: one side of the window meets the screen's edges.
        QVERIFY(outer.width() >= available.width() - 1 || outer.height() >= available.height() - 1);
    }
    // Proportions kept, to rounding.
    QVERIFY(qAbs(fit.client.width() - design.width() * fit.scale) < 1.0);
    QVERIFY(qAbs(fit.client.height() - design.height() * fit.scale) < 1.0);
}

namespace {

// Nothing decoded: the names stay empty, the layout is the same.
struct Fixture {
    DecodedElementText decoded;
    ElementCatalogue catalogue;
    MemorySettingsStore store;
    FakeMessageBoxes messages;
};

}  // namespace

void TestSelectionFit::windowFitsAndIsCentredOnItsScreen() {
    Fixture fixture;
    SelectionWindow form(fixture.decoded, fixture.catalogue, fixture.store, fixture.messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QRect available = form.screen()->availableGeometry();
    const QRect outer = form.frameGeometry();
    QVERIFY(available.contains(outer));
    QVERIFY(qAbs(outer.center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(outer.center().y() - available.center().y()) <= 1);

    const QSize design = SelectionLayout::designSizePx();
    const bool designFits =
        design.width() <= available.width() && design.height() <= available.height();
    QCOMPARE(form.scale() < 1.0, !designFits);

    // What ran off the screen at 200 %: the bottom rows, the name frame and
    // both bulk buttons, all inside the window now.
    for (QWidget* control :
         {static_cast<QWidget*>(form.elementBox(102)), static_cast<QWidget*>(form.elementBox(117)),
          static_cast<QWidget*>(form.adminNameFrame()), static_cast<QWidget*>(form.defaultButton()),
          static_cast<QWidget*>(form.clearButton())}) {
        QVERIFY2(form.rect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    // Shown again after closing it is placed again, not where it was left.
    form.move(available.topLeft());
    form.hide();
    form.show();
    QVERIFY(qAbs(form.frameGeometry().center().x() - available.center().x()) <= 1);
}

void TestSelectionFit::windowScalesAsAWhole() {
    Fixture fixture;
    SelectionWindow form(fixture.decoded, fixture.catalogue, fixture.store, fixture.messages);
    form.setScale(1.0);
    const int fullBoxFont = QFontInfo(form.elementBox(0)->font()).pixelSize();
    const QRect fullWindow = form.rect();

    form.setScale(0.5);
    // 732 x 665 halved, rounded down so it never ends past the screen.
    QCOMPARE(form.size(), QSize(366, 332));
    for (const int index : {0, 56, 57, 117}) {
        QCOMPARE(form.elementBox(index)->geometry(),
                 SelectionLayout::scaledPx(SelectionLayout::boxRect(index), 0.5));
    }
    // A box keeps its place relative to the window.
    const QRect box = form.elementBox(117)->geometry();
    const QRect fullBox = SelectionLayout::scaledPx(SelectionLayout::boxRect(117), 1.0);
    QVERIFY(qAbs(double(box.right()) / form.width() -
                 double(fullBox.right()) / fullWindow.width()) < 0.01);
    // The text shrinks with the boxes.
    QVERIFY(QFontInfo(form.elementBox(0)->font()).pixelSize() < fullBoxFont);
    // The row captions keep their whole words.
    for (const QLabel* caption : {form.lanthanidesLabel(), form.actinidesLabel()})
        QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
    // The drawing behind the boxes still covers the whole window.
    const QImage shot = form.grab().toImage();
    QCOMPARE(shot.size() / shot.devicePixelRatio(), form.size());

    form.setScale(1.0);
    QCOMPARE(form.size(), SelectionLayout::designSizePx());
    QCOMPARE(form.elementBox(117)->geometry(), fullBox);
    QCOMPARE(QFontInfo(form.elementBox(0)->font()).pixelSize(), fullBoxFont);
}

QTEST_MAIN(TestSelectionFit)
#include "tst_selectionfit.moc"
