#pragma once

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QPrinter;
class QWidget;

// The modal dialogs the results viewer opens. Tests install a fake that
// answers in advance instead of waiting for a click.
class ViewerDialogs {
public:
    virtual ~ViewerDialogs() = default;

    // The results file to open, or nothing when the user cancels. The dialog
    // starts in `startFolder` (where "Results.sum" lives) unless it is empty.
    virtual std::optional<QString> askResultsFile(QWidget* parent, const QString& startFolder) = 0;
    // Lets the user set up `printer`; false when cancelled. The selection
    // option is offered (and chosen) only when the text has a selection.
    virtual bool askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) = 0;
    // Critical message box with one OK button.
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;

    // The dialogs a new viewer uses: the real ones unless a test installed others.
    static std::shared_ptr<ViewerDialogs> current();
    // Replaces them for viewers created from now on; nullptr brings back the real ones.
    static void install(std::shared_ptr<ViewerDialogs> dialogs);
};

// Title, filter and mode of the results file dialog, and its start folder
// unless `startFolder` is empty.
void prepareResultsFileDialog(QFileDialog& dialog, const QString& startFolder);

// QFileDialog, QPrintDialog and QMessageBox.
class StandardViewerDialogs : public ViewerDialogs {
public:
    std::optional<QString> askResultsFile(QWidget* parent, const QString& startFolder) override;
    bool askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
};
