#include "viewerdialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "messageboxes.h"

namespace {
std::shared_ptr<ViewerDialogs>& installed() {
    static std::shared_ptr<ViewerDialogs> dialogs;
    return dialogs;
}
}  // namespace

std::shared_ptr<ViewerDialogs> ViewerDialogs::current() {
    if (!installed()) installed() = std::make_shared<StandardViewerDialogs>();
    return installed();
}

void ViewerDialogs::install(std::shared_ptr<ViewerDialogs> dialogs) {
    installed() = std::move(dialogs);
}

void prepareResultsFileDialog(QFileDialog& dialog, const QString& startFolder) {
    dialog.setWindowTitle(QStringLiteral("Вкажіть файл відповідей"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Файли результатів (*.sum)"));
    // Otherwise it opens in whatever folder the program was started from.
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
}

std::optional<QString> StandardViewerDialogs::askResultsFile(QWidget* parent,
                                                             const QString& startFolder) {
    QFileDialog dialog(parent);
    prepareResultsFileDialog(dialog, startFolder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

bool StandardViewerDialogs::askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) {
    printer.setPrintRange(hasSelection ? QPrinter::Selection : QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, hasSelection);
    return dialog.exec() == QDialog::Accepted;
}

void StandardViewerDialogs::critical(QWidget* parent, const QString& title, const QString& text) {
    QtMessageBoxes().show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}
