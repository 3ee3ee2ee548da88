#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "buildconfig.h"
#include "programflow.h"
#include "windowsystem.h"

namespace {

// The classroom program takes no arguments; --help and --version answer a
// technician's shell without a display, so no GUI is created for them.
int answerCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("ця довідка."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("версія програми."));
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parsed && parser.isSet(version) && !parser.isSet(help)) {
        std::printf("%s %s\n", qPrintable(name), BuildConfig::version);
        return std::fflush(stdout) == 0 ? 0 : 3;
    }
    const QString usage =
        QStringLiteral(
            "Використання: %1\n"
            "       %1 --help | --version\n"
            "\n"
            "Тренажер і тест з хімічних елементів. Без параметрів відкриває вікно\n"
            "«Зареєструйтесь». Дані та довідку бере з теки %2;\n"
            "де файл результатів «Results.sum», сказано в man Chemarin.\n"
            "\n"
            "  -h, --help     ця довідка.\n"
            "  -v, --version  версія програми.\n")
            .arg(name, QDir::toNativeSeparators(
                           ProgramFolders::of(QCoreApplication::applicationDirPath()).data));
    if (parsed && parser.isSet(help) && parser.positionalArguments().isEmpty()) {
        std::fputs(usage.toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 3;
    }
    const QString error = parsed ? QStringLiteral("зайвий аргумент: ") +
                                       parser.positionalArguments().join(QLatin1Char(' '))
                                 : QStringLiteral("невідомий параметр: ") +
                                       parser.unknownOptionNames().join(QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(name), error.toUtf8().constData(),
                 usage.toUtf8().constData());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answerCommandLine(argc, argv);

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

    // Windows hide and show each other (the main window hides while the viewer
    // is open); only the flow decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramFlow flow(ProgramFolders::of(QCoreApplication::applicationDirPath()),
                     ProgramServices::system(applicationName));
    // exit(), not quit(): quit() first asks every window to close, and the
    // sign-in dialog refuses closing that does not come from its own buttons.
    QObject::connect(
        &flow, &ProgramFlow::finished, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    flow.start();
    return app.exec();
}
