#include "programkeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>

#include "keytranslation.h"
#ifdef CHEMARIN_HAS_XCB
#include "x11keyboard.h"
#endif
#if defined(Q_OS_WIN)
#include "keyboard_win.h"
#endif

namespace {

[[maybe_unused]] bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QString startLayout(DesktopLayoutSwitch* desktop) {
    if (desktop) {
        const QString name = desktop->activeLayoutName();
        if (layoutFromIdentifier(name)) return name;
    }
    return ProgramKeyboard::systemLayoutName();
}

}  // namespace

ProgramKeyboard::ProgramKeyboard() : m_desktop(systemDesktopSwitch()) {
    m_active = startLayout(m_desktop.get());
}

ProgramKeyboard::ProgramKeyboard(QString initialLayout,
                                 std::unique_ptr<DesktopLayoutSwitch> desktop)
    : m_active(std::move(initialLayout)), m_desktop(std::move(desktop)) {}

ProgramKeyboard::~ProgramKeyboard() = default;

QString ProgramKeyboard::activeLayoutName() const {
    if (m_desktop) {
        const QString name = m_desktop->activeLayoutName();
        if (!name.isEmpty()) return name;
    }
    return m_active;
}

void ProgramKeyboard::activate(const QString& layoutName) {
    // The program translates only into its two layouts; any other name (the
    // user's own layout given back at unload, an empty one from an unload
    // before any load) leaves the translation as it is.
    if (layoutFromIdentifier(layoutName)) m_active = layoutName;
    if (m_desktop && !layoutName.isEmpty()) m_desktop->activate(layoutName);
}

QString ProgramKeyboard::layoutNameFor(const QLocale& locale) {
    return layoutIdentifier(locale.language() == QLocale::Ukrainian ? KeyboardLayout::Ukrainian
                                                                    : KeyboardLayout::English);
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

std::unique_ptr<DesktopLayoutSwitch> ProgramKeyboard::systemDesktopSwitch() {
#ifdef CHEMARIN_HAS_XCB
    if (onX11()) return X11LayoutSwitch::connect();
#endif
    return nullptr;
}

Keymap& ProgramKeyboard::systemKeymap() {
    static const std::unique_ptr<Keymap> keymap = []() -> std::unique_ptr<Keymap> {
#ifdef CHEMARIN_HAS_XCB
        if (onX11())
            if (auto x11 = X11Keymap::connect()) return x11;
#endif
        return std::make_unique<NoKeymap>();
    }();
    return *keymap;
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

QString ProgramKeyboard::translateKey(const QKeyEvent& event, KeyboardLayout layout) {
    return translateKey(event, layout, systemKeymap());
}

QString ProgramKeyboard::translateKey(const QKeyEvent& event, KeyboardLayout layout,
                                      Keymap& keymap) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Combinations type nothing (Ctrl+Backspace included), except that
        // Ctrl+H is the backspace control code, whatever layout puts a letter
        // on that key.
        const bool ctrlOnly = !(mods & (Qt::AltModifier | Qt::MetaModifier));
        const bool hKey = event.key() == Qt::Key_H || nativeKeyCode(event) == kHKeyCode;
        return ctrlOnly && hKey ? QString(QChar(8)) : QString();
    }
    if (event.key() == Qt::Key_Backspace) return QString(QChar(8));
    const QString text = event.text();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    if (text.isEmpty()) {
        // A dead key of the system layout (the circumflex of a German
        // keyboard) types nothing itself, but its position still is a key of
        // the block.
        const QChar c = KeyTranslation::characterAt(layout, nativeKeyCode(event), shift,
                                                    shift != capsLockOn(event));
        return c.isNull() ? QString() : QString(c);
    }
    if (text.size() != 1) return text;
    return QString(KeyTranslation::translate(layout, nativeKeyCode(event), text.at(0), shift,
                                             capsLockOn(event), keymap));
}
