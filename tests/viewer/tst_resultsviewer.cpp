/*
 * Tests the results viewer window against a fake dialog provider and fake message boxes. Each test
 * writes scrambled result records into a fresh temporary folder, then loads or opens them through
 * the viewer. It checks the shown text, the opened and closed signals, layout, colours, printing,
 * accessibility and keyboard handling. init builds a new folder, a shown main window and new fakes
 * before every row, and every viewer gets the fakes by reference, so it answers its file and print
 * questions from their preset fields. The fakes also record what the viewer asked, so tests can
 * assert on both sides.
 */
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "cp1251.h"
#include "fakemessageboxes.h"
#include "fakeviewerdialogs.h"
#include "results.h"
#include "resultsviewer.h"

namespace {
// Fixed start and end times keep the timestamp lines of the built records predictable, so they can
// be compared with the literal lines below.
const QDateTime kStart(QDate(2009, 7, 13), QTime(14, 35, 22));
const QDateTime kEnd(QDate(2009, 7, 13), QTime(14, 51, 7));

// Header record for one pupil in class "9-Б", built by the same function the program uses. Its
// shown form is kHeaderLines.
QString header() { return buildHeaderRecord("9-Б", "Петренко", "Олена", kStart); }
// Final record with 24 tasks, 19 correct answers and grade 10, whose shown form is kFinalLines.
QString finalRecord() { return buildFinalRecord(24, 19, 10, kEnd); }

// The six lines a header record turns into: a rule of 25 underscores, a rule of 25 asterisks,
// class, pupil, start time, and another rule of asterisks.
const QStringList kHeaderLines = {
    QString(25, '_'),
    QString(25, '*'),
    "Клас: 9-Б",
    "Учень: Петренко Олена",
    "Тестування розпочато: 13.07.2009 14:35:22",
    QString(25, '*'),
};
// The four lines a final record turns into. Each finished test therefore shows 6 + 4 = 10 lines.
const QStringList kFinalLines = {
    "Кількість завдань: 24",
    "Кількість правильних відповідей: 19",
    "Оцінка: 10",
    "Тестування закінчено: 13.07.2009 14:51:07",
};

// The lines the text box shows, without the empty one after the last line break.
QStringList shownLines(const QPlainTextEdit* box) {
    // A text that ends with a line break splits into one extra empty string at the end. Dropping
    // it makes the list match the record lines exactly.
    QStringList lines = box->toPlainText().split('\n');
    // The isEmpty guard keeps removeLast from running on an empty list. Only one trailing empty
    // entry is removed, so blank lines inside the text stay.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Extracts the text of a printed PDF by running the external pdftotext tool and reading its UTF-8
// output from standard output.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    // A run that is not finished within 30 seconds, or that exits with a nonzero code, yields an
    // empty string. The print test treats that as a failure.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// Each slot with a _data twin runs once per row that the twin adds. init and cleanup wrap every
// row.
class TestResultsViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsRecordLines_data();
    void showsRecordLines();
    void largeFileShowsEveryLineInOrder_data();
    void largeFileShowsEveryLineInOrder();
    void otherAccountsRecordsAreReadWithTheirKey();
    void awkwardFilesShowEveryRecordWhole_data();
    void awkwardFilesShowEveryRecordWhole();
    void fileDialogStartsInProgramFolder_data();
    void fileDialogStartsInProgramFolder();
    void startFails_data();
    void startFails();
    void startShowsFile_data();
    void startShowsFile();
    void closingAnnouncesItOnce_data();
    void closingAnnouncesItOnce();
    void layoutFollowsSize_data();
    void layoutFollowsSize();
    void gradientAndBlendedButtons();
    void prints_data();
    void prints();
    void enterAfterPrintDialogPressesOk_data();
    void enterAfterPrintDialogPressesOk();
    void coversItsScreen();
    void controlsSpeakToScreenReaders();
    void opensWithTheKeyboardAndKeepsIt();

private:
    // Appends the given records to Results.sum in the current temporary folder, scrambled with the
    // given key, and returns that path.
    QString writeResults(const QStringList& records, int key);

    // Recreated in init for every row, so each row starts with no Results.sum and no printed.pdf.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_main;
    // Replaced in init, so the counters and preset answers of one row never leak into the next.
    std::unique_ptr<FakeViewerDialogs> m_dialogs;
    // Collects the message boxes the viewer shows; tests read its shown list for icon, title and
    // text.
    std::unique_ptr<FakeMessageBoxes> m_messages;
};

// Test mode points the standard locations at test-only folders, so nothing the viewer looks up
// touches the user's real ones.
void TestResultsViewer::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestResultsViewer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // A temporary folder that could not be created would make every later path invalid, so the row
    // stops here.
    QVERIFY(m_dir->isValid());
    m_main = std::make_unique<QWidget>();
    // Shown so that viewers parented to it and screen lookups through it behave as under a visible
    // main window.
    m_main->show();
    m_dialogs = std::make_unique<FakeViewerDialogs>();
    m_messages = std::make_unique<FakeMessageBoxes>();
}

// The main window is destroyed first, taking any viewer children with it, before their folder is
// removed.
void TestResultsViewer::cleanup() {
    m_main.reset();
    m_dir.reset();
}

// Every call targets the same Results.sum in the temporary folder. appendRecord adds to it, so
// records go into the file in the order given.
QString TestResultsViewer::writeResults(const QStringList& records, int key) {
    const QString path = m_dir->filePath("Results.sum");
    for (const QString& record : records) {
        const RecordsResult written = appendRecord(path, record, key);
        // A failed append is only warned about. The row then fails later, when the shown lines do
        // not match.
        if (!written.ok) qWarning() << written.error;
    }
    return path;
}

void TestResultsViewer::showsRecordLines_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("header and final")
        << QStringList{header(), finalRecord()} << kHeaderLines + kFinalLines;
    QTest::newRow("header only") << QStringList{header()} << kHeaderLines;
    QTest::newRow("two complete tests")
        << QStringList{header(), finalRecord(), header(), finalRecord()}
        << kHeaderLines + kFinalLines + kHeaderLines + kFinalLines;
    // A header with no final record, followed by a complete test: the viewer must show both
    // headers as they are, with nothing added for the missing final.
    QTest::newRow("test left unfinished, then a complete one")
        << QStringList{header(), header(), finalRecord()}
        << kHeaderLines + kHeaderLines + kFinalLines;
}

void TestResultsViewer::showsRecordLines() {
    QFETCH(QStringList, records);
    QFETCH(QStringList, lines);
    // Scrambled with the current account's key, the one the viewer reads by default.
    const QString path = writeResults(records, currentLineKey());

    ResultsViewer viewer(*m_dialogs, *m_messages);
    QVERIFY(viewer.loadResultsFile(path));
    QCOMPARE(shownLines(viewer.textBox()), lines);
    // Every line, the last included, ends with a line break and nothing else follows.
    QVERIFY(viewer.textBox()->toPlainText().endsWith(lines.last() + '\n'));
    // Line ends in the file are CRLF, and none of the carriage returns may survive into the shown
    // text.
    QVERIFY(!viewer.textBox()->toPlainText().contains('\r'));
    // A successful load must not raise any message box.
    QVERIFY(m_messages->shown.isEmpty());

    // On screen every record line is a line of its own, whether the box keeps
    // it as a paragraph or as a line inside one (plus the empty last line).
    // (Without wrapping, so that only line ends make lines.)
    viewer.textBox()->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Counts laid-out lines rather than characters. A record line kept as a line break inside a
    // paragraph still counts as one line of its own.
    QTextDocument* document = viewer.textBox()->document();
    int screenLines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Asking for the bounding rect forces the block to be laid out. Without it, its layout may
        // report no lines yet.
        document->documentLayout()->blockBoundingRect(block);  // lays the block out
        screenLines += block.layout()->lineCount();
    }
    // Example: header and final give 10 record lines, plus the empty last line, so 11 screen
    // lines.
    QCOMPARE(screenLines, lines.size() + 1);
}

// Files far larger than the few records above, so that the text box is
// filled in several pieces: no line may be lost, doubled, moved or split.
void TestResultsViewer::largeFileShowsEveryLineInOrder_data() {
    // Number of complete tests to write. Each test adds 10 lines.
    QTest::addColumn<int>("tests");
    QTest::newRow("just over one piece") << 5300;
    QTest::newRow("several pieces") << 16000;
}

// Builds the file by hand and writes it in one go, instead of calling appendRecord once per
// record.
void TestResultsViewer::largeFileShowsEveryLineInOrder() {
    QFETCH(int, tests);
    const int key = currentLineKey();
    QByteArray content;
    QStringList lines;
    for (int t = 0; t < tests; ++t) {
        // Each test gets its own class number, so a lost, doubled or reordered line changes the
        // compared list.
        const QString schoolClass = QString::number(t);
        for (const QString& record :
             {buildHeaderRecord(schoolClass, "Петренко", "Олена", kStart), finalRecord()})
            content += scrambleLine(Cp1251::encode(record), key) + "\r\n";
        QStringList headerLines = kHeaderLines;
        // Index 2 is the "Клас: " line of the header.
        headerLines[2] = "Клас: " + schoolClass;
        lines += headerLines + kFinalLines;
    }
    const QString path = m_dir->filePath("Results.sum");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    ResultsViewer viewer(*m_dialogs, *m_messages);
    QVERIFY(viewer.loadResultsFile(path));
    // Over 1 << 20 = 1,048,576 characters of shown text, so the box is filled in several pieces.
    QVERIFY(viewer.textBox()->toPlainText().size() > (1 << 20));
    QCOMPARE(shownLines(viewer.textBox()), lines);
    // Forty lines a paragraph, and the empty one after the last line break.
    QCOMPARE(viewer.textBox()->document()->blockCount(), (lines.size() + 39) / 40 + 1);
}

void TestResultsViewer::otherAccountsRecordsAreReadWithTheirKey() {
    const int key = currentLineKey();
    // (key + 50) % 101 can never equal key, since that would need 50 ≡ 0 mod 101. For example, key
    // 70 gives 120 % 101 = 19. The file is therefore written under another account's key.
    const QString path = writeResults({header(), finalRecord()}, (key + 50) % 101);

    ResultsViewer viewer(*m_dialogs, *m_messages);
    QVERIFY(viewer.loadResultsFile(path));
    const QString shown = viewer.textBox()->toPlainText();
    // A pupil's records under their own account are the teacher's to read.
    QVERIFY2(shown.contains("Клас: 9-Б"), qPrintable(shown));
    QVERIFY2(shown.contains("Оцінка: 10"), qPrintable(shown));
    // The viewer's placeholder for an undecipherable record must not appear. The record has to be
    // read with its own key.
    QVERIFY(!shown.contains("[запис не розшифровано]"));
    QVERIFY(m_messages->shown.isEmpty());
}

// Letters that scramble to a line end, and files whose line ends were
// changed: the box shows exactly the records' lines, nothing split or forged.
void TestResultsViewer::awkwardFilesShowEveryRecordWhole_data() {
    QTest::addColumn<QString>("name");
    // Prepared sample files with a .sum and a matching .expected.txt. Their folder comes from the
    // CHEMARIN_TEST_DATA environment variable.
    for (const char* name : {"typed_letters_end_a_line_in_the_class_key_20",
                             "typed_letters_forge_a_final_record_key_20",
                             "cr_only_line_ends_keys_66_63_12", "lf_only_line_ends_keys_66_63_12"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestResultsViewer::awkwardFilesShowEveryRecordWhole() {
    QFETCH(QString, name);
    const QString base = qEnvironmentVariable("CHEMARIN_TEST_DATA") + "/records/" + name;
    QFile expected(base + ".expected.txt");
    QVERIFY(expected.open(QIODevice::ReadOnly));

    ResultsViewer viewer(*m_dialogs, *m_messages);
    QVERIFY(viewer.loadResultsFile(base + ".sum"));
    // The whole shown text, line ends included, must equal the expected UTF-8 file byte for byte
    // in meaning, not just line by line.
    QCOMPARE(viewer.textBox()->toPlainText(), QString::fromUtf8(expected.readAll()));
    QVERIFY(m_messages->shown.isEmpty());
}

void TestResultsViewer::fileDialogStartsInProgramFolder_data() {
    QTest::addColumn<bool>("folderGiven");
    QTest::newRow("program folder given") << true;
    QTest::newRow("no folder: the dialog's own choice") << false;
}

void TestResultsViewer::fileDialogStartsInProgramFolder() {
    QFETCH(bool, folderGiven);
    // The temporary folder plays the program's folder, where Results.sum lives.
    const QString programFolder = m_dir->path();
    // Started from elsewhere, the dialog must still open beside "Results.sum".
    const QString elsewhere = QDir::tempPath();
    // Moving the working directory elsewhere makes a dialog that relied on the working directory
    // open in the wrong place.
    QVERIFY(QDir::setCurrent(elsewhere));

    ResultsViewer viewer(*m_dialogs, *m_messages);
    if (folderGiven) viewer.setStartFolder(programFolder);
    // The fake dialog has no preset file, so it answers Cancel and records the start folder it was
    // given.
    viewer.start();
    QCOMPARE(m_dialogs->askedStartFolders, QStringList{folderGiven ? programFolder : QString()});

    // A real QFileDialog, set up the way the viewer sets up its own, so its title, filter, mode
    // and folder can be checked without showing it.
    QFileDialog dialog;
    prepareResultsFileDialog(dialog, m_dialogs->askedStartFolders.value(0));
    QCOMPARE(dialog.windowTitle(), QString("Вкажіть файл відповідей"));
    QCOMPARE(dialog.nameFilters(), QStringList{"Файли результатів (*.sum)"});
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // Canonical paths are compared because temporary folders can be reached through symbolic
    // links. Without a folder, the dialog opens in the working directory.
    QCOMPARE(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
             QFileInfo(folderGiven ? programFolder : elsewhere).canonicalFilePath());
}

void TestResultsViewer::startFails_data() {
    // Each row sets up one way for start to fail before anything is shown.
    QTest::addColumn<QString>("file");  // empty: the file dialog is cancelled
    QTest::addColumn<bool>("message");
    QTest::newRow("file dialog cancelled") << QString() << false;
    QTest::newRow("empty results file")
        << qEnvironmentVariable("CHEMARIN_TEST_DATA") + "/viewer/empty.sum" << true;
    // A relative name is resolved inside the empty temporary folder, so this file never exists.
    QTest::newRow("file gone since it was chosen") << QString("missing.sum") << true;
}

void TestResultsViewer::startFails() {
    QFETCH(QString, file);
    QFETCH(bool, message);
    if (!file.isEmpty()) {
        m_dialogs->nextFile = QFileInfo(file).isAbsolute() ? file : m_dir->filePath(file);
        // The empty sample must exist, so that the failure tested is its emptiness and not its
        // absence.
        if (message && file.endsWith("empty.sum")) QVERIFY(QFileInfo::exists(file));
    }

    // As the program does it: a new viewer per click, a child of the main
    // window, deleted when it closes.
    QPointer<ResultsViewer> viewer = new ResultsViewer(*m_dialogs, *m_messages, m_main.get());
    // With this attribute, closing posts a deferred delete, which is run explicitly below.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy opened(viewer.data(), &ResultsViewer::opened);
    QSignalSpy closed(viewer.data(), &ResultsViewer::closed);

    // A failed start still closes the viewer: closed fires once and opened never does, whether the
    // user cancelled or an error box was shown.
    QVERIFY(!viewer->start());
    QCOMPARE(m_dialogs->fileAsks, 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(closed.count(), 1);
    if (message) {
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown.first().icon, QMessageBox::Critical);
        QCOMPARE(m_messages->shown.first().title, QStringLiteral("Chemarin"));
        // Only that some text is shown is checked, not its wording.
        QVERIFY(!m_messages->shown.first().text.trimmed().isEmpty());
    } else {
        QVERIFY(m_messages->shown.isEmpty());
    }
    QVERIFY(!viewer->isVisible());
    // Runs the posted deferred delete now. The QPointer then reads null, proving the viewer is
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(viewer.isNull());
    // Destroying an already closed viewer must not emit closed a second time.
    QCOMPARE(closed.count(), 1);  // not again when it is deleted
}

void TestResultsViewer::startShowsFile_data() {
    QTest::addColumn<bool>("childOfMainWindow");
    QTest::newRow("no parent") << false;
    QTest::newRow("child of the main window") << true;
}

void TestResultsViewer::startShowsFile() {
    QFETCH(bool, childOfMainWindow);
    const QString path = writeResults({header(), finalRecord()}, currentLineKey());
    m_dialogs->nextFile = path;

    ResultsViewer viewer(*m_dialogs, *m_messages, childOfMainWindow ? m_main.get() : nullptr);
    // Before a file is opened, the status line shows its fixed caption. After start it shows the
    // file's path.
    QCOMPARE(viewer.statusText(), QString("Відкритий файл результатів"));
    QCOMPARE(viewer.windowTitle(), QString("Відповіді"));
    QVERIFY(viewer.windowFlags() & Qt::FramelessWindowHint);
    QSignalSpy opened(&viewer, &ResultsViewer::opened);
    QSignalSpy closed(&viewer, &ResultsViewer::closed);
    // Announced once the file is on screen, not before.
    bool shownWhenAnnounced = false;
    // Checked at the moment opened is emitted, not after start returns: the window must already be
    // visible and filled.
    connect(&viewer, &ResultsViewer::opened, &viewer, [&] {
        shownWhenAnnounced = viewer.isVisible() && !viewer.textBox()->toPlainText().isEmpty();
    });

    QVERIFY(viewer.start());
    QCOMPARE(opened.count(), 1);
    QVERIFY(shownWhenAnnounced);
    QCOMPARE(closed.count(), 0);
    // Hiding the main window is the program's business, not the viewer's.
    QVERIFY(m_main->isVisible());
    // The path is shown absolute and with the platform's own separators.
    QCOMPARE(viewer.statusText(), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.windowState() & Qt::WindowMaximized);
    QCOMPARE(shownLines(viewer.textBox()), kHeaderLines + kFinalLines);
    QVERIFY(viewer.textBox()->isReadOnly());
    // Readable: at least 10 pt and not below the desktop's own text size.
    const QFont shown = viewer.textBox()->document()->defaultFont();
    // Fails with the font's description, so the size that was too small shows in the log.
    QVERIFY2(shown.pointSizeF() >= 10 && shown.pointSizeF() >= QApplication::font().pointSizeF(),
             qPrintable(shown.toString()));
    QCOMPARE(viewer.printButton()->toolTip(), QString("Роздрукувати результати"));
    QVERIFY(!viewer.printButton()->icon().isNull());
    QCOMPARE(viewer.okButton()->text(), QString("OK"));
    // As the default button, OK is what Enter presses when the focus is on a control that does not
    // use Enter itself.
    QVERIFY(viewer.okButton()->isDefault());
    // Design names stay as object names.
    QCOMPARE(viewer.textBox()->objectName(), QString("RichTextBox1"));
    QCOMPARE(viewer.printButton()->objectName(), QString("Command1"));
    QCOMPARE(viewer.okButton()->objectName(), QString("CancelButton"));
}

void TestResultsViewer::closingAnnouncesItOnce_data() {
    QTest::addColumn<QString>("how");
    // Every row closes the viewer a different way. All must emit closed exactly once.
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Enter in the text box") << "enter-text";
    QTest::newRow("Enter on the OK button") << "enter-ok";
    QTest::newRow("closed by the window system") << "close";
    QTest::newRow("destroyed without closing") << "delete";
}

void TestResultsViewer::closingAnnouncesItOnce() {
    QFETCH(QString, how);
    // A header alone is enough: start only needs a readable, non-empty file.
    m_dialogs->nextFile = writeResults({header()}, currentLineKey());

    auto viewer = std::make_unique<ResultsViewer>(*m_dialogs, *m_messages);
    QSignalSpy opened(viewer.get(), &ResultsViewer::opened);
    QSignalSpy closed(viewer.get(), &ResultsViewer::closed);
    QVERIFY(viewer->start());
    QCOMPARE(closed.count(), 0);

    if (how == "click") {
        QTest::mouseClick(viewer->okButton(), Qt::LeftButton);
    } else if (how == "enter-text") {
        viewer->textBox()->setFocus();
        // Enter in the read-only text box reaches the default OK button and closes the viewer.
        QTest::keyClick(viewer->textBox(), Qt::Key_Return);
    } else if (how == "enter-ok") {
        viewer->okButton()->setFocus();
        QTest::keyClick(viewer->okButton(), Qt::Key_Enter);
    } else if (how == "close") {
        QVERIFY(viewer->close());
    } else {
        // Destroying the viewer without closing it must still emit closed once. The viewer pointer
        // is then null, so the visibility check below is skipped.
        viewer.reset();
    }
    if (viewer) QVERIFY(!viewer->isVisible());
    QCOMPARE(closed.count(), 1);
    // A no-op after the "delete" row; in all other rows it destroys a closed viewer, which must
    // stay silent.
    viewer.reset();  // deleting a closed viewer does not announce it again
    QCOMPARE(closed.count(), 1);
    QCOMPARE(opened.count(), 1);
}

void TestResultsViewer::layoutFollowsSize_data() {
    QTest::addColumn<QSize>("size");
    // Example for 402 x 412: the box is 386 x 337 at (8, 8), OK sits at left 313 and top 360, and
    // Print at left 265.
    QTest::newRow("design size 6030 x 6180 twips") << QSize(402, 412);
    QTest::newRow("full screen") << QSize(1280, 1024);
    QTest::newRow("odd size") << QSize(777, 555);
    // The box is 84 px wide, less than the 129 the buttons need side by side, so the fallback
    // branch is checked.
    QTest::newRow("narrower than the buttons") << QSize(100, 300);
    // Both box sides go negative before clamping, so the box is 0 x 0 and the buttons sit at top
    // 23.
    QTest::newRow("smaller than the margins") << QSize(12, 40);
}

void TestResultsViewer::layoutFollowsSize() {
    QFETCH(QSize, size);
    ResultsViewer viewer(*m_dialogs, *m_messages);
    viewer.show();
    viewer.resize(size);
    // Geometry is only final once the window is exposed and its resize has been handled.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QCOMPARE(viewer.size(), size);

    // Margins of 120 twips (8 px) left and top and on the right; 1125 twips below.
    const QRect box = viewer.textBox()->geometry();
    QCOMPARE(box.topLeft(), QPoint(8, 8));
    // 8 px margin on each side, clamped at zero for windows narrower than 16 px.
    QCOMPARE(box.width(), std::max(0, size.width() - 16));
    // 8 px above and 67 px (1125 twips less the top margin) below, clamped at zero.
    QCOMPARE(box.height(), std::max(0, size.height() - 75));

    const QRect ok = viewer.okButton()->geometry();
    const QRect print = viewer.printButton()->geometry();
    QCOMPARE(ok.size(), QSize(81, 25));
    QCOMPARE(print.size(), QSize(41, 25));
    // The buttons are placed relative to the box's height rather than the window's, 23 px below
    // the box's top edge plus its height.
    QCOMPARE(ok.top(), box.height() + 23);
    QCOMPARE(print.top(), ok.top());
    // 81 + 41 + 7 = 129 px: both buttons and the 7 px gap between them fit under the box.
    if (box.width() >= ok.width() + print.width() + 7) {
        QCOMPARE(ok.left() + ok.width(), box.left() + box.width());  // right-aligned under the box
        // 48 = Print's 41 px width plus the 7 px gap, so Print ends 7 px before OK begins.
        QCOMPARE(print.left(), ok.left() - 48);
    } else {
        QVERIFY(ok.left() >= 0);  // nothing pushed off the left edge
        QVERIFY(print.left() >= 0);
    }

    const ViewerLayoutPx& l = viewer.layoutPx();
    // Two one-pixel lines across the box's width, 7 and 8 px below its bottom edge. Together they
    // form the etched separator checked by colour later.
    QCOMPARE(l.line1, QLine(8, box.height() + 15, 8 + box.width(), box.height() + 15));
    QCOMPARE(l.line2, QLine(8, box.height() + 16, 8 + box.width(), box.height() + 16));
    // The status bar spans the full width and ends on the window's last row.
    QCOMPARE(l.statusBar.bottom(), size.height() - 1);
    QCOMPARE(l.statusBar.width(), size.width());
    QVERIFY(l.statusBar.top() >= 0);
}

void TestResultsViewer::gradientAndBlendedButtons() {
    ResultsViewer viewer(*m_dialogs, *m_messages);
    viewer.show();
    viewer.resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));

    // The painted gradient is cached in an image, read here directly instead of grabbing the
    // screen.
    const QImage& bg = viewer.backgroundImage();
    QCOMPARE(bg.pixelColor(0, 0), QColor(0, 100, 255));
    QCOMPARE(bg.pixelColor(799, 0), QColor(0, 100, 255));
    const QColor low = bg.pixelColor(0, bg.height() - 1);  // the image is in device pixels
    // The bottom row is only bounded, not matched exactly, because its colour depends on the
    // window height.
    QVERIFY(low.green() > 240 && low.blue() < 115);
    for (QPushButton* button : {viewer.printButton(), viewer.okButton()}) {
        // A button's colour matches the background under its top-left corner. Its position is
        // scaled by the device pixel ratio to index the image.
        const QColor corner = bg.pixelColor(button->pos() * bg.devicePixelRatio());
        QCOMPARE(button->palette().color(QPalette::Button), corner);
    }

    // The etched pair sits on the painted window: grey over white.
    const QImage shot = viewer.grab().toImage();
    const ViewerLayoutPx& l = viewer.layoutPx();
    const QPoint mid1((l.line1.x1() + l.line1.x2()) / 2, l.line1.y1());
    const QPoint mid2((l.line2.x1() + l.line2.x2()) / 2, l.line2.y1());
    const qreal dpr = shot.devicePixelRatio();
    // Midpoints are scaled by the grab's device pixel ratio, since grabbed images are in device
    // pixels too.
    QCOMPARE(shot.pixelColor(mid1 * dpr), QColor(128, 128, 128));
    QCOMPARE(shot.pixelColor(mid2 * dpr), QColor(Qt::white));
}

// Direct calls printText with a prepared printer. Dialog and DialogCancelled press the print
// button and let the fake dialog accept or refuse.
enum class PrintWay { Direct, Dialog, DialogCancelled };

void TestResultsViewer::prints_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("select");  // lines "Клас: …" and "Учень: …"
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QStringList all = {"Клас: 9-Б", "Учень: Петренко Олена", "Кількість завдань: 24",
                             "Оцінка: 10"};
    const QStringList selected = {"Клас: 9-Б", "Учень: Петренко Олена"};
    // Text that a selection-only print must not contain. "Кількість завдань" and "Оцінка" both lie
    // outside the two selected lines.
    const QStringList outside = {"Тестування розпочато", "Кількість завдань", "Оцінка"};
    QTest::newRow("whole text") << int(PrintWay::Direct) << false << all << QStringList();
    QTest::newRow("selection only") << int(PrintWay::Direct) << true << selected << outside;
    QTest::newRow("print button, no selection")
        << int(PrintWay::Dialog) << false << all << QStringList();
    QTest::newRow("print button with a selection")
        << int(PrintWay::Dialog) << true << selected << outside;
    QTest::newRow("print dialog cancelled")
        << int(PrintWay::DialogCancelled) << true << QStringList() << QStringList();
}

void TestResultsViewer::prints() {
    QFETCH(int, way);
    QFETCH(bool, select);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const QString path = writeResults({header(), finalRecord()}, currentLineKey());
    ResultsViewer viewer(*m_dialogs, *m_messages);
    QVERIFY(viewer.loadResultsFile(path));
    QPlainTextEdit* box = viewer.textBox();
    if (select) {
        // Positions in the plain text are positions in the document: every
        // line end, paragraph or line break, is one character in both.
        const QString shown = box->toPlainText();
        // Start of the class line.
        const int from = shown.indexOf(QStringLiteral("Клас: "));
        // The first line break after the pupil line, so the selection covers both lines without
        // the break that ends the second.
        const int to = shown.indexOf(QLatin1Char('\n'), shown.indexOf(QStringLiteral("Учень: ")));
        QVERIFY(from >= 0 && to > from);
        QTextCursor cursor(box->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // The selection has to be set on the box itself, since printing reads the box's cursor.
        box->setTextCursor(cursor);
    }

    const QString pdf = m_dir->filePath("printed.pdf");
    if (way == int(PrintWay::Direct)) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The second argument asks to print only the selection when true.
        viewer.printText(printer, select);
    } else {
        m_dialogs->acceptPrint = way == int(PrintWay::Dialog);
        m_dialogs->printPdfPath = pdf;
        QTest::mouseClick(viewer.printButton(), Qt::LeftButton);
        QCOMPARE(m_dialogs->printAsks, 1);
        QCOMPARE(m_dialogs->offeredSelection, select);
        // The fake dialog saw the printer's range before answering. The viewer must preset
        // Selection exactly when text is selected.
        QCOMPARE(m_dialogs->presetRange, select ? QPrinter::Selection : QPrinter::AllPages);
    }

    if (way == int(PrintWay::DialogCancelled)) {
        // A refused dialog leaves no file and no error message, and the row ends before pdfText.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(m_messages->shown.isEmpty());
        return;
    }
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext found no text");
    // Each failing line is reported by its own text.
    for (const QString& line : present) QVERIFY2(text.contains(line), qPrintable(line));
    for (const QString& line : absent) QVERIFY2(!text.contains(line), qPrintable(line));
}

void TestResultsViewer::enterAfterPrintDialogPressesOk_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("print dialog cancelled") << false;
    QTest::newRow("printed") << true;
}

void TestResultsViewer::enterAfterPrintDialogPressesOk() {
    QFETCH(bool, accept);
    m_dialogs->nextFile = writeResults({header(), finalRecord()}, currentLineKey());
    m_dialogs->acceptPrint = accept;
    m_dialogs->printPdfPath = m_dir->filePath("printed.pdf");
    auto viewer = std::make_unique<ResultsViewer>(*m_dialogs, *m_messages);
    QSignalSpy closed(viewer.get(), &ResultsViewer::closed);
    QVERIFY(viewer->start());
    // Focus only moves correctly once the viewer is the active window, so the row waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(viewer.get()));

    // Clicked with the mouse, the print button takes the focus.
    viewer->printButton()->setFocus();
    QTest::mouseClick(viewer->printButton(), Qt::LeftButton);
    QCOMPARE(m_dialogs->printAsks, 1);
    // Whether the dialog was accepted or cancelled, the focus ends on OK. The next Enter then
    // closes the viewer instead of printing again.
    QCOMPARE(QApplication::focusWidget(), viewer->okButton());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Still one print request: Enter did not press the print button a second time.
    QCOMPARE(m_dialogs->printAsks, 1);
    QCOMPARE(closed.size(), 1);
}

void TestResultsViewer::coversItsScreen() {
    m_dialogs->nextFile = writeResults({header(), finalRecord()}, currentLineKey());
    ResultsViewer viewer(*m_dialogs, *m_messages, m_main.get());
    QVERIFY(viewer.start());
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Taken from the main window's screen, where the viewer is expected to open.
    const QRect available = m_main->screen()->availableGeometry();
    // The window frame, title bar included, fills exactly the screen area left free by panels and
    // taskbars.
    QCOMPARE(viewer.frameGeometry(), available);
    // Every control inside the window, the buttons clear of the text box.
    for (QWidget* control :
         {static_cast<QWidget*>(viewer.textBox()), static_cast<QWidget*>(viewer.printButton()),
          static_cast<QWidget*>(viewer.okButton())}) {
        QVERIFY2(viewer.rect().contains(control->geometry()), control->objectName().toLatin1());
    }
    // Buttons lie wholly below the text box, with no overlap.
    QVERIFY(viewer.okButton()->geometry().top() > viewer.textBox()->geometry().bottom());
}

void TestResultsViewer::controlsSpeakToScreenReaders() {
    ResultsViewer viewer(*m_dialogs, *m_messages);
    // Accessible name and role expected for each control, checked through Qt's accessibility
    // interface.
    const struct {
        QWidget* control;
        QString name;
        QAccessible::Role role;
    } expected[] = {
        {viewer.printButton(), QStringLiteral("Роздрукувати результати"), QAccessible::Button},
        {viewer.okButton(), QStringLiteral("OK"), QAccessible::Button},
        {viewer.textBox(), QStringLiteral("Відповіді"), QAccessible::EditableText},
    };
    for (const auto& e : expected) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(e.control);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), e.name);
        QCOMPARE(iface->role(), e.role);
    }
    // The picture button is pressed through its action like a captioned one.
    QAccessibleInterface* print = QAccessible::queryAccessibleInterface(viewer.printButton());
    // The picture-only print button must expose an action interface like a captioned button does.
    QVERIFY(print->actionInterface());
    print->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Re-checks while processing events, so a press delivered through the event loop still counts.
    QTRY_COMPARE(m_dialogs->printAsks, 1);
}

void TestResultsViewer::opensWithTheKeyboardAndKeepsIt() {
    m_dialogs->nextFile = writeResults({header(), finalRecord()}, currentLineKey());
    // Opened the way the program opens it, parented to the main window and deleted when it closes.
    QPointer<ResultsViewer> viewer = new ResultsViewer(*m_dialogs, *m_messages, m_main.get());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy closed(viewer.data(), &ResultsViewer::closed);
    QVERIFY(viewer->start());
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    // After opening, the keyboard focus is in the text box, so it can be scrolled with the keys at
    // once.
    QCOMPARE(QApplication::focusWidget(), viewer->textBox());

    // Iconified by a window manager, it comes back: nothing else would show it.
    viewer->setWindowState(Qt::WindowMinimized);
    // Polls until the viewer has restored itself from the minimized state on its own.
    QTRY_VERIFY(!viewer->isMinimized());
    QVERIFY(viewer->isVisible());

    // Alt+F4 closes the viewer, and only the viewer.
    QTest::keyClick(viewer->textBox(), Qt::Key_F4, Qt::AltModifier);
    // Alt+F4 sent to the text box closes the viewer once, and the main window stays visible.
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_main->isVisible());
}

QTEST_MAIN(TestResultsViewer)
#include "tst_resultsviewer.moc"
