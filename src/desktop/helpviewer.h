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
