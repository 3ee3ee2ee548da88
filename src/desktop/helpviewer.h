#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Shows compiled help files and closes every help window the program opened.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Open the file's table of contents; goes on at once.
    virtual void showContents(const QString& helpFilePath, QWidget* owner) = 0;
    virtual void closeAll() = 0;
};

class FakeHelpViewer : public HelpViewer {
public:
    void showContents(const QString& helpFilePath, QWidget*) override { opened << helpFilePath; ++open; }
    void closeAll() override { ++closeAllCalls; open = 0; }
    QStringList opened;
    int open = 0;
    int closeAllCalls = 0;
};
