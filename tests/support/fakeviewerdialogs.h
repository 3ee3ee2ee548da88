#pragma once

#include <QPrinter>
#include <QStringList>
#include <QWidget>

#include "viewerdialogs.h"

// Answers the viewer's file and print dialogs in advance and remembers what
// was asked, and over which window.
class FakeViewerDialogs : public ViewerDialogs {
public:
    // File dialog: the path to return; nothing means "Cancel".
    std::optional<QString> nextFile;
    int fileAsks = 0;
    QStringList askedStartFolders;
    bool askedOverVisibleWindow = false;

    // Print dialog: when accepted, the printer is pointed at this PDF file.
    bool acceptPrint = false;
    QString printPdfPath;
    int printAsks = 0;
    bool offeredSelection = false;
    QPrinter::PrintRange presetRange = QPrinter::AllPages;

    std::optional<QString> askResultsFile(QWidget* parent, const QString& startFolder) override {
        ++fileAsks;
        askedStartFolders << startFolder;
        askedOverVisibleWindow = parent && parent->isVisible();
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
};
