#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "helpviewer.h"

class HelpWindow;
class QWidget;

// The program's own help viewer: one HelpWindow per help file, reused while it exists.
// The viewer owns its windows; closing one by hand only hides it, closeAll destroys them all.
class ChmHelpViewer : public HelpViewer {
public:
    ChmHelpViewer();
    ~ChmHelpViewer() override;
    ChmHelpViewer(const ChmHelpViewer&) = delete;
    ChmHelpViewer& operator=(const ChmHelpViewer&) = delete;

    // Shows the file's contents and first page, or raises its window when it is open.
    void showContents(const QString& helpFilePath, QWidget* owner) override;
    void closeAll() override;

    // The help windows on screen now, in the order they were opened.
    QList<HelpWindow*> openWindows() const;

private:
    std::vector<std::unique_ptr<HelpWindow>> windows;
};
