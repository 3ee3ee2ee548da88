/*
 * Builds the real Qt dialogs behind ViewerDialogs. prepareResultsFileDialog sets up an open dialog
 * for one existing .sum file. askResultsFile runs that dialog modally and turns a cancel or an
 * empty selection into std::nullopt. askPrinter presets the printer's range, then hides the
 * page-range and current-page choices.
 */
#include "viewerdialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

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
    // Guards against an accepted dialog that still reports no file, so first() is never called on
    // an empty list.
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

bool StandardViewerDialogs::askPrinter(QWidget* parent, QPrinter& printer, bool hasSelection) {
    // The range is set before the dialog opens, so Selection is the preselected choice when text
    // is selected and all pages otherwise.
    printer.setPrintRange(hasSelection ? QPrinter::Selection : QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, hasSelection);
    return dialog.exec() == QDialog::Accepted;
}
