/*
 * Drives ProgramFlow end to end through sign-in, splash, main window, selection window and results
 * viewer, with every desktop service replaced by a fake that records calls or answers in advance.
 * Each test builds a Run. Run copies the built DATA.elm into a scratch folder, wires fakes into
 * ProgramServices, keeps raw pointers to them and starts the flow. Tests then act through widgets
 * or emitted signals and check windows, files, fake counters and the finished spy. Deferred
 * deletes are flushed by hand so that closed windows can be seen to be gone.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "catalogue.h"
#include "desktopfakes.h"
#include "fakemessageboxes.h"
#include "fakeviewerdialogs.h"
#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "programflow.h"
#include "recordingstore.h"
#include "results.h"
#include "resultsviewer.h"
#include "scriptedrandom.h"
#include "selectionwindow.h"
#include "settingsstore.h"
#include "signindialog.h"
#include "splashwindow.h"
#include "testengine.h"
#include "testwindow.h"
#include "viewerdialogs.h"

namespace {

// Where a run finds its data and help: beside the program (a portable
// install) or in a data folder of their own (an installed program).
enum class Layout { Portable, Installed };

// A program start on a scratch program folder with fake desktop services; the
// fakes stay reachable through the observer pointers.
struct Run {
    // The defaults give a portable run with an in-memory settings store and no class folder.
    // dataFolder is initialised from dir or installedData, both declared before it, so the chosen
    // temporary folder already exists when its path is read.
    explicit Run(std::unique_ptr<SettingsStore> store = std::make_unique<MemorySettingsStore>(),
                 Layout layout = Layout::Portable, const QString& classFolder = QString())
        : dataFolder(layout == Layout::Portable ? dir.path() : installedData.path()) {
        // The program folder is taken from CHEMARIN_PROGRAM_DIR, which initTestCase requires to
        // hold DATA.elm. The copy goes to dataFolder, so an installed run has no DATA.elm beside
        // the program.
        const QString built =
            QDir(qEnvironmentVariable("CHEMARIN_PROGRAM_DIR")).filePath(QStringLiteral("DATA.elm"));
        QFile::copy(built, dataPath(QStringLiteral("DATA.elm")));

        ProgramServices s;
        s.store = std::move(store);
        s.catalogue = std::make_unique<ElementCatalogue>();
        s.layouts = std::make_unique<FakeKeyboardLayouts>();
        auto random = std::make_unique<ScriptedRandom>();
        // The random source is scripted with a fixed 0.5, so runs do not depend on chance.
        random->after = RandomAfter::always(0.5f);
        s.random = std::move(random);
        auto pauseFake = std::make_unique<FakePause>();
        // Each fake's raw pointer is taken before its unique_ptr moves into s. After ProgramFlow
        // takes s, the pointers stay usable for as long as flow lives.
        pause = pauseFake.get();
        s.pause = std::move(pauseFake);
        auto helpFake = std::make_unique<FakeHelpViewer>();
        help = helpFake.get();
        s.help = std::move(helpFake);
        s.opacity = std::make_unique<RecordingOpacity>();
        auto messagesFake = std::make_unique<FakeMessageBoxes>();
        messages = messagesFake.get();
        s.messages = std::move(messagesFake);
        auto viewerDialogsFake = std::make_unique<FakeViewerDialogs>();
        viewerDialogs = viewerDialogsFake.get();
        s.viewerDialogs = std::move(viewerDialogsFake);
        s.classFolder = classFolder;
        // A portable flow gets only the program folder. An installed one gets ProgramFolders with
        // the program folder and the separate data folder.
        flow = layout == Layout::Portable
                   ? std::make_unique<ProgramFlow>(dir.path(), std::move(s))
                   : std::make_unique<ProgramFlow>(ProgramFolders{dir.path(), dataFolder},
                                                   std::move(s));
        // The spy is attached before start(), so a finish that happens during start is still
        // counted.
        finished = std::make_unique<QSignalSpy>(flow.get(), &ProgramFlow::finished);
        flow->start();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString dataPath(const QString& name) const { return QDir(dataFolder).filePath(name); }

    // Fills the three fields and confirms in one step. What follows depends on the text typed: in
    // these tests "7391" in the class field takes the administrator road, and a class with names
    // takes the pupil road.
    void signIn(const QString& cls, const QString& surname, const QString& first) {
        SignInDialog* d = flow->signInDialog();
        d->classField()->setText(cls);
        d->surnameField()->setText(surname);
        d->firstNameField()->setText(first);
        d->confirm();
    }

    // Runs the splash to its end without waiting for its timer.
    void finishSplash() {
        // A QPointer is used because a fade step can delete the splash. The loop stops once the
        // pointer is null or the window hides, and the tick count only caps it. QVERIFY returns
        // from this function early if there is no splash.
        QPointer<SplashWindow> splash = flow->splash();
        QVERIFY(splash);
        splash->fadeTimer().stop();
        for (int tick = 0; tick < 156 && splash && splash->isVisible(); ++tick) splash->fadeStep();
        // Objects queued for deletion are destroyed now, so flow->splash() can be checked as null
        // right afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // dir is the program folder. installedData serves as the data folder only for installed runs.
    QTemporaryDir dir;
    QTemporaryDir installedData;
    QString dataFolder;
    // Observer pointers into the fakes now owned by flow.
    FakePause* pause = nullptr;
    FakeHelpViewer* help = nullptr;
    FakeMessageBoxes* messages = nullptr;
    FakeViewerDialogs* viewerDialogs = nullptr;
    std::unique_ptr<ProgramFlow> flow;
    // Records ProgramFlow::finished emissions: 0 while the program runs, 1 once it has ended.
    std::unique_ptr<QSignalSpy> finished;
};

}  // namespace

class TestProgramFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startShowsOnlyTheSignInDialog();
    void pupilRoadRecordsThenSplashThenMainWindow();
    void administratorRoadLoadsMainWindowUnderTheSplash();
    void cancelUnloadsAndLeavesAForeignDecodedFile();
    void installedProgramReadsDataAndHelpFromItsDataFolder();
    void cancelInIncompleteDataMessageEndsAtOnce();
    void helpFromTheDialogOpensMainHelpWithoutLoadingTheMainWindow();
    void mainWindowRequests();
    void viewerStartsInTheClassFolder();
    void everyWindowShowsTheProgramIcon();
    void mainWindowHiddenWhileViewerIsOpen_data();
    void mainWindowHiddenWhileViewerIsOpen();
    void firstStartWritesTheSettingsOnce_data();
    void firstStartWritesTheSettingsOnce();
};

// Test mode points QStandardPaths at test-only locations, so runs don't touch real user folders.
// Every Run copies DATA.elm, so a missing build product fails here once instead of in each test.
void TestProgramFlow::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(QFile::exists(QDir(qEnvironmentVariable("CHEMARIN_PROGRAM_DIR"))
                               .filePath(QStringLiteral("DATA.elm"))),
             "the built data file is needed");
}

// Before any input only the sign-in dialog exists, and the mode starts as pupil.
void TestProgramFlow::startShowsOnlyTheSignInDialog() {
    Run run;
    QVERIFY(run.flow->signInDialog());
    QVERIFY(run.flow->signInDialog()->isVisible());
    QVERIFY2(!run.flow->mainWindow(), "the main window is made only when first needed");
    QVERIFY(!run.flow->splash());
    QCOMPARE(run.flow->userMode(), UserMode::Pupil);
}

void TestProgramFlow::pupilRoadRecordsThenSplashThenMainWindow() {
    Run run;
    run.signIn(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));

    // A pupil sign-in writes the header record to Results.sum before the splash shows. The class
    // line ends with a bare carriage return.
    const ReadResult read = readResultsText(run.path(QStringLiteral("Results.sum")));
    QVERIFY(read.ok);
    QVERIFY(read.text.contains(QStringLiteral("Клас: 7-А\r")));
    QVERIFY(!run.flow->signInDialog()->isVisible());
    QVERIFY(run.flow->splash() && run.flow->splash()->isVisible());
    QVERIFY2(!run.flow->mainWindow() || !run.flow->mainWindow()->isLoaded(),
             "a pupil's main window loads when the splash shows it");

    run.finishSplash();

    TestWindow* testWindow = run.flow->mainWindow();
    QVERIFY(testWindow);
    QVERIFY(testWindow->isLoaded());
    QVERIFY(testWindow->isVisible());
    QVERIFY(testWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(testWindow->userMode(), UserMode::Pupil);
    QVERIFY2(!run.flow->splash(), "the splash is gone once the main window shows");
    // The data is decoded into the engine, and no DATA~ file is created beside the program.
    QVERIFY(testWindow->engine().decodedText().has_value());
    QVERIFY2(!QFile::exists(run.path(QStringLiteral("DATA~"))), "decoded in memory only");
    QCOMPARE(run.finished->size(), 0);
}

void TestProgramFlow::administratorRoadLoadsMainWindowUnderTheSplash() {
    Run run;
    // The administrator road loads the main window at once but keeps it hidden until the splash
    // ends, and it writes no record.
    run.signIn(QStringLiteral("7391"), QString(), QString());

    TestWindow* testWindow = run.flow->mainWindow();
    QVERIFY(testWindow);
    QVERIFY(run.flow->splash() && run.flow->splash()->isVisible());
    QVERIFY2(testWindow->isLoaded(), "loaded while the splash is on screen");
    QVERIFY(!testWindow->isVisible());
    QCOMPARE(testWindow->userMode(), UserMode::Administrator);
    QVERIFY(!QFile::exists(run.path(QStringLiteral("Results.sum"))));

    run.finishSplash();
    QVERIFY(testWindow->isVisible());
    QCOMPARE(testWindow->userMode(), UserMode::Administrator);
}

// The decoded data never goes to a file, so a "DATA~" in the folder is not
// this program's: it may be another running copy's, and stays.
void TestProgramFlow::cancelUnloadsAndLeavesAForeignDecodedFile() {
    Run run;
    {
        QFile leftover(run.path(QStringLiteral("DATA~")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("another copy's\r\n");
    }
    // Cancelling ends the program once, with one unload pause, closing every help window and
    // writing no record.
    QTest::mouseClick(run.flow->signInDialog()->cancelButton(), Qt::LeftButton);

    QVERIFY(QFile::exists(run.path(QStringLiteral("DATA~"))));
    QCOMPARE(run.finished->size(), 1);
    QCOMPARE(run.pause->totalMilliseconds, 1000);  // the unload's pause
    QVERIFY2(!run.flow->mainWindow(), "cancelling builds no test window");
    QCOMPARE(run.help->closeAllCalls, 1);
    QVERIFY(!QFile::exists(run.path(QStringLiteral("Results.sum"))));
}

void TestProgramFlow::installedProgramReadsDataAndHelpFromItsDataFolder() {
    // The program folder has no data file, so both help and DATA.elm must be found in dataFolder.
    Run run(std::make_unique<MemorySettingsStore>(), Layout::Installed);
    QVERIFY(!QFile::exists(run.path(QStringLiteral("DATA.elm"))));
    QTest::mouseClick(run.flow->signInDialog()->helpButton(), Qt::LeftButton);
    QCOMPARE(run.help->opened, QStringList{run.dataPath(QStringLiteral("Chemarin.chm"))});

    run.signIn(QStringLiteral("7391"), QString(), QString());
    run.finishSplash();
    TestWindow* testWindow = run.flow->mainWindow();
    QVERIFY(testWindow && testWindow->isLoaded());
    QCOMPARE(run.messages->shown.size(), 0);  // the data was found
    emit testWindow->parametersRequested();
    QVERIFY(run.flow->selectionWindow());
    // The tooltip text comes from the copied data, which shows the installed data folder was read.
    QCOMPARE(run.flow->selectionWindow()->elementBox(0)->toolTip(), QStringLiteral("Гідроген"));
    emit testWindow->helpRequested(HelpFile::Pupil);
    QCOMPARE(run.help->opened.last(), run.dataPath(QStringLiteral("puple.chm")));

    // Nothing is written where the data lives.
    QCOMPARE(QDir(run.dataFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("DATA.elm")});
}

void TestProgramFlow::cancelInIncompleteDataMessageEndsAtOnce() {
    Run run;
    // The fake answers Cancel to the next message box. A class with no names brings one up, and
    // cancelling it ends the program before any record, splash or main window.
    run.messages->nextAnswers << QMessageBox::Cancel;
    run.signIn(QStringLiteral("7-А"), QString(), QString());

    QCOMPARE(run.finished->size(), 1);
    QVERIFY(!run.flow->mainWindow());
    QVERIFY(!run.flow->splash());
    QVERIFY(!QFile::exists(run.path(QStringLiteral("Results.sum"))));
}

void TestProgramFlow::helpFromTheDialogOpensMainHelpWithoutLoadingTheMainWindow() {
    Run run;
    // Typing the administrator text without confirming changes nothing: help is still the main
    // help and no main window is built.
    run.flow->signInDialog()->classField()->setText(QStringLiteral("7391"));
    QTest::mouseClick(run.flow->signInDialog()->helpButton(), Qt::LeftButton);

    QCOMPARE(run.help->opened, QStringList{run.path(QStringLiteral("Chemarin.chm"))});
    QVERIFY(!run.flow->mainWindow());

    // Signing in as a pupil closes that help window.
    run.signIn(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));
    // open counts help windows still open in the fake, and signing in closes them all.
    QCOMPARE(run.help->open, 0);
    QVERIFY(run.help->closeAllCalls >= 1);
}

void TestProgramFlow::mainWindowRequests() {
    Run run;
    run.signIn(QStringLiteral("7391"), QString(), QString());
    run.finishSplash();
    TestWindow* testWindow = run.flow->mainWindow();
    QVERIFY(testWindow);

    emit testWindow->parametersRequested();
    // A QPointer follows the selection window so that its deletion after close can be checked.
    QPointer<SelectionWindow> first = run.flow->selectionWindow();
    QVERIFY(first && first->isVisible());
    emit testWindow->parametersRequested();
    QCOMPARE(run.flow->selectionWindow(), first.data());  // one at a time
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!first, "closing deletes the selection window");
    emit testWindow->parametersRequested();
    QVERIFY(run.flow->selectionWindow());

    // No nextFile is set, so the fake file dialog cancels. The viewer then closes and is gone once
    // deferred deletes run.
    emit testWindow->resultsRequested();
    QCOMPARE(run.viewerDialogs->fileAsks, 1);
    // The file dialog opens where the program keeps "Results.sum".
    QCOMPARE(run.viewerDialogs->askedStartFolders, QStringList{run.dir.path()});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!run.flow->resultsViewer(), "a cancelled viewer closes and goes away");

    emit testWindow->helpRequested(HelpFile::Pupil);
    QCOMPARE(run.help->opened.last(), run.path(QStringLiteral("puple.chm")));

    QCOMPARE(run.finished->size(), 0);
    // exitRequested ends the program, emitting finished exactly once.
    emit testWindow->exitRequested();
    QCOMPARE(run.finished->size(), 1);
}

void TestProgramFlow::viewerStartsInTheClassFolder() {
    // An installed program keeps nothing beside itself: the teacher looks for
    // the class's results in the class folder.
    QTemporaryDir classFolder;
    // With a class folder given, the viewer's file dialog starts there instead of in the program
    // folder.
    Run run(std::make_unique<MemorySettingsStore>(), Layout::Installed, classFolder.path());
    run.signIn(QStringLiteral("7391"), QString(), QString());
    run.finishSplash();
    QVERIFY(run.flow->mainWindow());
    emit run.flow->mainWindow()->resultsRequested();
    QCOMPARE(run.viewerDialogs->askedStartFolders, QStringList{classFolder.path()});
}

void TestProgramFlow::everyWindowShowsTheProgramIcon() {
    // The reference image is the built-in icon rendered at 32x32. Setting it as the application
    // icon lets windows inherit it, and it is cleared at the end so later tests start without it.
    const QIcon icon = programIcon();
    QVERIFY2(!icon.isNull(), "the icon is built into the program");
    const QImage expected = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(expected.size(), QSize(32, 32));
    QApplication::setWindowIcon(icon);
    // QIcon has no equality, so icons are compared by their rendered 32x32 images.
    const auto shows = [&](QWidget* w) {
        return w->windowIcon().pixmap(QSize(32, 32)).toImage() == expected;
    };

    Run run;
    QVERIFY2(shows(run.flow->signInDialog()), "sign-in dialog");
    run.signIn(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Олена"));
    QVERIFY(run.flow->splash());
    QVERIFY2(shows(run.flow->splash()), "splash");
    run.finishSplash();
    QVERIFY(run.flow->mainWindow());
    QVERIFY2(shows(run.flow->mainWindow()), "main window");
    QApplication::setWindowIcon(QIcon());
}

void TestProgramFlow::mainWindowHiddenWhileViewerIsOpen_data() {
    QTest::addColumn<QString>("file");  // empty: the file dialog is cancelled
    // wayOut names how the viewer is left. Empty means the viewer never shows, because the dialog
    // was cancelled or the file can't be read.
    QTest::addColumn<QString>("wayOut");
    QTest::newRow("OK clicked") << "Results.sum"
                                << "ok";
    QTest::newRow("Enter") << "Results.sum"
                           << "enter";
    QTest::newRow("closed by the window system") << "Results.sum"
                                                 << "close";
    QTest::newRow("file dialog cancelled") << QString() << QString();
    QTest::newRow("unreadable file") << "missing.sum" << QString();
}

void TestProgramFlow::mainWindowHiddenWhileViewerIsOpen() {
    QFETCH(QString, file);
    QFETCH(QString, wayOut);
    Run run;
    // With no file set, the fake dialog answers as if cancelled.
    if (!file.isEmpty()) run.viewerDialogs->nextFile = run.path(file);
    // Writes one record so Results.sum exists and is readable. The "unreadable file" row points at
    // missing.sum instead, which is never created.
    QVERIFY(appendRecord(run.path(QStringLiteral("Results.sum")),
                         buildHeaderRecord(QStringLiteral("9-Б"), QStringLiteral("Петренко"),
                                           QStringLiteral("Олена"), QDateTime::currentDateTime()),
                         currentLineKey())
                .ok);
    run.signIn(QStringLiteral("7391"), QString(), QString());
    run.finishSplash();
    TestWindow* testWindow = run.flow->mainWindow();
    QVERIFY(testWindow && testWindow->isVisible());

    // Counting boxes before the request isolates the ones it caused: none for a cancelled dialog,
    // and one Critical box for a missing file.
    const qsizetype boxesBefore = run.messages->shown.size();
    emit testWindow->resultsRequested();
    // The file dialog, and a message about the file, come up over the main window.
    QVERIFY(run.viewerDialogs->askedOverVisibleWindow);
    QPointer<ResultsViewer> viewer = run.flow->resultsViewer();
    if (wayOut.isEmpty()) {
        const QList<FakeMessageBoxes::Shown> boxes = run.messages->shown.mid(boxesBefore);
        QCOMPARE(boxes.size(), file.isEmpty() ? 0 : 1);
        for (const FakeMessageBoxes::Shown& box : boxes) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QVERIFY(box.overVisibleWindow);
        }
    } else {
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(!testWindow->isVisible());
        // Asking again while it is open brings the same viewer up, the main window still hidden.
        emit testWindow->resultsRequested();
        // A second request returns the same viewer rather than opening another.
        QCOMPARE(run.flow->resultsViewer(), viewer.data());
        QVERIFY(!testWindow->isVisible());

        if (wayOut == "ok") {
            QTest::mouseClick(viewer->okButton(), Qt::LeftButton);
        } else if (wayOut == "enter") {
            QTest::keyClick(viewer->textBox(), Qt::Key_Return);
        } else {
            QVERIFY(viewer->close());
        }
    }
    // However the viewer ends, the main window is visible again before deferred deletes run, and
    // still visible after.
    QVERIFY(testWindow->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!viewer && !run.flow->resultsViewer(), "a closed viewer goes away");
    QVERIFY(testWindow->isVisible());
    QCOMPARE(run.finished->size(), 0);
}

void TestProgramFlow::firstStartWritesTheSettingsOnce_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("elementKeys");
    // elementKeys is the number of rows expected under Elements after the road is taken. A
    // cancelled start leaves none.
    QTest::newRow("pupil") << QStringLiteral("pupil") << 26;
    QTest::newRow("administrator") << QStringLiteral("administrator") << 26;
    QTest::newRow("cancel") << QStringLiteral("cancel") << 0;
}

void TestProgramFlow::firstStartWritesTheSettingsOnce() {
    QFETCH(QString, road);
    QFETCH(int, elementKeys);
    // RecordingStore counts file writes. Its raw pointer is kept before ownership moves into Run.
    auto owned = std::make_unique<RecordingStore>();
    RecordingStore* store = owned.get();
    Run run(std::move(owned));
    // Starting the flow already stores an administrator name that reads back, yet nothing reaches
    // the file: writes are held in an open batch.
    QVERIFY2(!store->readSetting("Admin", "Name").isEmpty(),
             "the dialog reads back the name it stored");
    QCOMPARE(store->fileWrites, 0);

    if (road == QLatin1String("pupil")) {
        run.signIn(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));
        run.finishSplash();
        QVERIFY(run.flow->mainWindow() && run.flow->mainWindow()->isLoaded());
    } else if (road == QLatin1String("administrator")) {
        run.signIn(QStringLiteral("7391"), QString(), QString());
        QVERIFY(run.flow->mainWindow() && run.flow->mainWindow()->isLoaded());
    } else {
        run.flow->signInDialog()->cancel();
        QCOMPARE(run.finished->count(), 1);
    }
    // Whichever road is taken, the batch ends closed and flushed in exactly one file write.
    QCOMPARE(store->fileWrites, 1);
    QVERIFY(!store->batchOpen());
    const auto rows = store->listSettings("Elements");
    QCOMPARE(rows ? int(rows->size()) : 0, elementKeys);

    // From here on a change is written at once.
    store->writeSetting("Elements", "90", "1");
    QCOMPARE(store->fileWrites, 2);
}

QTEST_MAIN(TestProgramFlow)
#include "tst_programflow.moc"
