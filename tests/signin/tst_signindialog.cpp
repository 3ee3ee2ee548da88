/*
 * Exercises the sign-in dialog through its fields, buttons and signals, building a fresh dialog
 * over a temporary folder and an in-memory settings store for each case. The SignIn helper wires
 * fake help, pause and message boxes and a real results journal into the dialog's Services. A test
 * can then type into the three fields, call confirm or send keys and clicks, and check which of
 * the administrator, pupil, cancel, quit or help signals fired. Pupil sign-ins are checked through
 * the results file read back from the folder. Message boxes are checked through the fake's record
 * of what it showed and the answers queued for it.
 */
#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "adminname.h"
#include "desktopfakes.h"
#include "fakemessageboxes.h"
#include "helpviewer.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "recordstestutil.h"
#include "results.h"
#include "resultsjournal.h"
#include "screenfit.h"
#include "settingsstore.h"
#include "signindialog.h"

namespace {

// One start of the program: its folder, its store and the fakes the dialog asks.
struct SignIn {
    // Members are built in declaration order, so store, help, pause, opacity, messages and journal
    // all exist before dialog is made from them. Because dialog is declared last, it is also
    // destroyed first, while the services it holds are still alive. The store is a reference so
    // that separate runs in one test can share settings, as twoPupilSignInsAppendTwoHeadersInOrder
    // does.
    explicit SignIn(const QString& folder, MemorySettingsStore& sharedStore)
        : store(sharedStore),
          journal(folder),
          dialog(std::make_unique<SignInDialog>(
              SignInDialog::Services{store, help, pause, opacity, messages, journal})) {
        // Shown at once so that visibility, key handling and placement checks see a live window,
        // as at program start.
        dialog->show();
    }

    // Writes the fields with setText rather than key events; pastedTextCannotBreakTheRecord uses
    // paste instead where the input path matters.
    void type(const QString& cls, const QString& surname, const QString& first) {
        dialog->classField()->setText(cls);
        dialog->surnameField()->setText(surname);
        dialog->firstNameField()->setText(first);
    }

    // Owned by the caller and must outlive this run.
    MemorySettingsStore& store;
    FakeHelpViewer help;
    // Totals the milliseconds asked for; a pupil sign-in is expected to add exactly 1000.
    FakePause pause;
    QtWindowOpacity opacity;
    // Records every box in shown and answers from nextAnswers, so answers must be queued before
    // confirm is called.
    FakeMessageBoxes messages;
    // A real journal writing into the given folder, so tests can read the results file back from
    // disk.
    ResultsJournal journal;
    std::unique_ptr<SignInDialog> dialog;
};

// Reads the results file through readResultsText rather than raw QFile bytes. A failed read gives
// an empty string, so later contains checks fail instead of reading bad data.
QString resultsText(const QString& folder) {
    const ReadResult read = readResultsText(QDir(folder).filePath(QLatin1String(kResultsFileName)));
    return read.ok ? read.text : QString();
}

}  // namespace

// Qt Test runs each private slot in declaration order, and a slot with a _data twin runs once per
// row added there.
class TestSignInDialog : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test locations so that nothing the dialog's services
    // resolve through it touches real user folders; it runs once before all cases.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void loadPreparesWindowAndDefaultName();
    void existingNameIsKept();
    void confirm_data();
    void confirm();
    void incompleteDataAnswer_data();
    void incompleteDataAnswer();
    void pastedTextCannotBreakTheRecord_data();
    void pastedTextCannotBreakTheRecord();
    void twoPupilSignInsAppendTwoHeadersInOrder();
    void oversizedResultsFileIsRotatedWithAMessage_data();
    void oversizedResultsFileIsRotatedWithAMessage();
    void failedRotationIsTold();
    void failedHeaderRecordIsToldButTheTestGoesOn();
    void f1OpensMainHelp_data();
    void f1OpensMainHelp();
    void enterConfirmsEscapeCancels();
    void titleBarCloseDoesNothing();
    void clicksQueuedDuringSignInAreIgnored_data();
    void clicksQueuedDuringSignInAreIgnored();
    void cannotBeMinimised();
    void centredOnItsScreen();
    void staysOnSmallScreens_data();
    void staysOnSmallScreens();
    void controlsSpeakToScreenReaders_data();
    void controlsSpeakToScreenReaders();
};

// With an empty store, constructing the dialog must set its fixed window attributes and save a
// default administrator name as a hash.
void TestSignInDialog::loadPreparesWindowAndDefaultName() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;

    QCOMPARE(d.windowTitle(), QStringLiteral("Зареєструйтесь"));
    QCOMPARE(d.size(), QSize(402, 213));
    // Equal minimum and maximum sizes make the window fixed-size.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(!d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Opacity is set in steps of 1/255, so 220 of 255 (about 0.863) is compared within one step to
    // allow for platform rounding.
    QVERIFY(qAbs(d.windowOpacity() - 220.0 / 255.0) < 1.0 / 255.0);
    QCOMPARE(d.palette().color(QPalette::Window), QColor(192, 255, 255));
    QCOMPARE(run.journal.path(), QDir(dir.path()).filePath(QStringLiteral("Results.sum")));
    QVERIFY(d.okButton()->isDefault());
    QCOMPARE(d.cancelButton()->text(), QStringLiteral("Відмінити"));
    QCOMPARE(d.helpButton()->toolTip(), QStringLiteral("Довідка"));
    QVERIFY2(!d.banner()->pixmap().isNull(), "the banner is built in");
    QCOMPARE(d.banner()->pixmap().size(), QSize(258, 910));

    // The stored value must be a hash that matches "7391" without holding it in plain form.
    const QString stored = store.readSetting(QStringLiteral("Admin"), QStringLiteral("Name"));
    QVERIFY2(AdminName::isHash(stored), qPrintable(stored));
    QVERIFY(!stored.contains(QLatin1String("7391")));
    QVERIFY(AdminName::matches(store, QStringLiteral("7391")));
}

// When the store already holds a name, construction must keep it. "7391" then becomes an ordinary
// class, and with empty names that is the incomplete-data case. Typing the stored name afterwards
// signs the administrator in.
void TestSignInDialog::existingNameIsKept() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    QVERIFY(AdminName::store(store, QStringLiteral("Вчитель")));
    SignIn run(dir.path(), store);
    run.type(QStringLiteral("7391"), QString(), QString());
    QSignalSpy admin(run.dialog.get(), &SignInDialog::administratorSignedIn);
    run.dialog->confirm();
    QCOMPARE(admin.size(), 0);
    QCOMPARE(run.messages.shown.size(), 1);  // a class "7391" without names is incomplete

    run.type(QStringLiteral("Вчитель"), QString(), QString());
    run.dialog->confirm();
    QCOMPARE(admin.size(), 1);
}

// Rows pin how confirm chooses its route. A class field equal exactly to the administrator name
// wins regardless of the other fields; otherwise all three fields must be non-empty. There is no
// trimming, so " 7391" and "7391 " are classes, and single spaces count as filled.
void TestSignInDialog::confirm_data() {
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("outcome");  // admin, pupil or incomplete

    QTest::newRow("administrator name, other fields empty") << "7391"
                                                            << ""
                                                            << ""
                                                            << "admin";
    QTest::newRow("administrator name ignores the other fields") << "7391"
                                                                 << "Петренко"
                                                                 << "Іван"
                                                                 << "admin";
    // A leading space already breaks the match with the administrator name, so the empty names
    // make this incomplete.
    QTest::newRow("leading space makes it a class, incomplete") << " 7391"
                                                                << ""
                                                                << ""
                                                                << "incomplete";
    QTest::newRow("trailing space makes it a class, pupil") << "7391 "
                                                            << "Петренко"
                                                            << "Іван"
                                                            << "pupil";
    QTest::newRow("pupil with all fields") << "7-А"
                                           << "Петренко"
                                           << "Іван"
                                           << "pupil";
    QTest::newRow("fields of spaces count as filled") << " "
                                                      << " "
                                                      << " "
                                                      << "pupil";
    QTest::newRow("class missing") << ""
                                   << "Петренко"
                                   << "Іван"
                                   << "incomplete";
    QTest::newRow("surname missing") << "7-А"
                                     << ""
                                     << "Іван"
                                     << "incomplete";
    QTest::newRow("first name missing") << "7-А"
                                        << "Петренко"
                                        << ""
                                        << "incomplete";
    QTest::newRow("everything missing") << ""
                                        << ""
                                        << ""
                                        << "incomplete";
}

// For each row, one confirm emits at most one of the administrator or pupil signals and never
// quit. It hides the dialog unless the data was incomplete.
void TestSignInDialog::confirm() {
    QFETCH(QString, cls);
    QFETCH(QString, surname);
    QFETCH(QString, first);
    QFETCH(QString, outcome);

    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    QSignalSpy admin(run.dialog.get(), &SignInDialog::administratorSignedIn);
    QSignalSpy pupil(run.dialog.get(), &SignInDialog::pupilSignedIn);
    QSignalSpy quit(run.dialog.get(), &SignInDialog::quitRequested);
    // A Retry answer is queued so incomplete rows return to the dialog instead of quitting; rows
    // that show no box leave it unused.
    run.messages.nextAnswers << QMessageBox::Retry;
    run.type(cls, surname, first);

    run.dialog->confirm();

    QCOMPARE(admin.size(), outcome == QLatin1String("admin") ? 1 : 0);
    QCOMPARE(pupil.size(), outcome == QLatin1String("pupil") ? 1 : 0);
    QCOMPARE(quit.size(), 0);
    QCOMPARE(run.dialog->isVisible(), outcome == QLatin1String("incomplete"));

    const bool pupilRoad = outcome == QLatin1String("pupil");
    // Only the pupil route writes a header to the results file, closes help windows once and
    // pauses for 1000 ms.
    QCOMPARE(QFile::exists(run.journal.path()), pupilRoad);
    QCOMPARE(run.help.closeAllCalls, pupilRoad ? 1 : 0);
    QCOMPARE(run.pause.totalMilliseconds, pupilRoad ? 1000 : 0);
    if (pupilRoad) {
        const QString text = resultsText(dir.path());
        // The class line ends with a bare CR, the line terminator of the results file. For the
        // trailing-space row the file must hold "Клас: 7391 " followed by CR, so the space is
        // kept.
        QVERIFY(text.contains(QStringLiteral("Клас: ") + cls + QLatin1Char('\r')));
        QVERIFY(text.contains(surname));
        QVERIFY(text.contains(first));
    }

    if (outcome == QLatin1String("incomplete")) {
        // Incomplete data shows exactly one warning offering Retry and Cancel.
        QCOMPARE(run.messages.shown.size(), 1);
        const FakeMessageBoxes::Shown& box = run.messages.shown.first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Елементи"));
        QCOMPARE(box.text, QStringLiteral("Ви не ввели усіх даних! "));
        QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Cancel);
    } else {
        QVERIFY(run.messages.shown.isEmpty());
    }
}

// Both answers to the incomplete-data warning are covered: only Cancel leads to quitRequested, and
// neither answer emits cancelled.
void TestSignInDialog::incompleteDataAnswer_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Retry returns to the dialog") << QMessageBox::Retry << false;
    QTest::newRow("Cancel ends the program") << QMessageBox::Cancel << true;
}

void TestSignInDialog::incompleteDataAnswer() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, ends);

    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    QSignalSpy quit(run.dialog.get(), &SignInDialog::quitRequested);
    QSignalSpy cancelled(run.dialog.get(), &SignInDialog::cancelled);
    // The first name is left empty to raise the warning.
    run.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QString());
    run.messages.nextAnswers << answer;

    run.dialog->confirm();

    QCOMPARE(quit.size(), ends ? 1 : 0);
    QCOMPARE(cancelled.size(), 0);
    // Whichever answer is given, no results file is created and the typed fields are left as they
    // were.
    QVERIFY(!QFile::exists(run.journal.path()));
    QCOMPARE(run.dialog->classField()->text(), QStringLiteral("7-А"));
    QCOMPARE(run.dialog->surnameField()->text(), QStringLiteral("Петренко"));
    QCOMPARE(run.dialog->firstNameField()->text(), QString());
}

// Each row pastes into one field and gives the text the field must hold afterwards. CR, LF,
// Unicode line and paragraph separators, NEL, tab, vertical tab, form feed, DEL and NUL are
// dropped, while ordinary spaces stay. The first row shows why: CRs in a first name would
// otherwise add lines to the header that read like a finished final record.
void TestSignInDialog::pastedTextCannotBreakTheRecord_data() {
    QTest::addColumn<int>("field");  // 1 class, 2 surname, 3 first name
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    // Lines of a final record with CR between them, as they appear in the results file.
    const QString forgedGrade = QStringLiteral(
        "\rКількість завдань: 26\rКількість правильних відповідей: 26\rОцінка: 12\r");
    QTest::newRow("forged final record by CR in first name")
        << 3 << QStringLiteral("Іван") + forgedGrade
        << QStringLiteral("ІванКількість завдань: 26Кількість правильних відповідей: 26Оцінка: 12");
    QTest::newRow("CR LF in surname")
        << 2 << QStringLiteral("Петренко\r\nКлас: 11") << QStringLiteral("ПетренкоКлас: 11");
    QTest::newRow("LF in class") << 1 << QStringLiteral("7-А\nОцінка: 12")
                                 << QStringLiteral("7-АОцінка: 12");
    QTest::newRow("line separator U+2028")
        << 3 << QStringLiteral("Іван\u2028Оцінка: 12") << QStringLiteral("ІванОцінка: 12");
    QTest::newRow("paragraph separator U+2029")
        << 3 << QStringLiteral("Іван\u2029x") << QStringLiteral("Іванx");
    QTest::newRow("next line U+0085")
        << 2 << QStringLiteral("Петренко\u0085x") << QStringLiteral("Петренкоx");
    QTest::newRow("tab, vertical tab, form feed")
        << 1 << QStringLiteral("7\t-\vА\f") << QStringLiteral("7-А");
    QTest::newRow("DEL and NUL") << 2
                                 << QStringLiteral("Пет\x7fрен") + QChar(0) + QStringLiteral("ко")
                                 << QStringLiteral("Петренко");
    QTest::newRow("plain text untouched")
        << 3 << QStringLiteral(" Анна Марія ") << QStringLiteral(" Анна Марія ");
}

// The filtering must already have happened on paste, since the field's text is compared before
// confirm. The written file is then checked as well.
void TestSignInDialog::pastedTextCannotBreakTheRecord() {
    QFETCH(int, field);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    run.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));
    QLineEdit* target = field == 1   ? run.dialog->classField()
                        : field == 2 ? run.dialog->surnameField()
                                     : run.dialog->firstNameField();
    // Cleared so the field holds only the pasted text and can be compared whole with kept.
    target->clear();
    QGuiApplication::clipboard()->setText(pasted);
    // The clipboard round trip is checked first, so a platform clipboard that alters text fails
    // here rather than in the field comparison.
    QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
    target->paste();
    QCOMPARE(target->text(), kept);

    run.dialog->confirm();
    const QString text = resultsText(dir.path());
    // One header record of exactly six logical lines, and no final record.
    QCOMPARE(text.count(QLatin1Char('\r')), 6);
    // A CR directly before these labels would mean a pasted line break reached the file as a
    // record line.
    QVERIFY2(!text.contains(QStringLiteral("\rКількість завдань")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("\rОцінка")), qPrintable(text));
    QVERIFY2(text.contains(kept), qPrintable(text));
}

// Each block builds and destroys a dialog and journal, like two starts of the program sharing one
// folder and store. The second start must append its header after the first rather than replace
// the file.
void TestSignInDialog::twoPupilSignInsAppendTwoHeadersInOrder() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    {
        SignIn first(dir.path(), store);
        first.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));
        first.dialog->confirm();
    }
    {
        SignIn second(dir.path(), store);
        second.type(QStringLiteral("8-Б"), QStringLiteral("Шевчук"), QStringLiteral("Олена"));
        second.dialog->confirm();
    }
    const QString text = resultsText(dir.path());
    const qsizetype a = text.indexOf(QStringLiteral("Клас: 7-А\r"));
    const qsizetype b = text.indexOf(QStringLiteral("Клас: 8-Б\r"));
    // b > a shows the second header was appended after the first.
    QVERIFY2(a >= 0 && b > a, qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("Клас: ")), 2);
    QVERIFY(text.indexOf(QStringLiteral("Петренко")) < text.indexOf(QStringLiteral("Шевчук")));
}

void TestSignInDialog::oversizedResultsFileIsRotatedWithAMessage_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rotated");
    // The limit is written out here rather than taken from the library, so a
    // wrong constant there fails.
    QTest::newRow("3,072,000 bytes: kept") << qint64(3'072'000) << false;
    // Exactly the limit is kept and one byte more is archived, so only sizes strictly above the
    // limit count as over.
    QTest::newRow("3,072,001 bytes: archived") << qint64(3'072'001) << true;
}

// Prefills Results.sum to the row's size, then signs a pupil in; the check against the limit is
// expected at sign-in, and the new header must be present either way.
void TestSignInDialog::oversizedResultsFileIsRotatedWithAMessage() {
    QFETCH(qint64, size);
    QFETCH(bool, rotated);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Results.sum"));
    QByteArray plain;
    // The size is compared at once so the boundary rows really test the sizes they name.
    QVERIFY(RecordsTest::writeAll(path, RecordsTest::resultsContentOfSize(size, 0, &plain)));
    QCOMPARE(QFileInfo(path).size(), size);
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    run.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));

    run.dialog->confirm();

    QVERIFY(resultsText(dir.path()).contains(QStringLiteral("Клас: 7-А\r")));
    if (!rotated) {
        QVERIFY(run.messages.shown.isEmpty());
        // Nothing was archived, so the header went onto the end of the old file.
        QVERIFY(QFileInfo(path).size() > size);  // the header went on the end
        // A single Results*.sum file shows no archive was made.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Results*.sum")}).size(), 1);
        return;
    }
    QCOMPARE(run.messages.shown.size(), 1);
    QCOMPARE(run.messages.shown.first().icon, QMessageBox::Information);
    QCOMPARE(run.messages.shown.first().title, QStringLiteral("Chemarin"));
    QVERIFY(run.messages.shown.first().text.startsWith(
        QStringLiteral("Досягнуто ліміт розміру файла результатів.")));
    // After rotation the usual name holds a new file with only the new header, and the old content
    // sits in a second Results*.sum file beside it.
    QVERIFY(QFileInfo(path).size() < 1000);  // a new file holding the new header only
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Results*.sum")}).size(), 2);
}

// The results file starts one byte over kResultsSizeLimit, so confirm tries to archive it while a
// 1 MiB file-size limit is in force. A critical box mentioning the archive must follow, yet the
// pupil still signs in.
void TestSignInDialog::failedRotationIsTold() {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Results.sum"));
    QByteArray plain;
    QVERIFY(RecordsTest::writeAll(
        path, RecordsTest::resultsContentOfSize(kResultsSizeLimit + 1, 0, &plain)));
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    QSignalSpy pupil(run.dialog.get(), &SignInDialog::pupilSignedIn);
    run.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));
    {
        // The archive cannot be written, whoever runs the test.
        RecordsTest::FileSizeLimit limit(1024 * 1024);
        // The block scope holds the limit only around this confirm call.
        run.dialog->confirm();
    }

    QVERIFY(run.messages.shown.size() >= 2);
    // The critical box is the second one shown.
    QCOMPARE(run.messages.shown.at(1).icon, QMessageBox::Critical);
    QVERIFY2(run.messages.shown.at(1).text.contains(QStringLiteral("архів")),
             qPrintable(run.messages.shown.at(1).text));
    QCOMPARE(pupil.size(), 1);
    // The old file keeps exactly its size, so no header was appended to it. The listing shows no
    // partial archive was left beside it.
    QCOMPARE(QFileInfo(path).size(), kResultsSizeLimit + 1);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Results*")}),
             QStringList{QStringLiteral("Results.sum")});
}

// Appending the header must fail, yet the sign-in goes on: exactly one critical box with some text
// is shown, the pupil signal fires and the dialog is hidden.
void TestSignInDialog::failedHeaderRecordIsToldButTheTestGoesOn() {
    QTemporaryDir dir;
    // A folder where the results file should be: nothing can be appended to it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Results.sum")));
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    QSignalSpy pupil(run.dialog.get(), &SignInDialog::pupilSignedIn);
    run.type(QStringLiteral("7-А"), QStringLiteral("Петренко"), QStringLiteral("Іван"));

    run.dialog->confirm();

    QCOMPARE(run.messages.shown.size(), 1);
    QCOMPARE(run.messages.shown.first().icon, QMessageBox::Critical);
    QVERIFY(!run.messages.shown.first().text.isEmpty());
    QCOMPARE(pupil.size(), 1);
    QVERIFY(!run.dialog->isVisible());
}

// Rows cover each line edit, the dialog itself and the help button, found by object name. The
// administrator name in the class field must not change how F1 is handled.
void TestSignInDialog::f1OpensMainHelp_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::newRow("class field, empty") << "Text1"
                                        << "";
    QTest::newRow("class field with the administrator name") << "Text1"
                                                             << "7391";
    QTest::newRow("surname field") << "Text2"
                                   << "Петренко";
    QTest::newRow("first-name field") << "Text3"
                                      << "Іван";
    QTest::newRow("the dialog itself") << "dialog"
                                       << "";
    QTest::newRow("help button") << "Command1"
                                 << "";
}

// Help is asked for through helpRequested with HelpFile::Main. The dialog stays visible and no
// results file is written.
void TestSignInDialog::f1OpensMainHelp() {
    QFETCH(QString, where);
    QFETCH(QString, typed);

    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;
    QSignalSpy help(&d, &SignInDialog::helpRequested);
    // The class field holds the row's text in every row, including rows whose target is another
    // widget.
    d.classField()->setText(typed);

    if (where == QLatin1String("Command1")) {
        QTest::mouseClick(d.helpButton(), Qt::LeftButton);
    } else {
        // The cast gives both branches of the conditional the common type QWidget*.
        QWidget* target = where == QLatin1String("dialog") ? static_cast<QWidget*>(&d)
                                                           : d.findChild<QLineEdit*>(where);
        QVERIFY(target);
        QTest::keyPress(target, Qt::Key_F1);
        QCOMPARE(help.size(), 0);  // on release, not on press
        QTest::keyRelease(target, Qt::Key_F1);
    }

    QCOMPARE(help.size(), 1);
    // The signal's first argument names the help file to open.
    QCOMPARE(help.first().first().value<HelpFile>(), HelpFile::Main);
    QVERIFY(d.isVisible());
    QVERIFY(!QFile::exists(run.journal.path()));
}

// Escape emits cancelled but leaves the dialog open. Return in a field then acts as the default OK
// and signs a pupil in without a second cancelled.
void TestSignInDialog::enterConfirmsEscapeCancels() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;
    QSignalSpy pupil(&d, &SignInDialog::pupilSignedIn);
    QSignalSpy cancelled(&d, &SignInDialog::cancelled);

    QTest::keyClick(d.firstNameField(), Qt::Key_Escape);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY2(d.isVisible(), "the owner ends the program, the dialog does not close itself");

    // Single letters are enough, since any non-empty fields count as filled.
    run.type(QStringLiteral("7"), QStringLiteral("P"), QStringLiteral("I"));
    QTest::keyClick(d.firstNameField(), Qt::Key_Return);
    QCOMPARE(pupil.size(), 1);
    QCOMPARE(cancelled.size(), 1);
}

// Both close() and a window-manager close event are refused. close returns false, the event stays
// unaccepted, and neither cancelled nor quit fires.
void TestSignInDialog::titleBarCloseDoesNothing() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    QSignalSpy cancelled(run.dialog.get(), &SignInDialog::cancelled);
    QSignalSpy quit(run.dialog.get(), &SignInDialog::quitRequested);

    QVERIFY(!run.dialog->close());
    // A hand-built close event reaches closeEvent directly, as one from the window manager would.
    QCloseEvent fromWindowManager;
    QApplication::sendEvent(run.dialog.get(), &fromWindowManager);

    QVERIFY(!fromWindowManager.isAccepted());
    QVERIFY(run.dialog->isVisible());
    QCOMPARE(cancelled.size(), 0);
    QCOMPARE(quit.size(), 0);
}

// Each row follows the first OK click with two more clicks on OK or on Відмінити, for both the
// pupil and the administrator routes.
void TestSignInDialog::clicksQueuedDuringSignInAreIgnored_data() {
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("laterButton");
    QTest::newRow("pupil, OK clicked again") << "7-А"
                                             << "OKButton";
    QTest::newRow("pupil, then Відмінити") << "7-А"
                                           << "CancelButton";
    QTest::newRow("administrator, OK clicked again") << "7391"
                                                     << "OKButton";
    QTest::newRow("administrator, then Відмінити") << "7391"
                                                   << "CancelButton";
}

// Clicks after the first must emit and write nothing. That leaves exactly one sign-in signal, no
// cancelled, and at most one header in the file.
void TestSignInDialog::clicksQueuedDuringSignInAreIgnored() {
    QFETCH(QString, cls);
    QFETCH(QString, laterButton);

    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;
    QSignalSpy admin(&d, &SignInDialog::administratorSignedIn);
    QSignalSpy pupil(&d, &SignInDialog::pupilSignedIn);
    QSignalSpy cancelled(&d, &SignInDialog::cancelled);
    run.type(cls, QStringLiteral("Петренко"), QStringLiteral("Іван"));

    // A double or triple click: the first click signs in; the others wait out the
    // one-second pause and then land on the buttons of the hidden dialog.
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QPushButton* later = laterButton == QLatin1String("OKButton") ? d.okButton() : d.cancelButton();
    QTest::mouseClick(later, Qt::LeftButton);
    QTest::mouseClick(later, Qt::LeftButton);

    const bool asPupil = cls != QLatin1String("7391");
    QCOMPARE(admin.size(), asPupil ? 0 : 1);
    QCOMPARE(pupil.size(), asPupil ? 1 : 0);
    QCOMPARE(cancelled.size(), 0);
    // The administrator route writes no header, so the file holds no "Клас: " at all.
    QCOMPARE(resultsText(dir.path()).count(QStringLiteral("Клас: ")), asPupil ? 1 : 0);
}

// Checks the window flags, that a minimise request is undone while the dialog is showing, and that
// a hidden dialog is not shown again.
void TestSignInDialog::cannotBeMinimised() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;

    // The window manager is asked for a title bar and nothing else.
    const Qt::WindowFlags flags = d.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                      Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint}) {
        QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
    }

    // One that iconifies it anyway gets it back at once.
    d.setWindowState(Qt::WindowMinimized);
    // QTRY_VERIFY polls because the restore runs through the event loop after the state change.
    QTRY_VERIFY(!d.isMinimized());
    QVERIFY(d.isVisible());

    // Hidden after a sign-in, it stays hidden.
    run.type(QStringLiteral("7391"), QString(), QString());
    d.confirm();
    d.setWindowState(Qt::WindowMinimized);
    // A fixed short wait gives any restore a chance to run before checking the dialog stayed
    // hidden.
    QTest::qWait(20);
    QVERIFY(!d.isVisible());
}

// After exposure the frame must lie inside the available area with its centre within one pixel of
// that area's centre, allowing for rounding when sizes are odd.
void TestSignInDialog::centredOnItsScreen() {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    SignInDialog& d = *run.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.size(), QSize(402, 213));
    const QRect available = d.screen()->availableGeometry();
    QVERIFY(available.contains(d.frameGeometry()));
    QVERIFY(qAbs(d.frameGeometry().center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(d.frameGeometry().center().y() - available.center().y()) <= 1);
}

// Rows describe screens too small for the design size plus frame, such as 683x364 for 1366x768 at
// 200 %. The margins 1, 22, 1, 4 give a 22-pixel title bar and borders, and the last row has no
// frame.
void TestSignInDialog::staysOnSmallScreens_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    const QMargins frame(1, 22, 1, 4);
    QTest::newRow("1366x768 at 200 %") << QRect(0, 0, 683, 364) << frame;
    QTest::newRow("lower than the dialog") << QRect(0, 0, 640, 180) << frame;
    QTest::newRow("narrower and lower, second screen") << QRect(1920, 100, 300, 150) << frame;
    QTest::newRow("lower than the dialog, bare X server") << QRect(0, 0, 640, 180) << QMargins();
}

// fitOnScreen must neither shrink nor scale the dialog, only place it. The frame's top-left stays
// inside the available area, and where the frame is narrow enough its top row is inside and
// centred. For example, 402+2 = 404 fits 683 and is centred, while 404 does not fit 300, so only
// the top-left checks apply.
void TestSignInDialog::staysOnSmallScreens() {
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    const QSize design(402, 213);
    const ScreenFit fit = fitOnScreen(available, design, frame, false);
    QCOMPARE(fit.scale, 1.0);
    QCOMPARE(fit.client.size(), design);
    const QRect outer = fit.client.marginsAdded(frame);
    // The title bar, and with it the way to move the dialog, stays on the screen.
    QVERIFY(outer.top() >= available.top());
    QVERIFY(outer.left() >= available.left());
    if (outer.width() <= available.width()) {
        // A one-pixel strip along the top of the frame must be inside even when the frame is
        // taller than the area, as in the 180-high row where the frame height is 213+26 = 239.
        QVERIFY(available.contains(QRect(outer.topLeft(), QSize(outer.width(), 1))));
        QVERIFY(qAbs(outer.center().x() - available.center().x()) <= 1);
    }
}

// Rows give the spoken name and role for each control, found by object name; the help row checks
// that a button showing only a picture still has a name.
void TestSignInDialog::controlsSpeakToScreenReaders_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("class field") << "Text1"
                                 << "Клас" << int(QAccessible::EditableText);
    QTest::newRow("surname field") << "Text2"
                                   << "Прізвище" << int(QAccessible::EditableText);
    QTest::newRow("first-name field") << "Text3"
                                      << "Ім'я" << int(QAccessible::EditableText);
    QTest::newRow("OK") << "OKButton"
                        << "OK" << int(QAccessible::Button);
    QTest::newRow("cancel") << "CancelButton"
                            << "Відмінити" << int(QAccessible::Button);
    QTest::newRow("help, a picture only") << "Command1"
                                          << "Довідка" << int(QAccessible::Button);
}

// Asks the accessibility layer for each control's interface, then compares its name and role;
// buttons must also offer the press action.
void TestSignInDialog::controlsSpeakToScreenReaders() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QTemporaryDir dir;
    MemorySettingsStore store;
    SignIn run(dir.path(), store);
    auto* widget = run.dialog->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(int(iface->role()), role);
    // The role column is an int, so the enum is compared as an int.
    if (role == QAccessible::Button) {
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
}

// QTEST_MAIN creates the application object the widgets need and runs every slot. The moc include
// supplies meta-object code for the class defined in this .cpp file.
QTEST_MAIN(TestSignInDialog)
#include "tst_signindialog.moc"
