#include <QTest>

#include "canvas.h"

// What a canvas puts on the screen: its drawing, inside the 3D edge when it has one.
class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    void drawingShowsInsideTheEdge_data();
    void drawingShowsInsideTheEdge();
};

void TestCanvas::drawingShowsInsideTheEdge_data() {
    QTest::addColumn<bool>("sunken");
    QTest::addColumn<int>("offset");  // where the drawing's (0, 0) lands on screen
    QTest::newRow("flat") << false << 0;
    QTest::newRow("sunken edge") << true << int(Canvas::kEdgeWidth);
}

void TestCanvas::drawingShowsInsideTheEdge() {
    QFETCH(bool, sunken);
    QFETCH(int, offset);
    Canvas canvas;
    canvas.resize(40, 20);
    canvas.setBackground(Qt::yellow);
    canvas.setSunkenEdge(sunken);
    canvas.image().setPixelColor(0, 0, Qt::blue);  // the drawing's top-left corner

    const QImage shown = canvas.grab().toImage();
    QCOMPARE(shown.pixelColor(offset, offset), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(offset + 1, offset + 1), QColor(Qt::yellow));
    // The edge is not the drawing: its corners show neither drawing nor background.
    const QColor corner = shown.pixelColor(0, 0);
    const QColor farCorner = shown.pixelColor(shown.width() - 1, shown.height() - 1);
    if (sunken) {
        QVERIFY(corner != QColor(Qt::blue) && corner != QColor(Qt::yellow));
        QVERIFY(farCorner != QColor(Qt::yellow));
        QVERIFY(corner != farCorner);  // dark above and left, light below and right
    } else {
        QCOMPARE(farCorner, QColor(Qt::yellow));
    }
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
