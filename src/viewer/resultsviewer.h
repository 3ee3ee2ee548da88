#pragma once

#include <QImage>
#include <QWidget>

#include "viewerlayout.h"

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStatusBar;
class MessageBoxes;
class ViewerDialogs;

// "Відповіді": shows a results file unscrambled and prints it. It announces
// when it has opened a file and when it goes, so that whoever opened it can
// hide and show its own windows.
class ResultsViewer : public QWidget {
    Q_OBJECT
public:
    // `dialogs` and `messages` must outlive the viewer.
    ResultsViewer(ViewerDialogs& dialogs, MessageBoxes& messages, QWidget* parent = nullptr);
    ~ResultsViewer() override;

    // The folder the file dialog starts in: the program folder, where "Results.sum" is.
    void setStartFolder(const QString& folder) { m_startFolder = folder; }
    const QString& startFolder() const { return m_startFolder; }

    // Asks for a file and shows it maximised on the screen of its parent (or its
    // own), then emits opened(). False when the user cancelled or the file could
    // not be read; the viewer has then closed itself.
    bool start();
    // Reads the file into the text box; on failure tells the user and closes.
    bool loadResultsFile(const QString& path);

    // The print button: print dialog, then the selection or the whole text.
    void print();
    // Prints without asking: the selection when `selectionOnly` and there is
    // one, otherwise the whole text.
    void printText(QPrinter& printer, bool selectionOnly) const;

    QString statusText() const;
    QPlainTextEdit* textBox() const { return m_textBox; }
    QPushButton* printButton() const { return m_printButton; }
    QPushButton* okButton() const { return m_okButton; }
    // Current positions in logical pixels, for the layout rules.
    const ViewerLayoutPx& layoutPx() const { return m_layout; }
    const QImage& backgroundImage() const { return m_background; }

signals:
    // start() has shown a file.
    void opened();
    // The viewer is gone: closed in any way, or destroyed. Emitted once.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Places the controls and repaints the background for the current size.
    void layOut();
    void blendButton(QPushButton* button);
    void finishClose();
    QWidget* dialogParent();

    ViewerDialogs& m_dialogs;
    MessageBoxes& m_messages;
    QString m_startFolder;
    QPlainTextEdit* m_textBox = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusLabel = nullptr;
    QImage m_background;
    ViewerLayoutPx m_layout;
    bool m_closed = false;
};
