#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "settingsstore.h"
#include "usermode.h"

class SignInDialog;
class ResultsViewer;
class ElementCatalogue;
class TestWindow;
class SplashWindow;
class SelectionWindow;
class HelpViewer;
class KeyboardLayouts;
class MessageBoxes;
class Pause;
class RandomSource;
class ClassJournal;
class FinalRecords;
class ResultsJournal;
class SettingsStore;
class SignInRecords;
class ViewerDialogs;
class WindowOpacity;

class QIcon;

// The program's own icon, which every window of the program shows.
QIcon programIcon();

// Everything the windows use from the desktop and the settings store. The
// program makes the real ones; tests put fakes in.
struct ProgramServices {
    ProgramServices();
    ProgramServices(ProgramServices&&) noexcept;
    ProgramServices& operator=(ProgramServices&&) noexcept;
    ~ProgramServices();

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ElementCatalogue> catalogue;
    std::unique_ptr<KeyboardLayouts> layouts;
    std::unique_ptr<RandomSource> random;
    std::unique_ptr<Pause> pause;
    std::unique_ptr<HelpViewer> help;
    std::unique_ptr<WindowOpacity> opacity;
    std::unique_ptr<MessageBoxes> messages;
    // Set in a classroom installation: results and the class settings go
    // through the class folder's writer. Unset, results lie beside the program.
    std::unique_ptr<ClassJournal> classJournal;
    // The class folder itself, where the teacher's viewer starts looking.
    QString classFolder;
    std::unique_ptr<ViewerDialogs> viewerDialogs;  // the results viewer's file and print dialogs

    // The real services; settings live under `applicationName`, or in the
    // class folder when the system configuration names one.
    static ProgramServices system(const QString& applicationName);
};

// Where the program finds its files. A portable install keeps everything in
// the program folder; an installed one reads the data and help files from a
// shared read-only folder (see CHEMARIN_DATA_DIR).
struct ProgramFolders {
    QString program;  // the program file's folder; a portable install's results
    QString data;     // "DATA.elm", "Chemarin.chm" and "puple.chm"

    // The folders of the program that lives in `programFolder`, as it was built.
    static ProgramFolders of(const QString& programFolder);
};

// Brings the windows up and down in the program's order: the sign-in dialog
// first; after a sign-in the splash, then the main window; the selection window,
// the results viewer and help on the main window's request. Windows are made
// when first needed, so start-up builds only the sign-in dialog.
class ProgramFlow : public QObject {
    Q_OBJECT
public:
    ProgramFlow(ProgramFolders folders, ProgramServices services, QObject* parent = nullptr);
    // Everything in one folder, as a portable install has it.
    ProgramFlow(const QString& programFolder, ProgramServices services, QObject* parent = nullptr);
    ~ProgramFlow() override;

    // Shows the sign-in dialog.
    void start();

    // Opens the contents of a help file.
    void showHelp(HelpFile file);

    const QString& programFolder() const { return m_programFolder; }
    const QString& dataFolder() const { return m_dataFolder; }
    ProgramServices& services() { return m_services; }
    ResultsJournal& journal() { return *m_journal; }
    // The user mode the main window gets, or has.
    UserMode userMode() const;

    SignInDialog* signInDialog() const { return m_signInDialog.get(); }
    SplashWindow* splash() const;
    TestWindow* mainWindow() const { return m_testWindow.get(); }
    SelectionWindow* selectionWindow() const;
    ResultsViewer* resultsViewer() const;

signals:
    // The program is to end now (the main window's unload has run where due).
    void finished();

private:
    SignInRecords& signInRecords();
    FinalRecords& finalRecords();
    void askForFirstAdminName();
    void showWaitNotice(const QString& text);
    void onAdministratorSignedIn();
    void onPupilSignedIn();
    void onCancelled();
    void showSplash();
    void showMainWindow();
    TestWindow& mainWindowTouched();
    void openSelectionWindow();
    void openResultsViewer();

    QString m_programFolder;
    QString m_dataFolder;
    ProgramServices m_services;
    std::unique_ptr<ResultsJournal> m_journal;
    UserMode m_userMode = UserMode::Pupil;

    // The first start writes the administrator name and the default selection
    // together, once the main window has loaded (or the program ends), not
    // one file write each while the sign-in dialog is coming up.
    std::optional<SettingsBatch> m_startupBatch;
    void endStartupBatch() { m_startupBatch.reset(); }

    // Declared after the services so that the windows go first.
    std::unique_ptr<TestWindow> m_testWindow;
    std::unique_ptr<SignInDialog> m_signInDialog;
    QPointer<SplashWindow> m_splash;
    QPointer<SelectionWindow> m_selectionWindow;
    QPointer<ResultsViewer> m_resultsViewer;
};
