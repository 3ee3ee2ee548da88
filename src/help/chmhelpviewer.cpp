#include "chmhelpviewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "helpwindow.h"

namespace {

QString sameFileKey(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

}  // namespace

ChmHelpViewer::ChmHelpViewer() = default;

ChmHelpViewer::~ChmHelpViewer() = default;

void ChmHelpViewer::showContents(const QString& helpFilePath, QWidget* owner) {
    const QString key = sameFileKey(helpFilePath);
    auto found = std::find_if(windows.begin(), windows.end(), [&key](const auto& window) {
        return sameFileKey(window->helpFilePath()) == key;
    });
    HelpWindow* window = nullptr;
    if (found != windows.end()) {
        window = found->get();
        // A window the user closed comes back as a fresh one would: on its first page.
        if (!window->isVisible()) window->showFirstPage();
    } else {
        windows.push_back(std::make_unique<HelpWindow>(helpFilePath));
        window = windows.back().get();
        // A new help window opens in the middle of the screen its owner is on,
        // not in a corner behind the full-screen test window.
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // Windows the user closed by hand are of no more use; forget them.
    std::erase_if(windows,
                  [window](const auto& w) { return w.get() != window && !w->isVisible(); });

    window->show();
    // Kept above its owner like a dialog, without the owner owning it.
    if (owner && window->windowHandle()) {
        if (QWidget* ownerWindow = owner->window(); ownerWindow->windowHandle())
            window->windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    window->raise();
    window->activateWindow();
}

void ChmHelpViewer::closeAll() { windows.clear(); }

QList<HelpWindow*> ChmHelpViewer::openWindows() const {
    QList<HelpWindow*> open;
    for (const auto& window : windows) {
        if (window->isVisible()) open.append(window.get());
    }
    return open;
}
