#pragma once

#include "helpviewer.h"

// Compiled help in the Windows HTML Help viewer (hhctrl.ocx, loaded when the
// viewer is made, so a system without it still starts: available() is then
// false and the program shows help in its own window instead).
class HtmlHelpViewer : public HelpViewer {
public:
    HtmlHelpViewer();
    // Closes every help window still open before the library goes.
    ~HtmlHelpViewer() override;
    HtmlHelpViewer(const HtmlHelpViewer&) = delete;
    HtmlHelpViewer& operator=(const HtmlHelpViewer&) = delete;

    bool available() const { return m_htmlHelp != nullptr; }

    void showContents(const QString& helpFilePath, QWidget* owner) override;
    void closeAll() override;

private:
    void* m_library = nullptr;
    void* m_htmlHelp = nullptr;  // the library's HtmlHelpW
    bool m_opened = false;
};
