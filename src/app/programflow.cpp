#include "programflow.h"

#include <QCoreApplication>
#include <QIcon>
#include <QScreen>

#include "catalogue.h"
#include "chmhelpviewer.h"
#include "datafile.h"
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
    s.store = std::make_unique<IniSettingsStore>(applicationName);
    s.catalogue = std::make_unique<ElementCatalogue>();
    s.layouts = SystemServices::keyboard();
    s.random = std::make_unique<SystemRandomSource>();
    s.pause = std::make_unique<WindowSystemPause>();
    s.help = SystemServices::helpViewer();
    if (!s.help) s.help = std::make_unique<ChmHelpViewer>();
    s.opacity = std::make_unique<QtWindowOpacity>();
    s.messages = std::make_unique<QtMessageBoxes>();
    return s;
}

ProgramFlow::ProgramFlow(QString programFolder, ProgramServices services, QObject* parent)
    : QObject(parent),
      m_programFolder(std::move(programFolder)),
      m_services(std::move(services)),
      m_journal(std::make_unique<ResultsJournal>(m_programFolder)) {}

ProgramFlow::~ProgramFlow() = default;

SplashWindow* ProgramFlow::splash() const { return m_splash; }

SelectionWindow* ProgramFlow::selectionWindow() const { return m_selectionWindow; }

ResultsViewer* ProgramFlow::resultsViewer() const { return m_resultsViewer; }

UserMode ProgramFlow::userMode() const {
    return m_testWindow ? m_testWindow->userMode() : m_userMode;
}

void ProgramFlow::start() {
    // The dialog's load marks the coming test as a pupil's; the main window does
    // not exist yet and takes the mode when it is made.
    m_userMode = UserMode::Pupil;
    m_startupBatch.emplace(*m_services.store);
    m_signInDialog = std::make_unique<SignInDialog>(
        SignInDialog::Services{*m_services.store, *m_services.help, *m_services.pause,
                               *m_services.opacity, *m_services.messages, *m_journal});
    connect(m_signInDialog.get(), &SignInDialog::administratorSignedIn, this,
            &ProgramFlow::onAdministratorSignedIn);
    connect(m_signInDialog.get(), &SignInDialog::pupilSignedIn, this,
            &ProgramFlow::onPupilSignedIn);
    connect(m_signInDialog.get(), &SignInDialog::cancelled, this, &ProgramFlow::onCancelled);
    connect(m_signInDialog.get(), &SignInDialog::quitRequested, this, [this] {
        endStartupBatch();
        emit finished();
    });
    connect(m_signInDialog.get(), &SignInDialog::helpRequested, this,
            [this](int helpNumber) { showHelp(static_cast<HelpFile>(helpNumber)); });
    m_signInDialog->show();
}

void ProgramFlow::showHelp(HelpFile file) {
    // The help window needs no owner here, so asking from the sign-in dialog does
    // not load the main window (which would decode the data file for nothing).
    ::showHelp(*m_services.help, m_programFolder, static_cast<int>(file), m_testWindow.get());
}

void ProgramFlow::onAdministratorSignedIn() {
    showSplash();
    // Loaded now, while the splash is up, so the first task is ready when it shows.
    TestWindow& testWindow = mainWindowTouched();
    testWindow.formLoad();
    endStartupBatch();
    testWindow.showAdminButtons();
    testWindow.setUserMode(UserMode::Administrator);
    m_userMode = UserMode::Administrator;
}

void ProgramFlow::onPupilSignedIn() { showSplash(); }

void ProgramFlow::onCancelled() {
    if (m_testWindow) {
        m_testWindow->formUnload();
    } else {
        // The unload's steps without building the test window for them: a
        // decoded data file left by an earlier run goes, help closes.
        removeDecodedFile(m_programFolder);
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
    testWindow.formLoad();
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
            m_programFolder,
            TestWindow::Services{*m_services.store, *m_services.catalogue, *m_services.layouts,
                                 *m_services.random, *m_services.pause, *m_services.help,
                                 *m_services.opacity, *m_journal, *m_services.messages});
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
        m_selectionWindow->show();
        m_selectionWindow->raise();
        m_selectionWindow->activateWindow();
        return;
    }
    auto* selectionWindow =
        new SelectionWindow(m_programFolder, *m_services.catalogue, *m_services.store,
                            *m_services.messages, m_testWindow.get());
    selectionWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_selectionWindow = selectionWindow;
    selectionWindow->show();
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
    auto* viewer = new ResultsViewer(mainWindow);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setStartFolder(m_programFolder);
    connect(viewer, &ResultsViewer::opened, mainWindow, &QWidget::hide);
    connect(viewer, &ResultsViewer::closed, mainWindow, &QWidget::show);
    m_resultsViewer = viewer;
    viewer->start();
}
