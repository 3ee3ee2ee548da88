#include "programkeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>

#include "keytranslation.h"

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

QString ProgramKeyboard::systemLayoutName() {
    const QInputMethod* im = QGuiApplication::inputMethod();
    const QLocale locale = im ? im->locale() : QLocale::system();
    return locale.language() == QLocale::Ukrainian ? kUkrainianLayout : kEnglishLayout;
}

bool ProgramKeyboard::capsLockOn(const QKeyEvent& event) {
#if defined(Q_OS_WIN)
    Q_UNUSED(event);
    return false;
#else
    // X11 and Wayland (xkb) report the lock modifier as bit 1 of the state.
    return (event.nativeModifiers() & 0x2) != 0;
#endif
}

QString ProgramKeyboard::translateKey(const QKeyEvent& event, const QString& layoutName) {
    const QString text = event.text();
    if (text.size() != 1) return text;
    int keyCode = static_cast<int>(event.nativeScanCode());
#if defined(Q_OS_WIN)
    if (keyCode != 0) keyCode += 8;  // set-1 scan codes are the evdev codes
#endif
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    return QString(
        KeyTranslation::translate(layoutName, keyCode, text.at(0), shift, capsLockOn(event)));
}
