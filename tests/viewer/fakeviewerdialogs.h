#pragma once

#include <QPrinter>
#include <QStringList>

#include "viewerdialogs.h"

// Answers the viewer's dialogs in advance and remembers what was asked.
class FakeViewerDialogs : public ViewerDialogs {
public:
    // File dialog: the path to return; nothing means "Cancel".
    std::optional<QString> nextFile;
    int fileAsks = 0;
    QString askedStartFolder;

    // Print dialog: when accepted, the printer is pointed at this PDF file.
    bool acceptPrint = false;
    QString printPdfPath;
    int printAsks = 0;
    bool offeredSelection = false;
    QPrinter::PrintRange presetRange = QPrinter::AllPages;

    QStringList messageTitles;
    QStringList messageTexts;

    std::optional<QString> askResultsFile(QWidget*, const QString& startFolder) override {
        ++fileAsks;
        askedStartFolder = startFolder;
        return nextFile;
    }

    bool askPrinter(QWidget*, QPrinter& printer, bool hasSelection) override {
        ++printAsks;
        offeredSelection = hasSelection;
        presetRange = printer.printRange();
        if (!acceptPrint) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printPdfPath);
        return true;
    }

    void critical(QWidget*, const QString& title, const QString& text) override {
        messageTitles << title;
        messageTexts << text;
    }
};
