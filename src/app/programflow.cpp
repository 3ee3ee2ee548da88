#include "programflow.h"

#include <QScreen>

#include "catalogue.h"
#include "chmhelpviewer.h"
#include "dialog.h"
#include "dialog1.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "helplauncher.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "programkeyboard.h"
#include "settingsstore.h"
#include "testengine.h"

namespace {
constexpr int kAdministrator = 1;
}  // namespace

ProgramServices::ProgramServices() = default;
ProgramServices::ProgramServices(ProgramServices&&) noexcept = default;
ProgramServices& ProgramServices::operator=(ProgramServices&&) noexcept = default;
ProgramServices::~ProgramServices() = default;

ProgramServices ProgramServices::system(const QString& applicationName) {
    ProgramServices s;
    s.store = std::make_unique<IniSettingsStore>(applicationName);
    s.catalogue = std::make_unique<ElementCatalogue>();
    s.layouts = std::make_unique<ProgramKeyboard>();
    s.random = std::make_unique<SystemRandomSource>();
    s.pause = std::make_unique<SystemPause>();
    s.help = std::make_unique<ChmHelpViewer>();
    s.opacity = std::make_unique<QtWindowOpacity>();
    s.messages = std::make_unique<QtMessageBoxes>();
    return s;
}

ProgramFlow::ProgramFlow(QString programFolder, ProgramServices services, QObject* parent)
    : QObject(parent), m_programFolder(std::move(programFolder)), m_services(std::move(services)) {}

ProgramFlow::~ProgramFlow() = default;

Form2* ProgramFlow::splash() const { return m_splash; }

Form3* ProgramFlow::selectionWindow() const { return m_form3; }

Dialog1* ProgramFlow::resultsViewer() const { return m_dialog1; }

int ProgramFlow::usr() const { return m_form1 ? m_form1->usr() : m_usr; }

void ProgramFlow::start() {
    // The dialog's load marks the coming test as a pupil's; the main window does
    // not exist yet and takes the mode when it is made.
    m_usr = 2;
    m_dialog = std::make_unique<Dialog>(
        m_programFolder, Dialog::Services{*m_services.store, *m_services.help, *m_services.pause,
                                          *m_services.opacity, *m_services.messages});
    connect(m_dialog.get(), &Dialog::administratorSignedIn, this,
            &ProgramFlow::onAdministratorSignedIn);
    connect(m_dialog.get(), &Dialog::pupilSignedIn, this, &ProgramFlow::onPupilSignedIn);
    connect(m_dialog.get(), &Dialog::cancelled, this, &ProgramFlow::onCancelled);
    connect(m_dialog.get(), &Dialog::quitRequested, this, &ProgramFlow::finished);
    connect(m_dialog.get(), &Dialog::helpRequested, this, &ProgramFlow::showHelp);
    m_dialog->show();
}

void ProgramFlow::showHelp(int helpNumber) {
    // The help window needs no owner here, so asking from the sign-in dialog does
    // not load the main window (which would decode the data file for nothing).
    ::showHelp(*m_services.help, m_programFolder, helpNumber, m_form1.get());
}

void ProgramFlow::onAdministratorSignedIn() {
    showSplash();
    // Loaded now, while the splash is up, so the first task is ready when it shows.
    Form1& form1 = mainWindowTouched();
    form1.formLoad();
    form1.showAdminButtons();
    form1.setUsr(kAdministrator);
    m_usr = kAdministrator;
}

void ProgramFlow::onPupilSignedIn() { showSplash(); }

void ProgramFlow::onCancelled() {
    // The unload removes a decoded data file left by an earlier run.
    mainWindowTouched().formUnload();
    emit finished();
}

void ProgramFlow::showSplash() {
    // Owned by the dialog so it never outlives the program; it deletes itself on close.
    auto* splash = new Form2(*m_services.opacity, m_dialog.get());
    splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(splash, &Form2::finished, this, &ProgramFlow::showMainWindow);
    m_splash = splash;
    splash->show();
}

void ProgramFlow::showMainWindow() {
    Form1& form1 = mainWindowTouched();
    form1.formLoad();
    // Without a window manager "full screen" is only a request: cover the screen ourselves.
    if (const QScreen* screen = form1.screen()) form1.setGeometry(screen->geometry());
    form1.showFullScreen();
    form1.activateWindow();
}

Form1& ProgramFlow::mainWindowTouched() {
    if (!m_form1) {
        m_form1 = std::make_unique<Form1>(
            m_programFolder,
            Form1::Services{*m_services.store, *m_services.catalogue, *m_services.layouts,
                            *m_services.random, *m_services.pause, *m_services.help,
                            *m_services.opacity});
        m_form1->setUsr(m_usr);
        m_form1->setMessageShower([this](const Form1::Message& m) {
            m_services.messages->show(m_form1.get(), m.icon, m.title, m.text, QMessageBox::Ok);
        });
        connect(m_form1.get(), &Form1::parametersRequested, this,
                &ProgramFlow::openSelectionWindow);
        connect(m_form1.get(), &Form1::resultsRequested, this, &ProgramFlow::openResultsViewer);
        connect(m_form1.get(), &Form1::helpRequested, this, &ProgramFlow::showHelp);
        connect(m_form1.get(), &Form1::exitRequested, this, &ProgramFlow::finished);
    }
    return *m_form1;
}

void ProgramFlow::openSelectionWindow() {
    if (m_form3) {
        m_form3->show();
        m_form3->raise();
        m_form3->activateWindow();
        return;
    }
    auto* form3 =
        new Form3(m_programFolder, *m_services.catalogue, *m_services.store, m_form1.get());
    form3->setAttribute(Qt::WA_DeleteOnClose);
    m_form3 = form3;
    form3->show();
}

void ProgramFlow::openResultsViewer() {
    if (m_dialog1) {
        m_dialog1->raise();
        m_dialog1->activateWindow();
        return;
    }
    // A child of the main window, which it hides while it is open; it deletes
    // itself when closed, also when start() is refused.
    auto* viewer = new Dialog1(m_form1.get(), m_form1.get());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setStartFolder(m_programFolder);
    m_dialog1 = viewer;
    viewer->start();
}
