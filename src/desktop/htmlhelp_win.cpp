#include "htmlhelp_win.h"

#include <windows.h>

#include <QDir>
#include <QWidget>

namespace {
// The two commands of the viewer the program uses.
constexpr UINT kDisplayContents = 0x0001;
constexpr UINT kCloseAll = 0x0012;

using HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
}  // namespace

HtmlHelpViewer::HtmlHelpViewer() {
    HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    if (!library) return;
    auto* entry = GetProcAddress(library, "HtmlHelpW");
    if (!entry) {
        FreeLibrary(library);
        return;
    }
    m_library = library;
    m_htmlHelp = reinterpret_cast<void*>(entry);
}

HtmlHelpViewer::~HtmlHelpViewer() {
    if (!m_library) return;
    closeAll();
    FreeLibrary(static_cast<HMODULE>(m_library));
}

void HtmlHelpViewer::showContents(const QString& helpFilePath, QWidget* owner) {
    if (!m_htmlHelp) return;
    // The owner's own top-level window; asking for its handle makes one when
    // the window has not been shown yet.
    HWND caller = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    // Wide paths, so a program folder outside the ANSI code page still works.
    const std::wstring file = QDir::toNativeSeparators(helpFilePath).toStdWString();
    reinterpret_cast<HtmlHelpW>(m_htmlHelp)(caller, file.c_str(), kDisplayContents, 0);
    m_opened = true;
}

void HtmlHelpViewer::closeAll() {
    // The viewer is not woken when the program never opened it.
    if (!m_htmlHelp || !m_opened) return;
    reinterpret_cast<HtmlHelpW>(m_htmlHelp)(nullptr, nullptr, kCloseAll, 0);
    m_opened = false;
}
