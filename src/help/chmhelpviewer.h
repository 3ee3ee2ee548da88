#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "helpviewer.h"

class HelpWindow;
class QWidget;

// The program's own help viewer: one HelpWindow per help file, reused while it is open.
class ChmHelpViewer : public HelpViewer {
public:
    ChmHelpViewer();
    ~ChmHelpViewer() override;
    ChmHelpViewer(const ChmHelpViewer&) = delete;
    ChmHelpViewer& operator=(const ChmHelpViewer&) = delete;

    void showContents(const QString& helpFilePath, QWidget* owner) override;
    void closeAll() override;

    // The help windows open right now, oldest first.
    QList<HelpWindow*> openWindows() const;

private:
    QList<QPointer<HelpWindow>> windows;
};
