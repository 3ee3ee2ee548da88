// Opens one results file in the viewer the way the teacher does, down to its
// last line painted, and exits: a process of its own, so that its peak memory
// is the opening's. Prints the milliseconds of reading alone (the file read
// and unscrambled, the text thrown away) and of the whole opening.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>

#include "messageboxes.h"
#include "readback.h"
#include "results.h"
#include "resultsviewer.h"
#include "viewerdialogs.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_viewer_open FILE [--read-only]\n");
        return 2;
    }
    const QString path = args.at(1);
    QElapsedTimer timer;
    if (args.contains(QStringLiteral("--read-only"))) {
        timer.start();
        qsizetype characters = 0;
        const QString error = readResultsDisplay(path, currentLineKey(), [&](QStringView piece) {
            characters += piece.size();
            return true;
        });
        if (!error.isEmpty()) return 1;
        std::printf("read %lld ms, %lld characters\n", static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(characters));
        return 0;
    }
    StandardViewerDialogs dialogs;
    QtMessageBoxes messages;
    ResultsViewer viewer(dialogs, messages);
    viewer.resize(1280, 1024);
    viewer.show();
    QCoreApplication::processEvents();
    timer.start();
    if (!viewer.loadResultsFile(path)) return 1;
    QCoreApplication::processEvents();
    QPlainTextEdit* box = viewer.textBox();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    box->repaint();
    QCoreApplication::processEvents();
    std::printf("open %lld ms, %d blocks\n", static_cast<long long>(timer.elapsed()),
                box->document()->blockCount());
    return 0;
}
