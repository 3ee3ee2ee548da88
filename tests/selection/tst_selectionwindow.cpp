/*
 * Tests the element-selection window against a fresh element catalogue, a recording settings store
 * and fake message boxes. init builds these before every test function, and cleanup tears them
 * down afterwards, deleting the window first. Each test builds its window through makeForm,
 * optionally from a decoded data file. It then drives the window by mouse, keyboard, accessibility
 * actions or direct calls, and checks the catalogue flags, the store's key log and the recorded
 * messages. Layout tests compare SelectionLayout's twip geometry with the built widgets after
 * dividing by 15. Rendering tests grab widget images to check colours, contrast, edges and text
 * placement.
 */
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "adminname.h"
#include "canvas.h"
#include "catalogue.h"
#include "elementbox.h"
#include "fakemessageboxes.h"
#include "recordingstore.h"
#include "selection.h"
#include "selectionlayout.h"
#include "selectionwindow.h"
#include "settingsstore.h"

namespace {

// Builds a data-file path under the "selection" folder of the directory named by the test-data
// environment variable.
QString dataPath(const QString& name) {
    return qEnvironmentVariable("CHEMARIN_TEST_DATA") + QStringLiteral("/selection/") + name;
}

// Collects the indices of checked element boxes in ascending order, so tests can compare them with
// a sorted QList<int>.
QList<int> tickedBoxes(const SelectionWindow& form) {
    QList<int> ticked;
    for (int i = 0; i < kElementCount; ++i)
        if (form.elementBox(i)->isChecked()) ticked << i;
    return ticked;
}

// Casts to ElementBox to reach its colour accessors; qobject_cast gives null if the widget is some
// other button type.
ElementBox* box(const SelectionWindow& form, int index) {
    return qobject_cast<ElementBox*>(form.elementBox(index));
}

// Converts twips to pixels at 15 twips per pixel, rounding each field on its own: He's cell (7800,
// 840, 975, 615) becomes (520, 56, 65, 41).
QRect toPixels(const QRect& twips) {
    return {qRound(twips.left() / 15.0), qRound(twips.top() / 15.0), qRound(twips.width() / 15.0),
            qRound(twips.height() / 15.0)};
}

// The keys "0", "4" ... of the 26 default elements, in table order.
QStringList defaultKeysInTableOrder() {
    // Each listed number is an atomic number and its key is that number minus one, so hydrogen (1)
    // gives key "0" and iron (26) gives "25".
    QStringList keys;
    for (const int z : {1,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17,
                        19, 20, 25, 26, 29, 30, 35, 47, 53, 56, 79, 80, 82})
        keys << QString::number(z - 1);
    return keys;
}

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    // The sRGB linearisation: channels at or below 0.03928 scale linearly, and brighter ones
    // follow the 2.4 power curve.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least, matching the eye's sensitivity in the WCAG formula.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The lighter luminance over the darker, each plus 0.05, so the ratio runs from 1 for the same
// colour up to 21 for black on white (1.05 / 0.05).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest pixel inside `area`: the core of the text's strokes.
QColor darkest(const QImage& image, const QRect& area) {
    // Starts from white, so an all-white area returns white; only a strictly darker pixel replaces
    // the current one, so ties keep the first found in row order.
    QColor result = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (luminance(c) < luminance(result)) result = c;
        }
    }
    return result;
}

// Rows spanned by ink (dark pixels) inside `area`.
QPair<int, int> inkRows(const QImage& image, const QRect& area) {
    // -1 means no dark pixel has been seen yet; both stay -1 for an area without ink.
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A pixel counts as ink when its grey level is below 128. The break moves on to the
            // next row as soon as one is found, since a row needs only one.
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace

// Qt Test fixture: each private slot runs as a test, each *_data slot feeds rows to the test of
// the same name, and init and cleanup wrap every test function.
class TestSelectionWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boxGeometry_data();
    void boxGeometry();
    void everyBoxHasItsOwnCell();
    void blockColours_data();
    void blockColours();
    void windowFrame();
    void emptyBoxesCannotBeTicked();
    void tickedBoxesReadableAndPressedIn_data();
    void tickedBoxesReadableAndPressedIn();
    void buttonsArePeach();
    void periodDigitsCentred_data();
    void periodDigitsCentred();
    void controlsSpeakToScreenReaders();
    void screenReaderTicksABox();

    void load_data();
    void load();
    void openingShowsTheSharedCatalogue();

    void ticking_data();
    void ticking();
    void clearAllWithNothingTickedTouchesNothing();
    void clearAllRemovesTickedKeys();
    void defaultSelection_data();
    void defaultSelection();

    void adminName_data();
    void adminName();
    void adminNameRefusedByStore();

    void reloadGivesIdenticalWindow();
    void periodWordRunsUpwards();
    void cellBorders_data();
    void cellBorders();

    void tilePositions_data();
    void tilePositions();
    void windowBackgroundIsTiled();
    void painterWithoutPicturePaintsNothing();

    void opensWithTheKeyboard();
    void keyboardComesBackAfterTheNameBox();
    void iconifiedWindowComesBack();
    void altF4ClosesOnlyThisWindow();

private:
    // A form over the fixture's catalogue and store, reading the decoded text
    // from a data file ("" = nothing was decoded).
    SelectionWindow* makeForm(const QString& dataFile);

    // A fresh temporary directory per test; init fails the test if it cannot be created.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ElementCatalogue> m_catalogue;
    std::unique_ptr<RecordingStore> m_store;
    // Guarded pointer to the current window. It reads null once the window deletes itself on
    // close, which makes cleanup's delete a no-op.
    QPointer<SelectionWindow> m_form;
    // Records each message box the window asks for instead of showing one; tests may also hook
    // onShown to act while a box is "up".
    FakeMessageBoxes m_messageBoxes;
    // Read-only alias of the recorded messages, bound to a member declared before it so it is
    // valid from construction.
    const QList<FakeMessageBoxes::Shown>& m_messages = m_messageBoxes.shown;
};

// Puts QStandardPaths into test mode for the whole run, so standard locations point at test
// folders rather than the user's real ones.
void TestSelectionWindow::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// Gives each test an empty catalogue and store, and forgets messages left from the previous test.
void TestSelectionWindow::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_catalogue = std::make_unique<ElementCatalogue>();
    m_store = std::make_unique<RecordingStore>();
    m_messageBoxes.shown.clear();
}

// Deletes the window before the store and catalogue it was built over, so it never outlives them.
// If the window already deleted itself, the guarded pointer is null and the delete does nothing.
void TestSelectionWindow::cleanup() {
    delete m_form.data();
    m_store.reset();
    m_catalogue.reset();
    m_folder.reset();
}

// Returns null, after a warning, when the data file cannot be opened, which is why every caller
// checks the result. An empty name skips reading and leaves the decoded text default-constructed.
// Any earlier window is deleted first, so a test has at most one window at a time.
SelectionWindow* TestSelectionWindow::makeForm(const QString& dataFile) {
    DecodedElementText decoded;
    if (!dataFile.isEmpty()) {
        QFile file(dataPath(dataFile));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "missing test data" << dataFile;
            return nullptr;
        }
        // The file's whole contents become the decoded text handed to the window.
        decoded = file.readAll();
    }
    delete m_form.data();
    m_form = new SelectionWindow(decoded, *m_catalogue, *m_store, m_messageBoxes);
    return m_form;
}

void TestSelectionWindow::boxGeometry_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("twips");

    // Main-table cells are spaced 960 twips across and 600 down from (1080, 840), and each is 975
    // by 615; for example, main(4, 10) is (9720, 2640, 975, 615).
    const auto main = [](int row, int column) {
        return QRect(1080 + 960 * (column - 1), 840 + 600 * (row - 1), 975, 615);
    };
    QTest::newRow("H: period 1, column 1") << 0 << main(1, 1);
    QTest::newRow("He: period 1, noble-gas column 8") << 1 << main(1, 8);
    QTest::newRow("Li: period 2 starts") << 2 << main(2, 1);
    QTest::newRow("Ar: period 3 ends") << 17 << main(3, 8);
    QTest::newRow("K: period 4, first row") << 18 << main(4, 1);
    QTest::newRow("Fe: triad column 8") << 25 << main(4, 8);
    QTest::newRow("Ni: triad column 10") << 27 << main(4, 10);
    QTest::newRow("Cu: period 4, second row") << 28 << main(5, 1);
    QTest::newRow("Kr: period 4 ends") << 35 << main(5, 8);
    QTest::newRow("Pd: period 5 triad") << 45 << main(6, 10);
    QTest::newRow("Xe: period 5 ends") << 53 << main(7, 8);
    QTest::newRow("Cs: period 6 starts") << 54 << main(8, 1);
    // The lanthanum and actinium placeholders sit in column 3 of the main table, and the element
    // after each (index 71 and 103) takes column 4.
    QTest::newRow("*La: stands for its row") << 56 << main(8, 3);
    QTest::newRow("Hf: after the lanthanides") << 71 << main(8, 4);
    QTest::newRow("Pt: period 6 triad") << 77 << main(8, 10);
    QTest::newRow("Au: period 6, second row") << 78 << main(9, 1);
    QTest::newRow("Rn: period 6 ends") << 85 << main(9, 8);
    QTest::newRow("**Ac: stands for its row") << 88 << main(10, 3);
    QTest::newRow("Rf: after the actinides") << 103 << main(10, 4);
    QTest::newRow("Ds: period 7 triad") << 109 << main(10, 10);
    QTest::newRow("Rg: period 7, second row") << 110 << main(11, 1);
    QTest::newRow("Uuo: last box") << 117 << main(11, 8);
    // The two f-block rows are laid out apart from the main table: cells are 720 twips apart from
    // x = 480, at y 7800 and 8640, each 730 by 571. The fourteenth cell therefore starts at 480 +
    // 720 * 13 = 9840.
    QTest::newRow("Ce: first lanthanide") << 57 << QRect(480, 7800, 730, 571);
    QTest::newRow("Lu: last lanthanide") << 70 << QRect(480 + 720 * 13, 7800, 730, 571);
    QTest::newRow("Th: first actinide") << 89 << QRect(480, 8640, 730, 571);
    QTest::newRow("Lr: last actinide") << 102 << QRect(480 + 720 * 13, 8640, 730, 571);
}

// Checks the layout rectangle, then the built widget's pixel geometry through toPixels, then its
// caption against the catalogue's fixed symbol.
void TestSelectionWindow::boxGeometry() {
    QFETCH(int, index);
    QFETCH(QRect, twips);
    QCOMPARE(SelectionLayout::boxRect(index), twips);

    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    QCOMPARE(form->elementBox(index)->geometry(), toPixels(twips));
    QCOMPARE(form->elementBox(index)->text(), ElementCatalogue::fixedSymbol(index));
}

// Two boxes with the same top-left corner would shrink the set. So a final count equal to
// kElementCount proves each corner is distinct, and every box must also fit inside the client
// area.
void TestSelectionWindow::everyBoxHasItsOwnCell() {
    QSet<QPair<int, int>> corners;
    for (int i = 0; i < kElementCount; ++i) {
        const QRect r = SelectionLayout::boxRect(i);
        corners.insert({r.left(), r.top()});
        QVERIFY2(
            QRect(0, 0, SelectionLayout::kClientWidth, SelectionLayout::kClientHeight).contains(r),
            qPrintable(QString::number(i)));
    }
    QCOMPARE(corners.size(), kElementCount);
}

void TestSelectionWindow::blockColours_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    // The four block colours as RGB: s light red, p light yellow, d cyan and f light green.
    const QColor s(255, 128, 128), p(255, 255, 128), d(0, 255, 255), f(128, 255, 128);
    QTest::newRow("H is s") << 0 << s;
    // Helium takes the s colour even though it stands in the noble-gas column, and the empty box
    // 112 still gets the p colour.
    QTest::newRow("He is s, not p") << 1 << s;
    QTest::newRow("Be is s") << 3 << s;
    QTest::newRow("B is p") << 4 << p;
    QTest::newRow("Ca is s") << 19 << s;
    QTest::newRow("Sc is d") << 20 << d;
    QTest::newRow("Zn is d") << 29 << d;
    QTest::newRow("Ga is p") << 30 << p;
    QTest::newRow("*La is d") << 56 << d;
    QTest::newRow("Ce is f") << 57 << f;
    QTest::newRow("Lu is f") << 70 << f;
    QTest::newRow("Hf is d") << 71 << d;
    QTest::newRow("Ra is s") << 87 << s;
    QTest::newRow("**Ac is d") << 88 << d;
    QTest::newRow("Lr is f") << 102 << f;
    QTest::newRow("Rg is d") << 110 << d;
    QTest::newRow("Uub is d") << 111 << d;
    QTest::newRow("empty 112 is p") << 112 << p;
    QTest::newRow("Uuo is p") << 117 << p;
}

void TestSelectionWindow::blockColours() {
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QCOMPARE(SelectionLayout::blockColour(index), colour);
    // The block colour replaces the loading colour even when the load ends early.
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    QCOMPARE(box(*form, index)->backgroundColour(), colour);
}

// Checks the fixed window shell: equal minimum and maximum sizes make it unresizable, its type is
// a tool window with only a close button, and delete-on-close is set.
void TestSelectionWindow::windowFrame() {
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Вибір елементів"));
    QCOMPARE(form->size(), QSize(732, 665));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    // Masking with WindowType_Mask compares the window type alone, ignoring the hint bits tested
    // below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(form->defaultButton()->text(), QStringLiteral("Задати пареметри по замовчуванню"));
    QCOMPARE(form->clearButton()->text(), QStringLiteral("Очистити все"));
    QCOMPARE(form->storeNameButton()->parentWidget(), form->adminNameFrame());
    QCOMPARE(form->adminNameFrame()->title(), QStringLiteral("Ім'я адміністратора"));
    QCOMPARE(form->axisLabel(7)->text(), QStringLiteral("VIII"));
    QCOMPARE(form->axisLabel(7)->width(), 193);
}

// Boxes 112, 114 and 116 are disabled and blank. Neither a click nor setChecked may tick them or
// their catalogue entries, and the store must see no write at all.
void TestSelectionWindow::emptyBoxesCannotBeTicked() {
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    for (const int index : {112, 114, 116}) {
        QAbstractButton* b = form->elementBox(index);
        QVERIFY(!b->isEnabled());
        QVERIFY(b->text().isEmpty());
        QTest::mouseClick(b, Qt::LeftButton);
        b->setChecked(true);  // even when set from code
        QVERIFY(!b->isChecked());
        QVERIFY(!(*m_catalogue)[index].selected);
    }
    QVERIFY(m_store->log.isEmpty());
}

void TestSelectionWindow::tickedBoxesReadableAndPressedIn_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("H on the s colour") << 0;
    QTest::newRow("B on the p colour") << 4;
    QTest::newRow("Fe on the d colour") << 25;
    QTest::newRow("Ce on the f colour") << 57;
}

void TestSelectionWindow::tickedBoxesReadableAndPressedIn() {
    QFETCH(int, index);
    SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    QAbstractButton* b = form->elementBox(index);
    // Grabbed before ticking, so the raised look can be compared with the pressed one.
    const QImage raised = b->grab().toImage();
    b->setChecked(true);
    QVERIFY((*m_catalogue)[index].selected);
    const QImage pressed = b->grab().toImage();

    // Inside the 2-pixel 3D edge, in the image's device pixels.
    const int edge = qCeil(3 * pressed.devicePixelRatio());
    const QRect inside = pressed.rect().adjusted(edge, edge, -edge, -edge);
    // The inset top-left pixel is taken as the fill, which must still be the block colour once the
    // box is ticked.
    const QColor fill = pressed.pixelColor(inside.topLeft());
    QCOMPARE(fill, SelectionLayout::blockColour(index));
    const QColor caption = darkest(pressed, inside);
    // 4.5 : 1 is the WCAG minimum contrast for normal-size text.
    QVERIFY2(contrast(caption, fill) >= 4.5,
             qPrintable(QStringLiteral("caption %1 on %2: %3 : 1")
                            .arg(caption.name(), fill.name())
                            .arg(contrast(caption, fill), 0, 'f', 2)));
    // Still told apart from an unticked box by its caption, not only its edge.
    QVERIFY(caption != darkest(raised, inside));

    // Pressed in: dark edge top and left, light bottom and right; raised the other way.
    const int midX = pressed.width() / 2;
    const int midY = pressed.height() / 2;
    // Grey level of the first point minus that of the second, which is negative when the first is
    // darker.
    const auto edges = [](const QImage& image, int x1, int y1, int x2, int y2) {
        return qGray(image.pixel(x1, y1)) - qGray(image.pixel(x2, y2));
    };
    // Pressed means the left edge is darker than the right and the top darker than the bottom. The
    // raised image must have its left side lighter than its right.
    QVERIFY(edges(pressed, 0, midY, pressed.width() - 1, midY) < 0);
    QVERIFY(edges(pressed, midX, 0, midX, pressed.height() - 1) < 0);
    QVERIFY(edges(raised, 0, midY, raised.width() - 1, midY) > 0);
}

void TestSelectionWindow::buttonsArePeach() {
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    // Each of the three push buttons is sampled at two points inside its 3D edge, the middle of
    // the left side and the top-right corner. Both must be exactly this colour.
    const QColor peach(255, 224, 192);
    for (QPushButton* button :
         {form->defaultButton(), form->clearButton(), form->storeNameButton()}) {
        const QImage face = button->grab().toImage();
        // Left of the centred caption, inside the 3D edge.
        const int edge = qCeil(3 * face.devicePixelRatio());
        QCOMPARE(face.pixelColor(edge, face.height() / 2), peach);
        QCOMPARE(face.pixelColor(face.width() - 1 - edge, edge), peach);
    }
}

void TestSelectionWindow::periodDigitsCentred_data() {
    QTest::addColumn<int>("period");
    for (int period = 1; period <= 7; ++period)
        QTest::newRow(qPrintable(QStringLiteral("period %1").arg(period))) << period;
}

void TestSelectionWindow::periodDigitsCentred() {
    QFETCH(int, period);
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    // Axis labels 8 to 14 carry the period digits 1 to 7, so period 1 uses label 8.
    QLabel* label = form->axisLabel(period + 7);
    const QImage image = label->grab().toImage();
    // The thin border still runs round the whole label.
    for (const QPoint edge :
         {QPoint(image.width() / 2, 0), QPoint(image.width() / 2, image.height() - 1),
          QPoint(0, image.height() / 2), QPoint(image.width() - 1, image.height() / 2)})
        QVERIFY2(qGray(image.pixel(edge)) < 128,
                 qPrintable(QStringLiteral("border at %1,%2").arg(edge.x()).arg(edge.y())));
    // Digits are searched two logical pixels in from the outside, so the border checked above is
    // not taken for ink.
    const int edge = qCeil(2 * image.devicePixelRatio());
    const QPair<int, int> ink = inkRows(image, image.rect().adjusted(edge, edge, -edge, -edge));
    QVERIFY(ink.first >= 0);
    const double inkMiddle = (ink.first + ink.second) / 2.0;
    // The ink's middle row must lie within 2.5 rows of the label's centre row. In a label 41 high
    // the centre is 20, so ink on rows 14..27 (middle 20.5) passes.
    QVERIFY2(qAbs(inkMiddle - (image.height() - 1) / 2.0) <= 2.5,
             qPrintable(QStringLiteral("digit rows %1..%2 in a label %3 high")
                            .arg(ink.first)
                            .arg(ink.second)
                            .arg(image.height())));
}

void TestSelectionWindow::controlsSpeakToScreenReaders() {
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    const QSet<QAccessible::Role> usable = {QAccessible::CheckBox, QAccessible::Button,
                                            QAccessible::EditableText};
    QList<QWidget*> controls;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Only controls a keyboard user can reach count: enabled, focusable and not hidden.
        if (w->isEnabled() && w->focusPolicy() != Qt::NoFocus && !w->isHidden()) controls << w;
    }
    // The three empty boxes are disabled, so every other element box counts, plus the name field
    // and three push buttons.
    QCOMPARE(controls.size(), kElementCount - 3 + 4);  // boxes, Text1 and three buttons
    for (QWidget* control : controls) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), control->metaObject()->className());
        QVERIFY2(usable.contains(iface->role()), qPrintable(name));
        // Editable text needs no action, but each checkbox and button must offer at least one
        // named action.
        if (iface->role() != QAccessible::EditableText) {
            QVERIFY2(iface->actionInterface(), qPrintable(name));
            QVERIFY2(!iface->actionInterface()->actionNames().isEmpty(), qPrintable(name));
        }
    }

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->adminNameField());
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Ім'я адміністратора"));
    QAccessibleInterface* hydrogen = QAccessible::queryAccessibleInterface(form->elementBox(0));
    QCOMPARE(hydrogen->role(), QAccessible::CheckBox);
    QCOMPARE(hydrogen->text(QAccessible::Name), QStringLiteral("H"));
    // The name read from the data file is what the pointer's tip shows too.
    QCOMPARE(hydrogen->text(QAccessible::Description), form->elementBox(0)->toolTip());
    QVERIFY(!hydrogen->text(QAccessible::Description).isEmpty());
}

void TestSelectionWindow::screenReaderTicksABox() {
    SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    // Index 25 is iron. Its accessible toggle must tick the widget, set the accessible checked
    // state, flag the catalogue entry and leave exactly key "25" in the store.
    QAccessibleInterface* iron = QAccessible::queryAccessibleInterface(form->elementBox(25));
    QVERIFY(iron && iron->actionInterface());
    QVERIFY(!iron->state().checked);
    iron->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // QTRY_VERIFY keeps the event loop running while it polls, so a toggle that arrives through
    // posted events is still seen.
    QTRY_VERIFY(form->elementBox(25)->isChecked());
    QVERIFY(iron->state().checked);
    QVERIFY((*m_catalogue)[25].selected);
    QCOMPARE(m_store->elementKeys(), QStringList{QStringLiteral("25")});
}

void TestSelectionWindow::load_data() {
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("storedKeys");  // empty: no "Elements" section
    QTest::addColumn<QList<int>>("ticked");
    // slot is the box whose tooltip, "tag" property and catalogue name are checked against name
    // and pronunciation.
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pronunciation");

    // Keys are box indices: 0 for hydrogen, 25 for iron and 56 for the lanthanum placeholder.
    const QStringList someKeys{"0", "25", "56"};
    QTest::newRow("stored keys tick their boxes")
        << "valid_first_five.DATA~" << someKeys << QList<int>{0, 25, 56} << 1 << "Гелій"
        << "гелій";
    QTest::newRow("no Elements section: nothing ticked")
        << "valid_first_five.DATA~" << QStringList() << QList<int>{} << 4 << "Бор"
        << "бор";
    // With no decoded text the stored keys are not ticked, and slot 0 is left with an empty name.
    QTest::newRow("nothing decoded: load ends before the selection")
        << "" << someKeys << QList<int>{} << 0 << ""
        << "";
    QTest::newRow("line without slash leaves its slot empty")
        << "line_without_slash.DATA~" << someKeys << QList<int>{0, 25, 56} << 1 << ""
        << "";
    QTest::newRow("next line after one without slash is the next slot")
        << "line_without_slash.DATA~" << someKeys << QList<int>{0, 25, 56} << 2 << "Літій"
        << "літій";
    // A line is split at its first slash only, so the pronunciation keeps the later slashes.
    QTest::newRow("several slashes split at the first")
        << "several_slashes.DATA~" << someKeys << QList<int>{0, 25, 56} << 0 << "Гідроген"
        << "аш/ейч/";
    QTest::newRow("no slash in any line: names empty, selection loads")
        << "no_slash_in_any_line.DATA~" << someKeys << QList<int>{0, 25, 56} << 0 << ""
        << "";
    // A slash line past the last slot still names box 117, but stops the load before any stored
    // key is ticked.
    QTest::newRow("slash line beyond the last slot ends the load")
        << "slash_line_beyond_last_slot.DATA~" << someKeys << QList<int>{} << 117 << "Елемент 118"
        << "вимова 118";
}

void TestSelectionWindow::load() {
    QFETCH(QString, dataFile);
    QFETCH(QStringList, storedKeys);
    QFETCH(QList<int>, ticked);
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QString, pronunciation);

    // The qualified call runs MemorySettingsStore's own writeSetting directly, bypassing virtual
    // dispatch to any override in RecordingStore.
    for (const QString& key : storedKeys)
        m_store->MemorySettingsStore::writeSetting("Elements", key, "1");
    // Only a hash of the name is stored, so the name field must stay empty after loading.
    m_store->writeSetting("Admin", "Name", AdminName::hashOf(QStringLiteral("вчитель")));
    // Clears the seeding entries, so the log afterwards holds only what the window itself did.
    m_store->log.clear();

    const SelectionWindow* form = makeForm(dataFile);
    QVERIFY(form);
    QCOMPARE(tickedBoxes(*form), ticked);
    for (int i = 0; i < kElementCount; ++i) {
        QCOMPARE((*m_catalogue)[i].selected, ticked.contains(i));
        // Ticked boxes draw their caption in the ticked colour and all others in black.
        const QColor caption =
            ticked.contains(i) ? SelectionLayout::tickedCaptionColour() : QColor(Qt::black);
        QCOMPARE(box(*form, i)->captionColour(), caption);
    }
    QCOMPARE(form->elementBox(slot)->toolTip(), name);
    QCOMPARE(form->elementBox(slot)->property("tag").toString(), pronunciation);
    QCOMPARE((*m_catalogue)[slot].name, name);
    // Ticking from the store writes the same keys again and never removes one.
    for (const QString& entry : std::as_const(m_store->log))
        QVERIFY(entry.startsWith("write Elements/"));
    // The comparison expects the store's keys in sorted order, so the expected list is sorted too.
    QStringList keysAfter = storedKeys;
    keysAfter.sort();
    QCOMPARE(m_store->elementKeys(), keysAfter);
    // The store holds only a hash: the field has nothing to show.
    QVERIFY(form->adminNameField()->text().isEmpty());
}

void TestSelectionWindow::openingShowsTheSharedCatalogue() {
    // The main window ticked Na in the catalogue before the window opened.
    (*m_catalogue)[10].selected = true;
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    // The box follows the catalogue flag set before construction, even though the store is empty
    // here.
    QVERIFY(form->elementBox(10)->isChecked());
    QCOMPARE(form->elementBox(2)->toolTip(), QStringLiteral("Літій"));

    // and the window's ticks are what the test engine reads.
    QTest::mouseClick(form->elementBox(7), Qt::LeftButton);
    QVERIFY((*m_catalogue)[7].selected);
}

void TestSelectionWindow::ticking_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("tick writes the key") << 5 << 1 << true;
    QTest::newRow("tick, untick leaves no key") << 5 << 2 << false;
    QTest::newRow("tick, untick, tick leaves one key") << 5 << 3 << true;
    QTest::newRow("an f-row box ticks too") << 60 << 1 << true;
    QTest::newRow("the last box ticks") << 117 << 3 << true;
}

void TestSelectionWindow::ticking() {
    QFETCH(int, index);
    QFETCH(int, clicks);
    QFETCH(bool, ticked);

    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    // Each click flips the box once, so odd counts end ticked and even counts end unticked.
    for (int c = 0; c < clicks; ++c) QTest::mouseClick(form->elementBox(index), Qt::LeftButton);

    QCOMPARE(form->elementBox(index)->isChecked(), ticked);
    QCOMPARE((*m_catalogue)[index].selected, ticked);
    const QColor caption = ticked ? SelectionLayout::tickedCaptionColour() : QColor(Qt::black);
    QCOMPARE(box(*form, index)->captionColour(), caption);
    // An empty Elements section comes back as no value at all, so an untick must leave nothing
    // rather than an empty list.
    const std::optional<SettingsRows> rows = m_store->listSettings("Elements");
    if (ticked) {
        QVERIFY(rows.has_value());
        QCOMPARE(*rows, (SettingsRows{{QString::number(index), QStringLiteral("1")}}));
    } else {
        QVERIFY(!rows.has_value());
    }
    // One log entry per click: a write for each tick and a remove for each untick.
    QCOMPARE(m_store->log.size(), clicks);
}

// Clear-all with nothing ticked must not touch the store: it must not remove keys that are not
// there.
void TestSelectionWindow::clearAllWithNothingTickedTouchesNothing() {
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    QTest::mouseClick(form->clearButton(), Qt::LeftButton);
    QVERIFY(m_store->log.isEmpty());
    QVERIFY(tickedBoxes(*form).isEmpty());
}

void TestSelectionWindow::clearAllRemovesTickedKeys() {
    for (const char* key : {"3", "40", "100"}) m_store->writeSetting("Elements", key, "1");
    m_store->log.clear();
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    QCOMPARE(tickedBoxes(*form), (QList<int>{3, 40, 100}));

    QTest::mouseClick(form->clearButton(), Qt::LeftButton);
    QVERIFY(tickedBoxes(*form).isEmpty());
    // The section must be gone entirely. In the log, the first three entries are the load writing
    // the seeded keys again, so the comparison below skips them.
    QVERIFY(!m_store->listSettings("Elements").has_value());
    // Removed in ascending box order, and nothing else.
    QCOMPARE(m_store->log.mid(3),
             (QStringList{"remove Elements/3", "remove Elements/40", "remove Elements/100"}));
}

void TestSelectionWindow::defaultSelection_data() {
    QTest::addColumn<QStringList>("before");
    QTest::newRow("nothing selected") << QStringList();
    QTest::newRow("other elements selected") << QStringList{"2", "57", "117"};
    // Keys 0, 25 and 81 are defaults and 90 is not, so this row covers both a re-ticked default
    // and a replaced key.
    QTest::newRow("some defaults already selected") << QStringList{"0", "25", "81", "90"};
}

void TestSelectionWindow::defaultSelection() {
    QFETCH(QStringList, before);
    for (const QString& key : before) m_store->writeSetting("Elements", key, "1");
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    // Clears the load's rewrites of the seeded keys, so the log starts at the button press.
    m_store->log.clear();

    QTest::mouseClick(form->defaultButton(), Qt::LeftButton);

    const QStringList defaults = defaultKeysInTableOrder();
    QStringList sortedDefaults = defaults;
    // Sorted as strings, so "10" comes before "4"; the int list built below is sorted again in
    // numeric order.
    sortedDefaults.sort();
    QCOMPARE(m_store->elementKeys(), sortedDefaults);
    const SettingsRows rows = m_store->listSettings("Elements").value_or(SettingsRows{});
    for (const SettingsRow& row : rows) QCOMPARE(row.second, "1");
    QList<int> expected;
    for (const QString& key : sortedDefaults) expected << key.toInt();
    // Numeric order, to match the ascending index order of tickedBoxes.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(tickedBoxes(*form), expected);

    // Clear first (so a default that was ticked is removed and written again),
    // then the defaults in table order.
    QStringList expectedLog;
    QList<int> removed;
    for (const QString& key : before) removed << key.toInt();
    // Removals follow ascending box order, whatever order the keys were seeded in.
    std::sort(removed.begin(), removed.end());
    for (const int i : removed) expectedLog << QStringLiteral("remove Elements/%1").arg(i);
    for (const QString& key : defaults) expectedLog << QStringLiteral("write Elements/") + key;
    QCOMPARE(m_store->log, expectedLog);
}

void TestSelectionWindow::adminName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nearMiss");  // must not match
    // An empty name must leave the stored value empty, so that even a single space does not match.
    QTest::newRow("empty name") << ""
                                << " ";
    QTest::newRow("spaces kept around and inside") << "  Марія Петрівна "
                                                   << "Марія Петрівна";
    QTest::newRow("letter case kept") << "Vchytel"
                                      << "vchytel";
}

void TestSelectionWindow::adminName() {
    QFETCH(QString, typed);
    QFETCH(QString, nearMiss);
    // A previous name is stored first, so the test can check that the new one replaces it.
    m_store->writeSetting("Admin", "Name", AdminName::hashOf(QStringLiteral("7391")));
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    QVERIFY(form->adminNameField()->text().isEmpty());

    form->adminNameField()->setText(typed);
    QTest::mouseClick(form->storeNameButton(), Qt::LeftButton);

    // Exactly one information message confirms the store, whatever was typed.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Information);
    QCOMPARE(m_messages[0].title, QStringLiteral("Chemarin"));
    QCOMPARE(m_messages[0].text, QStringLiteral("Ім'я адміністратора задано."));

    const QString stored = m_store->readSetting("Admin", "Name");
    if (typed.isEmpty()) {
        QVERIFY(stored.isEmpty());
    } else {
        // Passes the store as const, so the check can only read it.
        QVERIFY(AdminName::matches(std::as_const(*m_store), typed));
        // The trimmed name must not appear in the stored text, so what is stored is not the plain
        // name.
        QVERIFY(!stored.contains(typed.trimmed()));
    }
    QVERIFY(!AdminName::matches(std::as_const(*m_store), nearMiss));
    // The earlier name no longer matches once the new one is stored.
    QVERIFY(!AdminName::matches(std::as_const(*m_store), QStringLiteral("7391")));
}

void TestSelectionWindow::adminNameRefusedByStore() {
    SelectionWindow* form = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(form);
    // Set after the window is built, so only the name store meets the refusal.
    m_store->refuseChanges = true;
    form->adminNameField()->setText(QStringLiteral("новий"));
    // Called directly rather than through the button. The refusal must give one warning instead of
    // the success text.
    form->storeAdminName();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
    QVERIFY(m_messages[0].text != QStringLiteral("Ім'я адміністратора задано."));
}

void TestSelectionWindow::reloadGivesIdenticalWindow() {
    for (const char* key : {"0", "25"}) m_store->writeSetting("Elements", key, "1");
    QPointer<SelectionWindow> first = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(first);
    // The first window's image is the reference for both a rebuilt window and a reloaded one.
    const QImage before = first->grab().toImage();

    // Closing destroys the window; opening again builds and loads a new one.
    first->close();
    // QTRY polls while the event loop runs the deferred deletion that delete-on-close schedules.
    QTRY_VERIFY(first.isNull());
    SelectionWindow* second = makeForm(QStringLiteral("valid_first_five.DATA~"));
    QVERIFY(second);
    QCOMPARE(second->grab().toImage(), before);

    // Running the load again on the same window changes nothing either.
    second->load();
    QCOMPARE(second->grab().toImage(), before);
    // Labels 11 to 14 (periods 4 to 7) span two table rows and carry one line break, while labels
    // 8 to 10 carry none. Either way the trimmed text is the period number.
    for (int k = 8; k <= 14; ++k) {
        const QString caption = second->axisLabel(k)->text();
        QCOMPARE(caption.count(QLatin1Char('\n')), k >= 11 ? 1 : 0);
        QCOMPARE(caption.trimmed(), QString::number(k - 7));
    }
}

void TestSelectionWindow::periodWordRunsUpwards() {
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    const QImage image = form->backgroundImage();
    // Inside the corner cell, clear of its border lines at x = 32 and y = 8.
    const QRect cell(34, 10, 38, 45);
    QRect ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Every dark pixel is united into one bounding rectangle.
            if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    // Text turned on its side is much taller than wide, so a bounding box more than twice as tall
    // as wide shows the word runs vertically.
    QVERIFY2(ink.height() > 2 * ink.width(),
             qPrintable(QStringLiteral("ink %1x%2").arg(ink.width()).arg(ink.height())));
}

void TestSelectionWindow::cellBorders_data() {
    QTest::addColumn<int>("segment");  // 1-based
    QTest::addColumn<QLineF>("line");
    QTest::newRow("1: corner, left") << 1 << QLineF(480, 120, 480, 840);
    QTest::newRow("2: corner, top") << 2 << QLineF(480, 120, 1080, 120);
    QTest::newRow("3: under group III") << 3 << QLineF(3000, 855, 3000, 1440);
    QTest::newRow("8: under group VIII") << 8 << QLineF(7800, 855, 7800, 1440);
    QTest::newRow("9: beside He, left") << 9 << QLineF(9720, 840, 9720, 2640);
    QTest::newRow("10: beside He, right") << 10 << QLineF(10685.25, 840, 10685.25, 2640);
    QTest::newRow("12: beside Kr") << 12 << QLineF(10685.25, 3240, 10685.25, 3840);
    QTest::newRow("14: beside Xe") << 14 << QLineF(10685.25, 4440, 10685.25, 5040);
    QTest::newRow("15: beside Rn") << 15 << QLineF(9720, 5640, 9720, 6240);
    QTest::newRow("17: beside Uuo") << 17 << QLineF(9720, 6840, 9720, 7455);
    QTest::newRow("19: over period 2") << 19 << QLineF(8775, 1440, 10695, 1440);
    QTest::newRow("20: over period 3") << 20 << QLineF(8775, 2040, 10695, 2040);
    QTest::newRow("21: under the table") << 21 << QLineF(8775, 7455, 10695, 7455);
}

// The layout must give exactly 21 segments. Each checked segment's centre, divided by 15, must
// land on a black background pixel: segment 1's centre (480, 480) is pixel (32, 32).
void TestSelectionWindow::cellBorders() {
    QFETCH(int, segment);
    QFETCH(QLineF, line);
    const QList<QLineF> segments = SelectionLayout::cellBorderSegments();
    QCOMPARE(segments.size(), 21);
    QCOMPARE(segments.at(segment - 1), line);

    // Drawn black on the background, halfway along.
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    const QPointF middle = line.center() / 15.0;
    const QImage& image = form->backgroundImage();
    // int() truncates, so a centre at 10685.25 / 15 ≈ 712.35 samples column 712.
    QCOMPARE(QColor(image.pixel(int(middle.x()), int(middle.y()))), QColor(Qt::black));
}

void TestSelectionWindow::tilePositions_data() {
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Columns and rows needed to cover the size with 3075 by 2850 tiles: 10980 / 3075 ≈ 3.6 gives
    // 4 columns, and 9975 / 2850 = 3.5 gives 4 rows.
    QTest::newRow("client area") << QSizeF(10980, 9975) << 4 << 4;
    QTest::newRow("window with its frame") << QSizeF(11070, 10350) << 4 << 4;
    // 6150 is exactly two tile widths and 5700 exactly two heights, yet three of each are
    // expected: one tile more than a plain ceiling.
    QTest::newRow("exact multiple gets one more") << QSizeF(6150, 5700) << 3 << 3;
    QTest::newRow("smaller than one tile") << QSizeF(100, 100) << 1 << 1;
    QTest::newRow("wide and low") << QSizeF(9300, 2000) << 4 << 1;
}

void TestSelectionWindow::tilePositions() {
    QFETCH(QSizeF, window);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const QSizeF tile(3075, 2850);
    const QList<QPointF> positions = SelectionLayout::tilePositions(window, tile);
    QCOMPARE(positions.size(), columns * rows);
    // Positions run column by column, with all rows of column 1 first; each sits at ((i - 1) *
    // 3075, (j - 1) * 2850).
    int k = 0;
    for (int i = 1; i <= columns; ++i) {
        for (int j = 1; j <= rows; ++j) {
            QCOMPARE(positions.at(k++), QPointF((i - 1) * 3075.0, (j - 1) * 2850.0));
        }
    }
    // Whatever the count, the tiles together reach at least the far edges of the size.
    QVERIFY(columns * tile.width() >= window.width());
    QVERIFY(rows * tile.height() >= window.height());
}

void TestSelectionWindow::windowBackgroundIsTiled() {
    const SelectionWindow* form = makeForm(QString());
    QVERIFY(form);
    // Sixteen tiles means four columns by four rows. Command k sits at column k / 4 and row k % 4,
    // so k = 6 is at (3075, 5700).
    QCOMPARE(form->tileCount(), 16);
    QCOMPARE(int(form->tileCommands().size()), 16);
    for (int k = 0; k < 16; ++k) {
        const BackgroundTile& painter = form->tileCommands().at(k);
        QCOMPARE(painter.m_x, float((k / 4) * 3075));
        QCOMPARE(painter.m_y, float((k % 4) * 2850));
        // Every command shares the one holder widget that carries the tile picture.
        QCOMPARE(painter.m_holder, form->tileHolder());
    }

    // Away from lines and text the background is the tile, repeated from (0, 0)
    // out to the far corner.
    const QImage tile = form->tileHolder()->pixmap().toImage();
    // 3075 by 2850 twips is 205 by 190 pixels.
    QCOMPARE(tile.size(), QSize(205, 190));
    const QImage& image = form->backgroundImage();
    // The samples include the tile's last pixel (204, 189), the first pixel of the next tile (205,
    // 190) and the window's far corner (731, 664). Each must equal the tile pixel at the same
    // position modulo the tile size.
    for (const QPoint p : {QPoint(2, 2), QPoint(204, 189), QPoint(205, 190), QPoint(450, 400),
                           QPoint(731, 664), QPoint(20, 600)}) {
        QCOMPARE(QColor(image.pixel(p)), QColor(tile.pixel(p.x() % 205, p.y() % 190)));
    }
}

void TestSelectionWindow::painterWithoutPicturePaintsNothing() {
    Canvas canvas;
    canvas.resize(40, 40);
    canvas.setBackground(Qt::white);

    QLabel noPicture;
    BackgroundTile painter;
    // A holder label without a pixmap must leave the canvas untouched.
    painter.place(0, 0, &noPicture);
    painter.paint(canvas);
    QCOMPARE(canvas.pixelAt(5, 5), QColor(Qt::white));

    QPixmap red(4, 4);
    red.fill(Qt::red);
    QLabel picture;
    picture.setPixmap(red);
    painter.place(150, 300, &picture);  // twips: (10, 20) px
    painter.paint(canvas);
    // The 4 by 4 red picture covers pixels 10..13 across and 20..23 down, while the neighbouring
    // columns 9 and 14 stay white.
    QCOMPARE(canvas.pixelAt(10, 20), QColor(Qt::red));
    QCOMPARE(canvas.pixelAt(13, 23), QColor(Qt::red));
    QCOMPARE(canvas.pixelAt(9, 20), QColor(Qt::white));
    QCOMPARE(canvas.pixelAt(14, 20), QColor(Qt::white));
}

void TestSelectionWindow::opensWithTheKeyboard() {
    QWidget mainWindow;  // the test window it opens over
    mainWindow.show();
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    SelectionWindow* form = makeForm(QString());
    // bringUp must both activate the window and give keyboard focus to the first element box.
    form->bringUp();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), form->elementBox(0));
}

void TestSelectionWindow::keyboardComesBackAfterTheNameBox() {
    QWidget mainWindow;
    mainWindow.show();
    SelectionWindow* form = makeForm(QString());
    form->bringUp();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // While the box is up the window manager hands the keyboard to the main window.
    m_messageBoxes.onShown = [&mainWindow] {
        mainWindow.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &mainWindow);
    };
    // Called directly: the confirmation must be parented to the window, and once the box closes
    // the window must be active again with focus back in the name field.
    form->storeAdminName();
    m_messageBoxes.onShown = nullptr;
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].parent, form);
    QTRY_COMPARE(QApplication::activeWindow(), form);
    QCOMPARE(QApplication::focusWidget(), form->adminNameField());
}

void TestSelectionWindow::iconifiedWindowComesBack() {
    SelectionWindow* form = makeForm(QString());
    // With no minimize button, the window must undo a minimize request by itself and stay visible.
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    form->bringUp();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!form->isMinimized());
    QVERIFY(form->isVisible());

    // Hidden, then asked for again ("Параметри" once more): shown and in front.
    form->hide();
    form->bringUp();
    QVERIFY(form->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(form));
}

void TestSelectionWindow::altF4ClosesOnlyThisWindow() {
    QWidget mainWindow;
    mainWindow.show();
    SelectionWindow* form = makeForm(QString());
    form->bringUp();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Sent to the focused widget inside the window: only this window may close, while the main
    // window stays visible.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
    QTRY_VERIFY(m_form.isNull());  // closed, and deleted on close
    QVERIFY(mainWindow.isVisible());
}

// Generates main(), creating the application object that the widget tests need.
QTEST_MAIN(TestSelectionWindow)
#include "tst_selectionwindow.moc"
