#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "chmcontents.h"

class ChmFile;
class QTreeWidget;
class QTreeWidgetItem;

// Shows the pages and pictures of one compiled help file. Pages are addressed as
// "chm:/page.htm", so relative links and pictures resolve inside the same file.
class ChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ChmBrowser(QWidget* parent = nullptr);
    ~ChmBrowser() override;

    void setFile(std::unique_ptr<ChmFile> file);
    const ChmFile* file() const { return chm.get(); }

    static QUrl pageUrl(const QString& objectPath);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::unique_ptr<ChmFile> chm;
};

// The program's help window for one help file: the contents tree beside the page.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& helpFilePath, QWidget* parent = nullptr);
    ~HelpWindow() override;

    const QString& helpFilePath() const { return path; }
    // False when the file is missing or unreadable; the page then says so.
    bool isFileOpen() const;

    QTreeWidget* contentsTree() const { return tree; }
    ChmBrowser* page() const { return browser; }

    // Opens a page of the file by its path inside it ("/index.htm").
    void showPage(const QString& objectPath);
    // Back to the state of a fresh window: the first page, the contents tree in view.
    void showFirstPage();

private:
    void fillTree(const QList<ContentsEntry>& entries, QTreeWidgetItem* parent);
    void selectItemOf(const QUrl& url);
    void showMessage(const QString& text);

    QString path;
    QString firstPage;
    QTreeWidget* tree;
    ChmBrowser* browser;
};
