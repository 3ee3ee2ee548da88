/*
 * Qt Test cases for the help window and the viewer that manages such windows. They use the built
 * Chemarin.chm and puple.chm found through CHEMARIN_PROGRAM_DIR, and a broken file found through
 * CHEMARIN_TEST_DATA. They check how a help number maps to a file, how showHelp passes it to a
 * viewer, and how HelpWindow fills its contents tree and page from chm: URLs. They also cover link
 * clicks, pictures, and missing, unreadable or truncated files. ChmHelpViewer is checked for
 * window reuse, closeAll, reopening, ownership and placement.
 */
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include "chmhelpviewer.h"
#include "desktopfakes.h"
#include "helplauncher.h"
#include "helpviewer.h"
#include "helpwindow.h"

namespace {

// If the variable is unset, the result is "/name" at the file system root, which initTestCase then
// reports.
QString programFile(const QString& name) {
    return qEnvironmentVariable("CHEMARIN_PROGRAM_DIR") + u'/' + name;
}

QString testData(const QString& name) {
    return qEnvironmentVariable("CHEMARIN_TEST_DATA") + QStringLiteral("/help/") + name;
}

QStringList topLevelNames(const QTreeWidget* tree) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
    return names;
}

// MatchRecursive searches every level of the tree; only the first match is returned.
QTreeWidgetItem* findItem(const QTreeWidget* tree, const QString& name) {
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks the middle of the first occurrence of text on the page, as a user would.
bool clickText(QTextBrowser* browser, const QString& text) {
    // find returns a null cursor when the text is absent. The click goes to the middle so it lands
    // inside the text rather than on an edge next to other text. For a match at positions 10 to 16
    // the cursor goes to 13, is scrolled into view, and its viewport rectangle gives the click
    // point.
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull()) return false;
    QTextCursor middle(browser->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    browser->setTextCursor(middle);
    browser->ensureCursorVisible();
    const QPoint at = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Walks every fragment of every block, collecting image names in document order.
QStringList imageNames(const QTextDocument* document) {
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) names << format.toImageFormat().name();
        }
    }
    return names;
}

}  // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void helpFilePathOfNumber_data();
    void helpFilePathOfNumber();
    void showHelpOpensThatFile_data();
    void showHelpOpensThatFile();

    void builtFileShowsContentsAndFirstPage_data();
    void builtFileShowsContentsAndFirstPage();
    void treeItemOpensItsPage_data();
    void treeItemOpensItsPage();
    void internalLinkOpensPage_data();
    void internalLinkOpensPage();
    void pictureLoads_data();
    void pictureLoads();
    void missingPageSaysSo();
    void unusableFileShowsMessage_data();
    void unusableFileShowsMessage();

    void damagedFileDoesNotBringTheProgramDown_data();
    void damagedFileDoesNotBringTheProgramDown();

    void viewerReusesWindowPerFile();
    void closeAllClosesEveryWindow();
    void windowClosedByUserReopensOnFirstPage();
    void helpWindowStaysAboveItsOwner();
    void newHelpWindowOpensInTheMiddleOfTheScreen();
};

void TestHelpWindow::initTestCase() {
    // A size above zero rules out both missing and empty built files, and the message names the
    // path.
    for (const char* name : {"Chemarin.chm", "puple.chm"})
        QVERIFY2(QFileInfo(programFile(QString::fromLatin1(name))).size() > 0,
                 qPrintable(programFile(QString::fromLatin1(name))));
}

void TestHelpWindow::helpFilePathOfNumber_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("path");
    QTest::newRow("1 is the teacher's help")
        << "/opt/chemarin" << 1 << "/opt/chemarin/Chemarin.chm";
    QTest::newRow("2 is the pupil's help") << "/opt/chemarin" << 2 << "/opt/chemarin/puple.chm";
    QTest::newRow("folder with spaces and Cyrillic")
        << "/home/вчитель/Хімія 8" << 1 << "/home/вчитель/Хімія 8/Chemarin.chm";
    // Only 1 and 2 map to files; every other number gives an empty path.
    QTest::newRow("0 has no file") << "/opt/chemarin" << 0 << "";
    QTest::newRow("3 has no file") << "/opt/chemarin" << 3 << "";
    QTest::newRow("negative has no file") << "/opt/chemarin" << -1 << "";
}

void TestHelpWindow::helpFilePathOfNumber() {
    QFETCH(QString, folder);
    QFETCH(int, number);
    QFETCH(QString, path);
    QCOMPARE(helpFilePath(folder, number), path);
}

void TestHelpWindow::showHelpOpensThatFile_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("opened");
    QTest::newRow("administrator") << 1 << "/p/Chemarin.chm";
    QTest::newRow("pupil") << 2 << "/p/puple.chm";
    // An unknown number is still passed to the viewer, as an empty path.
    QTest::newRow("unknown number reaches the viewer as an empty path") << 7 << "";
}

void TestHelpWindow::showHelpOpensThatFile() {
    QFETCH(int, number);
    QFETCH(QString, opened);
    FakeHelpViewer viewer;
    // viewer.opened records each path it was asked to open, so the list must hold exactly one.
    showHelp(viewer, QStringLiteral("/p"), number, nullptr);
    QCOMPARE(viewer.opened, QStringList{opened});
}

void TestHelpWindow::builtFileShowsContentsAndFirstPage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("topLevel");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("firstPageText");

    QTest::newRow("teacher") << "Chemarin.chm"
                             << "Chemarin: довідка для вчителя"
                             << QStringList{"Про програму", "Параметри", "Результати"}
                             << "Ім'я адміністратора"
                             << "Учитель є адміністратором програми.";
    QTest::newRow("pupil") << "puple.chm"
                           << "Chemarin: довідка для учня" << QStringList{"Як пройти тест"}
                           << "Введення відповіді"
                           << "Програма перевіряє, як ти знаєш хімічні елементи.";
}

void TestHelpWindow::builtFileShowsContentsAndFirstPage() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QStringList, topLevel);
    QFETCH(QString, child);
    QFETCH(QString, firstPageText);

    // The window opens the file itself and needs no show for its tree and first page. simplified
    // collapses line breaks and runs of spaces before the text is searched.
    HelpWindow window(programFile(file));
    QVERIFY(window.isFileOpen());
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(topLevelNames(window.contentsTree()), topLevel);
    QTreeWidgetItem* item = findItem(window.contentsTree(), child);
    QVERIFY2(item, qPrintable(child));
    QVERIFY(item->parent());
    QVERIFY(item->parent()->isExpanded());
    QCOMPARE(window.page()->source(), QUrl(QStringLiteral("chm:/index.htm")));
    QVERIFY2(window.page()->toPlainText().simplified().contains(firstPageText),
             qPrintable(window.page()->toPlainText()));
}

void TestHelpWindow::treeItemOpensItsPage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("teacher, nested item") << "Chemarin.chm"
                                          << "Файл результатів і архіви"
                                          << "/rezultaty.htm"
                                          << "Results13_07_2009 14_35_22.sum";
    QTest::newRow("pupil") << "puple.chm"
                           << "Клавіші"
                           << "/klavishi.htm"
                           << "Стерти останню набрану літеру";
}

void TestHelpWindow::treeItemOpensItsPage() {
    QFETCH(QString, file);
    QFETCH(QString, item);
    QFETCH(QString, page);
    QFETCH(QString, text);

    HelpWindow window(programFile(file));
    // A click needs a mapped viewport, so the window is shown and exposed first, and the item is
    // scrolled into view before its rectangle gives the click point.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidget* tree = window.contentsTree();
    QTreeWidgetItem* entry = findItem(tree, item);
    QVERIFY(entry);
    tree->scrollToItem(entry);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());
    QCOMPARE(window.page()->source().path(), page);
    QVERIFY2(window.page()->toPlainText().contains(text), qPrintable(window.page()->toPlainText()));
}

void TestHelpWindow::internalLinkOpensPage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");
    QTest::newRow("teacher contents page to sign-in page") << "Chemarin.chm"
                                                           << "Вхід учителя"
                                                           << "/vkhid.htm"
                                                           << "Вхід учителя";
    QTest::newRow("pupil contents page to sign-in page") << "puple.chm"
                                                         << "Зареєструйся"
                                                         << "/vkhid.htm"
                                                         << "Реєстрація";
}

void TestHelpWindow::internalLinkOpensPage() {
    QFETCH(QString, file);
    QFETCH(QString, link);
    QFETCH(QString, page);
    QFETCH(QString, heading);

    HelpWindow window(programFile(file));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The click must change the page source to chm: plus the page, and the contents tree must
    // select the entry whose UserRole path equals that page.
    QVERIFY(clickText(window.page(), link));
    QCOMPARE(window.page()->source(), QUrl(QStringLiteral("chm:") + page));
    QCOMPARE(window.page()->document()->firstBlock().text(), heading);
    // The contents tree follows the page.
    QVERIFY(window.contentsTree()->currentItem());
    QCOMPARE(window.contentsTree()->currentItem()->data(0, Qt::UserRole).toString(), page);
}

void TestHelpWindow::pictureLoads_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");
    QTest::newRow("grade indicator") << "Chemarin.chm"
                                     << "/ocinka.htm"
                                     << "indykator.png" << QSize(364, 28);
    QTest::newRow("language indicator") << "puple.chm"
                                        << "/vidpovid.htm"
                                        << "mova.png" << QSize(140, 40);
}

void TestHelpWindow::pictureLoads() {
    QFETCH(QString, file);
    QFETCH(QString, page);
    QFETCH(QString, picture);
    QFETCH(QSize, size);

    HelpWindow window(programFile(file));
    // showPage works without showing the window. The page must name exactly one image, and the
    // document must hold that image at its real pixel size.
    window.showPage(page);
    QTextDocument* document = window.page()->document();
    QCOMPARE(imageNames(document), QStringList{picture});
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(picture));
    QVERIFY(resource.canConvert<QImage>());
    QCOMPARE(resource.value<QImage>().size(), size);
}

void TestHelpWindow::missingPageSaysSo() {
    HelpWindow window(programFile(QStringLiteral("Chemarin.chm")));
    window.showPage(QStringLiteral("/nemaye.htm"));
    QCOMPARE(window.page()->toPlainText(), QStringLiteral("Сторінку не знайдено: /nemaye.htm"));
}

void TestHelpWindow::unusableFileShowsMessage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    // For a missing file the title is the file name; for an empty path it falls back to Довідка.
    const QString missing = QDir::tempPath() + QStringLiteral("/немає/Chemarin.chm");
    QTest::newRow("missing file") << missing << "Файл довідки не знайдено: " + missing
                                  << "Chemarin.chm";
    QTest::newRow("empty path of an unknown help number")
        << QString() << QStringLiteral("Файл довідки не знайдено: ") << "Довідка";
    QTest::newRow("not a compiled help file")
        << testData("not_a_chm.chm")
        << "Файл довідки не вдалося прочитати: " + testData("not_a_chm.chm") << "not_a_chm.chm";
}

void TestHelpWindow::unusableFileShowsMessage() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, title);

    HelpWindow window(path);
    window.show();
    QVERIFY(!window.isFileOpen());
    QCOMPARE(window.contentsTree()->topLevelItemCount(), 0);
    QCOMPARE(window.page()->toPlainText(), message);
    QCOMPARE(window.windowTitle(), title);
    // Asking for pages of a file that is not there changes nothing.
    window.showPage(QStringLiteral("/index.htm"));
    window.showFirstPage();
    QCOMPARE(window.page()->toPlainText(), message);
}

void TestHelpWindow::damagedFileDoesNotBringTheProgramDown_data() {
    // Cuts of the built teacher file: its directory and /#SYSTEM come first, the compressed
    // pages after them.
    QTest::addColumn<int>("keptBytes");
    QTest::addColumn<bool>("fileOpen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pageStart");
    // 100 bytes fail to open; 5000 bytes open but report that the file has no pages; 9000 bytes
    // open with the file's own title. An empty pageStart accepts any text.
    QTest::newRow("cut inside the header") << 100 << false << "cut.chm"
                                           << "Файл довідки не вдалося прочитати: ";
    QTest::newRow("cut before the pages") << 5000 << true << "cut.chm"
                                          << "Файл довідки не має сторінок: ";
    QTest::newRow("cut inside the pages") << 9000 << true << "Chemarin: довідка для вчителя"
                                          << "";
}

void TestHelpWindow::damagedFileDoesNotBringTheProgramDown() {
    QFETCH(int, keptBytes);
    QFETCH(bool, fileOpen);
    QFETCH(QString, title);
    QFETCH(QString, pageStart);

    QFile whole(programFile(QStringLiteral("Chemarin.chm")));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cut = dir.filePath(QStringLiteral("cut.chm"));
    QFile part(cut);
    QVERIFY(part.open(QIODevice::WriteOnly));
    // The comparison fails if the built file is shorter than keptBytes.
    QCOMPARE(part.write(whole.read(keptBytes)), qint64(keptBytes));
    part.close();

    HelpWindow window(cut);
    window.show();
    QCOMPARE(window.isFileOpen(), fileOpen);
    QCOMPARE(window.windowTitle(), title);
    QVERIFY2(window.page()->toPlainText().startsWith(pageStart),
             qPrintable(window.page()->toPlainText()));
    // Every page the damaged contents still names can be asked for.
    for (QTreeWidgetItemIterator it(window.contentsTree()); *it; ++it)
        window.showPage((*it)->data(0, Qt::UserRole).toString());
}

// A second spelling of the teacher file, through "/./", must raise the existing window and keep
// its page. The pupil file then gets a second window, appended to the list and shown.
void TestHelpWindow::viewerReusesWindowPerFile() {
    ChmHelpViewer viewer;
    const QString teacher = programFile(QStringLiteral("Chemarin.chm"));
    const QString pupil = programFile(QStringLiteral("puple.chm"));

    viewer.showContents(teacher, nullptr);
    QCOMPARE(viewer.openWindows().size(), 1);
    HelpWindow* first = viewer.openWindows().first();
    first->showPage(QStringLiteral("/test.htm"));

    // The same file again, even spelt differently, raises the open window as it is.
    viewer.showContents(QFileInfo(teacher).absolutePath() + QStringLiteral("/./Chemarin.chm"),
                        nullptr);
    QCOMPARE(viewer.openWindows(), QList<HelpWindow*>{first});
    QCOMPARE(first->page()->source().path(), QStringLiteral("/test.htm"));

    viewer.showContents(pupil, nullptr);
    const QList<HelpWindow*> open = viewer.openWindows();
    QCOMPARE(open.size(), 2);
    QCOMPARE(open.first(), first);
    QCOMPARE(open.last()->helpFilePath(), pupil);
    QVERIFY(open.last()->isVisible());
}

// A missing file still gets a window, giving three. After closeAll every QPointer is null and no
// HelpWindow remains among the top-level widgets.
void TestHelpWindow::closeAllClosesEveryWindow() {
    ChmHelpViewer viewer;
    viewer.showContents(programFile(QStringLiteral("Chemarin.chm")), nullptr);
    viewer.showContents(programFile(QStringLiteral("puple.chm")), nullptr);
    viewer.showContents(QStringLiteral("/немає/puple.chm"), nullptr);
    QList<QPointer<HelpWindow>> windows;
    for (HelpWindow* w : viewer.openWindows()) windows << w;
    QCOMPARE(windows.size(), 3);

    viewer.closeAll();
    QVERIFY(viewer.openWindows().isEmpty());
    for (const auto& w : windows) QVERIFY(w.isNull());
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(topLevel.cbegin(), topLevel.cend(),
                         [](QWidget* w) { return qobject_cast<HelpWindow*>(w) != nullptr; }));

    // Closing with nothing open is harmless, and help opens again afterwards.
    viewer.closeAll();
    viewer.showContents(programFile(QStringLiteral("puple.chm")), nullptr);
    QCOMPARE(viewer.openWindows().size(), 1);
}

void TestHelpWindow::windowClosedByUserReopensOnFirstPage() {
    ChmHelpViewer viewer;
    const QString teacher = programFile(QStringLiteral("Chemarin.chm"));
    viewer.showContents(teacher, nullptr);
    HelpWindow* window = viewer.openWindows().first();
    window->showPage(QStringLiteral("/vybir.htm"));
    // A window closed by the user leaves the viewer's list, so the next showContents builds a new
    // one on /index.htm rather than the /vybir.htm shown before.
    QVERIFY(window->close());
    QVERIFY(viewer.openWindows().isEmpty());

    viewer.showContents(teacher, nullptr);
    QCOMPARE(viewer.openWindows().size(), 1);
    QCOMPARE(viewer.openWindows().first()->page()->source().path(), QStringLiteral("/index.htm"));
}

void TestHelpWindow::helpWindowStaysAboveItsOwner() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    ChmHelpViewer viewer;
    viewer.showContents(programFile(QStringLiteral("puple.chm")), &owner);
    HelpWindow* window = viewer.openWindows().first();
    QVERIFY(window->windowHandle());
    // The transient parent keeps the help window above the owner without making the owner its
    // QObject parent.
    QCOMPARE(window->windowHandle()->transientParent(), owner.windowHandle());
    // The owner does not own it: the viewer's closeAll is what ends it.
    QVERIFY(!window->parent());
}

void TestHelpWindow::newHelpWindowOpensInTheMiddleOfTheScreen() {
    ChmHelpViewer viewer;
    viewer.showContents(programFile(QStringLiteral("puple.chm")), nullptr);
    QCOMPARE(viewer.openWindows().size(), 1);
    const HelpWindow* window = viewer.openWindows().first();
    // The window's frame centre must fall within 40 pixels, by Manhattan distance, of the centre
    // of the primary screen's available area.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within a few pixels: the frame the window manager adds is not known beforehand.
    QVERIFY2((window->frameGeometry().center() - middle).manhattanLength() <= 40,
             qPrintable(QStringLiteral("window centre %1,%2, screen middle %3,%4")
                            .arg(window->frameGeometry().center().x())
                            .arg(window->frameGeometry().center().y())
                            .arg(middle.x())
                            .arg(middle.y())));
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
