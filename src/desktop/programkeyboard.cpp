#include "programkeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>

#include "keytranslation.h"
#if defined(Q_OS_WIN)
#include "keyboard_win.h"
#endif

namespace {
const QString kUkrainianLayout = QStringLiteral("00000422");
const QString kEnglishLayout = QStringLiteral("00000409");
}  // namespace

ProgramKeyboard::ProgramKeyboard() : m_active(systemLayoutName()) {}

ProgramKeyboard::ProgramKeyboard(QString initialLayout) : m_active(std::move(initialLayout)) {}

void ProgramKeyboard::activate(const QString& layoutName) {
    // Only the two layouts the program can translate into are taken; any other
    // name (e.g. an empty one from an unload before any load) leaves it as is.
    if (layoutName == kUkrainianLayout || layoutName == kEnglishLayout) m_active = layoutName;
}

QString ProgramKeyboard::layoutNameFor(const QLocale& locale) {
    return locale.language() == QLocale::Ukrainian ? kUkrainianLayout : kEnglishLayout;
}

QString ProgramKeyboard::systemLayoutName() {
    // Qt 6.4 on Wayland crashes answering the input method's locale when the
    // compositor offers no keyboard seat; Wayland lets no application switch
    // layouts anyway, so the system locale stands in there.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        if (const QInputMethod* im = QGuiApplication::inputMethod())
            return layoutNameFor(im->locale());
    return layoutNameFor(QLocale::system());
}

int ProgramKeyboard::nativeKeyCode(const QKeyEvent& event) {
    int keyCode = static_cast<int>(event.nativeScanCode());
#if defined(Q_OS_WIN)
    if (keyCode != 0) keyCode += 8;  // set-1 scan codes are the evdev codes
#endif
    return keyCode;
}

bool ProgramKeyboard::capsLockOn(const QKeyEvent& event) {
#if defined(Q_OS_WIN)
    Q_UNUSED(event);
    return WindowsKeyboard::capsLockToggled();
#else
    // X11 and Wayland (xkb) report the lock modifier as bit 1 of the state.
    return (event.nativeModifiers() & 0x2) != 0;
#endif
}

namespace {
constexpr int kHKeyCode = 43;  // X11 key code of the H position
}  // namespace

QString ProgramKeyboard::translateKey(const QKeyEvent& event, const QString& layoutName) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Combinations type nothing, except that Ctrl+H is the backspace control
        // code, whatever layout puts a letter on that key.
        const bool ctrlOnly = !(mods & (Qt::AltModifier | Qt::MetaModifier));
        const bool hKey = event.key() == Qt::Key_H || nativeKeyCode(event) == kHKeyCode;
        return ctrlOnly && hKey ? QString(QChar(8)) : QString();
    }
    const QString text = event.text();
    if (text.size() != 1) return text;
    const int keyCode = nativeKeyCode(event);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    return QString(
        KeyTranslation::translate(layoutName, keyCode, text.at(0), shift, capsLockOn(event)));
}
