#include "programflow.h"

#include <QCoreApplication>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

#include "buildconfig.h"
#include "catalogue.h"
#include "chmhelpviewer.h"
#include "classfolder.h"
#include "classjournal.h"
#include "helplauncher.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "programkeyboard.h"
#include "resultsjournal.h"
#include "resultsviewer.h"
#include "selectionwindow.h"
#include "settingsstore.h"
#include "signindialog.h"
#include "splashwindow.h"
#include "systemservices.h"
#include "testengine.h"
#include "testwindow.h"
#include "viewerdialogs.h"
#include "windowsystem.h"

// Outside any namespace: the resource's initialiser is a global function.
static void initAppResources() { Q_INIT_RESOURCE(app); }

QIcon programIcon() {
    initAppResources();
    return QIcon(QStringLiteral(":/app/chemarin.png"));
}

ProgramServices::ProgramServices() = default;
ProgramServices::ProgramServices(ProgramServices&&) noexcept = default;
ProgramServices& ProgramServices::operator=(ProgramServices&&) noexcept = default;
ProgramServices::~ProgramServices() = default;

ProgramServices ProgramServices::system(const QString& applicationName) {
    ProgramServices s;
    if (const QString classFolder = ClassFolder::configured(); !classFolder.isEmpty()) {
        const QString writer = ClassFolder::writerPath(QCoreApplication::applicationDirPath());
        s.store = std::make_unique<ClassSettingsStore>(JournalWriter(writer));
        s.classJournal = std::make_unique<ClassJournal>(JournalWriter(writer));
        s.classFolder = classFolder;
    } else {
        s.store = std::make_unique<IniSettingsStore>(applicationName);
    }
    s.catalogue = std::make_unique<ElementCatalogue>();
    s.layouts = SystemServices::keyboard();
    s.random = std::make_unique<SystemRandomSource>();
    s.pause = std::make_unique<WindowSystemPause>();
    s.help = SystemServices::helpViewer();
    if (!s.help) s.help = std::make_unique<ChmHelpViewer>();
    s.opacity = std::make_unique<QtWindowOpacity>();
    s.messages = std::make_unique<QtMessageBoxes>();
    s.viewerDialogs = std::make_unique<StandardViewerDialogs>();
    return s;
}

ProgramFolders ProgramFolders::of(const QString& programFolder) {
    const QString dataFolder = QString::fromUtf8(BuildConfig::dataFolder);
    return {programFolder, dataFolder.isEmpty() ? programFolder : dataFolder};
}

ProgramFlow::ProgramFlow(ProgramFolders folders, ProgramServices services, QObject* parent)
    : QObject(parent),
      m_programFolder(std::move(folders.program)),
      m_dataFolder(std::move(folders.data)),
      m_services(std::move(services)),
      m_journal(std::make_unique<ResultsJournal>(m_programFolder)) {
    const auto notice = [this](const QString& text) { showWaitNotice(text); };
    m_journal->setWaitNotice(notice);
    if (m_services.classJournal) m_services.classJournal->writer().setWaitNotice(notice);
}

ProgramFlow::ProgramFlow(const QString& programFolder, ProgramServices services, QObject* parent)
    : ProgramFlow(ProgramFolders{programFolder, programFolder}, std::move(services), parent) {}

ProgramFlow::~ProgramFlow() = default;

SplashWindow* ProgramFlow::splash() const { return m_splash; }

SelectionWindow* ProgramFlow::selectionWindow() const { return m_selectionWindow; }

ResultsViewer* ProgramFlow::resultsViewer() const { return m_resultsViewer; }

UserMode ProgramFlow::userMode() const {
    return m_testWindow ? m_testWindow->userMode() : m_userMode;
}

SignInRecords& ProgramFlow::signInRecords() {
    if (m_services.classJournal) return *m_services.classJournal;
    return *m_journal;
}

FinalRecords& ProgramFlow::finalRecords() {
    if (m_services.classJournal) return *m_services.classJournal;
    return *m_journal;
}

void ProgramFlow::showWaitNotice(const QString& text) {
    // The wait happens on this thread: the notice is painted before it goes on.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Chemarin"), text,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgramFlow::askForFirstAdminName() {
    // A class folder without an administrator name: the teacher or technician
    // who starts the program first names one; a pupil is never asked.
    AdminNameKeeper* keeper = m_services.store->adminNameKeeper();
    if (!keeper || keeper->adminNameState() != AdminNameKeeper::State::UnsetMaySetFirst) return;
    bool ok = false;
    const QString name = QInputDialog::getText(nullptr, QStringLiteral("Chemarin"),
                                               QStringLiteral("Задайте ім'я адміністратора класу"),
                                               QLineEdit::Normal, {}, &ok);
    if (!ok || name.isEmpty()) return;
    QString error;
    if (keeper->setAdminName(name, &error)) {
        m_services.messages->show(nullptr, QMessageBox::Information, QStringLiteral("Chemarin"),
                                  QStringLiteral("Ім'я адміністратора задано."), QMessageBox::Ok);
    } else {
        m_services.messages->show(nullptr, QMessageBox::Critical, QStringLiteral("Chemarin"), error,
                                  QMessageBox::Ok);
    }
}

void ProgramFlow::start() {
    askForFirstAdminName();
    // The dialog's load marks the coming test as a pupil's; the main window does
    // not exist yet and takes the mode when it is made.
    m_userMode = UserMode::Pupil;
    m_startupBatch.emplace(*m_services.store);
    m_signInDialog = std::make_unique<SignInDialog>(
        SignInDialog::Services{*m_services.store, *m_services.help, *m_services.pause,
                               *m_services.opacity, *m_services.messages, signInRecords()});
    connect(m_signInDialog.get(), &SignInDialog::administratorSignedIn, this,
            &ProgramFlow::onAdministratorSignedIn);
    connect(m_signInDialog.get(), &SignInDialog::pupilSignedIn, this,
            &ProgramFlow::onPupilSignedIn);
    connect(m_signInDialog.get(), &SignInDialog::cancelled, this, &ProgramFlow::onCancelled);
    connect(m_signInDialog.get(), &SignInDialog::quitRequested, this, [this] {
        endStartupBatch();
        emit finished();
    });
    connect(m_signInDialog.get(), &SignInDialog::helpRequested, this, &ProgramFlow::showHelp);
    m_signInDialog->show();
}

void ProgramFlow::showHelp(HelpFile file) {
    // The help window needs no owner here, so asking from the sign-in dialog does
    // not load the main window (which would decode the data file for nothing).
    ::showHelp(*m_services.help, m_dataFolder, static_cast<int>(file), m_testWindow.get());
}

void ProgramFlow::onAdministratorSignedIn() {
    showSplash();
    // Loaded now, while the splash is up, so the first task is ready when it shows.
    TestWindow& testWindow = mainWindowTouched();
    testWindow.load();
    endStartupBatch();
    testWindow.showAdminButtons();
    testWindow.setUserMode(UserMode::Administrator);
    m_userMode = UserMode::Administrator;
}

void ProgramFlow::onPupilSignedIn() { showSplash(); }

void ProgramFlow::onCancelled() {
    if (m_testWindow) {
        m_testWindow->unload();
    } else {
        // The unload's steps without building the test window for them
        // (nothing was decoded yet): help closes.
        QCoreApplication::processEvents();
        m_services.help->closeAll();
        m_services.pause->pause(1000);
    }
    endStartupBatch();
    emit finished();
}

void ProgramFlow::showSplash() {
    // Owned by the dialog so it never outlives the program; it deletes itself on close.
    auto* splash = new SplashWindow(*m_services.opacity, m_signInDialog.get());
    splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(splash, &SplashWindow::finished, this, &ProgramFlow::showMainWindow);
    m_splash = splash;
    splash->show();
    // The dialog's hiding and the splash's mapping go out together and at once:
    // the splash's fade is driven by its timer alone, and nothing else would
    // send them before the X server next has an event for us.
    WindowSystem::flush();
}

void ProgramFlow::showMainWindow() {
    TestWindow& testWindow = mainWindowTouched();
    testWindow.load();
    endStartupBatch();
    // Without a window manager "full screen" is only a request: cover the screen ourselves.
    if (const QScreen* screen = testWindow.screen()) testWindow.setGeometry(screen->geometry());
    testWindow.showFullScreen();
    testWindow.activateWindow();
    WindowSystem::flush();
}

TestWindow& ProgramFlow::mainWindowTouched() {
    if (!m_testWindow) {
        m_testWindow = std::make_unique<TestWindow>(
            m_dataFolder,
            TestWindow::Services{*m_services.store, *m_services.catalogue, *m_services.layouts,
                                 *m_services.random, *m_services.pause, *m_services.help,
                                 *m_services.opacity, finalRecords(), *m_services.messages});
        m_testWindow->setUserMode(m_userMode);
        connect(m_testWindow.get(), &TestWindow::parametersRequested, this,
                &ProgramFlow::openSelectionWindow);
        connect(m_testWindow.get(), &TestWindow::resultsRequested, this,
                &ProgramFlow::openResultsViewer);
        connect(m_testWindow.get(), &TestWindow::helpRequested, this, &ProgramFlow::showHelp);
        connect(m_testWindow.get(), &TestWindow::exitRequested, this, &ProgramFlow::finished);
    }
    return *m_testWindow;
}

void ProgramFlow::openSelectionWindow() {
    if (m_selectionWindow) {
        m_selectionWindow->bringUp();  // also from hidden or iconified
        return;
    }
    auto* selectionWindow =
        new SelectionWindow(m_testWindow->engine().decodedText(), *m_services.catalogue,
                            *m_services.store, *m_services.messages, m_testWindow.get());
    selectionWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_selectionWindow = selectionWindow;
    selectionWindow->bringUp();
}

void ProgramFlow::openResultsViewer() {
    if (m_resultsViewer) {
        m_resultsViewer->raise();
        m_resultsViewer->activateWindow();
        return;
    }
    // A child of the main window, which stays hidden while the viewer is open;
    // it deletes itself when closed, also when start() is refused.
    TestWindow* mainWindow = m_testWindow.get();
    auto* viewer = new ResultsViewer(*m_services.viewerDialogs, *m_services.messages, mainWindow);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // In a classroom installation the results are in the class folder, which the
    // teacher's group may read; nothing is written beside the program there.
    viewer->setStartFolder(m_services.classFolder.isEmpty() ? m_programFolder
                                                            : m_services.classFolder);
    connect(viewer, &ResultsViewer::opened, mainWindow, &QWidget::hide);
    connect(viewer, &ResultsViewer::closed, mainWindow, &QWidget::show);
    m_resultsViewer = viewer;
    viewer->start();
}
