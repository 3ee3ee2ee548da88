// Opens the test window on a scratch program folder with the default
// selection, so that a person can take a test by hand.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "catalogue.h"
#include "desktopfakes.h"
#include "helpviewer.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "programkeyboard.h"
#include "resultsjournal.h"
#include "settingsstore.h"
#include "testwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString data = QDir(QCoreApplication::applicationDirPath()).filePath("DATA.elm");
    QFile::copy(data, QDir(folder.path()).filePath("DATA.elm"));

    MemorySettingsStore store;  // empty: the default selection is applied
    ElementCatalogue catalogue;
    ProgramKeyboard keyboard;
    SystemRandomSource random;
    SystemPause pause;
    FakeHelpViewer help;
    QtWindowOpacity opacity;

    ResultsJournal journal(folder.path());
    QtMessageBoxes messages;
    TestWindow form(folder.path(),
                    {store, catalogue, keyboard, random, pause, help, opacity, journal, messages});
    QObject::connect(&form, &TestWindow::exitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    form.load();
    // Without a window manager full screen is not granted: take the screen's size first.
    if (form.screen()) form.setGeometry(form.screen()->geometry());
    form.showFullScreen();
    return app.exec();
}
