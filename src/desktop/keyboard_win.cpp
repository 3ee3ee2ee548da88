/*
 * Mirrors the program's layout onto the Windows thread: activating one of the program's two
 * layouts also loads it and makes it the thread's input layout. The layouts the user had at start
 * are remembered, so the destructor can restore the start layout and unload only the layouts the
 * program added.
 */
#include "keyboard_win.h"

#include <windows.h>

#include "keyboardlayouts.h"

namespace {

QList<void*> installedLayouts() {
    QList<void*> layouts;
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count <= 0) return layouts;
    QList<HKL> handles(count);
    // Copies only as many handles as this second call reports it wrote.
    const int got = GetKeyboardLayoutList(count, handles.data());
    for (int i = 0; i < got; ++i) layouts.append(handles[i]);
    return layouts;
}

// Starts the translation in the desktop's layout when it is one of the program's two, such as
// "00000409"; otherwise it uses the base class's system layout name.
QString initialLayout() {
    const QString system = WindowsKeyboard::desktopLayoutName();
    if (layoutFromIdentifier(system)) return system;
    return ProgramKeyboard::systemLayoutName();
}

}  // namespace

WindowsKeyboard::WindowsKeyboard()
    : ProgramKeyboard(initialLayout()),
      m_startLayout(GetKeyboardLayout(0)),
      m_layoutsBefore(installedLayouts()) {}

WindowsKeyboard::~WindowsKeyboard() {
    if (m_startLayout) ActivateKeyboardLayout(static_cast<HKL>(m_startLayout), 0);
    for (void* layout : std::as_const(m_loadedLayouts))
        if (layout != m_startLayout) UnloadKeyboardLayout(static_cast<HKL>(layout));
}

void WindowsKeyboard::activate(const QString& layoutName) {
    ProgramKeyboard::activate(layoutName);
    // Any other name changes only the program's own translation; no Windows layout is loaded for
    // it.
    if (!layoutFromIdentifier(layoutName)) return;
    const QByteArray name = layoutName.toLatin1();
    HKL layout = LoadKeyboardLayoutA(name.constData(), KLF_ACTIVATE);
    if (!layout) return;
    if (!m_layoutsBefore.contains(layout) && !m_loadedLayouts.contains(layout))
        m_loadedLayouts.append(layout);
}

QString WindowsKeyboard::desktopLayoutName() {
    char name[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameA(name)) return {};
    return QString::fromLatin1(name);
}

bool WindowsKeyboard::capsLockToggled() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }
