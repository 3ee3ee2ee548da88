#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "viewerlayout.h"

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStatusBar;
class ViewerDialogs;

// "Відповіді": shows a results file unscrambled and prints it. The main
// window stays hidden while the viewer is open.
class ResultsViewer : public QWidget {
    Q_OBJECT
public:
    // Uses the dialogs of ViewerDialogs::current().
    explicit ResultsViewer(QWidget* mainWindow, QWidget* parent = nullptr);
    ResultsViewer(QWidget* mainWindow, std::shared_ptr<ViewerDialogs> dialogs, QWidget* parent = nullptr);
    ~ResultsViewer() override;

    // The folder the file dialog starts in: the program folder, where "Results.sum" is.
    void setStartFolder(const QString& folder) { m_startFolder = folder; }
    const QString& startFolder() const { return m_startFolder; }

    // Asks for a file, shows it and hides the main window. False when the user
    // cancelled or the file could not be read; the viewer has then closed itself.
    bool start();
    // Reads the file into the text box; on failure tells the user and closes.
    bool loadResultsFile(const QString& path);

    // The print button: print dialog, then the selection or the whole text.
    void Command1_Click();
    // Prints without asking: the selection when `selectionOnly` and there is
    // one, otherwise the whole text.
    void printText(QPrinter& printer, bool selectionOnly) const;

    QString statusText() const;
    QPlainTextEdit* richTextBox() const { return RichTextBox1; }
    QPushButton* printButton() const { return Command1; }
    QPushButton* okButton() const { return CancelButton; }
    // Current positions in logical pixels, for the layout rules.
    const ViewerLayoutPx& layoutPx() const { return m_layout; }
    const QImage& backgroundImage() const { return m_background; }

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Resize();
    void blendButton(QPushButton* button);
    void finishClose();
    QWidget* dialogParent();

    QPointer<QWidget> m_mainWindow;
    std::shared_ptr<ViewerDialogs> m_dialogs;
    QString m_startFolder;
    QPlainTextEdit* RichTextBox1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* CancelButton = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusLabel = nullptr;
    QImage m_background;
    ViewerLayoutPx m_layout;
    bool m_closed = false;
};
