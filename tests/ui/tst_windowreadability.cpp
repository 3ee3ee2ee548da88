// Every window that paints its own background keeps its text readable on any
// desktop theme, and its text fits its places at any desktop text size.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "catalogue.h"
#include "desktopfakes.h"
#include "fakemessageboxes.h"
#include "fakeviewerdialogs.h"
#include "resultsjournal.h"
#include "resultsviewer.h"
#include "selectionwindow.h"
#include "settingsstore.h"
#include "signindialog.h"
#include "testwindowharness.h"
#include "textscale.h"

namespace {

enum class Theme { Default, Dark, HighContrast };

// Switches the whole application to one of three looks. The first call stores the palette and
// style the application had then. Default puts both back, resetting the style only if it changed.
// The other two themes switch to Fusion and install a fresh palette in which only the listed roles
// are set.
void applyTheme(Theme theme) {
    // Static locals are set once, on the first call, before that call changes anything. Whichever
    // theme comes first, "original" is the application's own palette.
    static const QPalette original = QApplication::palette();
    static const QString originalStyle = QApplication::style()->name();
    if (theme == Theme::Default) {
        if (QApplication::style()->name() != originalStyle) QApplication::setStyle(originalStyle);
        QApplication::setPalette(original);
        return;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    if (theme == Theme::Dark) {
        const QColor window(53, 53, 53);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(35, 35, 35));
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::Highlight, QColor(42, 130, 218));
        p.setColor(QPalette::HighlightedText, Qt::black);
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, Qt::white);
    } else {
        // High contrast: every background role is black, every text role white, and the highlight
        // yellow with black text on it.
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button,
                          QPalette::AlternateBase, QPalette::ToolTipBase})
            p.setColor(role, Qt::black);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                          QPalette::ToolTipText, QPalette::BrightText})
            p.setColor(role, Qt::white);
        p.setColor(QPalette::Highlight, QColor(255, 255, 0));
        p.setColor(QPalette::HighlightedText, Qt::black);
    }
    QApplication::setPalette(p);
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(const QColor& c) {
    // Converts one 0–255 sRGB channel to linear light. For example, 0 gives 0 and 255 gives 1.0;
    // small values use the straight 1/12.92 segment.
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
// The ratio lies between 1 (equal colours) and 21. White on black gives (1 + 0.05) / (0 + 0.05) =
// 21. The order of the arguments does not matter.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text with what is behind it, read off the picture: the
// background is the commonest colour in the text's rectangle, the text the
// pixel standing out most from it.
double textContrast(const QImage& image, const QRect& rect) {
    // Counts how often each colour occurs inside the part of the rectangle that lies within the
    // image. A rectangle wholly outside leaves the hash empty, so the result is 1 and the 4.5
    // check fails.
    QHash<QRgb, int> counts;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    // The background is the most frequent colour. On a tie, the colour the hash happens to yield
    // first wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    // Starts at 1, the ratio of a colour with itself, so an area of one flat colour returns 1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(background)));
    return best;
}

// Where a widget draws its text, in its own coordinates; empty when it shows none.
QRect textRect(const QWidget* w) {
    QString text;
    Qt::Alignment align = Qt::AlignCenter;
    QRect inside = w->rect();
    // For a group box, the title rectangle comes from the style rather than from font metrics.
    // Like every other case, it is shrunk by one pixel on each side.
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        return w->style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
            .adjusted(1, 1, -1, -1);
    }
    // Labels place their trimmed text by their own alignment within the contents rectangle.
    // Buttons centre their text in the whole widget. Line edits use their face inset by 3 pixels,
    // or nothing when empty.
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        text = label->text().trimmed();
        align = label->alignment();
        inside = label->contentsRect();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (const auto* field = qobject_cast<const QLineEdit*>(w)) {
        // Inside the frame: the field's face and its text.
        return field->text().isEmpty() ? QRect() : field->rect().adjusted(3, 3, -3, -3);
    }
    // An empty result tells the caller to skip this widget.
    if (text.isEmpty()) return {};
    // The single-line bounding size of the text in the widget's font, placed where the alignment
    // puts it inside "inside".
    const QSize size = w->fontMetrics().boundingRect(text).size();
    return QStyle::alignedRect(Qt::LeftToRight, align, size, inside).adjusted(1, 1, -1, -1);
}

// One window of the program with what it needs around it.
struct Scene {
    // Members are destroyed in reverse order, so "window" goes first. It dies while the store,
    // fakes, catalogue, journal and harness it was built with still exist.
    QTemporaryDir dir;
    MemorySettingsStore store;
    FakeHelpViewer help;
    FakePause pause;
    RecordingOpacity opacity;
    FakeMessageBoxes messages;
    FakeViewerDialogs viewerDialogs;
    ElementCatalogue catalogue;
    std::unique_ptr<ResultsJournal> journal;
    std::unique_ptr<TestWindowHarness> test;
    std::unique_ptr<QWidget> window;

    // "sign-in", "selection" and "test" pick those windows; any other name builds the results
    // viewer at 800x600.
    explicit Scene(const QString& name) {
        if (name == "sign-in") {
            journal = std::make_unique<ResultsJournal>(dir.path());
            auto dialog = std::make_unique<SignInDialog>(
                SignInDialog::Services{store, help, pause, opacity, messages, *journal});
            dialog->classField()->setText(QStringLiteral("7-А"));
            window = std::move(dialog);
        } else if (name == "selection") {
            window =
                std::make_unique<SelectionWindow>(DecodedElementText{}, catalogue, store, messages);
            // Closing must not delete the window, since the unique_ptr already owns it and would
            // delete it a second time.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            static_cast<SelectionWindow*>(window.get())->elementBox(0)->setChecked(true);
        } else if (name == "test") {
            // Mid-test, with a typed answer, the administrator's buttons and a grade.
            test = std::make_unique<TestWindowHarness>(
                QStringList{"0", "1", "10", "5"},
                QList<ScriptedTask>{{TaskKind::AskName, 4}, {TaskKind::AskSymbol, 1}});
            // The form is loaded but the harness's start() is not called. The scene then drives
            // one answer and leaves a second one typed.
            test->form->load();
            test->form->showAdminButtons();
            test->form->resize(1280, 1024);
            test->type("Карбон");
            test->key(Qt::Key_Return, "\r");
            test->type("H");
            // Ownership of the form moves from the harness to the scene, so the harness no longer
            // holds it.
            window.reset(test->form.release());
        } else {
            window = std::make_unique<ResultsViewer>(viewerDialogs, messages);
            window->resize(800, 600);
        }
        window->show();
        // The text as typed, not selected: selection colours are the theme's own pair.
        if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("Text1"))) field->deselect();
    }
};

// Collects the visible labels, buttons, group boxes and line edits that belong to this top-level
// window. Widgets of other windows parented under it are excluded.
QList<QWidget*> textWidgets(QWidget* window) {
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window) continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w))
            found << w;
    }
    return found;
}

QString describe(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text().trimmed();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return w->objectName();
}

}  // namespace

// Needed so Theme can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Theme)

class TstWindowReadability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The theme and font are application-wide, so each test function puts both back before the
    // next one runs.
    void cleanup() {
        applyTheme(Theme::Default);
        QApplication::setFont(m_font);
    }

    void textStandsOutOnEveryTheme_data();
    void textStandsOutOnEveryTheme();
    void textFitsAtEveryDesktopSize_data();
    void textFitsAtEveryDesktopSize();

private:
    // The application font as it was when the test object was created, before any row changed it.
    const QFont m_font = QApplication::font();
};

void TstWindowReadability::textStandsOutOnEveryTheme_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<Theme>("theme");
    // Four windows times three themes gives twelve rows.
    for (const char* window : {"sign-in", "selection", "viewer", "test"}) {
        QTest::addRow("%s, default theme", window) << QString(window) << Theme::Default;
        QTest::addRow("%s, dark theme", window) << QString(window) << Theme::Dark;
        QTest::addRow("%s, high contrast", window) << QString(window) << Theme::HighContrast;
    }
}

void TstWindowReadability::textStandsOutOnEveryTheme() {
    QFETCH(QString, window);
    QFETCH(Theme, theme);
    applyTheme(theme);
    Scene scene(window);
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    // RGB32 drops alpha, so pixel() gives opaque values that compare and count consistently.
    const QImage picture = scene.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = picture.devicePixelRatio();
    int measured = 0;
    for (QWidget* w : textWidgets(scene.window.get())) {
        const QRect local = textRect(w);
        if (local.isEmpty()) continue;
        const QRect inWindow(w->mapTo(scene.window.get(), local.topLeft()), local.size());
        // The grab is in device pixels while widget rectangles are logical, so both corner and
        // size are scaled. For example, at ratio 2, (10, 5, 20x8) becomes (20, 10, 40x16).
        const QRect inImage((QRectF(inWindow).topLeft() * dpr).toPoint(),
                            (QSizeF(inWindow.size()) * dpr).toSize());
        const double ratio = textContrast(picture, inImage);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("\"%1\" (%2): contrast %3")
                                              .arg(describe(w), w->metaObject()->className())
                                              .arg(ratio, 0, 'f', 2)));
        ++measured;
    }
    // A window where fewer than two texts could be measured fails, rather than passing with
    // nothing checked.
    QVERIFY(measured >= 2);
}

void TstWindowReadability::textFitsAtEveryDesktopSize_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<double>("points");
    // Two windows times three sizes gives six rows.
    for (const char* window : {"sign-in", "selection"}) {
        for (double points : {9.0, 12.0, 16.0})
            QTest::addRow("%s at %g pt", window, points) << QString(window) << points;
    }
}

void TstWindowReadability::textFitsAtEveryDesktopSize() {
    QFETCH(QString, window);
    QFETCH(double, points);
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    QApplication::setFont(font);
    Scene scene(window);
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    const QRect client = scene.window->rect();
    // The window grows with the desktop's text: its font and its DPI.
    const double zoom = designZoom(*scene.window);
    // The zoom grows with the font above 9 pt and with the DPI. At 12 pt and 96 dpi it is max(1,
    // 12/9) = 1.333; at 9 pt it is 1.
    QCOMPARE(zoom, std::max(1.0, points / 9) * scene.window->logicalDpiY() / 96.0);
    // The sign-in dialog must be at least its design size scaled by the zoom. At 16 pt and 96 dpi,
    // 1.778 gives at least 714x378.
    if (auto* dialog = qobject_cast<SignInDialog*>(scene.window.get()))
        QVERIFY2(dialog->width() >= int(402 * zoom) && dialog->height() >= int(213 * zoom),
                 qPrintable(QStringLiteral("%1x%2 at zoom %3")
                                .arg(dialog->width())
                                .arg(dialog->height())
                                .arg(zoom)));
    QRect banner;
    // If the window has a banner image, no other text widget may overlap it.
    if (auto* image = scene.window->findChild<QLabel*>(QStringLiteral("Image1"))) {
        banner = image->geometry();
        QVERIFY(banner.width() > 0);
    }
    for (QWidget* w : textWidgets(scene.window.get())) {
        const QString what = describe(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        // Only labels and plain push-style buttons are checked for fit here. Checkable buttons,
        // such as the element boxes, are checked after the loop.
        if (qobject_cast<QLabel*>(w) || (button && !button->isCheckable())) {
            QSize wanted = w->sizeHint();
            QSize room = w->size();
            if (auto* label = qobject_cast<QLabel*>(w)) {  // the period digits stand alone
                wanted = label->fontMetrics().boundingRect(label->text().trimmed()).size();
            } else {
                // The caption inside the button's edges (the buttons draw their own faces).
                wanted = button->fontMetrics().boundingRect(button->text()).size();
                // Buttons get 4 pixels of width and 2 of height less room for their edges.
                room -= QSize(4, 2);
            }
            QVERIFY2(wanted.width() <= room.width() && wanted.height() <= room.height(),
                     qPrintable(QStringLiteral("\"%1\" wants %2x%3 in %4x%5")
                                    .arg(what)
                                    .arg(wanted.width())
                                    .arg(wanted.height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
        // Each text widget's full rectangle, in window coordinates, must lie within the client
        // area.
        const QRect inWindow(w->mapTo(scene.window.get(), QPoint(0, 0)), w->size());
        QVERIFY2(client.contains(inWindow), qPrintable(what + ": outside the window"));
        if (!banner.isNull() && w->objectName() != QLatin1String("Image1"))
            QVERIFY2(!banner.intersects(inWindow), qPrintable(what + ": under the banner"));
    }
    // The element symbols fit their boxes.
    if (auto* selection = qobject_cast<SelectionWindow*>(scene.window.get())) {
        // Four sample element boxes, by index. A box without text is skipped, and each symbol's
        // width must leave 4 pixels spare.
        for (int i : {0, 56, 88, 117}) {
            QAbstractButton* box = selection->elementBox(i);
            if (box->text().isEmpty()) continue;
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= box->width() - 4,
                     qPrintable(box->text()));
        }
    }
}

QTEST_MAIN(TstWindowReadability)
#include "tst_windowreadability.moc"
