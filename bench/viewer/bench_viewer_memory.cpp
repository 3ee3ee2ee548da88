// Peak memory (VmHWM) of one fresh process opening a full results file:
//   make FOLDER    writes FOLDER/Results.sum (3,072,000 bytes of complete
//                  tests) and FOLDER/Results.txt, the text the viewer puts in
//                  its text box (not a measurement);
//   viewer FOLDER  the results viewer opens Results.sum and shows its end;
//   floor FOLDER   a plain text box of the viewer's size and font is filled
//                  with the same text the viewer's way (one document built
//                  apart, a piece at a time from the end), read from
//                  Results.txt: everything but the read-back of the
//                  scrambled file.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>

#include "fonts.h"
#include "messageboxes.h"
#include "peakmemory.h"
#include "results.h"
#include "resultsviewer.h"
#include "viewerdialogs.h"
#include "viewerlayout.h"

namespace {

bool makeFiles(const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("Results.sum"));
    QFile::remove(path);
    const int key = currentLineKey();
    const QDateTime when(QDate(2009, 7, 13), QTime(14, 35, 22));
    const QString header = buildHeaderRecord("11-А", "Коваленко", "Марія", when);
    const QString final = buildFinalRecord(118, 97, 10, when);
    const QString emptyClass = buildHeaderRecord("", "Коваленко", "Марія", when);
    const qint64 pair = header.size() + final.size() + 4;  // a byte a character, CR LF twice
    qint64 size = 0;
    while (3'072'000 - size > pair + emptyClass.size() + 2) {
        appendRecord(path, header, key);
        appendRecord(path, final, key);
        size += pair;
    }
    const qint64 rest = 3'072'000 - size - emptyClass.size() - 2;
    appendRecord(path, buildHeaderRecord(QString(rest, u'А'), "Коваленко", "Марія", when), key);
    ReadResult read = readResultsText(path);
    // The viewer's line ends: a paragraph every 40 lines, line breaks between.
    int lineInBlock = 0;
    for (QChar& c : read.text) {
        if (c != QLatin1Char('\r')) continue;
        c = ++lineInBlock == 40 ? QChar(QLatin1Char('\n')) : QChar(QChar::LineSeparator);
        if (lineInBlock == 40) lineInBlock = 0;
    }
    if (read.text.endsWith(QChar(QChar::LineSeparator))) read.text.back() = QLatin1Char('\n');
    QFile text(folder.filePath(QStringLiteral("Results.txt")));
    return read.ok && QFile(path).size() == 3'072'000 && text.open(QIODevice::WriteOnly) &&
           text.write(read.text.toUtf8()) > 0;
}

// The text into a document of its own, a megabyte at a time from the end,
// each piece given back once the document holds it.
void fillBackToFront(QTextDocument& document, QString& text) {
    QTextCursor cursor(&document);
    while (!text.isEmpty()) {
        const qsizetype from = std::max<qsizetype>(0, text.size() - (1 << 20));
        cursor.setPosition(0);
        cursor.insertText(QString::fromRawData(text.constData() + from, text.size() - from));
        text.truncate(from);
        text.squeeze();
    }
}

// Shown, laid out to the end and the last lines painted, as a reader opening it sees them.
void showEnd(QPlainTextEdit* box) {
    QCoreApplication::processEvents();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    box->repaint();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QByteArray mode(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    if (mode == "make") return makeFiles(folder) ? 0 : 1;
    if (mode == "viewer") {
        StandardViewerDialogs dialogs;
        QtMessageBoxes messages;
        ResultsViewer viewer(dialogs, messages);
        viewer.resize(1280, 1024);
        viewer.show();
        if (!viewer.loadResultsFile(folder.filePath(QStringLiteral("Results.sum")))) return 1;
        showEnd(viewer.textBox());
    } else if (mode == "floor") {
        // A plain window of the viewer's size, the text box where the viewer has it.
        QWidget window;
        window.resize(1280, 1024);
        QPlainTextEdit box(&window);
        box.setReadOnly(true);
        box.setUndoRedoEnabled(false);
        box.setFont(designFont(QStringLiteral("MS Sans Serif"),
                               std::max(10.0, QApplication::font().pointSizeF())));
        box.setGeometry(viewerLayout(1280, 1024).box);
        window.show();
        QString text;
        {
            QFile file(folder.filePath(QStringLiteral("Results.txt")));
            if (!file.open(QIODevice::ReadOnly)) return 1;
            text = QString::fromUtf8(file.readAll());
        }
        auto* document = new QTextDocument(&box);
        document->setUndoRedoEnabled(false);
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
        document->setDefaultFont(box.font());
        fillBackToFront(*document, text);
        box.setDocument(document);
        showEnd(&box);
    } else {
        return 2;
    }
    std::printf("%ld\n", peakMemoryKiB());
    return 0;
}
