#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QPrinter;
class QWidget;

// The file and print dialogs the results viewer opens (its message boxes go
// through MessageBoxes). Tests hand the viewer a fake that answers in advance
// instead of waiting for a click.
class ViewerDialogs {
public:
    virtual ~ViewerDialogs() = default;

    // The results file to open, or nothing when the user cancels. The dialog
    // starts in `startFolder` (where "Results.sum" lives) unless it is empty.
    virtual std::optional<QString> askResultsFile(QWidget* parent, const QString& startFolder) = 0;
    // Lets the user set up `printer`; false when cancelled. The selection
    // option is offered (and chosen) only when the text has a selection.
    virtual bool askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) = 0;
};

// Title, filter and mode of the results file dialog, and its start folder
// unless `startFolder` is empty.
void prepareResultsFileDialog(QFileDialog& dialog, const QString& startFolder);

// QFileDialog and QPrintDialog.
class StandardViewerDialogs : public ViewerDialogs {
public:
    std::optional<QString> askResultsFile(QWidget* parent, const QString& startFolder) override;
    bool askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) override;
};
