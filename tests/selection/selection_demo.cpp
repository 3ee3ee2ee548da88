// Shows the selection window on its own, for looking at it (screenshots on Xvfb).
// Reads CHEMARIN_PROGRAM_DIR for "DATA.elm"; ticks a few elements in a store
// kept in memory.
#include <QApplication>
#include <QTemporaryDir>

#include "catalogue.h"
#include "datafile.h"
#include "messageboxes.h"
#include "selectionwindow.h"
#include "settingsstore.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString source =
        qEnvironmentVariable("CHEMARIN_PROGRAM_DIR") + QStringLiteral("/DATA.elm");
    QFile::copy(source, folder.filePath(QStringLiteral("DATA.elm")));
    DecodedElementText decoded;
    decodeElementData(folder.path(), decoded);

    ElementCatalogue catalogue;
    MemorySettingsStore store;
    for (const char* key : {"0", "5", "25", "56", "79", "100"})
        store.writeSetting(QStringLiteral("Elements"), QString::fromLatin1(key),
                           QStringLiteral("1"));

    QtMessageBoxes messages;
    auto* form = new SelectionWindow(decoded, catalogue, store, messages);
    form->show();
    return app.exec();
}
