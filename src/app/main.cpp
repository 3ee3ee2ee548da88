#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "programflow.h"
#include "windowsystem.h"

int main(int argc, char** argv) {
    WindowSystem::prepareEnvironment(argc, argv);
    QApplication app(argc, argv);
    // The application name is the base name of the program file: settings follow it.
    const QString applicationName = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setOrganizationName(applicationName);
    // Every window shows the program's own icon, not the toolkit's.
    QApplication::setWindowIcon(programIcon());

    // Standard buttons and dialogs in Ukrainian, before any window exists.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Ukrainian, QLocale::Ukraine), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    // Windows hide and show each other (the viewer hides the main window); only
    // the flow decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramFlow flow(QCoreApplication::applicationDirPath(),
                     ProgramServices::system(applicationName));
    // exit(), not quit(): quit() first asks every window to close, and the
    // sign-in dialog refuses closing that does not come from its own buttons.
    QObject::connect(
        &flow, &ProgramFlow::finished, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    flow.start();
    return app.exec();
}
